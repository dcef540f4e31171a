/*
 * The platform-neutral disk helpers that the save is built from. They cover error texts, what a
 * path names, resolving symbolic links before a write, a folder's case test and the waiting loop
 * of DiskLock. The loop retries the platform's TryAcquire, and the file opening is done by the
 * platform's OpenOpenedPlainFile.
 */
#include "model/diskops.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "model/diskops_platform.h"
#include "model/pathtext.h"

namespace fs = std::filesystem;

std::string ErrorText(int number) {
    // EWOULDBLOCK is the error a held lock gives, so it is worded for that case.
    if (number == EWOULDBLOCK) return "another program holds it";
    return std::strerror(number);
}

PathKind KindOfPath(const std::string& path) {
    std::error_code ec;
    const fs::file_status status = fs::status(PathFromUtf8(path), ec);
    // A path whose status cannot be read counts as missing.
    if (ec || !fs::exists(status)) return PathKind::Missing;
    if (fs::is_regular_file(status)) return PathKind::File;
    if (fs::is_directory(status)) return PathKind::Folder;
    return PathKind::Other;
}

std::string NotAFileReason(const std::string& path) {
    std::error_code ec;
    const fs::file_status status = fs::status(PathFromUtf8(path), ec);
    // An error from status is ignored; the status then names no known type and the last reason is
    // used.
    if (fs::is_directory(status)) return "it is a folder, not a file";
    if (fs::is_fifo(status)) return "it is a FIFO (named pipe), not a file";
    if (fs::is_block_file(status) || fs::is_character_file(status))
        return "it is a device, not a file";
    if (fs::is_socket(status)) return "it is a socket, not a file";
    return "it is not a plain file";
}

std::FILE* OpenPlainFileForReading(const std::string& path, int& number, std::string& reason) {
    const PathKind kind = KindOfPath(path);
    // A missing path goes on to the open, which reports its own error.
    if (kind != PathKind::File && kind != PathKind::Missing) {
        number = kind == PathKind::Folder ? EISDIR : EINVAL;
        reason = NotAFileReason(path);
        return nullptr;
    }
    return OpenOpenedPlainFile(path, number, reason);
}

std::string WriteThroughPath(const std::string& path) {
    fs::path p = PathFromUtf8(path);
    // A loop of links ends after a bounded number of steps; the last path is then used.
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(p, ec))) break;
        const fs::path target = fs::read_symlink(p, ec);
        if (ec) break;
        // A relative target is resolved against the link's folder. Example: "a/x.was" linking to
        // "../c/x.was" gives "a/../c/x.was", normalised below to "c/x.was".
        p = target.is_absolute() ? target : p.parent_path() / target;
    }
    return PathToUtf8(p.lexically_normal());
}

std::string FolderOf(const std::string& path) {
    const fs::path parent = PathFromUtf8(path).parent_path();
    return parent.empty() ? std::string(".") : PathToUtf8(parent);
}

bool FolderIgnoresCase(const std::string& folder) {
    std::error_code ec;
    const fs::path dir = PathFromUtf8(folder);
    // Only the first entry with an ASCII letter decides. An empty or unreadable folder, or one
    // with no such entry, counts as case-sensitive.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = PathToUtf8(it->path().filename());
        bool changed = false;
        for (char& c : name) {
            // Every ASCII letter is swapped, e.g. "Set.was" becomes "sET.WAS", and the swapped
            // name is then looked up as the same file.
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
            else if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            else
                continue;
            changed = true;
        }
        if (!changed) continue;
        std::error_code e2;
        return fs::equivalent(it->path(), dir / PathFromUtf8(name), e2) && !e2;
    }
    return false;
}

int DiskLock::Acquire(const std::string& path, int waitMs) {
    // Any lock already held is let go first.
    Release();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        const int e = TryAcquire(path);
        // path_ is set only on success, so Release drops only a lock that was taken.
        if (e == 0) path_ = path;
        if (e != EWOULDBLOCK) return e;
        // The deadline is checked after a try, so a waitMs of 0 still tries once. Errors other
        // than EWOULDBLOCK return at once without retrying.
        if (std::chrono::steady_clock::now() >= deadline) return EWOULDBLOCK;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}
