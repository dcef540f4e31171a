#include "png/png.h"

#include <png.h>

#include <csetjmp>
#include <vector>

namespace {

void AppendBytes(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

void NoFlush(png_structp) {}

// Encodes into out; false when libpng gives up. Nothing with a destructor is created between
// setjmp and the calls that may jump back to it.
bool EncodeRows(int32_t width, int32_t height, const std::vector<png_bytep>& rows, int compression,
                Bytes& out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, AppendBytes, NoFlush);
    png_set_compression_level(png, compression);
    // At the fastest level every row takes the Sub filter: trying all five per row costs more
    // than it saves.
    if (compression <= 1) png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, const_cast<png_bytepp>(rows.data()));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool EncodePNG(int32_t width, int32_t height, const uint32_t* pixels, Bytes& out,
               int compression) {
    // Pixels hold the bytes R, G, B, A in memory order: each row is a PNG RGBA row.
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    auto* bytes = reinterpret_cast<png_bytep>(const_cast<uint32_t*>(pixels));
    for (size_t y = 0; y < rows.size(); ++y) rows[y] = bytes + y * size_t(width) * 4;
    return EncodeRows(width, height, rows, compression, out);
}

bool WritePNG(const std::string& path, const Image& image, FileError& err) {
    Bytes encoded;
    if (!EncodePNG(image.Width, image.Height, image.Pixels.data(), encoded)) {
        err = FileError{path, 0, "the image cannot be encoded as PNG"};
        return false;
    }
    return WriteFileAtomically(
        path, [&](ByteSink& sink) { return WriteBytes(sink, encoded); }, err);
}
