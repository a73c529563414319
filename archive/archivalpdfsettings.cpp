/*
 * Reads and writes the archival PDF flag as three profile keys: a version, the flag as 0 or 1, and
 * a shortened SHA-256 checksum over both. Loading accepts only the exact version, a flag of 0 or 1
 * and a matching checksum, and otherwise returns the off default. Saving writes the keys in that
 * order and stops at the first write that fails.
 */
#include "archive/archivalpdfsettings.h"

#include <QCryptographicHash>

#include "platform/profile.h"
#include "platform/textconv.h"

namespace archive {
namespace {

constexpr int kVersion = 1;

QString Checksum(int version, bool enabled) {
    // The hashed text is the version and the flag joined by a newline, e.g. "1\n1" for version 1
    // switched on; only the first 16 hex digits of the digest are kept.
    const QString text = QStringLiteral("%1\n%2").arg(version).arg(enabled ? 1 : 0);
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}

}  // namespace

ArchivalPdfSettings LoadArchivalPdfSettings(const QString& profilePath) {
    const std::u16string path = platform::fromQString(profilePath);
    const auto read = [&path](const char16_t* key) {
        return platform::toQString(platform::readProfileString(path, kArchivalPdfSection, key, u""));
    };
    const QString version = read(u"Version");
    const QString enabled = read(u"PdfA");
    if (version != QString::number(kVersion) || (enabled != u"0" && enabled != u"1") ||
        read(u"Checksum") != Checksum(kVersion, enabled == u"1")) {
        return {};
    }
    return ArchivalPdfSettings{enabled == u"1"};
}

bool SaveArchivalPdfSettings(const QString& profilePath, const ArchivalPdfSettings& settings) {
    const std::u16string path = platform::fromQString(profilePath);
    const auto write = [&path](const char16_t* key, const QString& value) {
        return platform::writeProfileString(path, kArchivalPdfSection, key, platform::fromQString(value))
            .ok();
    };
    return write(u"Version", QString::number(kVersion)) &&
           write(u"PdfA", settings.enabled ? QStringLiteral("1") : QStringLiteral("0")) &&
           write(u"Checksum", Checksum(kVersion, settings.enabled));
}

}  // namespace archive
