#pragma once
// The searchable-PDF notices the windows show, put together from the text tables
// (app/texts/owntextids.h) so a language file translates them. What the recognizer says about
// a failure, and names of folders and packages, are inserted as they are.

#include <QString>

#include "ocr/textlayerstep.h"

// Empty when every language of `languages` and the text layer's font can be read; otherwise
// the line saying what is missing and which package brings it.
QString LanguageCheckText(const QString& languages);

// Empty when no PDF was recognized or its text layer was added; otherwise the line saying the
// PDF was saved without it, and why.
QString TextLayerNoticeText(const ocr::TextLayerReport& report);
