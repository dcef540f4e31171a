#pragma once

// The few disk operations that saving is built from, each with the platform's own calls on
// UTF-8 paths (diskops_posix.cpp, diskops_win32.cpp). A save takes a hook that sees every step
// before it runs (see SaveOptions), so tests can make any one of them fail or wait.

#include <cstdint>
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

// The steps a save takes; a hook passed to the save sees each one before it happens.
enum class DiskStep { Create, Write, Flush, Rename, Remove, SyncFolder, Lock };

// Called before a step with the path it works on; a nonzero result is the error number the
// step then fails with. An empty hook lets every step run.
using DiskFaultHook = std::function<int(DiskStep step, const std::string& path)>;

// How a save or a recovery runs: the hook sees every step before it happens (tests make steps
// fail, stop or wait through it), and the lock is waited for up to LockWaitMs.
struct SaveOptions {
    DiskFaultHook BeforeStep;
    int LockWaitMs = 2000;
};

// What hook says about a step: 0 when the hook is empty or lets it run.
inline int BeforeDiskStep(const DiskFaultHook& hook, DiskStep step, const std::string& path) {
    return hook ? hook(step, path) : 0;
}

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

// Whether the files of folder are found under any case of their names (Windows, macOS, a
// FAT or case-folding Linux folder). Told by looking up an entry under another case.
bool FolderIgnoresCase(const std::string& folder);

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
    // Whether another holder has the lock at path now; never creates the lock file.
    static bool HeldByAnother(const std::string& path);

  private:
    // One try: 0, EWOULDBLOCK while another holds it, or another error number.
    int TryAcquire(const std::string& path);

    std::string path_;
    std::intptr_t native_ = -1;  // the platform's descriptor or handle of the lock file
};
