#pragma once
// The one place where a format setting becomes a convertor type. The window's advanced save takes
// the type from the chosen file's extension (GetConvertorType); every other save comes here.

#include <QString>

// The output formats of a save, as the profile keeps them: ColorFormat 0 PDF, 1 one JPEG a page;
// MonoFormat 0 PDF, 1 one multi-page TIFF. Any other value means PDF.
struct OutputFormats {
    int colourFormat = 0;
    int monoFormat = 0;
};

// kConvertorPdf, kConvertorTiff or kConvertorJpeg for a document of the colour class.
int ConvertorTypeFor(bool monochrome, const OutputFormats& formats);

// The simple mode's format text: "TIFF" gives kConvertorTiff, "JPEG" kConvertorJpeg, anything
// else kConvertorPdf.
int ConvertorTypeForFormatText(const QString& text);
