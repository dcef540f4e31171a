/*
 * Replaces the five members of a set as one unit, holding a lock file beside the real .was member.
 * CommitObjectSet settles any earlier recorded save, then stages every member as a tagged new
 * file, writes a commit record, moves each old member aside and its new one in, and finally
 * removes the record. If a step fails, Undo walks the MemberPlan flags backwards to restore the
 * old set. Settle serves both a commit and RecoverSet: it checks a record against the files that
 * MovesFor accepts, renames towards the old or new set, and then removes the leftovers that
 * FindLeftovers reports. Most disk changes go through Disk, so that the options' hook can see each
 * step first and fail it.
 */
#include "model/setsave.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include "model/commitrecord.h"
#include "model/diskops.h"
#include "model/messages.h"
#include "model/pathtext.h"

namespace fs = std::filesystem;

namespace {

// A save file's name is the member's full path followed by this prefix, one of the tags below and
// a token. The lock uses an empty token.
const char kTagPrefix[] = ".tessivane-";
const char kNewTag[] = "new-";
const char kOldTag[] = "old-";
const char kRecordTag[] = "commit-";
const char kLockTag[] = "lock";
// A token is exactly 16 lowercase hex digits. A name whose token has uppercase letters or a
// different length is not taken as a leftover.
constexpr size_t kTokenDigits = 16;

// Appending to the whole path keeps the tagged file in the member's own folder. For example,
// Tagged(p, kNewTag, t) is p, then the prefix, then "new-", then t.
std::string Tagged(const std::string& path, const char* tag, const std::string& token) {
    return path + kTagPrefix + tag + token;
}

// The last path component, taken through std::filesystem and back to UTF-8, so the folder part is
// dropped whatever separator it used.
std::string NameOf(const std::string& path) {
    return PathToUtf8(PathFromUtf8(path).filename());
}

std::string InFolder(const std::string& folder, const std::string& name) {
    return PathToUtf8(PathFromUtf8(folder) / PathFromUtf8(name));
}

bool IsToken(const std::string& text) {
    return text.size() == kTokenDigits && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

const char* Ext(Member m) {
    return MemberExtension(m);
}

SetError MakeSetError(Member m, const std::string& file, int number, const std::string& text) {
    return SetError{m, FileError{file, number, text}};
}

// Where the members of the set at basePath are: the paths the set names (Link) and the files
// at the end of their links (Real), in the members' order. The lock and the record lie beside
// the real .was, so that every name that reaches the same files shares them.
struct SetPaths {
    std::array<std::string, 5> Link;
    std::array<std::string, 5> Real;
};

SetPaths PathsOf(const std::string& basePath) {
    SetPaths p;
    for (size_t i = 0; i < kMembers.size(); ++i) {
        p.Link[i] = MemberPath(basePath, kMembers[i]);
        // Staged files, moved-aside copies, the record and the lock are all named from Real, never
        // from Link.
        p.Real[i] = WriteThroughPath(p.Link[i]);
    }
    return p;
}

std::string LockPath(const SetPaths& paths) {
    // Index 0 is the .was member because kMembers starts with Member::Was. With its empty token,
    // the lock name ends in the lock tag alone.
    return Tagged(paths.Real[0], kLockTag, "");
}

// Every step that changes the disk, shown to the options' hook first.
struct Disk {
    // A reference: a Disk must not outlive the SaveOptions it was built from. Both callers build
    // it from their own options argument.
    const SaveOptions& Options;

    // A nonzero error number from the hook stops the step. Each wrapper below returns that number
    // without touching the disk.
    int Before(DiskStep step, const std::string& path) const {
        return BeforeDiskStep(Options.BeforeStep, step, path);
    }
    int Rename(const std::string& from, const std::string& to) const {
        // The hook sees the destination of a rename, not its source.
        if (const int e = Before(DiskStep::Rename, to)) return e;
        return RenameReplacing(from, to);
    }
    int Remove(const std::string& path) const {
        if (const int e = Before(DiskStep::Remove, path)) return e;
        return RemoveFile(path);
    }
    int Sync(const std::string& folder) const {
        if (const int e = Before(DiskStep::SyncFolder, folder)) return e;
        return SyncFolder(folder);
    }
    int Sync(const std::set<std::string>& folders) const {
        // Every folder is synced even after one fails, and the first nonzero error is returned.
        // For example, with folders A, B and C where B and C fail, all three are tried and B's
        // error comes back.
        int first = 0;
        for (const std::string& f : folders) {
            const int e = Sync(f);
            if (first == 0) first = e;
        }
        return first;
    }
    int Lock(DiskLock& lock, const std::string& path) const {
        if (const int e = Before(DiskStep::Lock, path)) return e;
        // LockWaitMs bounds how long Acquire may wait. The callers read EWOULDBLOCK as another
        // process holding the lock.
        return lock.Acquire(path, Options.LockWaitMs);
    }
};

// Parses "<name>.tessivane-<tag><token>" into its parts; false for any other name.
bool ParseLeftoverName(const std::string& name, std::string& member, LeftoverKind& kind,
                       std::string& token) {
    // rfind makes the last occurrence of the prefix count. at == 0 rejects a name that has no
    // member part before the prefix.
    const size_t at = name.rfind(kTagPrefix);
    if (at == std::string::npos || at == 0) return false;
    // sizeof counts the terminating NUL, hence the minus one.
    const std::string rest = name.substr(at + sizeof kTagPrefix - 1);
    const struct {
        const char* Tag;
        LeftoverKind Kind;
    } tags[] = {{kNewTag, LeftoverKind::NewMember},
                {kOldTag, LeftoverKind::OldMember},
                {kRecordTag, LeftoverKind::Record}};
    for (const auto& t : tags) {
        const std::string tag = t.Tag;
        // The tag must open the rest, and everything after the tag must be a whole token. With
        // "new-" followed by 15 digits, no tag matches and the name is skipped.
        if (rest.compare(0, tag.size(), tag) == 0 && IsToken(rest.substr(tag.size()))) {
            member = name.substr(0, at);
            kind = t.Kind;
            token = rest.substr(tag.size());
            return true;
        }
    }
    return false;
}

std::vector<Leftover> FindLeftovers(const SetPaths& paths) {
    // Every name a member goes by, in its own folder: as the set names it and at the end of
    // its links.
    std::map<std::string, std::vector<std::pair<Member, std::string>>> names;
    for (size_t i = 0; i < kMembers.size(); ++i) {
        for (const std::string* path : {&paths.Link[i], &paths.Real[i]}) {
            // One spelling per folder, so that a file is never found twice.
            const std::string folder = PathToUtf8(PathFromUtf8(FolderOf(*path)).lexically_normal());
            // One folder can hold several members, and each member can be listed under both its
            // link name and its real name.
            names[folder].emplace_back(kMembers[i], NameOf(*path));
        }
    }
    std::map<std::string, Leftover> found;
    for (const auto& [folder, known] : names) {
        // Case is decided per folder, so that NameFitsMember compares names the way that folder
        // looks them up.
        const bool ignoresCase = FolderIgnoresCase(folder);
        std::error_code ec;
        // An error while opening or iterating ends that folder's scan quietly. A missing or
        // unreadable folder adds no leftovers.
        for (fs::directory_iterator it(PathFromUtf8(folder), ec), end; !ec && it != end;
             it.increment(ec)) {
            const std::string name = PathToUtf8(it->path().filename());
            std::string member, token;
            LeftoverKind kind;
            if (!ParseLeftoverName(name, member, kind, token)) continue;
            for (const auto& [m, memberName] : known) {
                // A record always belongs to the .was member, so a record tag found on any other
                // member's name is not matched to that member.
                if (kind == LeftoverKind::Record && m != Member::Was) continue;
                if (!NameFitsMember(member, memberName, ignoresCase)) continue;
                const std::string path = PathToUtf8(it->path());
                // Keying by path means a file that matches under both its link and its real name
                // is stored once. The break keeps the first member that fits.
                found[path] = Leftover{path, kind, m, token};
                break;
            }
        }
    }
    std::vector<Leftover> out;
    // The std::map's order makes the result sorted by path.
    for (auto& [path, l] : found) out.push_back(l);
    return out;
}

bool HasRecord(const std::vector<Leftover>& leftovers) {
    return std::any_of(leftovers.begin(), leftovers.end(),
                       [](const Leftover& l) { return l.Kind == LeftoverKind::Record; });
}

// What the disk holds, for a message that cannot act on it.
std::string WhatTheDiskHolds(const std::vector<Leftover>& leftovers) {
    // The first record found decides the message, whatever other leftovers lie beside it.
    for (const Leftover& l : leftovers)
        if (l.Kind == LeftoverKind::Record)
            return "the set on disk may be a mix of old and new members: " + l.Path +
                   " records a save that stopped while it replaced them";
    if (!leftovers.empty())
        return "the set on disk is one whole set, with " + std::to_string(leftovers.size()) +
               " file(s) of an earlier save beside it";
    return "the set on disk is one whole set";
}

// One member as a save sees it: the path the set names, the file a write replaces (the end of
// its links) and the steps taken so far.
struct MemberPlan {
    Member Which = Member::Was;
    std::string Link;
    std::string Real;
    // The staged file's path. It is set by Stage, even when writing it fails.
    std::string New;
    // The path the old member was moved aside to. It is set only for a member that Existed.
    std::string Old;
    // True when a regular file was at Real when the save was planned. It decides whether an old
    // copy is moved aside, and is written into the record.
    bool Existed = false;
    // Set by WriteNewFile through its reference, so that Undo knows a staged file may need
    // removing even after a failed write.
    bool Staged = false;
    bool MovedAside = false;
    bool MovedIn = false;
};

// Both the link's and the real file's folders are included. The std::set means each folder is
// synced once.
std::set<std::string> FoldersOf(const std::vector<MemberPlan>& plans) {
    std::set<std::string> folders;
    for (const MemberPlan& p : plans) {
        folders.insert(FolderOf(p.Link));
        folders.insert(FolderOf(p.Real));
    }
    return folders;
}

// Puts every old member back and removes every file of ours; false when a step failed, so the
// set may be mixed and the record stays for a recovery.
bool Undo(std::vector<MemberPlan>& plans, const std::string& record, bool recordWritten,
          const Disk& disk) {
    bool whole = true;
    // Going backwards undoes the latest steps first, so at most one member is half moved when Undo
    // starts.
    for (auto p = plans.rbegin(); p != plans.rend(); ++p) {
        if (p->MovedAside) {
            // Renaming the old member back replaces the new one when that had moved in.
            whole = disk.Rename(p->Old, p->Real) == 0 && whole;
        } else if (p->MovedIn) {
            // A member the old set lacked is restored to its absence by removing the new file.
            whole = disk.Remove(p->Real) == 0 && whole;  // a member the old set did not have
        }
        // This result does not count towards whole, because a staged file that never moved in does
        // not change the set.
        if (p->Staged && !p->MovedIn) disk.Remove(p->New);
    }
    disk.Sync(FoldersOf(plans));
    // The record is removed only when every member is back. Otherwise it stays, so that RecoverSet
    // can still finish or undo the save.
    if (recordWritten && whole) whole = disk.Remove(record) == 0;
    return whole;
}

std::string IntactOrMixed(bool whole, const std::string& basePath) {
    return whole ? "; the old set is intact"
                 : "; putting the old set back failed too, so the set may be a mix of old and "
                   "new members: run " +
                       RecoverCommandText(MemberPath(basePath, Member::Was));
}

// The staged name is built from Real, so the new file sits in the folder where the final rename
// happens.
bool Stage(MemberPlan& p, const std::string& token,
           const std::function<bool(Member, ByteSink&)>& fill, const Disk& disk, int& number) {
    p.New = Tagged(p.Real, kNewTag, token);
    number = WriteNewFile(
        p.New, p.Real, [&](ByteSink& sink) { return fill(p.Which, sink); }, p.Staged,
        disk.Options.BeforeStep);
    return number == 0;
}

bool PlanMembers(const SetPaths& paths, std::vector<MemberPlan>& plans, SetError& err) {
    for (size_t i = 0; i < kMembers.size(); ++i) {
        MemberPlan p;
        p.Which = kMembers[i];
        p.Link = paths.Link[i];
        p.Real = paths.Real[i];
        const PathKind kind = KindOfPath(p.Real);
        // Folders and other non-files are refused before anything is written: EISDIR for a folder,
        // EINVAL for the rest. Any other kind than File leaves Existed false.
        if (kind == PathKind::Folder || kind == PathKind::Other) {
            err = MakeSetError(p.Which, p.Link, kind == PathKind::Folder ? EISDIR : EINVAL,
                               "cannot write: " + NotAFileReason(p.Real));
            return false;
        }
        p.Existed = kind == PathKind::File;
        plans.push_back(p);
    }
    return true;
}

bool WriteRecord(const std::string& path, const std::vector<MemberPlan>& plans, const Disk& disk,
                 int& number) {
    CommitRecord record;
    // plans holds the five members in kMembers order, so record.Members[i] matches member i.
    for (size_t i = 0; i < plans.size(); ++i)
        record.Members[i] = RecordMember{plans[i].Existed, NameOf(plans[i].Real)};
    const std::string text = FormatCommitRecord(record);
    bool created = false;
    number = WriteNewFile(
        path, std::string(), [&](ByteSink& sink) { return sink.Write(text.data(), text.size()); },
        created, disk.Options.BeforeStep);
    // A record that was created but failed to be written is removed at once, which also drops a
    // partial record.
    if (number != 0 && created) RemoveFile(path);
    return number == 0;
}

// One member as a recovery finds it: its file and the save's new and old copies of it.
struct MemberFiles {
    Member Which = Member::Was;
    bool Existed = false;
    std::string Real, New, Old;
    bool HasReal = false, HasNew = false, HasOld = false;
};

// The moves that bring one member to the new (or old) set, each leaving it in a state the
// save itself passes through, so that a recovery cut short can still go either way:
//   existed: (real=old, new)  ->  (old aside, new)  ->  (real=new, old aside)
//   absent:  (new)            ->  (real=new)
// Empty when the member is there already; false when the files fit none of these states.
bool MovesFor(const MemberFiles& f, bool toOld,
              std::vector<std::pair<std::string, std::string>>& moves) {
    // Worked cases for an existing member with toOld false: before (real, new) gives real→old then
    // new→real; between (new, old) gives only new→real; after gives nothing. With toOld true:
    // after (real, old) gives real→new then old→real.
    const bool r = f.HasReal, n = f.HasNew, o = f.HasOld;
    if (f.Existed) {
        const bool before = r && n && !o, between = !r && n && o, after = r && !n && o;
        if (!before && !between && !after) return false;
        if (!toOld) {
            if (before) moves.emplace_back(f.Real, f.Old);
            if (before || between) moves.emplace_back(f.New, f.Real);
        } else {
            if (after) moves.emplace_back(f.Real, f.New);
            if (after || between) moves.emplace_back(f.Old, f.Real);
        }
        return true;
    }
    // A member that did not exist never has an old copy, and exactly one of its real and staged
    // files must be present.
    if (o || r == n) return false;
    if (!toOld && n) moves.emplace_back(f.New, f.Real);
    if (toOld && r) moves.emplace_back(f.Real, f.New);
    return true;
}

std::string FilesText(const MemberFiles& f) {
    std::string text;
    for (const auto& [has, path] :
         {std::pair<bool, std::string>{f.HasReal, f.Real}, {f.HasNew, f.New}, {f.HasOld, f.Old}})
        if (has) text += (text.empty() ? "" : ", ") + path;
    // When none of the three files exists, the text is "none".
    return text.empty() ? "none" : text;
}

bool IsFile(const std::string& path) {
    return KindOfPath(path) == PathKind::File;
}

// Settles what an interrupted save left, the lock held: with its record, finishes or undoes
// it; then removes every file of ours. Touches nothing when the record cannot be acted on.
bool Settle(const SetPaths& paths, const std::vector<Leftover>& leftovers, bool toOld,
            const Disk& disk, std::vector<std::string>& done, SetError& err) {
    const std::string was = paths.Link[0];
    // refuse reports a problem before any change. step adds each successful action to done and
    // stops at the first failure.
    const auto refuse = [&](const std::string& file, const std::string& why) {
        err = MakeSetError(Member::Was, file, EINVAL, why + "; nothing was changed");
        return false;
    };
    const auto step = [&](int number, const std::string& path, const std::string& what) {
        if (number == 0) {
            done.push_back(what);
            return true;
        }
        err = MakeSetError(Member::Was, path, number,
                           what + " failed: " + ErrorText(number) +
                               "; the files beside the set still say how to put it right: run "
                               "recover again");
        return false;
    };
    std::vector<const Leftover*> records;
    std::set<std::string> tokens;
    for (const Leftover& l : leftovers)
        if (l.Kind == LeftoverKind::Record && tokens.insert(l.Token).second) records.push_back(&l);
    if (records.size() > 1)
        return refuse(was,
                      "several saves stopped while replacing members; put the set right by hand "
                      "from the files listed by " + CheckCommandText());
    if (!records.empty()) {
        const Leftover& record = *records[0];
        Bytes data;
        FileError readErr;
        if (!ReadRawFile(record.Path, data, readErr))
            return refuse(record.Path, "the record of the interrupted save cannot be read: " +
                                           readErr.Description);
        std::array<std::string, 5> expected;
        // The expected names are the current real file names. ParseCommitRecord compares them with
        // the record, ignoring case where the record's folder does.
        for (size_t i = 0; i < kMembers.size(); ++i) expected[i] = NameOf(paths.Real[i]);
        CommitRecord parsed;
        std::string why;
        const RecordState state =
            ParseCommitRecord(std::string(data.begin(), data.end()), expected,
                              FolderIgnoresCase(FolderOf(record.Path)), parsed, why);
        if (state == RecordState::Unreadable)
            return refuse(record.Path, "the record of the interrupted save cannot be read (" + why +
                                           "): it is not one this program wrote for this set");
        // An incomplete record means the renames had not begun, unless an old copy with this token
        // exists. In that case members did move, and the record can no longer say how to undo
        // them.
        if (state == RecordState::Incomplete) {
            for (const Leftover& l : leftovers)
                if (l.Token == record.Token && l.Kind == LeftoverKind::OldMember)
                    return refuse(record.Path,
                                  "the record of the interrupted save is damaged, yet it moved "
                                  "members aside; put the set right by hand from the files "
                                  "listed by " + CheckCommandText());
            if (!step(disk.Remove(record.Path), record.Path,
                      "Removed " + record.Path +
                          ", the record of a save that had not begun replacing members (" + why +
                          "); the old set is whole"))
                return false;
        } else {
            std::vector<std::pair<std::string, std::string>> moves;
            std::set<std::string> folders;
            for (size_t i = 0; i < kMembers.size(); ++i) {
                MemberFiles f;
                f.Which = kMembers[i];
                f.Existed = parsed.Members[i].Existed;
                // The record's name is placed in the current real folder, so a name whose case
                // differs from Real's is still the one acted on.
                f.Real = InFolder(FolderOf(paths.Real[i]), parsed.Members[i].Name);
                f.New = Tagged(f.Real, kNewTag, record.Token);
                f.Old = Tagged(f.Real, kOldTag, record.Token);
                f.HasReal = IsFile(f.Real);
                f.HasNew = IsFile(f.New);
                f.HasOld = IsFile(f.Old);
                folders.insert(FolderOf(f.Real));
                // Every member is checked before any rename, so a single mismatch leaves all the
                // files untouched.
                if (!MovesFor(f, toOld, moves))
                    return refuse(f.Real, std::string("the .") + Ext(f.Which) +
                                              " member's files do not match the record (" +
                                              FilesText(f) + "); put the set right by hand");
            }
            // Each move reaches a state that MovesFor accepts, so if a rename fails here, running
            // recover again can carry on in either direction.
            for (const auto& [from, to] : moves)
                if (!step(disk.Rename(from, to), from, "Moved " + from + " to " + to)) return false;
            // The renames are synced before the record that describes them is removed.
            disk.Sync(folders);
            if (!step(disk.Remove(record.Path), record.Path, "Removed " + record.Path))
                return false;
        }
    }
    // What is left (staged files never moved in, copies of old members) is no longer needed.
    for (const Leftover& l : FindLeftovers(paths)) {
        if (l.Kind == LeftoverKind::Record) continue;
        if (!step(disk.Remove(l.Path), l.Path, "Removed " + l.Path)) return false;
    }
    return true;
}

}  // namespace

std::vector<Leftover> FindSaveLeftovers(const std::string& basePath) {
    return FindLeftovers(PathsOf(basePath));
}

std::vector<std::string> DescribeSaveLeftovers(const std::vector<Leftover>& leftovers,
                                               const std::string& setName) {
    std::set<std::string> recorded;
    for (const Leftover& l : leftovers)
        if (l.Kind == LeftoverKind::Record) recorded.insert(l.Token);
    std::vector<std::string> lines;
    for (const Leftover& l : leftovers) {
        const std::string ext = std::string(".") + Ext(l.Which);
        const bool replacing = recorded.count(l.Token) > 0;
        switch (l.Kind) {
            case LeftoverKind::Record:
                lines.push_back(l.Path +
                                ": the record of a save that stopped while it replaced the "
                                "members; the set on disk may be a mix of old and new members");
                break;
            case LeftoverKind::NewMember:
                lines.push_back(l.Path + ": the new " + ext + " member of " +
                                (replacing ? "that save, not yet moved in"
                                           : "a save that stopped before it replaced anything "
                                             "(the set on disk is the old one, whole)"));
                break;
            case LeftoverKind::OldMember:
                lines.push_back(l.Path + ": the old " + ext + " member, " +
                                (replacing ? "moved aside by that save"
                                           : "left after a save had put the whole new set in "
                                             "place (the set on disk is the new one, whole)"));
                break;
        }
    }
    if (!recorded.empty()) {
        lines.push_back("To finish that save (the whole new set), run " +
                        RecoverCommandText(setName) +
                        "; to put the whole old set back, add --old.");
    } else if (!leftovers.empty()) {
        lines.push_back("These files are no longer needed: " + RecoverCommandText(setName) +
                        " removes them, and so does the next save of this set.");
    }
    return lines;
}

bool SaveUnderWay(const std::string& basePath, int waitMs) {
    const std::string lock = LockPath(PathsOf(basePath));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    // Polls every 20 ms. With waitMs 0 there is one check, which returns true if the lock is held.
    while (DiskLock::HeldByAnother(lock)) {
        if (std::chrono::steady_clock::now() >= deadline) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

bool CommitObjectSet(const std::string& basePath,
                     const std::function<bool(Member, ByteSink&)>& fill,
                     std::array<std::string, 5>& memberPaths, std::vector<std::string>& notes,
                     SetError& err, const SaveOptions& options) {
    const SetPaths paths = PathsOf(basePath);
    const Disk disk{options};
    DiskLock lock;
    const std::string lockPath = LockPath(paths);
    // lock lives until this function returns, and every later step runs while it is held.
    if (const int e = disk.Lock(lock, lockPath)) {
        const std::string why = e == EWOULDBLOCK
                                    ? "another save of this set is under way (it holds " +
                                          lockPath + "); try again when it has finished"
                                    : "cannot take the lock " + lockPath + ": " + ErrorText(e);
        err = MakeSetError(Member::Was, paths.Link[0], e, why + "; the old set is intact");
        return false;
    }
    // The scan happens under the lock, so no save still running can own what it finds.
    std::vector<Leftover> earlier = FindLeftovers(paths);
    if (HasRecord(earlier)) {
        // An earlier save stopped while it replaced the members: put its old set back first,
        // so that its record never outlives the files it describes.
        std::vector<std::string> done;
        // toOld true: the earlier save is undone, so the old set on disk is the one this save
        // replaces.
        if (!Settle(paths, earlier, true, disk, done, err)) {
            err.Error.Description =
                "an earlier save of this set stopped while it replaced the "
                "members, and it cannot be put right: " +
                err.Error.Description;
            return false;
        }
        for (const std::string& line : done)
            notes.push_back(line + " (an earlier save that stopped while replacing members)");
        // Settle removed those leftovers, so none remain to delete after the commit.
        earlier.clear();
    }
    // Which members exist is known only once an earlier save is settled.
    std::vector<MemberPlan> plans;
    if (!PlanMembers(paths, plans, err)) return false;
    const std::string token = NewFileToken();
    // The record lies beside the real .was, where FindLeftovers only matches records to that
    // member.
    const std::string record = Tagged(plans[0].Real, kRecordTag, token);
    std::set<std::string> folders = FoldersOf(plans);

    // whole is computed by Undo before fail runs, so the message states what the disk holds after
    // the undo.
    const auto fail = [&](const MemberPlan& p, int number, const std::string& what, bool whole) {
        err = MakeSetError(p.Which, p.Link, number,
                           what + ": " + ErrorText(number) + IntactOrMixed(whole, basePath));
        return false;
    };
    int number = 0;
    for (MemberPlan& p : plans) {
        if (!Stage(p, token, fill, disk, number))
            return fail(p, number, "cannot write", Undo(plans, record, false, disk));
    }
    number = disk.Sync(folders);
    // The staged files are synced before the record exists, and the record is synced before any
    // old member moves.
    if (number == 0) WriteRecord(record, plans, disk, number);
    if (number == 0) number = disk.Sync(FolderOf(record));
    if (number != 0) {
        const bool whole = Undo(plans, record, true, disk);
        return fail(plans[0], number, "cannot write the record of the save " + record, whole);
    }
    for (MemberPlan& p : plans) {
        // Each member is finished before the next begins, so a failure leaves at most one member
        // between its old and new file.
        if (p.Existed) {
            p.Old = Tagged(p.Real, kOldTag, token);
            if ((number = disk.Rename(p.Real, p.Old)) != 0)
                return fail(p, number, "cannot move the old file aside",
                            Undo(plans, record, true, disk));
            p.MovedAside = true;
        }
        if ((number = disk.Rename(p.New, p.Real)) != 0)
            return fail(p, number, "cannot move the new file in", Undo(plans, record, true, disk));
        p.MovedIn = true;
    }
    // Removing the record is the moment the new set counts as saved: until then a failure
    // (or a recovery) can still go back to the old one.
    if ((number = disk.Sync(folders)) != 0 || (number = disk.Remove(record)) != 0)
        return fail(plans[0], number, "cannot finish replacing the members",
                    Undo(plans, record, true, disk));
    for (const MemberPlan& p : plans) {
        // A copy that cannot be removed only adds a note. The new set is already saved.
        if (p.Existed && (number = disk.Remove(p.Old)) != 0)
            notes.push_back("The copy of the old member " + p.Old +
                            " could not be removed: " + ErrorText(number));
    }
    disk.Sync(folders);
    // Files an earlier save left without a record: the lock was ours when they were found,
    // so no save that is still running owns them.
    for (const Leftover& l : earlier) {
        number = disk.Remove(l.Path);
        notes.push_back(number == 0 ? "Removed " + l.Path + ", left by an earlier save that stopped"
                                    : "Could not remove " + l.Path +
                                          ", left by an earlier save: " + ErrorText(number));
    }
    // The paths reported are the links the set names, not the files at the end of those links.
    for (size_t i = 0; i < plans.size(); ++i) memberPaths[i] = plans[i].Link;
    return true;
}

bool RecoverSet(const std::string& basePath, bool toOld, std::vector<std::string>& done,
                SetError& err, const SaveOptions& options) {
    const SetPaths paths = PathsOf(basePath);
    const Disk disk{options};
    DiskLock lock;
    const std::string lockPath = LockPath(paths);
    if (const int e = disk.Lock(lock, lockPath)) {
        const std::string why =
            e == EWOULDBLOCK ? "another save or recovery of this set is under way (it holds " +
                                   lockPath + "); try again when it has finished"
                             : "cannot take the lock " + lockPath + ": " + ErrorText(e);
        err = MakeSetError(
            Member::Was, paths.Link[0], e,
            why + "; nothing was changed, and " + WhatTheDiskHolds(FindLeftovers(paths)));
        return false;
    }
    // Settle is given a fresh scan made under the lock, which the lock failure path did not have.
    return Settle(paths, FindLeftovers(paths), toOld, disk, done, err);
}
