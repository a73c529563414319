// The colour page check: the whole JPEG decoded at 1/8 scale, which still reads every
// entropy-coded coefficient (only the inverse transform gets cheaper), with any libjpeg warning
// (corrupt data, premature end) counted as a failure.

#include <QFile>

#include <csetjmp>
#include <cstdio>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include "verify/pagecheckparts.h"
#include "verify/sha256.h"

namespace {

struct DecodeErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    bool warned = false;
    char message[JMSG_LENGTH_MAX] = {};
};

[[noreturn]] void OnError(j_common_ptr info) {
    auto* errors = reinterpret_cast<DecodeErrors*>(info->err);
    errors->manager.format_message(info, errors->message);
    std::longjmp(errors->jump, 1);
}

void OnMessage(j_common_ptr info, int level) {
    auto* errors = reinterpret_cast<DecodeErrors*>(info->err);
    if (level < 0 && !errors->warned) {  // a warning: the data is damaged
        errors->warned = true;
        errors->manager.format_message(info, errors->message);
    }
}

enum class DecodeOutcome { Ok, NotJpeg, Damaged };

struct Decoded {
    DecodeOutcome outcome = DecodeOutcome::Damaged;
    JDIMENSION width = 0;
    JDIMENSION height = 0;
    int components = 0;
};

// Decodes the JPEG in `data` whole. Kept free of objects with destructors: libjpeg leaves it by
// longjmp on an error.
void DecodeJpeg(const unsigned char* data, unsigned long size, DecodeErrors& errors,
                Decoded& decoded) {
    jpeg_decompress_struct info;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = OnError;
    errors.manager.emit_message = OnMessage;
    volatile bool headerRead = false;
    if (setjmp(errors.jump) != 0) {
        decoded.outcome = headerRead ? DecodeOutcome::Damaged : DecodeOutcome::NotJpeg;
        jpeg_destroy_decompress(&info);
        return;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, size);
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        decoded.outcome = DecodeOutcome::NotJpeg;
        jpeg_destroy_decompress(&info);
        return;
    }
    headerRead = true;
    decoded.width = info.image_width;
    decoded.height = info.image_height;
    decoded.components = info.num_components;
    info.scale_num = 1;
    info.scale_denom = 8;
    info.dct_method = JDCT_IFAST;
    info.do_fancy_upsampling = FALSE;
    info.do_block_smoothing = FALSE;
    jpeg_start_decompress(&info);
    // One output row from libjpeg's own pool: an allocation failure ends through OnError.
    JSAMPARRAY rows = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                                info.output_width * info.output_components, 1);
    while (info.output_scanline < info.output_height && !errors.warned) {
        jpeg_read_scanlines(&info, rows, 1);
    }
    if (!errors.warned) {
        jpeg_finish_decompress(&info);
    }
    jpeg_destroy_decompress(&info);
    decoded.outcome = errors.warned ? DecodeOutcome::Damaged : DecodeOutcome::Ok;
}

}  // namespace

PageCheck CheckColourPage(const QString& pageFile, std::int32_t width, std::int32_t height) {
    QFile file(pageFile);
    if (!file.open(QIODevice::ReadOnly)) {
        return RejectedPage(PageStatus::Unreadable, QStringLiteral("cannot open the page file"));
    }
    const qint64 size = file.size();
    if (size == 0) {
        return RejectedPage(PageStatus::Empty, QStringLiteral("the page file is empty"));
    }
    const uchar* data = file.map(0, size);
    if (data == nullptr) {
        return RejectedPage(PageStatus::Unreadable, QStringLiteral("cannot read the page file"));
    }

    DecodeErrors errors;
    Decoded decoded;
    DecodeJpeg(data, static_cast<unsigned long>(size), errors, decoded);
    if (decoded.outcome == DecodeOutcome::NotJpeg) {
        return RejectedPage(PageStatus::NotAnImage,
                            QStringLiteral("not a JPEG: %1").arg(QString::fromLatin1(errors.message)));
    }
    if (decoded.outcome == DecodeOutcome::Damaged) {
        return RejectedPage(PageStatus::Incomplete, QStringLiteral("JPEG data damaged: %1")
                                                        .arg(QString::fromLatin1(errors.message)));
    }
    // The PDF declares a colour page's image as DeviceRGB: three components. A greyscale (1) or
    // CMYK (4) JPEG would pass every reader's syntax check and show wrongly in all of them.
    if (decoded.components != 3) {
        return RejectedPage(PageStatus::NotColourImage,
                            QStringLiteral("the JPEG has %1 colour component%2 (%3), a colour page "
                                           "needs 3 (RGB)")
                                .arg(decoded.components)
                                .arg(decoded.components == 1 ? QString() : QStringLiteral("s"))
                                .arg(decoded.components == 1   ? QStringLiteral("greyscale")
                                     : decoded.components == 4 ? QStringLiteral("CMYK")
                                                               : QStringLiteral("unknown")));
    }
    if (decoded.width != static_cast<JDIMENSION>(width) ||
        decoded.height != static_cast<JDIMENSION>(height)) {
        PageCheck check = RejectedPage(PageStatus::SizeMismatch,
                                       QStringLiteral("JPEG is %1 x %2 pixels, announced %3 x %4")
                                           .arg(decoded.width)
                                           .arg(decoded.height)
                                           .arg(width)
                                           .arg(height));
        check.width = static_cast<std::int32_t>(decoded.width);
        check.height = static_cast<std::int32_t>(decoded.height);
        return check;
    }

    PageCheck check;
    check.status = PageStatus::Ok;
    check.components = 3;
    check.width = width;
    check.height = height;
    check.streamSize = size;
    check.streamSha256 = Sha256::of(QByteArrayView(reinterpret_cast<const char*>(data), size));
    check.dataSize = size;
    check.dataSha256 = check.streamSha256;
    return check;
}
