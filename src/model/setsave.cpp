#include "model/setsave.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include "model/diskops.h"
#include "model/messages.h"
#include "model/messages.h"
#include "model/pathtext.h"

namespace fs = std::filesystem;

namespace {

const char kTagPrefix[] = ".tessivane-";
const char kNewTag[] = "new-";
const char kOldTag[] = "old-";
const char kRecordTag[] = "commit-";
const char kLockTag[] = "lock";
constexpr size_t kTokenDigits = 16;
int g_lockWaitMs = 2000;

std::string Tagged(const std::string& path, const char* tag, const std::string& token) {
    return path + kTagPrefix + tag + token;
}

std::string LockPath(const std::string& basePath) {
    return Tagged(MemberPath(basePath, Member::Was), kLockTag, "");
}

std::string NameOf(const std::string& path) {
    return PathToUtf8(PathFromUtf8(path).filename());
}

bool IsToken(const std::string& text) {
    return text.size() == kTokenDigits && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// One member as a save sees it: the path the set names, the file a write replaces (the end of
// its links) and the steps taken so far.
struct MemberPlan {
    Member Which = Member::Was;
    std::string Link;
    std::string Real;
    std::string New;
    std::string Old;
    bool Existed = false;
    bool Staged = false;
    bool MovedAside = false;
    bool MovedIn = false;
};

// Parses "<name>.tessivane-<tag><token>" into its parts; false for any other name.
bool ParseLeftoverName(const std::string& name, std::string& member, LeftoverKind& kind,
                       std::string& token) {
    const size_t at = name.rfind(kTagPrefix);
    if (at == std::string::npos || at == 0) return false;
    const std::string rest = name.substr(at + sizeof kTagPrefix - 1);
    const struct {
        const char* Tag;
        LeftoverKind Kind;
    } tags[] = {{kNewTag, LeftoverKind::NewMember},
                {kOldTag, LeftoverKind::OldMember},
                {kRecordTag, LeftoverKind::Record}};
    for (const auto& t : tags) {
        const std::string tag = t.Tag;
        if (rest.compare(0, tag.size(), tag) == 0 && IsToken(rest.substr(tag.size()))) {
            member = name.substr(0, at);
            kind = t.Kind;
            token = rest.substr(tag.size());
            return true;
        }
    }
    return false;
}

const char* Ext(Member m) {
    return MemberExtension(m);
}

SetError MakeSetError(Member m, const std::string& file, int number, const std::string& text) {
    return SetError{m, FileError{file, number, text}};
}

// The record of a save that is replacing members: one line per member, "was existed PATH" or
// "swd absent PATH", PATH the file the save replaces.
bool WriteRecord(const std::string& path, const std::vector<MemberPlan>& plans, int& number) {
    FilePtr f(CreateNewFile(path, number));
    if (!f) return false;
    std::string text;
    for (const MemberPlan& p : plans)
        text += std::string(Ext(p.Which)) + (p.Existed ? " existed " : " absent ") + p.Real + "\n";
    if (std::fwrite(text.data(), 1, text.size(), f.get()) != text.size()) {
        number = errno ? errno : EIO;
        return false;
    }
    number = FlushFileToDisk(f.get(), path);
    const bool closed = std::fclose(f.release()) == 0;
    if (number == 0 && !closed) number = errno ? errno : EIO;
    return number == 0;
}

struct RecordLine {
    Member Which = Member::Was;
    bool Existed = false;
    std::string Real;
};

bool ReadRecord(const std::string& path, std::vector<RecordLine>& lines) {
    Bytes data;
    FileError err;
    if (!ReadRawFile(path, data, err)) return false;
    const std::string text(data.begin(), data.end());
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        const size_t a = line.find(' ');
        const size_t b = a == std::string::npos ? a : line.find(' ', a + 1);
        if (b == std::string::npos) return false;
        RecordLine r;
        const std::string ext = line.substr(0, a);
        const auto it =
            std::find_if(kMembers.begin(), kMembers.end(), [&](Member m) { return ext == Ext(m); });
        if (it == kMembers.end()) return false;
        r.Which = *it;
        r.Existed = line.substr(a + 1, b - a - 1) == "existed";
        r.Real = line.substr(b + 1);
        lines.push_back(r);
    }
    return lines.size() == kMembers.size();
}

std::vector<std::string> FoldersOf(const std::vector<MemberPlan>& plans) {
    std::set<std::string> folders;
    for (const MemberPlan& p : plans) {
        folders.insert(FolderOf(p.Link));
        folders.insert(FolderOf(p.Real));
    }
    return {folders.begin(), folders.end()};
}

int SyncFolders(const std::vector<std::string>& folders) {
    int first = 0;
    for (const std::string& f : folders) {
        const int e = SyncFolder(f);
        if (first == 0) first = e;
    }
    return first;
}

// Puts every old member back and removes every file of ours; false when a step failed, so the
// set may be mixed and the record stays for a recovery.
bool Undo(std::vector<MemberPlan>& plans, const std::string& record, bool recordWritten) {
    bool whole = true;
    for (auto p = plans.rbegin(); p != plans.rend(); ++p) {
        if (p->MovedAside) {
            // Renaming the old member back replaces the new one when that had moved in.
            whole = RenameReplacing(p->Old, p->Real) == 0 && whole;
        } else if (p->MovedIn) {
            whole = RemoveFile(p->Real) == 0 && whole;  // a member the old set did not have
        }
        if (p->Staged && !p->MovedIn) RemoveFile(p->New);
    }
    SyncFolders(FoldersOf(plans));
    if (recordWritten && whole) whole = RemoveFile(record) == 0;
    return whole;
}

std::string IntactOrMixed(bool whole, const std::string& basePath) {
    return whole ? "; the old set is intact"
                 : "; putting the old set back failed too, so the set may be a mix of old and "
                   "new members: run " +
                       RecoverCommandText(MemberPath(basePath, Member::Was));
}

bool Stage(MemberPlan& p, const std::string& token,
           const std::function<bool(Member, ByteSink&)>& fill, int& number) {
    p.New = Tagged(p.Real, kNewTag, token);
    number = WriteNewFile(
        p.New, p.Real, [&](ByteSink& sink) { return fill(p.Which, sink); }, p.Staged);
    return number == 0;
}

bool PlanMembers(const std::string& basePath, std::vector<MemberPlan>& plans, SetError& err) {
    for (const Member m : kMembers) {
        MemberPlan p;
        p.Which = m;
        p.Link = MemberPath(basePath, m);
        p.Real = WriteThroughPath(p.Link);
        const PathKind kind = KindOfPath(p.Real);
        if (kind == PathKind::Folder || kind == PathKind::Other) {
            err = MakeSetError(m, p.Link, kind == PathKind::Folder ? EISDIR : EINVAL,
                               "cannot write: " + NotAFileReason(p.Real));
            return false;
        }
        p.Existed = kind == PathKind::File;
        plans.push_back(p);
    }
    return true;
}

bool TakeLock(DiskLock& lock, const std::string& basePath, SetError& err) {
    const std::string path = LockPath(basePath);
    const int e = lock.Acquire(path, g_lockWaitMs);
    if (e == 0) return true;
    const std::string why = e == EWOULDBLOCK ? "another save of this set is under way (it holds " +
                                                   path + "); try again when it has finished"
                                             : "cannot take the lock " + path + ": " + ErrorText(e);
    err = MakeSetError(Member::Was, MemberPath(basePath, Member::Was), e,
                       why + "; the old set is intact");
    return false;
}

}  // namespace

std::vector<Leftover> FindSaveLeftovers(const std::string& basePath) {
    // Every name a member goes by: as the set names it and at the end of its links.
    std::vector<std::pair<Member, std::string>> names;
    std::set<std::string> folders;
    for (const Member m : kMembers) {
        const std::string link = MemberPath(basePath, m);
        const std::string real = WriteThroughPath(link);
        names.emplace_back(m, NameOf(link));
        names.emplace_back(m, NameOf(real));
        folders.insert(FolderOf(link));
        folders.insert(FolderOf(real));
    }
    std::map<std::string, Leftover> found;
    for (const std::string& folder : folders) {
        std::error_code ec;
        for (fs::directory_iterator it(PathFromUtf8(folder), ec), end; !ec && it != end;
             it.increment(ec)) {
            const std::string name = PathToUtf8(it->path().filename());
            std::string member, token;
            LeftoverKind kind;
            if (!ParseLeftoverName(name, member, kind, token)) continue;
            for (const auto& [m, memberName] : names) {
                if (!SameIgnoringCase(member, memberName)) continue;
                if (kind == LeftoverKind::Record && m != Member::Was) continue;
                const std::string path = PathToUtf8(it->path());
                found[path] = Leftover{path, kind, m, token};
                break;
            }
        }
    }
    std::vector<Leftover> out;
    for (auto& [path, l] : found) out.push_back(l);
    return out;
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

void SetSaveLockWait(int milliseconds) {
    g_lockWaitMs = milliseconds;
}

bool CommitObjectSet(const std::string& basePath,
                     const std::function<bool(Member, ByteSink&)>& fill,
                     std::array<std::string, 5>& memberPaths, std::vector<std::string>& notes,
                     SetError& err) {
    std::vector<MemberPlan> plans;
    if (!PlanMembers(basePath, plans, err)) return false;
    DiskLock lock;
    if (!TakeLock(lock, basePath, err)) return false;
    const std::vector<Leftover> earlier = FindSaveLeftovers(basePath);
    const std::string token = NewFileToken();
    const std::string record = Tagged(plans[0].Link, kRecordTag, token);
    const std::vector<std::string> folders = FoldersOf(plans);

    const auto fail = [&](const MemberPlan& p, int number, const std::string& what, bool whole) {
        err = MakeSetError(p.Which, p.Link, number,
                           what + ": " + ErrorText(number) + IntactOrMixed(whole, basePath));
        return false;
    };
    int number = 0;
    for (MemberPlan& p : plans) {
        if (!Stage(p, token, fill, number))
            return fail(p, number, "cannot write", Undo(plans, record, false));
    }
    number = SyncFolders(folders);
    if (number == 0 && !WriteRecord(record, plans, number)) RemoveFile(record);
    if (number == 0) number = SyncFolder(FolderOf(record));
    if (number != 0) {
        const bool whole = Undo(plans, record, true);
        return fail(plans[0], number, "cannot write the record of the save " + record, whole);
    }
    for (MemberPlan& p : plans) {
        if (p.Existed) {
            p.Old = Tagged(p.Real, kOldTag, token);
            if ((number = RenameReplacing(p.Real, p.Old)) != 0)
                return fail(p, number, "cannot move the old file aside", Undo(plans, record, true));
            p.MovedAside = true;
        }
        if ((number = RenameReplacing(p.New, p.Real)) != 0)
            return fail(p, number, "cannot move the new file in", Undo(plans, record, true));
        p.MovedIn = true;
    }
    // Removing the record is the moment the new set counts as saved: until then a failure
    // (or a recovery) can still go back to the old one.
    if ((number = SyncFolders(folders)) != 0 || (number = RemoveFile(record)) != 0)
        return fail(plans[0], number, "cannot finish replacing the members",
                    Undo(plans, record, true));
    for (const MemberPlan& p : plans) {
        if (p.Existed && (number = RemoveFile(p.Old)) != 0)
            notes.push_back("The copy of the old member " + p.Old +
                            " could not be removed: " + ErrorText(number));
    }
    SyncFolders(folders);
    for (const Leftover& l : earlier) {
        number = RemoveFile(l.Path);
        notes.push_back(number == 0 ? "Removed " + l.Path + ", left by an earlier save that stopped"
                                    : "Could not remove " + l.Path +
                                          ", left by an earlier save: " + ErrorText(number));
    }
    for (size_t i = 0; i < plans.size(); ++i) memberPaths[i] = plans[i].Link;
    return true;
}

bool RecoverSet(const std::string& basePath, bool toOld, std::vector<std::string>& done,
                SetError& err) {
    DiskLock lock;
    if (!TakeLock(lock, basePath, err)) return false;
    const std::vector<Leftover> leftovers = FindSaveLeftovers(basePath);
    std::set<std::string> tokens;
    for (const Leftover& l : leftovers)
        if (l.Kind == LeftoverKind::Record) tokens.insert(l.Token);
    if (tokens.size() > 1) {
        err = MakeSetError(Member::Was, MemberPath(basePath, Member::Was), EINVAL,
                           "several saves stopped while replacing members; put the set right by "
                           "hand from the files listed by " +
                               CheckCommandText());
        return false;
    }
    const std::string token = tokens.empty() ? std::string() : *tokens.begin();
    const auto find = [&](LeftoverKind kind, Member m) -> const Leftover* {
        for (const Leftover& l : leftovers)
            if (l.Token == token && l.Kind == kind && l.Which == m) return &l;
        return nullptr;
    };
    const auto step = [&](int number, const std::string& path, const std::string& what) {
        if (number == 0) {
            done.push_back(what);
            return true;
        }
        err = MakeSetError(Member::Was, path, number, what + " failed: " + ErrorText(number));
        return false;
    };
    if (!token.empty()) {
        const Leftover* recordFile = find(LeftoverKind::Record, Member::Was);
        std::vector<RecordLine> lines;
        if (!ReadRecord(recordFile->Path, lines)) {
            err = MakeSetError(Member::Was, recordFile->Path, EINVAL,
                               "the record of the interrupted save cannot be read");
            return false;
        }
        std::set<std::string> folders;
        for (const RecordLine& r : lines) {
            folders.insert(FolderOf(r.Real));
            const Leftover* fresh = find(LeftoverKind::NewMember, r.Which);
            const Leftover* old = find(LeftoverKind::OldMember, r.Which);
            bool ok = true;
            if (!toOld && fresh) {
                ok = step(RenameReplacing(fresh->Path, r.Real), fresh->Path,
                          "Moved " + fresh->Path + " to " + r.Real);
            } else if (toOld && old) {
                ok = step(RenameReplacing(old->Path, r.Real), old->Path,
                          "Moved " + old->Path + " back to " + r.Real);
            } else if (toOld && !r.Existed && !fresh && KindOfPath(r.Real) == PathKind::File) {
                // A member the old set did not have, moved in by the save.
                ok = step(RemoveFile(r.Real), r.Real, "Removed " + r.Real);
            }
            if (!ok) return false;
        }
        for (const std::string& f : folders) SyncFolder(f);
        if (!step(RemoveFile(recordFile->Path), recordFile->Path, "Removed " + recordFile->Path))
            return false;
    }
    // What is left (staged files never moved in, copies of old members) is no longer needed.
    for (const Leftover& l : leftovers) {
        if (KindOfPath(l.Path) == PathKind::Missing) continue;
        if (!step(RemoveFile(l.Path), l.Path, "Removed " + l.Path)) return false;
    }
    return true;
}
