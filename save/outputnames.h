#pragma once
// Output names that never take a file already in the destination.

#include <QString>

#include "convert/convertorstatus.h"

class IConvertor;

// The longest output file name the pipeline chooses from a stem, in UTF-8 bytes, extension and
// suffixes included.
inline constexpr int kMaxFileNameBytes = 200;

// Prepares `convertor` (Prepare, SetWorkFolder, SetPageRange) with the name `stem` plus the
// convertor's extension, or, when one of the outputs that gives names an existing file (or a
// dangling link), with "<stem>-2", "<stem>-3" ... (the one rule of convert/freename.h). The stem is cut so that every output's file
// name, suffixes and extension included, stays within kMaxFileNameBytes. No name is ever taken
// because an earlier save planned it: an existing file is never this save's. A file that appears
// at a chosen name before the output is placed is not replaced either: placing takes the next
// free name then. Returns kOk, or kFail when no free name was found or the convertor refused
// its preparation.
HRESULT PrepareFreeOutputs(IConvertor& convertor, const QString& folder, const QString& stem,
                           const QString& workFolder, int firstPage, int lastPage);
