#pragma once

// Replacing the five members of a set as one: a save stages the new members beside the old
// ones, then moves each old member aside and the new one in, so a failure at any step can put
// every old member back. The files a save keeps beside the set while it runs carry names that
// tie them to the set and to that save:
//   <member>.tessivane-new-<token>     a staged new member
//   <member>.tessivane-old-<token>     an old member moved aside
//   <was>.tessivane-commit-<token>     the record that the members are being replaced
//   <was>.tessivane-lock               the lock that keeps a second saver out
// where <member> is the member's file name (the file at the end of its links), <was> that of
// the .was member, and <token> 16 hexadecimal digits, one per save. A save that is cut short
// (a crash, a kill, a power cut) leaves some of them; FindSaveLeftovers finds them and
// RecoverSet puts a whole set back. Names are matched with case where the folder keeps case.

#include <functional>
#include <string>
#include <vector>

#include "model/diskops.h"
#include "model/objectset.h"

enum class LeftoverKind { NewMember, OldMember, Record };

struct Leftover {
    std::string Path;
    LeftoverKind Kind = LeftoverKind::NewMember;
    Member Which = Member::Was;
    std::string Token;
};

// Every leftover of an interrupted save of the set at basePath, sorted by path. Files that are
// not this program's (any other name) are never listed.
std::vector<Leftover> FindSaveLeftovers(const std::string& basePath);

// Lines that say which set each leftover belongs to (old or new), what the set on disk is,
// and how to recover; setName is the name the user gave for the set.
std::vector<std::string> DescribeSaveLeftovers(const std::vector<Leftover>& leftovers,
                                               const std::string& setName);

// Whether another program is saving (or recovering) the set at basePath: waits up to waitMs
// for it to finish, and tells whether it still holds the set's lock.
bool SaveUnderWay(const std::string& basePath, int waitMs);

// Writes every member through fill and replaces the set's members as one. A record that an
// earlier save left is settled first (that save is undone) under the lock. On failure the old
// set is on disk as it was and err names the member and the reason. notes receives what the
// user should know of a save that succeeded (leftovers of an earlier save that it removed, a
// file it could not remove); memberPaths the members' paths.
bool CommitObjectSet(const std::string& basePath,
                     const std::function<bool(Member, ByteSink&)>& fill,
                     std::array<std::string, 5>& memberPaths, std::vector<std::string>& notes,
                     SetError& err, const SaveOptions& options = {});

// Puts an interrupted save right: with a record of a save that was replacing members, either
// finishes it (toOld false: the whole new set) or undoes it (toOld true: the whole old set),
// moving each member aside before another takes its place, so that a recovery cut short can
// still go either way. A record that was not completely written means nothing was replaced:
// the old set stays. A record that names anything but this set's members is refused and
// nothing is touched. Files of saves that never began replacing, or had finished, are
// removed. done lists what was done, one line per file.
bool RecoverSet(const std::string& basePath, bool toOld, std::vector<std::string>& done,
                SetError& err, const SaveOptions& options = {});
