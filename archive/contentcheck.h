#pragma once

#include <QString>

class QPDF;

// What PDF/A-1b forbids in a page's content and a rewrite cannot change without touching what
// the page shows: a font whose program is not embedded, transparency (soft masks, transparency
// groups, blend modes, constant alpha below 1) and LZW-coded streams. Every page is walked with
// its resources, form XObjects and patterns. Reads only; may throw what libqpdf throws.
namespace archive {

// Empty when nothing forbidden was found, else the first finding ("page 3: the font /F1 is not
// embedded").
QString FindForbiddenContent(QPDF& pdf);

}  // namespace archive
