#pragma once

#include <QString>

// The single save's text recognition choice, kept in the profile in a section of its own
// ("TextRecognition") beside the program's three sections, which it never touches:
//
//   [TextRecognition]
//   Version=1
//   SearchablePdf=1
//   Languages=eng+deu
//   Checksum=<first 16 hex digits of SHA-256 over the three values above>
//
// Each key is written on its own (the profile writer replaces the file as a whole each time), so
// a kill between two writes leaves a section whose checksum does not match; such a section, an
// unknown version or a bad language list reads as the defaults (off, "eng").
namespace ocr {

struct SearchablePdfSettings {
    bool enabled = false;
    QString languages = QStringLiteral("eng");

    bool operator==(const SearchablePdfSettings&) const = default;
};

inline constexpr char16_t kTextRecognitionSection[] = u"TextRecognition";

// The section's settings from the profile at `profilePath`; the defaults when the file or the
// section is missing or the section fails its checks.
SearchablePdfSettings LoadSearchablePdfSettings(const QString& profilePath);

// Writes the section (creating the file when needed). False when a write failed.
bool SaveSearchablePdfSettings(const QString& profilePath, const SearchablePdfSettings& settings);

}  // namespace ocr
