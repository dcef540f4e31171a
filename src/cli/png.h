#pragma once

// PNG output of a rendered image. The only file that uses libpng, so that a build without it
// leaves this file out (and the render command reports that it cannot write PNG).

#include <string>

#include "model/fileio.h"
#include "preview/render.h"

// Writes image as an 8-bit RGBA PNG through a temporary file; false with err filled when the
// image cannot be encoded or the file cannot be written.
bool WritePNG(const std::string& path, const Image& image, FileError& err);
