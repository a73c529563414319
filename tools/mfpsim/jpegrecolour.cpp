/*
 * Re-encodes a JPEG as greyscale or Adobe-style CMYK while keeping its size and pixel density.
 * RecolouredJpeg has Decode expand the image to RGB rows in a malloc'd buffer, then Encode writes
 * them out as one or four components through libjpeg's memory destination. Both helpers route
 * libjpeg errors through a Trap with setjmp/longjmp and silence its messages; any failure returns
 * the input unchanged.
 */
#include "tools/mfpsim/jpegrecolour.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

namespace {

// manager comes first, so the jpeg_error_mgr pointer libjpeg keeps is also the Trap's address,
// which OnError relies on to find jump.
struct Trap {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// Replaces libjpeg's default error exit, which ends the process, with a jump back to the setjmp of
// the running Decode or Encode.
[[noreturn]] void OnError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<Trap*>(info->err)->jump, 1);
}

// Drops libjpeg's warning and trace messages instead of printing them.
void Quiet(j_common_ptr) {}

// Decodes to RGB rows; *pixels is a malloc'd buffer the caller frees. Plain C objects only: an
// error leaves through longjmp.
bool Decode(const std::string& jpeg, unsigned char** pixels, JDIMENSION* width, JDIMENSION* height,
            UINT16* xDensity, UINT16* yDensity, UINT8* unit) {
    jpeg_decompress_struct info;
    Trap trap;
    info.err = jpeg_std_error(&trap.manager);
    trap.manager.error_exit = OnError;
    trap.manager.output_message = Quiet;
    *pixels = nullptr;
    // A libjpeg error lands here with setjmp returning nonzero: the decompressor is destroyed and
    // any row buffer already allocated is freed.
    if (setjmp(trap.jump)) {
        jpeg_destroy_decompress(&info);
        std::free(*pixels);
        *pixels = nullptr;
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(jpeg.data()),
                 static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&info, TRUE);
    // Asking for RGB output makes each row width*3 bytes whatever the source's colour space.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    *width = info.output_width;
    *height = info.output_height;
    *xDensity = info.X_density;
    *yDensity = info.Y_density;
    *unit = info.density_unit;
    const std::size_t stride = static_cast<std::size_t>(*width) * 3;
    *pixels = static_cast<unsigned char*>(std::malloc(stride * *height));
    if (*pixels == nullptr) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Reads one scanline at a time straight into its place in the buffer.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = *pixels + info.output_scanline * stride;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

bool Encode(const unsigned char* rgb, JDIMENSION width, JDIMENSION height, UINT16 xDensity,
            UINT16 yDensity, UINT8 unit, int components, unsigned char** out,
            unsigned long* outSize) {
    jpeg_compress_struct info;
    Trap trap;
    info.err = jpeg_std_error(&trap.manager);
    trap.manager.error_exit = OnError;
    trap.manager.output_message = Quiet;
    unsigned char* row = nullptr;
    *out = nullptr;
    *outSize = 0;
    if (setjmp(trap.jump)) {
        jpeg_destroy_compress(&info);
        std::free(row);
        std::free(*out);
        *out = nullptr;
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, out, outSize);
    info.image_width = width;
    info.image_height = height;
    info.input_components = components;
    // jpeg_set_defaults chooses its settings from in_color_space, so that is set first; density is
    // set after it because the defaults overwrite it.
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 85, TRUE);
    info.density_unit = unit;
    info.X_density = xDensity;
    info.Y_density = yDensity;
    // width*4 bytes fits a row of either one or four components.
    row = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(width) * 4));
    if (row == nullptr) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        const unsigned char* source =
            rgb + static_cast<std::size_t>(info.next_scanline) * width * 3;
        for (JDIMENSION x = 0; x < width; ++x) {
            const int r = source[3 * x];
            const int g = source[3 * x + 1];
            const int b = source[3 * x + 2];
            if (components == 1) {
                // Integer luma weights: pure red (255,0,0) gives 76245/1000 = 76.
                row[x] = static_cast<unsigned char>((299 * r + 587 * g + 114 * b) / 1000);
            } else {
                // Adobe CMYK is stored inverted (255: no ink): with black ink k = 255 - max,
                // cyan's stored value 255 - (255 - r - k) is r + k, and black's is the max.
                const int max = r > g ? (r > b ? r : b) : (g > b ? g : b);
                // For (200,100,50): max is 200 and k is 55, so the stored row is 255, 155, 105,
                // 200.
                const int k = 255 - max;
                row[4 * x] = static_cast<unsigned char>(r + k);
                row[4 * x + 1] = static_cast<unsigned char>(g + k);
                row[4 * x + 2] = static_cast<unsigned char>(b + k);
                row[4 * x + 3] = static_cast<unsigned char>(max);
            }
        }
        JSAMPROW rows[1] = {row};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::free(row);
    return true;
}

}  // namespace

// Only 1 (greyscale) or 4 (CMYK) components are produced; any other count returns the input
// untouched.
std::string RecolouredJpeg(const std::string& jpeg, int components) {
    if (components != 1 && components != 4) {
        return jpeg;
    }
    unsigned char* pixels = nullptr;
    JDIMENSION width = 0;
    JDIMENSION height = 0;
    UINT16 xDensity = 0;
    UINT16 yDensity = 0;
    UINT8 unit = 0;
    if (!Decode(jpeg, &pixels, &width, &height, &xDensity, &yDensity, &unit)) {
        return jpeg;
    }
    unsigned char* out = nullptr;
    unsigned long size = 0;
    const bool encoded =
        Encode(pixels, width, height, xDensity, yDensity, unit, components, &out, &size);
    std::free(pixels);
    if (!encoded) {
        return jpeg;
    }
    // The encoded bytes come from the buffer libjpeg's memory destination allocated, copied into
    // the string and then freed.
    std::string result(reinterpret_cast<const char*>(out), size);
    std::free(out);
    return result;
}
