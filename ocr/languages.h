#pragma once

#include <QString>
#include <QStringList>

// The recognition languages a user names ("eng", "eng+deu") and the language data they need.
// Tesseract reads one "<code>.traineddata" file per language from its data folder; Debian ships
// them as the packages tesseract-ocr-<code>.
namespace ocr {

// The folder the language data is read from: `dataPath` when given, else the TESSDATA_PREFIX
// environment variable, else Debian's folder /usr/share/tesseract-ocr/5/tessdata.
QString LanguageDataFolder(const QString& dataPath = {});

// The language codes of a "+"-joined list, in order, without empty parts. Empty when the text
// holds a code that is not made of letters, digits and "_" (so no path can be smuggled in).
QStringList SplitLanguages(const QString& languages);

// Checks, before any work starts, that every named language and the text layer's font can be
// read from the data folder. Returns an empty text when they can, otherwise one line for the
// user naming what is missing and the package that brings it.
QString CheckLanguages(const QString& languages, const QString& dataPath = {});

}  // namespace ocr
