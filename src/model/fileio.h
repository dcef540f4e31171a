#pragma once

// Whole-file reads and safe whole-file writes.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "model/diskops.h"

// A failure of a file operation: the file, an error number and a readable description.
struct FileError {
    std::string File;
    int32_t Number = 0;
    std::string Description;
};

// Runs parse over a reader and turns its read failures (and exhausted memory) into err.
bool RunParser(const ByteReader& reader, FileError& err, const std::function<void()>& parse);

// Opens the file at path and runs parse over a reader of its bytes; err names the file when
// it cannot be opened or read, and carries the parse failure otherwise.
bool ParseFile(const std::string& path, FileError& err,
               const std::function<void(ByteReader&)>& parse);

// Reads the whole file into out, a plain file only (never waiting on a FIFO or a device), and
// no more than limit + 1 bytes of it: enough to tell a file longer than limit. On failure
// returns false, fills err (its Number the system's error number) and leaves out untouched.
bool ReadRawFile(const std::string& path, Bytes& out, FileError& err,
                 uint64_t limit = UINT64_MAX);

// A sink that writes to an open file and keeps the error number of the first failed write.
class FileSink : public ByteSink {
  public:
    explicit FileSink(std::FILE* f) : f_(f) {}
    bool Write(const void* data, size_t size) override;
    int Errno() const { return errno_; }

  private:
    std::FILE* f_;
    bool failed_ = false;
    int errno_ = 0;
};

// 16 hexadecimal digits, fresh at every call: what ties the files of one write together.
std::string NewFileToken();

// Creates the new file path (failing when any file of that name exists), fills it, flushes it
// to disk and gives it the permission bits, owner and group of the file at model as far as
// this user may; 0 or an error number. created tells whether the file was made, so that a
// caller can remove it after a failure. before sees the Create, Write and Flush steps.
int WriteNewFile(const std::string& path, const std::string& model,
                 const std::function<bool(ByteSink&)>& fill, bool& created,
                 const DiskFaultHook& before = {});

// Writes a file through a temporary file in the same folder, flushed to disk and then renamed
// over path, so a failed or interrupted write leaves any existing file as it was. A path that
// is a symbolic link keeps it: the file at its end is replaced, and keeps its mode, owner and
// group where this user may set them. A folder, FIFO or device in the way fails at once. fill
// writes the content into the sink it is given and returns false when the sink failed.
bool WriteFileAtomically(const std::string& path, const std::function<bool(ByteSink&)>& fill,
                         FileError& err);

// The files beside path whose names differ from its own only in case, path's own included,
// as spelled on disk and sorted; each keeps path's folder.
std::vector<std::string> NamesIgnoringCase(const std::string& path);

// Finds an existing file whose name matches path's last component without regard to case,
// in path's folder, and gives it with the name as spelled on disk (also where the system
// ignores case). Returns path itself when a file of exactly that name is there or when no such
// file is found; an exact match always wins over a case-insensitive one.
std::string ResolvePathIgnoringCase(const std::string& path);
