#pragma once

// The few disk operations that saving is built from, each with the platform's own calls on
// UTF-8 paths. Every step that changes the disk passes through a hook, so tests can make any
// one of them fail.

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

// An open file that is closed when it goes out of scope.
struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The steps a save takes; a test hook sees each one before it happens.
enum class DiskStep { Create, Write, Flush, Rename, Remove, SyncFolder, Lock };

// Called before every step with the path it works on; a nonzero result is the error number the
// step then fails with. An empty hook (the default) lets every step run.
using DiskFaultHook = std::function<int(DiskStep step, const std::string& path)>;
void SetDiskFaultHook(DiskFaultHook hook);
// Asks the hook about a step taken outside this file (a write); 0 lets it run.
int InjectedDiskFault(DiskStep step, const std::string& path);

// What a path names, following symbolic links.
enum class PathKind { Missing, File, Folder, Other };
PathKind KindOfPath(const std::string& path);
// Why a path that is not a plain file cannot be used as one, e.g. "it is a folder, not a file".
std::string NotAFileReason(const std::string& path);

// The readable text of an error number.
std::string ErrorText(int number);

// Opens an existing plain file for reading. A folder, FIFO or device fails at once with a
// reason (never blocks); the type is checked again on the opened file.
std::FILE* OpenPlainFileForReading(const std::string& path, int& number, std::string& reason);

// Creates a new file for writing; fails with EEXIST when any file of that name exists.
std::FILE* CreateNewFile(const std::string& path, int& number);

// Flushes f's buffers and the file's data to the disk; 0 or an error number.
int FlushFileToDisk(std::FILE* f, const std::string& path);

// Gives the file open as f the permission bits, owner and group of the file at model, as far as
// this user may set them. Nothing happens when model is not a plain file.
void CopyOwnerAndMode(std::FILE* f, const std::string& model);

// Renames from to to, replacing to when it exists; 0 or an error number.
int RenameReplacing(const std::string& from, const std::string& to);

// Removes a file; 0 or an error number (a file already gone counts as removed).
int RemoveFile(const std::string& path);

// Flushes a folder's entries (the renames in it) to the disk where the platform allows it.
int SyncFolder(const std::string& folder);

// The path a write to path should replace: the file at the end of its symbolic links, so that
// the links stay. A path that is not a link comes back as it is.
std::string WriteThroughPath(const std::string& path);

// The folder a path lies in ("." for a bare name).
std::string FolderOf(const std::string& path);

// An exclusive advisory lock held through a lock file at path, released by the destructor.
// Acquire waits up to waitMs for another holder to let go.
class DiskLock {
  public:
    DiskLock() = default;
    DiskLock(const DiskLock&) = delete;
    DiskLock& operator=(const DiskLock&) = delete;
    ~DiskLock() { Release(); }
    // 0, EWOULDBLOCK when another holder kept it for the whole wait, or another error number.
    int Acquire(const std::string& path, int waitMs);
    void Release();

  private:
    std::string path_;
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};
