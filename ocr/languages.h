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

// The one form of a language list that is both checked and handed to the recognizer: the codes
// of SplitLanguages joined by "+" (" eng + deu" becomes "eng+deu"). Empty when SplitLanguages
// refuses the text.
QString NormalizedLanguages(const QString& languages);

// What keeps a language list from being used, as a value a window can put in its own words.
struct LanguageProblem {
    enum Kind {
        None,      // every language and the text layer's font can be read
        NotAList,  // `languages` (the text as given) is not a "+"-joined list of codes
        NoData,    // no data in `folder` for `missing`; `packages` bring it
        NoFont,    // the text layer's font pdf.ttf is missing in `folder`
    };
    Kind kind = None;
    QString languages;
    QStringList missing;
    QStringList packages;
    QString folder;  // with the system's separators
};

// Checks, before any work starts, that every named language and the text layer's font can be
// read from the data folder.
LanguageProblem FindLanguageProblem(const QString& languages, const QString& dataPath = {});

// The problem as one English line naming what is missing and the package that brings it;
// empty for None.
QString LanguageProblemMessage(const LanguageProblem& problem);

// FindLanguageProblem as its English line: empty when the languages can be used.
QString CheckLanguages(const QString& languages, const QString& dataPath = {});

}  // namespace ocr
