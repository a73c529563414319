#pragma once
// The two halves of the page check, one a file each: colour pages (libjpeg) and black-and-white
// pages (libtiff). Both are called by CheckPageFile once the announced size is known to be sane.

#include <QString>

#include "verify/pagecheck.h"

PageCheck CheckColourPage(const QString& pageFile, std::int32_t width, std::int32_t height);
PageCheck CheckMonoPage(const QString& pageFile, std::int32_t width, std::int32_t height);

// A failed check with its status and reason.
PageCheck RejectedPage(PageStatus status, const QString& reason);
