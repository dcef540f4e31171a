/*
 * Reads whole files and writes them whole through a temporary file renamed into place, on top of
 * the platform calls for opening, creating, flushing, renaming and removing. Reading opens through
 * OpenPlainFileForReading, then either hands a ByteReader to a parse callback, with RunParser
 * turning thrown failures into a FileError, or does a bounded raw read. Writing runs WriteNewFile
 * on a temporary name beside the target, then RenameReplacing and SyncFolder; on failure the
 * temporary file is removed. The case-insensitive lookups list the file's folder to find names as
 * they are spelled on disk.
 */
#include "model/fileio.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <random>
#include <system_error>

#include "base/text.h"
#include "model/diskops.h"
#include "model/pathtext.h"

namespace fs = std::filesystem;

namespace {

FileError MakeError(const std::string& path, int number, const std::string& what) {
    return FileError{path, number, what};
}

FileError ErrnoError(const std::string& path, const std::string& action, int number) {
    return MakeError(path, number, action + ": " + ErrorText(number));
}

// Example: "/sets/karnak.wad" gives "/sets/karnak.wad.tessivane-new-" plus 16 hex digits; staying
// in the target's folder keeps the later rename on one file system.
std::string TempNameFor(const std::string& path) {
    return path + ".tessivane-new-" + NewFileToken();
}

}  // namespace

std::string NewFileToken() {
    // One generator per thread, seeded once from random_device, so threads never share its state.
    thread_local std::mt19937_64 rng{std::random_device{}()};
    char text[17];
    // %016llx zero-pads to 16 digits, which with the terminator fill the 17-byte buffer exactly.
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(rng()));
    return text;
}

bool RunParser(const ByteReader& reader, FileError& err, const std::function<void()>& parse) {
    // Only ReadFailure and bad_alloc are caught; any other exception passes through to the caller.
    // err.File is left for the caller to set.
    try {
        parse();
        return true;
    } catch (const ReadFailure& e) {
        err.Number = e.Number;
        err.Description = e.what();
    } catch (const std::bad_alloc&) {
        err.Number = kErrorOutOfMemory;
        err.Description = "out of memory at byte offset " + std::to_string(reader.Offset());
    }
    return false;
}

bool ParseFile(const std::string& path, FileError& err,
               const std::function<void(ByteReader&)>& parse) {
    int number = 0;
    std::string why;
    FilePtr f(OpenPlainFileForReading(path, number, why));
    std::error_code ec;
    // The size is taken from the file system by path after the open, and a failure to get it is
    // reported as a failure to open.
    const auto size = f ? fs::file_size(PathFromUtf8(path), ec) : 0;
    if (!f || ec) {
        err = MakeError(path, kErrorCannotOpen, "cannot open: " + (f ? ec.message() : why));
        return false;
    }
    ByteReader reader(f.get(), static_cast<size_t>(size));
    if (RunParser(reader, err, [&] { parse(reader); })) return true;
    err.File = path;
    return false;
}

bool ReadRawFile(const std::string& path, Bytes& out, FileError& err, uint64_t limit) {
    int number = 0;
    std::string why;
    FilePtr f(OpenPlainFileForReading(path, number, why));
    if (!f) {
        err = MakeError(path, number, (number == EISDIR ? "cannot read: " : "cannot open: ") + why);
        return false;
    }
    // One byte past limit is enough to tell a file longer than limit; UINT64_MAX is kept as is
    // because adding one would wrap to 0 and read nothing. Example: limit 100 reads at most 101
    // bytes.
    const uint64_t most = limit == UINT64_MAX ? limit : limit + 1;
    Bytes data;
    if (std::fseek(f.get(), 0, SEEK_END) == 0) {
        const long size = std::ftell(f.get());
        std::rewind(f.get());
        // ftell gives -1 when the stream has no length and 0 for an empty file; both skip the
        // presized read and leave the reading to the loop below.
        if (size > 0) {
            data.resize(static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(size), most)));
            data.resize(std::fread(data.data(), 1, data.size(), f.get()));
        }
    }
    // Read on to the end rather than trusting the length, which may change while we read.
    uint8_t chunk[1 << 14];
    while (data.size() < most && !std::ferror(f.get())) {
        const size_t want =
            static_cast<size_t>(std::min<uint64_t>(sizeof chunk, most - data.size()));
        const size_t got = std::fread(chunk, 1, want, f.get());
        data.insert(data.end(), chunk, chunk + got);
        // A short read means end of file or an error; ferror just below tells the two apart.
        if (got < want) break;
    }
    if (std::ferror(f.get())) {
        err = ErrnoError(path, "cannot read", errno ? errno : EIO);
        return false;
    }
    out = std::move(data);
    return true;
}

bool FileSink::Write(const void* data, size_t size) {
    // After the first failure every write is refused without touching the file, so errno_ keeps
    // the first failure's number.
    if (failed_) return false;
    // A zero-length write succeeds without calling fwrite.
    if (size > 0 && std::fwrite(data, 1, size, f_) != size) {
        errno_ = errno ? errno : EIO;
        failed_ = true;
    }
    return !failed_;
}

int WriteNewFile(const std::string& path, const std::string& model,
                 const std::function<bool(ByteSink&)>& fill, bool& created,
                 const DiskFaultHook& before) {
    created = false;
    int number = BeforeDiskStep(before, DiskStep::Create, path);
    if (number != 0) return number;
    FilePtr f(CreateNewFile(path, number));
    created = f != nullptr;
    if (!f) return number;
    FileSink sink(f.get());
    number = BeforeDiskStep(before, DiskStep::Write, path);
    // A false from fill with no errno recorded by the sink (a failure outside the sink) becomes
    // EIO.
    if (number == 0 && !fill(sink)) number = sink.Errno() ? sink.Errno() : EIO;
    if (number == 0) number = BeforeDiskStep(before, DiskStep::Flush, path);
    if (number == 0) number = FlushFileToDisk(f.get(), path);
    // Owner and mode are copied only after a successful flush; on POSIX they come from the file
    // being replaced, and a model that is missing or not a plain file is skipped, while on Windows
    // nothing is copied.
    if (number == 0) CopyOwnerAndMode(f.get(), model);
    // The file is closed on every path, after a failure too; a close error counts only when
    // nothing failed before it.
    const bool closed = std::fclose(f.release()) == 0;
    if (number == 0 && !closed) number = errno ? errno : EIO;
    return number;
}

bool WriteFileAtomically(const std::string& path, const std::function<bool(ByteSink&)>& fill,
                         FileError& err) {
    // target is where the write really lands, the file at the end of path's links; errors still
    // name path as the user gave it.
    const std::string target = WriteThroughPath(path);
    const PathKind kind = KindOfPath(target);
    if (kind == PathKind::Folder || kind == PathKind::Other) {
        err = MakeError(path, kind == PathKind::Folder ? EISDIR : EINVAL,
                        "cannot write: " + NotAFileReason(target));
        return false;
    }
    const std::string temp = TempNameFor(target);
    bool created = false;
    int number = WriteNewFile(temp, target, fill, created);
    // Nothing was made, so there is nothing to remove.
    if (!created) {
        err = ErrnoError(path, "cannot create a file in its folder", number);
        return false;
    }
    if (number == 0) number = RenameReplacing(temp, target);
    if (number != 0) {
        // The temporary file is removed both when writing it failed and when the rename failed, so
        // any existing file at target stays as it was.
        RemoveFile(temp);
        err = ErrnoError(path, "cannot write", number);
        return false;
    }
    // Its result is not checked: the rename has already succeeded, and this only makes it lasting.
    SyncFolder(FolderOf(target));
    return true;
}

std::vector<std::string> NamesIgnoringCase(const std::string& path) {
    // The folder's own listing gives the names as they are spelled on disk: on Windows a file
    // exists under any spelling of its name, so asking whether the path exists cannot tell.
    const fs::path p = PathFromUtf8(path);
    // A bare name is looked up in the current folder, and its matches come back bare, without a
    // folder prefix.
    const fs::path folder = p.has_parent_path() ? p.parent_path() : fs::path(".");
    const std::string wanted = PathToUtf8(p.filename());
    std::vector<std::string> names;
    std::error_code ec;
    // An error opening or reading the folder ends the listing, giving the names found so far or
    // none.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = PathToUtf8(it->path().filename());
        if (!SameIgnoringCase(name, wanted)) continue;
        names.push_back(p.has_parent_path() ? PathToUtf8(folder / it->path().filename()) : name);
    }
    // Sorting fixes the order, which directory_iterator does not promise.
    std::sort(names.begin(), names.end());
    return names;
}

std::string ResolvePathIgnoringCase(const std::string& path) {
    const std::vector<std::string> names = NamesIgnoringCase(path);
    const fs::path wanted = PathFromUtf8(path).filename();
    // Example: asking for "/sets/Karnak.WAS" with "karnak.was" and "KARNAK.was" on disk finds no
    // exact name and returns "/sets/KARNAK.was", the smaller in byte order; with no match at all,
    // path comes back as given.
    const bool exact = std::any_of(names.begin(), names.end(), [&](const std::string& n) {
        return PathFromUtf8(n).filename() == wanted;
    });
    // The smallest matching name wins, so the choice does not depend on directory order.
    return names.empty() || exact ? path : names.front();
}
