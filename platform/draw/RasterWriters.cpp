// JPEG and TIFF encoders for the raster exports (libjpeg and libtiff), from a cairo RGB image.
#include "platform/draw/RasterWriters.h"

#include <cairo.h>
#include <jpeglib.h>
#include <tiffio.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace plat::agx::detail {

namespace {

// One image row as 8-bit RGB.
void rowRgb(const unsigned char* data, int stride, int y, int width, std::vector<unsigned char>& out) {
    // Reads row y as 32-bit pixels, which cairo's RGB24 and ARGB32 image formats store in native
    // byte order with red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7. The shifts pick
    // these out, so the result does not depend on the machine's byte order. out is resized to
    // three bytes per pixel and reused across rows.
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<size_t>(y) * stride);
    out.resize(static_cast<size_t>(width) * 3);
    for (int x = 0; x < width; ++x) {
        std::uint32_t p = row[x];
        out[static_cast<size_t>(x) * 3] = static_cast<unsigned char>(p >> 16);
        out[static_cast<size_t>(x) * 3 + 1] = static_cast<unsigned char>(p >> 8);
        out[static_cast<size_t>(x) * 3 + 2] = static_cast<unsigned char>(p);
    }
}

// manager must stay the first member: libjpeg hands back only info->err, a pointer to manager, and
// jpegFailed casts that pointer to the whole struct to reach jump.
struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// Replaces libjpeg's default error exit with a jump back to the setjmp in encodeJpeg, so a failed
// encode returns false instead of ending the program.
void jpegFailed(j_common_ptr info) {
    auto* e = reinterpret_cast<JpegError*>(info->err);
    std::longjmp(e->jump, 1);
}

// A growing memory file for libtiff.
struct MemoryFile {
    // Not owned: it points at the caller's output string, which grows as libtiff writes.
    std::string* bytes;
    toff_t at = 0;
};
tsize_t memRead(thandle_t h, tdata_t buffer, tsize_t size) {
    auto* f = static_cast<MemoryFile*>(h);
    // At or past the end nothing is read, and libtiff takes that as end of file.
    if (f->at >= f->bytes->size()) return 0;
    tsize_t n = static_cast<tsize_t>(std::min<size_t>(static_cast<size_t>(size), f->bytes->size() - f->at));
    std::memcpy(buffer, f->bytes->data() + f->at, static_cast<size_t>(n));
    f->at += static_cast<toff_t>(n);
    return n;
}
tsize_t memWrite(thandle_t h, tdata_t buffer, tsize_t size) {
    auto* f = static_cast<MemoryFile*>(h);
    // Writing past the current end grows the string; a gap left by an earlier seek beyond the end
    // is filled with zero bytes by resize.
    size_t end = f->at + static_cast<size_t>(size);
    if (end > f->bytes->size()) f->bytes->resize(end);
    std::memcpy(f->bytes->data() + f->at, buffer, static_cast<size_t>(size));
    f->at = end;
    return size;
}
toff_t memSeek(thandle_t h, toff_t offset, int whence) {
    auto* f = static_cast<MemoryFile*>(h);
    // SEEK_SET and any other whence count from 0.
    toff_t base = whence == SEEK_CUR ? f->at : whence == SEEK_END ? f->bytes->size() : 0;
    f->at = base + offset;
    return f->at;
}
int memClose(thandle_t) { return 0; }
toff_t memSize(thandle_t h) { return static_cast<MemoryFile*>(h)->bytes->size(); }
// Returning 0 tells libtiff that no memory mapping is available, so it uses the read and seek
// callbacks.
int memMap(thandle_t, tdata_t*, toff_t*) { return 0; }
void memUnmap(thandle_t, tdata_t, toff_t) {}

}  // namespace

bool encodeJpeg(cairo_surface_t* surface, std::string& bytes) {
    // Flushing makes pending drawing visible in the image data read below.
    cairo_surface_flush(surface);
    int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
    int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    if (!data || width <= 0 || height <= 0) return false;
    jpeg_compress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegFailed;
    unsigned char* out = nullptr;
    unsigned long size = 0;
    std::vector<unsigned char> row;
    // setjmp returns 0 on this first pass. A libjpeg error comes back here with 1, where the
    // compressor and any output buffer already allocated are released.
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        std::free(out);
        return false;
    }
    jpeg_create_compress(&info);
    // libjpeg allocates and grows out itself. After jpeg_finish_compress, out and size hold the
    // complete file, which is copied into bytes and then freed.
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    // Quality 92 of 100, with quantisation tables forced to baseline-compatible values.
    jpeg_set_quality(&info, 92, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        rowRgb(data, stride, static_cast<int>(info.next_scanline), width, row);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    bytes.assign(reinterpret_cast<const char*>(out), size);
    std::free(out);
    return true;
}

bool encodeTiff(cairo_surface_t* surface, std::string& bytes) {
    cairo_surface_flush(surface);
    int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
    int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    if (!data || width <= 0 || height <= 0) return false;
    bytes.clear();
    MemoryFile file{&bytes, 0};
    // Silences libtiff warnings for the whole process, not only for this file.
    TIFFSetWarningHandler(nullptr);
    // The name only appears in libtiff's messages. The handle passed to every callback is file,
    // which must outlive tif.
    TIFF* tif = TIFFClientOpen("raster", "w", &file, memRead, memWrite, memSeek, memClose, memSize, memMap, memUnmap);
    if (!tif) return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(height));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    // With 0, libtiff picks its default strip height for this image.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    std::vector<unsigned char> row;
    bool ok = true;
    for (int y = 0; y < height && ok; ++y) {
        rowRgb(data, stride, y, width, row);
        // TIFFWriteScanline returns -1 on failure, and the loop stops at the first row that fails.
        ok = TIFFWriteScanline(tif, row.data(), static_cast<std::uint32_t>(y), 0) >= 0;
    }
    // Closing flushes the last strip and writes the directory into bytes, so the bytes are
    // complete only after this call. They are left in place even when ok is false.
    TIFFClose(tif);
    return ok;
}

}  // namespace plat::agx::detail
