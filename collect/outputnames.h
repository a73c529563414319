#pragma once
// Output names of a batch that never replace a file already in the destination.

#include <QString>
#include <QStringList>

#include "convert/convertorstatus.h"

class IConvertor;

// Prepares `convertor` (Prepare, SetWorkFolder, SetPageRange) with the name `stem` plus the
// convertor's extension, or, when one of the outputs that gives would replace an existing file,
// with "<stem>-2", "<stem>-3" ... . The stem is cut so that every output's file name, suffixes and
// extension included, stays within kMaxFileNameBytes. Files named in `ownNames` (outputs of this
// document's own unfinished save) may be replaced; `preferredBase`, when given and free in that
// sense, is taken first, so that a save that was cut off is redone under the same names.
// Returns kOk, or kFail when no free name was found or the convertor refused its preparation.
HRESULT PrepareFreeOutputs(IConvertor& convertor, const QString& folder, const QString& stem,
                           const QString& workFolder, int firstPage, int lastPage,
                           const QString& preferredBase = {}, const QStringList& ownNames = {});
