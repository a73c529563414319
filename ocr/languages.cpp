/*
 * Turns a user's language list into checked codes, then checks the data folder for each code's
 * .traineddata file and for the text layer font. The result is first a LanguageProblem and then
 * one English line. SplitLanguages is the single gate: NormalizedLanguages, FindLanguageProblem
 * and so CheckLanguages all rest on it, so a list it refuses is never looked up on disk.
 * LanguageDataFolder picks the folder for each check.
 */
#include "ocr/languages.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace ocr {

// An empty `dataPath` counts as not given; a TESSDATA_PREFIX set to the empty string also falls
// through to the fixed folder.
QString LanguageDataFolder(const QString& dataPath) {
    if (!dataPath.isEmpty()) {
        return dataPath;
    }
    const QString prefix = qEnvironmentVariable("TESSDATA_PREFIX");
    if (!prefix.isEmpty()) {
        return prefix;
    }
    return QStringLiteral("/usr/share/tesseract-ocr/5/tessdata");
}

QStringList SplitLanguages(const QString& languages) {
    // Anchored at both ends, so a code holding '/', '.' or a space is refused as a whole; static,
    // so the pattern is compiled only once.
    static const QRegularExpression code(QStringLiteral("^[A-Za-z0-9_]{1,32}$"));
    QStringList codes;
    // SkipEmptyParts drops empty pieces, so "eng++deu" gives eng, deu; a text of nothing or only
    // '+' gives an empty list, which callers read as a refusal.
    for (const QString& part : languages.split(u'+', Qt::SkipEmptyParts)) {
        const QString trimmed = part.trimmed();
        // One bad code refuses the whole list rather than being dropped: "eng+../x" returns empty,
        // and so does "eng+ +deu", whose middle piece trims to nothing.
        if (!code.match(trimmed).hasMatch()) {
            return {};
        }
        codes << trimmed;
    }
    return codes;
}

QString NormalizedLanguages(const QString& languages) {
    return SplitLanguages(languages).join(u'+');
}

LanguageProblem FindLanguageProblem(const QString& languages, const QString& dataPath) {
    LanguageProblem problem;
    const QStringList codes = SplitLanguages(languages);
    // Empty here covers both a refused list and one with no codes at all.
    if (codes.isEmpty()) {
        problem.kind = LanguageProblem::NotAList;
        problem.languages = languages;
        return problem;
    }
    const QDir folder(LanguageDataFolder(dataPath));
    problem.folder = QDir::toNativeSeparators(folder.path());
    for (const QString& language : codes) {
        const QFileInfo data(folder.filePath(language + QStringLiteral(".traineddata")));
        // An empty or unreadable file counts as missing, the same as an absent one.
        if (!data.isFile() || !data.isReadable() || data.size() == 0) {
            problem.missing << language;
            // The package name comes from the code: "chi_sim" gives tesseract-ocr-chi-sim.
            problem.packages << QStringLiteral("tesseract-ocr-") +
                                    language.toLower().replace(u'_', u'-');
        }
    }
    // Missing data comes first: the font is checked only when every language is present, so at
    // most one kind is reported.
    if (!problem.missing.isEmpty()) {
        problem.kind = LanguageProblem::NoData;
    } else if (!QFileInfo(folder.filePath(QStringLiteral("pdf.ttf"))).isReadable()) {
        problem.kind = LanguageProblem::NoFont;
    }
    return problem;
}

QString LanguageProblemMessage(const LanguageProblem& problem) {
    switch (problem.kind) {
        case LanguageProblem::None:
            break;
        case LanguageProblem::NotAList:
            return QStringLiteral("Text recognition: \"%1\" is not a language list (use codes "
                                  "such as eng or eng+deu).")
                .arg(problem.languages);
        case LanguageProblem::NoData:
            return QStringLiteral("Text recognition: no language data for %1 in %2 (install %3).")
                .arg(problem.missing.join(QStringLiteral(", ")), problem.folder,
                     problem.packages.join(QStringLiteral(", ")));
        case LanguageProblem::NoFont:
            return QStringLiteral("Text recognition: the text layer font pdf.ttf is missing in %1 "
                                  "(install libtesseract5).")
                .arg(problem.folder);
    }
    // Reached only for None, which breaks out of the switch.
    return QString();
}

QString CheckLanguages(const QString& languages, const QString& dataPath) {
    return LanguageProblemMessage(FindLanguageProblem(languages, dataPath));
}

}  // namespace ocr
