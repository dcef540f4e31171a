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

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

FileError MakeError(const std::string& path, int number, const std::string& what) {
    return FileError{path, number, what};
}

FileError ErrnoError(const std::string& path, const std::string& action, int number) {
    return MakeError(path, number, action + ": " + std::strerror(number));
}

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

class FileSink : public ByteSink {
  public:
    explicit FileSink(std::FILE* f) : f_(f) {}
    bool Write(const void* data, size_t size) override {
        if (failed_) return false;
        if (size > 0 && std::fwrite(data, 1, size, f_) != size) {
            errno_ = errno ? errno : EIO;
            failed_ = true;
        }
        return !failed_;
    }
    int Errno() const { return errno_; }

  private:
    std::FILE* f_;
    bool failed_ = false;
    int errno_ = 0;
};

bool FlushToDisk(std::FILE* f) {
    if (std::fflush(f) != 0) return false;
#ifdef _WIN32
    return _commit(_fileno(f)) == 0;
#else
    return fsync(fileno(f)) == 0;
#endif
}

std::string TempNameFor(const std::string& path) {
    static std::mt19937_64 rng{std::random_device{}()};
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".tmp%08llx",
                  static_cast<unsigned long long>(rng() & 0xFFFFFFFFull));
    return path + suffix;
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) {
                   return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
               };
               return lower(x) == lower(y);
           });
}

}  // namespace

bool RunParser(const ByteReader& reader, FileError& err, const std::function<void()>& parse) {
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
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    errno = 0;
    FilePtr f(ec ? nullptr : std::fopen(path.c_str(), "rb"));
    if (!f) {
        const std::string why = ec ? ec.message() : std::strerror(errno ? errno : ENOENT);
        err = MakeError(path, kErrorCannotOpen, "cannot open: " + why);
        return false;
    }
    ByteReader reader(f.get(), static_cast<size_t>(size));
    if (RunParser(reader, err, [&] { parse(reader); })) return true;
    err.File = path;
    return false;
}

bool ReadRawFile(const std::string& path, Bytes& out, FileError& err) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        err = MakeError(path, EISDIR, "cannot read: it is a folder, not a file");
        return false;
    }
    errno = 0;
    FilePtr f(std::fopen(path.c_str(), "rb"));
    if (!f) {
        err = ErrnoError(path, "cannot open", errno ? errno : ENOENT);
        return false;
    }
    Bytes data;
    if (std::fseek(f.get(), 0, SEEK_END) == 0) {
        const long size = std::ftell(f.get());
        std::rewind(f.get());
        if (size > 0) {
            data.resize(static_cast<size_t>(size));
            data.resize(std::fread(data.data(), 1, data.size(), f.get()));
        }
    }
    // Read on to the end rather than trusting the length, which may change while we read.
    uint8_t chunk[1 << 14];
    for (size_t got = sizeof chunk; got == sizeof chunk && !std::ferror(f.get());) {
        got = std::fread(chunk, 1, sizeof chunk, f.get());
        data.insert(data.end(), chunk, chunk + got);
    }
    if (std::ferror(f.get())) {
        err = ErrnoError(path, "cannot read", errno ? errno : EIO);
        return false;
    }
    out = std::move(data);
    return true;
}

bool StageFile(const std::string& path, const std::function<bool(ByteSink&)>& fill, StagedFile& out,
               FileError& err) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        err = MakeError(path, EISDIR, "cannot write: a folder of that name is in the way");
        return false;
    }
    const std::string temp = TempNameFor(path);
    errno = 0;
    FilePtr f(std::fopen(temp.c_str(), "wbx"));
    if (!f) {
        err = ErrnoError(path, "cannot create a file in its folder", errno ? errno : EACCES);
        return false;
    }
    FileSink sink(f.get());
    const bool written = fill(sink) && FlushToDisk(f.get());
    const int writeErrno = sink.Errno() ? sink.Errno() : (errno ? errno : EIO);
    const bool closed = std::fclose(f.release()) == 0;
    if (!written || !closed) {
        std::remove(temp.c_str());
        err = ErrnoError(path, "cannot write", writeErrno);
        return false;
    }
    // A file that is replaced keeps its permissions.
    const auto status = fs::status(path, ec);
    if (!ec && fs::is_regular_file(status)) {
        fs::permissions(temp, status.permissions(), ec);
    }
    out = StagedFile{path, temp};
    return true;
}

bool CommitStagedFile(const StagedFile& staged, FileError& err) {
    std::error_code ec;
    fs::rename(staged.Temp, staged.Target, ec);
    if (ec) {
        DiscardStagedFile(staged);
        err = MakeError(staged.Target, ec.value(), "cannot replace the file: " + ec.message());
        return false;
    }
    return true;
}

void DiscardStagedFile(const StagedFile& staged) {
    std::error_code ec;
    fs::remove(staged.Temp, ec);
}

bool WriteFileAtomically(const std::string& path, const std::function<bool(ByteSink&)>& fill,
                         FileError& err) {
    StagedFile staged;
    return StageFile(path, fill, staged, err) && CommitStagedFile(staged, err);
}

std::string ResolvePathIgnoringCase(const std::string& path) {
    std::error_code ec;
    if (fs::exists(path, ec)) return path;
    const fs::path p(path);
    const fs::path folder = p.has_parent_path() ? p.parent_path() : fs::path(".");
    const std::string wanted = p.filename().string();
    std::string best;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The smallest matching name wins, so the choice does not depend on directory order.
        if (SameIgnoringCase(name, wanted) && (best.empty() || name < best)) best = name;
    }
    if (best.empty()) return path;
    return p.has_parent_path() ? (p.parent_path() / best).string() : best;
}
