#pragma once
// The proof a delete on an earlier run's word needs: the document's first page, downloaded again
// and checked as every saved page is, hashed the way the save recorded it.

#include <QByteArray>

#include <atomic>
#include <cstdint>

struct MFPInfo;

// Downloads page 1 of the document at `documentIndex` of mfp's DocumentTable (as listed) into the
// save folder, checks it as a save does (CheckPageFile against its image information) and returns
// the SHA-256 of its data (PageCheck::dataSha256: the whole JPEG of a colour page, the strip as
// stored of a black-and-white one). Empty when it did not arrive or failed its check. The page
// file is removed again. `cancel` as for a save's transfers; may be null. Never throws.
QByteArray FirstPageSha256Again(const MFPInfo& mfp, int documentIndex,
                                const std::atomic<std::int32_t>* cancel);
