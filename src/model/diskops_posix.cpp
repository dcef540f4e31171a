// The disk operations with POSIX calls.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "model/diskops.h"
#include "model/diskops_platform.h"

namespace {

// A file size limit must end a write with EFBIG, not end the program. Set before every new
// file, as anything in the process may have put the default back.
void IgnoreFileSizeSignal() {
    std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace

std::FILE* OpenOpenedPlainFile(const std::string& path, int& number, std::string& reason) {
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
}

std::FILE* CreateNewFile(const std::string& path, int& number) {
    IgnoreFileSizeSignal();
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
}

int FlushFileToDisk(std::FILE* f, const std::string&) {
    if (std::fflush(f) != 0) return errno ? errno : EIO;
    if (fsync(fileno(f)) != 0) return errno;
    return 0;
}

void CopyOwnerAndMode(std::FILE* f, const std::string& model) {
    struct stat st {};
    if (stat(model.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    const int fd = fileno(f);
    // Owner first: changing it clears the set-user and set-group bits that fchmod then sets.
    // A user who may not give the file away may still keep its group.
    if (fchown(fd, st.st_uid, st.st_gid) != 0 &&
        fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) {
    }
    fchmod(fd, st.st_mode & 07777);
}

int RenameReplacing(const std::string& from, const std::string& to) {
    if (std::rename(from.c_str(), to.c_str()) != 0) return errno;
    return 0;
}

int RemoveFile(const std::string& path) {
    if (unlink(path.c_str()) != 0 && errno != ENOENT) return errno;
    return 0;
}

int SyncFolder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    // Some file systems cannot sync a folder; the renames are then as safe as they can be.
    const int result = (fsync(fd) != 0 && errno != EINVAL && errno != EROFS) ? errno : 0;
    close(fd);
    return result;
}

int DiskLock::TryAcquire(const std::string& path) {
    for (;;) {
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0) return errno;
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int e = errno;
            close(fd);
            return e == EAGAIN ? EWOULDBLOCK : e;
        }
        // The holder before us removes the file as it lets go; a lock on a file that is no
        // longer at path locks nothing, so take the one that is there now.
        struct stat held {
        }, there{};
        if (fstat(fd, &held) == 0 && stat(path.c_str(), &there) == 0 &&
            held.st_dev == there.st_dev && held.st_ino == there.st_ino) {
            native_ = fd;
            return 0;
        }
        close(fd);
    }
}

void DiskLock::Release() {
    if (native_ >= 0) {
        unlink(path_.c_str());  // while still held, so no one locks a file about to vanish
        close(static_cast<int>(native_));
    }
    native_ = -1;
    path_.clear();
}

bool DiskLock::HeldByAnother(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;  // no lock file: no holder (a holder's file is there)
    const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return held;
}
