// The disk operations with Win32 calls on wide paths.

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>

#include "model/diskops.h"
#include "model/diskops_platform.h"
#include "model/pathtext.h"

namespace {

// Maps the Win32 error codes that the calls below report to errno values, so callers test one set
// of numbers on every platform; any code not listed becomes EIO.
int ErrnoFromWindows(DWORD code) {
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return ENOENT;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_ACCESS_DENIED:
            return EACCES;
        // Both mean another open handle denies the access asked for; TryAcquire then reads the
        // resulting EBUSY as a lock held elsewhere.
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return EBUSY;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        default:
            return EIO;
    }
}

}  // namespace

std::FILE* OpenOpenedPlainFile(const std::string& path, int& number, std::string& reason) {
    std::FILE* f = OpenFileUtf8(path, "rb");
    if (!f) {
        // ENOENT is reported when OpenFileUtf8 fails but leaves errno at zero.
        number = errno ? errno : ENOENT;
        reason = ErrorText(number);
        return nullptr;
    }
    // Only FILE_TYPE_DISK passes, so a pipe or a character device such as the console is closed
    // and refused rather than read.
    if (GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f)))) != FILE_TYPE_DISK) {
        std::fclose(f);
        number = EINVAL;
        reason = "it is a device, not a file";
        return nullptr;
    }
    return f;
}

std::FILE* CreateNewFile(const std::string& path, int& number) {
    // CREATE_NEW fails with ERROR_FILE_EXISTS when any file of that name is already there, and
    // share mode 0 keeps every other open out while the file is written.
    const HANDLE h = CreateFileW(PathFromUtf8(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        number = ErrnoFromWindows(GetLastError());
        return nullptr;
    }
    // On success the descriptor owns the handle, so only on failure must the handle still be
    // closed here.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_BINARY | _O_WRONLY);
    if (fd < 0) {
        CloseHandle(h);
        number = EIO;
        return nullptr;
    }
    std::FILE* f = _fdopen(fd, "wb");
    if (!f) {
        number = errno ? errno : EIO;
        // Closing the descriptor also closes the handle it took over.
        _close(fd);
    }
    return f;
}

int FlushFileToDisk(std::FILE* f, const std::string&) {
    // fflush moves the C library's buffer to the system, then FlushFileBuffers moves the system's
    // cache to the disk; the path is not needed here.
    if (std::fflush(f) != 0) return errno ? errno : EIO;
    if (!FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f)))))
        return ErrnoFromWindows(GetLastError());
    return 0;
}

void CopyOwnerAndMode(std::FILE*, const std::string&) {
    // A new file takes the folder's permissions; there is no mode to copy.
}

int RenameReplacing(const std::string& from, const std::string& to) {
    // MOVEFILE_REPLACE_EXISTING lets the rename overwrite the target, and MOVEFILE_WRITE_THROUGH
    // returns only once the move is on disk, which leaves SyncFolder nothing to do.
    if (!MoveFileExW(PathFromUtf8(from).c_str(), PathFromUtf8(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return ErrnoFromWindows(GetLastError());
    return 0;
}

int RemoveFile(const std::string& path) {
    if (!DeleteFileW(PathFromUtf8(path).c_str())) {
        const int e = ErrnoFromWindows(GetLastError());
        // A file already gone counts as removed, so cleaning up a temporary file that was never
        // made returns 0.
        return e == ENOENT ? 0 : e;
    }
    return 0;
}

int SyncFolder(const std::string&) {
    return 0;  // MoveFileEx with MOVEFILE_WRITE_THROUGH has flushed the renames
}

int DiskLock::TryAcquire(const std::string& path) {
    // Opened with no sharing, the file itself is the lock; it goes when its handle closes.
    const HANDLE h =
        CreateFileW(PathFromUtf8(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    // OPEN_ALWAYS creates the lock file when it is missing; sharing 0 makes every other open of it
    // fail with a sharing violation, and FILE_FLAG_DELETE_ON_CLOSE removes it when this handle
    // closes.
    if (h != INVALID_HANDLE_VALUE) {
        native_ = reinterpret_cast<std::intptr_t>(h);
        return 0;
    }
    const int e = ErrnoFromWindows(GetLastError());
    // A sharing violation (EBUSY) and a denied access are both taken to mean another holder,
    // reported as EWOULDBLOCK, the number diskops_posix.cpp gives for a held lock.
    return e == EBUSY || e == EACCES ? EWOULDBLOCK : e;
}

void DiskLock::Release() {
    // native_ is -1 when nothing is held, so a second Release closes nothing.
    if (native_ != -1) CloseHandle(reinterpret_cast<HANDLE>(native_));
    native_ = -1;
    path_.clear();
}

bool DiskLock::HeldByAnother(const std::string& path) {
    const HANDLE h = CreateFileW(PathFromUtf8(path).c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // The probe shares everything, so it opens whenever no holder has the file open exclusively;
    // an open here means no one holds it.
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        return false;
    }
    // A missing file gives ERROR_FILE_NOT_FOUND and so false; only a sharing violation means a
    // holder.
    return GetLastError() == ERROR_SHARING_VIOLATION;
}
