/*
 * Turns a save's format setting or format text into a convertor type: monochrome 1 gives TIFF,
 * colour 1 gives JPEG, and anything else gives PDF.
 */
#include "save/convertorchoice.h"

#include "convert/convertorfactory.h"

int ConvertorTypeFor(bool monochrome, const OutputFormats& formats) {
    if (monochrome) {
        return formats.monoFormat == 1 ? kConvertorTiff : kConvertorPdf;
    }
    return formats.colourFormat == 1 ? kConvertorJpeg : kConvertorPdf;
}

int ConvertorTypeForFormatText(const QString& text) {
    if (text == u"TIFF") {
        return kConvertorTiff;
    }
    if (text == u"JPEG") {
        return kConvertorJpeg;
    }
    return kConvertorPdf;
}
