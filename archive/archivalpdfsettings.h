#pragma once

#include <QString>

// The single save's archival PDF choice, kept in the profile in a section of its own
// ("ArchivalPdf") beside the program's three sections and the text recognition section, which it
// never touches:
//
//   [ArchivalPdf]
//   Version=1
//   PdfA=1
//   Checksum=<first 16 hex digits of SHA-256 over the two values above>
//
// Each key is written on its own (the profile writer replaces the file as a whole each time), so
// a kill between two writes leaves a section whose checksum does not match; such a section or an
// unknown version reads as off.
namespace archive {

struct ArchivalPdfSettings {
    bool enabled = false;

    bool operator==(const ArchivalPdfSettings&) const = default;
};

inline constexpr char16_t kArchivalPdfSection[] = u"ArchivalPdf";

// The section's settings from the profile at `profilePath`; off when the file or the section is
// missing or the section fails its checks.
ArchivalPdfSettings LoadArchivalPdfSettings(const QString& profilePath);

// Writes the section (creating the file when needed). False when a write failed.
bool SaveArchivalPdfSettings(const QString& profilePath, const ArchivalPdfSettings& settings);

}  // namespace archive
