#pragma once

// The single-animation transfer file (.trl) and the Export and Import commands.

#include <cstddef>
#include <cstdint>
#include <string>

#include "anim/working.h"
#include "model/fileio.h"
#include "model/wad.h"

// Transfer file (.trl): KeyframeWordCount, FrameCount, the words, the 40-byte record;
// 48 + 2 x N bytes. Only the first 48 + 2 x N bytes of a file are read.
constexpr size_t kTransferHeaderBytes = 8;
constexpr size_t kTransferFileBytesWithoutWords = kTransferHeaderBytes + sizeof(WadAnimation);

// A failed transfer gives kErrorOutOfRange for a list position that names no working
// animation or a negative KeyframeWordCount, kErrorTruncated for a file that ends before its
// declared content.

// Writes the transfer file through a temporary file and a rename. The count written is the
// number of words written: KeyframeWordCount, limited to 0 .. KeyframeWords.size().
bool WriteTransferFile(const std::string& path, const WorkAnimation& w, FileError& err);
// Reads a transfer file. Fills out only on success; a missing or too short file, or a
// negative or impossible KeyframeWordCount, gives false and an error naming the file.
bool ReadTransferFile(const std::string& path, WorkAnimation& out, FileError& err);

// The Export and Import commands on the animation at list position p. Import replaces that
// working animation with the file's and sets KeyframesChanged; on any failure the working set
// stays exactly as it was.
bool ExportAnimation(const WorkingSet& ws, int32_t p, const std::string& path, FileError& err);
bool ImportAnimation(WorkingSet& ws, int32_t p, const std::string& path, FileError& err);
