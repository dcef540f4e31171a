#pragma once

// PNG encoding of RGBA images (rendered frames, texture pages). The only file that uses
// libpng, so that a build without it leaves this library out (and the render command reports
// that it cannot write PNG).

#include <string>

#include "model/fileio.h"
#include "preview/render.h"

// Encodes width x height pixels (PackRGBA, top row first) as an 8-bit RGBA PNG into out, with
// zlib's compression level (1 fastest, 9 smallest; at 1 every row takes the Sub filter);
// false when libpng gives up.
constexpr int kDefaultPNGCompression = 6;
bool EncodePNG(int32_t width, int32_t height, const uint32_t* pixels, Bytes& out,
               int compression = kDefaultPNGCompression);

// Writes image as an 8-bit RGBA PNG through a temporary file; false with err filled when the
// image cannot be encoded or the file cannot be written.
bool WritePNG(const std::string& path, const Image& image, FileError& err);
