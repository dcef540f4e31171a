/*
 * Reads and writes the single-animation transfer file and carries out Export and Import on a
 * working set. Writing streams the held word count, FrameCount, the held keyframe words and the
 * raw animation record into a sink from WriteFileAtomically. Reading loads the whole file and
 * parses it into a fresh WorkAnimation that replaces the output only once every check passes.
 * Failures are reported through FileError, naming the file path.
 */
#include <cstring>

#include "anim/transfer.h"
#include "anim/working.h"
#include "anim/edit.h"

static_assert(kTransferFileBytesWithoutWords == 48, "8 header bytes and the 40-byte record");

namespace {

// Returns false so callers can end with return FailWith(...).
bool FailWith(FileError& err, const std::string& path, int32_t number,
              const std::string& description) {
    err = FileError{path, number, description};
    return false;
}

bool WriteTransfer(ByteSink& sink, const WorkAnimation& w) {
    // The header count is the number of words actually written, so a file always matches its own
    // count: KeyframeWordCount 10 with 6 stored words writes 6 and the count 6.
    const size_t held = KeyframeWordsHeld(w);
    const std::vector<int16_t> words(w.KeyframeWords.begin(),
                                     w.KeyframeWords.begin() + static_cast<std::ptrdiff_t>(held));
    // The && chain stops at the first failed write.
    return WriteI32(sink, static_cast<int32_t>(held)) && WriteI32(sink, w.FrameCount) &&
           WriteWords(sink, words) &&
           sink.Write(w.Animation.Bytes.data(), w.Animation.Bytes.size());
}

// Parses the first 48 + 2 x N bytes of a transfer file image.
bool ParseTransfer(const Bytes& data, const std::string& path, WorkAnimation& out, FileError& err) {
    // Below 48 bytes even a word count of zero cannot be satisfied.
    if (data.size() < kTransferFileBytesWithoutWords) {
        return FailWith(err, path, kErrorTruncated,
                        "The transfer file is too short: it holds " + std::to_string(data.size()) +
                            " bytes, and even an animation without keyframe words needs " +
                            std::to_string(kTransferFileBytesWithoutWords) + ".");
    }
    const int32_t count = GetI32(data.data());
    if (count < 0) {
        return FailWith(err, path, kErrorOutOfRange,
                        "The transfer file declares a negative keyframe word count (" +
                            std::to_string(count) + ").");
    }
    // Compared by division, so no declared count can overflow the size it needs.
    const size_t wordRoom = (data.size() - kTransferFileBytesWithoutWords) / 2;
    // Example: a 60-byte file has room for 6 words; a declared 7 fails, reporting 48 + 14 = 62
    // bytes needed.
    if (static_cast<size_t>(count) > wordRoom) {
        const uint64_t needed = kTransferFileBytesWithoutWords + 2 * static_cast<uint64_t>(count);
        return FailWith(err, path, kErrorTruncated,
                        "The transfer file is too short: it declares " + std::to_string(count) +
                            " keyframe words and so needs " + std::to_string(needed) +
                            " bytes, but holds " + std::to_string(data.size()) + ".");
    }
    // Built in a local so out is untouched on any failure.
    WorkAnimation w;
    w.KeyframeWordCount = count;
    // FrameCount is taken as stored, with no range check.
    w.FrameCount = GetI32(data.data() + 4);
    w.KeyframeWords.resize(static_cast<size_t>(count));
    // Words start after the 8-byte header; the 40-byte record follows them directly, and bytes
    // past it are ignored.
    const uint8_t* words = data.data() + kTransferHeaderBytes;
    CopyWordsFromLE(words, w.KeyframeWords.data(), w.KeyframeWords.size());
    std::memcpy(w.Animation.Bytes.data(), words + 2 * static_cast<size_t>(count),
                w.Animation.Bytes.size());
    out = std::move(w);
    return true;
}

}  // namespace

bool WriteTransferFile(const std::string& path, const WorkAnimation& w, FileError& err) {
    return WriteFileAtomically(
        path, [&w](ByteSink& sink) { return WriteTransfer(sink, w); }, err);
}

bool ReadTransferFile(const std::string& path, WorkAnimation& out, FileError& err) {
    Bytes data;
    if (!ReadRawFile(path, data, err)) return false;
    return ParseTransfer(data, path, out, err);
}

namespace {

bool NoAnimation(FileError& err, const std::string& path, int32_t p) {
    return FailWith(err, path, kErrorOutOfRange,
                    "No animation stands at list position " + std::to_string(p) + ".");
}

}  // namespace

bool ExportAnimation(const WorkingSet& ws, int32_t p, const std::string& path, FileError& err) {
    const WorkAnimation* w = WorkAnimAt(ws, p);
    // A position naming nothing fails before any file is written.
    if (w == nullptr) return NoAnimation(err, path, p);
    return WriteTransferFile(path, *w, err);
}

bool ImportAnimation(WorkingSet& ws, int32_t p, const std::string& path, FileError& err) {
    // The lookup only rejects a bad position before the file is read, so a bad position leaves the
    // file untouched.
    WorkAnimation* w = WorkAnimAt(ws, p);
    if (w == nullptr) return NoAnimation(err, path, p);
    WorkAnimation imported;
    if (!ReadTransferFile(path, imported, err)) return false;
    return PutWorkAnimation(ws, p, imported, true);
}
