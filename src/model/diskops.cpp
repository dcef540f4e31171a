#include "model/diskops.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "model/pathtext.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

DiskFaultHook& Hook() {
    static DiskFaultHook hook;
    return hook;
}

int Injected(DiskStep step, const std::string& path) {
    return Hook() ? Hook()(step, path) : 0;
}

// Crash tests widen the rename phase through this variable so that a kill lands inside it.
void DelayRenameForCrashTests() {
    static const int delayMs = [] {
        const char* text = std::getenv("TESSIVANE_TEST_RENAME_DELAY_MS");
        return text ? std::atoi(text) : 0;
    }();
    if (delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
}

// A file size limit must end a write with EFBIG, not end the program. Set before every new
// file, as anything in the process may have put the default back.
void IgnoreFileSizeSignal() {
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

#ifdef _WIN32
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
#endif

}  // namespace

void SetDiskFaultHook(DiskFaultHook hook) {
    Hook() = std::move(hook);
}

int InjectedDiskFault(DiskStep step, const std::string& path) {
    return Injected(step, path);
}

std::string ErrorText(int number) {
    if (number == EWOULDBLOCK) return "another program holds it";
    return std::strerror(number);
}

PathKind KindOfPath(const std::string& path) {
    std::error_code ec;
    const fs::file_status status = fs::status(PathFromUtf8(path), ec);
    if (ec || !fs::exists(status)) return PathKind::Missing;
    if (fs::is_regular_file(status)) return PathKind::File;
    if (fs::is_directory(status)) return PathKind::Folder;
    return PathKind::Other;
}

std::string NotAFileReason(const std::string& path) {
    std::error_code ec;
    const fs::file_status status = fs::status(PathFromUtf8(path), ec);
    if (fs::is_directory(status)) return "it is a folder, not a file";
    if (fs::is_fifo(status)) return "it is a FIFO (named pipe), not a file";
    if (fs::is_block_file(status) || fs::is_character_file(status))
        return "it is a device, not a file";
    if (fs::is_socket(status)) return "it is a socket, not a file";
    return "it is not a plain file";
}

std::FILE* OpenPlainFileForReading(const std::string& path, int& number, std::string& reason) {
    const PathKind kind = KindOfPath(path);
    if (kind != PathKind::File && kind != PathKind::Missing) {
        number = kind == PathKind::Folder ? EISDIR : EINVAL;
        reason = NotAFileReason(path);
        return nullptr;
    }
#ifdef _WIN32
    std::FILE* f = OpenFileUtf8(path, "rb");
    if (!f) {
        number = errno ? errno : ENOENT;
        reason = ErrorText(number);
        return nullptr;
    }
    if (GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f)))) != FILE_TYPE_DISK) {
        std::fclose(f);
        number = EINVAL;
        reason = "it is a device, not a file";
        return nullptr;
    }
    return f;
#else
    // Non-blocking, so that a FIFO put in the file's place since the check cannot hang here.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        number = errno;
        reason = ErrorText(number);
        return nullptr;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        number = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        reason = S_ISDIR(st.st_mode) ? "it is a folder, not a file" : "it is not a plain file";
        close(fd);
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* f = fdopen(fd, "rb");
    if (!f) {
        number = errno;
        reason = ErrorText(number);
        close(fd);
    }
    return f;
#endif
}

std::FILE* CreateNewFile(const std::string& path, int& number) {
    IgnoreFileSizeSignal();
    if ((number = Injected(DiskStep::Create, path)) != 0) return nullptr;
#ifdef _WIN32
    const HANDLE h = CreateFileW(PathFromUtf8(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        number = ErrnoFromWindows(GetLastError());
        return nullptr;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_BINARY | _O_WRONLY);
    if (fd < 0) {
        CloseHandle(h);
        number = EIO;
        return nullptr;
    }
    std::FILE* f = _fdopen(fd, "wb");
    if (!f) {
        number = errno ? errno : EIO;
        _close(fd);
    }
    return f;
#else
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        number = errno;
        return nullptr;
    }
    std::FILE* f = fdopen(fd, "wb");
    if (!f) {
        number = errno;
        close(fd);
    }
    return f;
#endif
}

int FlushFileToDisk(std::FILE* f, const std::string& path) {
    if (const int e = Injected(DiskStep::Flush, path)) return e;
    if (std::fflush(f) != 0) return errno ? errno : EIO;
#ifdef _WIN32
    if (!FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f)))))
        return ErrnoFromWindows(GetLastError());
#else
    if (fsync(fileno(f)) != 0) return errno;
#endif
    return 0;
}

void CopyOwnerAndMode(std::FILE* f, const std::string& model) {
#ifdef _WIN32
    (void)f;
    (void)model;  // a new file takes the folder's permissions; there is no mode to copy
#else
    struct stat st {};
    if (stat(model.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    const int fd = fileno(f);
    // Owner first: changing it clears the set-user and set-group bits that fchmod then sets.
    // A user who may not give the file away may still keep its group.
    if (fchown(fd, st.st_uid, st.st_gid) != 0 &&
        fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) {
    }
    fchmod(fd, st.st_mode & 07777);
#endif
}

int RenameReplacing(const std::string& from, const std::string& to) {
    DelayRenameForCrashTests();
    if (const int e = Injected(DiskStep::Rename, to)) return e;
#ifdef _WIN32
    if (!MoveFileExW(PathFromUtf8(from).c_str(), PathFromUtf8(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return ErrnoFromWindows(GetLastError());
#else
    if (std::rename(from.c_str(), to.c_str()) != 0) return errno;
#endif
    return 0;
}

int RemoveFile(const std::string& path) {
    if (const int e = Injected(DiskStep::Remove, path)) return e;
#ifdef _WIN32
    if (!DeleteFileW(PathFromUtf8(path).c_str())) {
        const int e = ErrnoFromWindows(GetLastError());
        return e == ENOENT ? 0 : e;
    }
#else
    if (unlink(path.c_str()) != 0 && errno != ENOENT) return errno;
#endif
    return 0;
}

int SyncFolder(const std::string& folder) {
    if (const int e = Injected(DiskStep::SyncFolder, folder)) return e;
#ifdef _WIN32
    (void)folder;  // MoveFileEx with MOVEFILE_WRITE_THROUGH has flushed the renames
    return 0;
#else
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    // Some file systems cannot sync a folder; the renames are then as safe as they can be.
    const int result = (fsync(fd) != 0 && errno != EINVAL && errno != EROFS) ? errno : 0;
    close(fd);
    return result;
#endif
}

std::string WriteThroughPath(const std::string& path) {
    fs::path p = PathFromUtf8(path);
    // A loop of links ends after a bounded number of steps; the last path is then used.
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(p, ec))) break;
        const fs::path target = fs::read_symlink(p, ec);
        if (ec) break;
        p = target.is_absolute() ? target : p.parent_path() / target;
    }
    return PathToUtf8(p.lexically_normal());
}

std::string FolderOf(const std::string& path) {
    const fs::path parent = PathFromUtf8(path).parent_path();
    return parent.empty() ? std::string(".") : PathToUtf8(parent);
}

int DiskLock::Acquire(const std::string& path, int waitMs) {
    Release();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        int e = Injected(DiskStep::Lock, path);
        if (e != 0) return e;
#ifdef _WIN32
        // Opened with no sharing, the file itself is the lock; it goes when its handle closes.
        const HANDLE h =
            CreateFileW(PathFromUtf8(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            handle_ = h;
            path_ = path;
            return 0;
        }
        e = ErrnoFromWindows(GetLastError());
        if (e != EBUSY && e != EACCES) return e;
#else
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0) return errno;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // The holder before us removes the file as it lets go; a lock on a file that is no
            // longer at path locks nothing, so take the one that is there now.
            struct stat held {
            }, there{};
            if (fstat(fd, &held) == 0 && stat(path.c_str(), &there) == 0 &&
                held.st_dev == there.st_dev && held.st_ino == there.st_ino) {
                fd_ = fd;
                path_ = path;
                return 0;
            }
            close(fd);
            continue;
        }
        e = errno;
        close(fd);
        if (e != EWOULDBLOCK) return e;
#endif
        if (std::chrono::steady_clock::now() >= deadline) return EWOULDBLOCK;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void DiskLock::Release() {
#ifdef _WIN32
    if (handle_) CloseHandle(static_cast<HANDLE>(handle_));
    handle_ = nullptr;
#else
    if (fd_ >= 0) {
        unlink(path_.c_str());  // while still held, so no one locks a file about to vanish
        close(fd_);
    }
    fd_ = -1;
#endif
    path_.clear();
}
