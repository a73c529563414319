/*
 * Reads and writes the text recognition section of the profile through the platform profile
 * functions. A version number and a truncated SHA-256 checksum over version, switch and language
 * list guard the section. Loading accepts the stored values only when every check passes, and
 * otherwise returns the defaults as a whole. Saving writes the four keys in order and stops at the
 * first failed write.
 */
#include "ocr/searchablepdfsettings.h"

#include <QCryptographicHash>

#include "ocr/languages.h"
#include "platform/profile.h"
#include "platform/textconv.h"

namespace ocr {
namespace {

constexpr int kVersion = 1;

QString Checksum(int version, bool enabled, const QString& languages) {
    // The checksum text joins the three values with newlines, e.g. "1\n1\neng+deu", and keeps the
    // first 16 hex digits, that is 8 bytes of the hash.
    const QString text = QStringLiteral("%1\n%2\n%3").arg(version).arg(enabled ? 1 : 0).arg(languages);
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}

}  // namespace

SearchablePdfSettings LoadSearchablePdfSettings(const QString& profilePath) {
    const std::u16string path = platform::fromQString(profilePath);
    // A missing key reads as the empty string, which fails the checks below.
    const auto read = [&path](const char16_t* key) {
        return platform::toQString(
            platform::readProfileString(path, kTextRecognitionSection, key, u""));
    };
    SearchablePdfSettings settings;
    const QString version = read(u"Version");
    const QString enabled = read(u"SearchablePdf");
    const QString languages = read(u"Languages");
    // The checksum is recomputed from the values as read, so a changed or half-written value no
    // longer matches.
    if (version != QString::number(kVersion) || (enabled != u"0" && enabled != u"1") ||
        SplitLanguages(languages).isEmpty() ||
        read(u"Checksum") != Checksum(kVersion, enabled == u"1", languages)) {
        return settings;
    }
    settings.enabled = enabled == u"1";
    settings.languages = languages;
    return settings;
}

bool SaveSearchablePdfSettings(const QString& profilePath, const SearchablePdfSettings& settings) {
    const std::u16string path = platform::fromQString(profilePath);
    const auto write = [&path](const char16_t* key, const QString& value) {
        return platform::writeProfileString(path, kTextRecognitionSection, key,
                                            platform::fromQString(value))
            .ok();
    };
    // Version goes first and the checksum last; && stops at the first failed write, and a section
    // left with changed values and an old checksum reads as the defaults.
    return write(u"Version", QString::number(kVersion)) &&
           write(u"SearchablePdf", settings.enabled ? QStringLiteral("1") : QStringLiteral("0")) &&
           write(u"Languages", settings.languages) &&
           write(u"Checksum", Checksum(kVersion, settings.enabled, settings.languages));
}

}  // namespace ocr
