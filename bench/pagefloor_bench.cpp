// pagefloor_bench: the least CPU a page's check can cost, for bench/run-link.sh to set the
// client's CPU per page against: each colour page decoded whole by libjpeg at 1/8 scale (which
// still reads every entropy-coded coefficient) plus one SHA-256 of its bytes.
//
//   pagefloor_bench <JPEG page file>...
//
// Reads every file into memory first, then times the decodes and hashes alone (CPU time of the
// process) and prints "pages" and "floor_cpu_ms" (the total). Exits 1 when a page does not decode.
#include <csetjmp>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include "verify/sha256.h"

namespace {

struct Errors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void OnError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<Errors*>(info->err)->jump, 1);
}

// Decodes the JPEG whole at 1/8 scale with the settings of the colour page check.
bool Decode(const std::string& bytes) {
    jpeg_decompress_struct info;
    Errors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = OnError;
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    info.scale_num = 1;
    info.scale_denom = 8;
    info.dct_method = JDCT_IFAST;
    info.do_fancy_upsampling = FALSE;
    info.do_block_smoothing = FALSE;
    jpeg_start_decompress(&info);
    JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                               info.output_width * info.output_components, 1);
    while (info.output_scanline < info.output_height) {
        jpeg_read_scanlines(&info, row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

double CpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: pagefloor_bench <JPEG page file>...\n");
        return 2;
    }
    std::vector<std::string> pages;
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        pages.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof()) {
            std::fprintf(stderr, "pagefloor_bench: cannot read %s\n", argv[i]);
            return 1;
        }
    }
    const double start = CpuMs();
    for (const std::string& page : pages) {
        if (!Decode(page) ||
            Sha256::of(QByteArrayView(page.data(), static_cast<qsizetype>(page.size()))).size() !=
                32) {
            std::fprintf(stderr, "pagefloor_bench: a page does not decode\n");
            return 1;
        }
    }
    const double cpu = CpuMs() - start;
    std::printf("pages %zu\nfloor_cpu_ms %.1f\n", pages.size(), cpu);
    return 0;
}
