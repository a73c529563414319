#pragma once
// Output names of a batch that never replace a file already in the destination.

#include <QString>

#include "convert/convertorstatus.h"

class IConvertor;

// Prepares `convertor` (Prepare, SetWorkFolder, SetPageRange) with the name `stem` plus the
// convertor's extension, or, when one of the outputs that gives would replace an existing file,
// with "<stem>-2", "<stem>-3" ... . The stem is cut so that every output's file name, suffixes and
// extension included, stays within kMaxFileNameBytes. No name is anyone's in advance: a save
// that is tried again takes free names like any other, with the convertor's current extension.
// Returns kOk, or kFail when no free name was found or the convertor refused its preparation.
HRESULT PrepareFreeOutputs(IConvertor& convertor, const QString& folder, const QString& stem,
                           const QString& workFolder, int firstPage, int lastPage);
