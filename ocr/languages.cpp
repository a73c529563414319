#include "ocr/languages.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace ocr {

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
    static const QRegularExpression code(QStringLiteral("^[A-Za-z0-9_]{1,32}$"));
    QStringList codes;
    for (const QString& part : languages.split(u'+', Qt::SkipEmptyParts)) {
        const QString trimmed = part.trimmed();
        if (!code.match(trimmed).hasMatch()) {
            return {};
        }
        codes << trimmed;
    }
    return codes;
}

QString CheckLanguages(const QString& languages, const QString& dataPath) {
    const QStringList codes = SplitLanguages(languages);
    if (codes.isEmpty()) {
        return QStringLiteral("Text recognition: \"%1\" is not a language list (use codes such "
                              "as eng or eng+deu).")
            .arg(languages);
    }
    const QDir folder(LanguageDataFolder(dataPath));
    QStringList missing;
    for (const QString& language : codes) {
        const QFileInfo data(folder.filePath(language + QStringLiteral(".traineddata")));
        if (!data.isFile() || !data.isReadable() || data.size() == 0) {
            missing << language;
        }
    }
    if (!missing.isEmpty()) {
        QStringList packages;
        for (const QString& language : missing) {
            packages << QStringLiteral("tesseract-ocr-") + language.toLower().replace(u'_', u'-');
        }
        return QStringLiteral("Text recognition: no language data for %1 in %2 (install %3).")
            .arg(missing.join(QStringLiteral(", ")), QDir::toNativeSeparators(folder.path()),
                 packages.join(QStringLiteral(", ")));
    }
    if (!QFileInfo(folder.filePath(QStringLiteral("pdf.ttf"))).isReadable()) {
        return QStringLiteral("Text recognition: the text layer font pdf.ttf is missing in %1 "
                              "(install libtesseract5).")
            .arg(QDir::toNativeSeparators(folder.path()));
    }
    return {};
}

}  // namespace ocr
