#pragma once
// The one rule for a free output name: "<stem><extension>", then "<stem>-2<extension>",
// "<stem>-3<extension>" ... The batch chooses its names by it before a save, and a save that finds
// a file at its name when the output is moved into place takes the next name by it.

#include <QString>

// The longest start of `text` whose UTF-8 form has at most `maxBytes` bytes, never splitting a
// character.
QString CutToUtf8Bytes(const QString& text, int maxBytes);

// The n-th name of the series (n = 1: the name itself), its stem cut so that the whole name
// stays within `maxBytes` UTF-8 bytes.
QString NumberedFileName(const QString& stem, const QString& extension, int n, int maxBytes);

// The n-th name of the series for the file at `path`: the extension is the file name's text from
// its last "." (none for a name without one, or starting with its only "."); the folder stays.
// Names stay within the 255 bytes a file system allows.
QString NumberedPath(const QString& path, int n);
