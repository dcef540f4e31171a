// Recovery puts a set right only from what its own folder says: a record names the set's five
// members and nothing else, it is read in the folder of the set it is asked about (moved,
// copied or reached from any working folder), a record cut short means nothing was replaced,
// a save over another save's leftovers or a recovery cut short still ends in one whole set,
// and the lock says when a save is under way.

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "model/commitrecord.h"
#include "model/diskops.h"
#include "model/setsave.h"
#include "test_model_support.h"

using namespace modeltest;

namespace {

const char kToken[] = "0123456789abcdef";

ObjectSet SetWithSeed(uint32_t seed) {
    SetShape shape;
    shape.Seed = seed;
    return GenerateObjectSet(shape);
}

std::vector<Bytes> Images(const ObjectSet& set) {
    std::vector<Bytes> images;
    for (const Member m : kMembers) images.push_back(SerializeMember(set, m));
    return images;
}

// The five members at base (a path ending in the dot), an empty entry for each one missing.
std::vector<Bytes> OnDisk(const std::string& base) {
    std::vector<Bytes> files;
    for (const Member m : kMembers) {
        const std::string path = base + MemberExtension(m);
        files.push_back(fs::exists(path) ? FileBytes(path) : Bytes{});
    }
    return files;
}

// Every file under folder, by its path relative to folder; a lock file (which a holder on
// Windows keeps others from opening) is left out.
std::map<std::string, Bytes> Snapshot(const fs::path& folder) {
    std::map<std::string, Bytes> files;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file() && e.path().extension() != ".tessivane-lock")
            files[fs::relative(e.path(), folder).string()] = FileBytes(e.path().string());
    return files;
}

size_t OurFiles(const fs::path& folder) {
    size_t n = 0;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.path().filename().string().find(".tessivane-") != std::string::npos) ++n;
    return n;
}

struct Stop {};

// Options that stop a save or a recovery, as a kill would, before its step number k (counted
// from 0 over the steps of kind only, or over every step when kind is empty).
SaveOptions StopBefore(int k, std::optional<DiskStep> kind = std::nullopt) {
    auto seen = std::make_shared<int>(0);
    SaveOptions o;
    o.BeforeStep = [seen, k, kind](DiskStep step, const std::string&) -> int {
        if (kind && step != *kind) return 0;
        if ((*seen)++ == k) throw Stop{};
        return 0;
    };
    return o;
}

// Writes set a at base, then saves b over it and stops that save in the middle of replacing
// the members (two members replaced, the third moved aside): a mix on disk and a record.
void MixedByAStoppedSave(const std::string& base, const ObjectSet& a, const ObjectSet& b) {
    FileError writeErr;
    ASSERT_TRUE(WriteGeneratedSet(a, base, writeErr));
    ObjectSet copy = b;
    SetError err;
    EXPECT_THROW(SaveObjectSet(base + "was", copy, err, nullptr, StopBefore(5, DiskStep::Rename)),
                 Stop);
    const std::vector<Bytes> now = OnDisk(base);
    ASSERT_NE(now, Images(a));
    ASSERT_NE(now, Images(b));
}

std::string RecordPath(const std::string& base) {
    for (const Leftover& l : FindSaveLeftovers(base))
        if (l.Kind == LeftoverKind::Record) return l.Path;
    return std::string();
}

std::array<std::string, 5> MemberNames(const std::string& stem) {
    std::array<std::string, 5> names;
    for (size_t i = 0; i < kMembers.size(); ++i)
        names[i] = stem + "." + MemberExtension(kMembers[i]);
    return names;
}

CommitRecord RecordNaming(const std::array<std::string, 5>& names) {
    CommitRecord r;
    for (size_t i = 0; i < names.size(); ++i) r.Members[i] = RecordMember{true, names[i]};
    return r;
}

// A record whose every line holds a path or a name other than its own member's (written by
// hand, with a right checksum or in the form without one) is refused by a recovery either way
// and by a save, and not a file anywhere changes.
TEST(CraftedRecord, ANameOutsideTheSetIsRefusedAndNothingIsTouched) {
    TempDir dir;
    fs::create_directory(dir / "set");
    fs::create_directory(dir / "other");
    const std::string base = dir / "set/t.";
    FileError writeErr;
    ASSERT_TRUE(WriteGeneratedSet(SetWithSeed(1), base, writeErr));
    ASSERT_TRUE(WriteGeneratedSet(SetWithSeed(3), dir / "set/u.", writeErr));
    const std::string victim = dir / "other/victim.swd";
    PutFile(victim, Bytes{'k', 'e', 'e', 'p'});
    PutFile(base + "wad.tessivane-new-" + kToken, Bytes{'n', 'e', 'w'});

    const auto withName = [](size_t member, const std::string& name) {
        std::array<std::string, 5> names = MemberNames("t");
        names[member] = name;
        CommitRecord r = RecordNaming(names);
        r.Members[member].Existed = false;
        return FormatCommitRecord(r);
    };
    std::string unchecked;  // the form a record had before it carried a checksum
    for (size_t i = 0; i < kMembers.size(); ++i)
        unchecked += std::string(MemberExtension(kMembers[i])) +
                     (i == 1 ? " absent " : " existed ") +
                     (i == 1 ? victim : base + MemberExtension(kMembers[i])) + "\n";
    std::array<std::string, 5> swappedNames = MemberNames("t");
    std::swap(swappedNames[0], swappedNames[1]);
    const std::string swapped = FormatCommitRecord(RecordNaming(swappedNames));
    const struct {
        const char* Name;
        std::string Text;
    } cases[] = {
        {"absolute path, no checksum", unchecked},
        {"absolute path", withName(1, victim)},
        {"path up and out", withName(4, "../other/victim.swd")},
        {"another set's member", withName(4, "u.wad")},
        {"a name with a separator", withName(2, "t.sam/x")},
        {"members out of order", swapped},
        {"a sixth line", withName(0, "t.was") + "wad existed t.wad\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string record = base + "was.tessivane-commit-" + kToken;
        PutFile(record, Bytes(c.Text.begin(), c.Text.end()));
        const auto before = Snapshot(dir.Path());
        for (const bool toOld : {true, false}) {
            std::vector<std::string> done;
            SetError err;
            EXPECT_FALSE(RecoverSet(base, toOld, done, err));
            EXPECT_NE(err.Error.Description.find("cannot be read"), std::string::npos)
                << err.Error.Description;
            EXPECT_NE(err.Error.Description.find("nothing was changed"), std::string::npos);
            EXPECT_EQ(fs::path(err.Error.File), fs::path(record));
            EXPECT_TRUE(done.empty());
            EXPECT_EQ(Snapshot(dir.Path()), before);
        }
        ObjectSet set = SetWithSeed(2);
        SetError err;
        EXPECT_FALSE(SaveObjectSet(base + "was", set, err));
        EXPECT_EQ(Snapshot(dir.Path()), before);
    }
}

// The record's names are read in the folder of the set recovery is given: a folder moved or
// copied after the save stopped recovers where it is now, a copy leaves the original alone,
// and a set reached by a relative path from another working folder is the one put right.
TEST(RecordedSave, RecoversInTheSetsOwnFolderWhereverItIsAndFromAnyWorkingFolder) {
    const ObjectSet a = SetWithSeed(1), b = SetWithSeed(2);
    for (const bool toOld : {true, false}) {
        SCOPED_TRACE(toOld ? "back to old" : "finish");
        const std::vector<Bytes> wanted = toOld ? Images(a) : Images(b);
        TempDir dir;
        std::vector<std::string> done;
        SetError err;

        fs::create_directory(dir / "a");
        MixedByAStoppedSave(dir / "a/t.", a, b);
        fs::rename(dir / "a", dir / "moved");
        ASSERT_TRUE(RecoverSet(dir / "moved/t.", toOld, done, err)) << err.Error.Description;
        EXPECT_EQ(OnDisk(dir / "moved/t."), wanted);
        EXPECT_EQ(OurFiles(dir.Path()), 0u);

        fs::create_directory(dir / "b");
        MixedByAStoppedSave(dir / "b/t.", a, b);
        fs::copy(dir / "b", dir / "copy", fs::copy_options::recursive);
        const auto original = Snapshot(dir / "b");
        ASSERT_TRUE(RecoverSet(dir / "copy/t.", toOld, done, err)) << err.Error.Description;
        EXPECT_EQ(OnDisk(dir / "copy/t."), wanted);
        EXPECT_EQ(Snapshot(dir / "b"), original) << "the original is not touched";

        // Saved as "relp/t.was" from work/, recovered from elsewhere/, which has its own
        // relp/t.* set: that one stays as it is.
        fs::create_directories(dir / "work/relp");
        fs::create_directories(dir / "elsewhere/relp");
        FileError writeErr;
        ASSERT_TRUE(WriteGeneratedSet(SetWithSeed(7), dir / "elsewhere/relp/t.", writeErr));
        const auto decoy = Snapshot(dir / "elsewhere");
        const fs::path startedIn = fs::current_path();
        fs::current_path(dir / "work");
        MixedByAStoppedSave("relp/t.", a, b);
        fs::current_path(dir / "elsewhere");
        const bool recovered = RecoverSet(dir / "work/relp/t.", toOld, done, err);
        fs::current_path(startedIn);
        ASSERT_TRUE(recovered) << err.Error.Description;
        EXPECT_EQ(OnDisk(dir / "work/relp/t."), wanted);
        EXPECT_EQ(Snapshot(dir / "elsewhere"), decoy);
    }
}

// A record cut short while it was written (empty, zeros, part of it) means the save never
// began replacing: either direction gives the whole old set and removes the staged files.
TEST(RecordCutShort, MeansNothingWasReplacedAndRecoversToTheOldSet) {
    const ObjectSet a = SetWithSeed(1), b = SetWithSeed(2);
    std::string whole;
    {
        TempDir dir;
        FileError writeErr;
        ASSERT_TRUE(WriteGeneratedSet(a, dir / "t.", writeErr));
        ObjectSet copy = b;
        SetError err;
        EXPECT_THROW(
            SaveObjectSet(dir / "t.was", copy, err, nullptr, StopBefore(0, DiskStep::Rename)),
            Stop);
        const Bytes bytes = FileBytes(RecordPath(dir / "t."));
        whole.assign(bytes.begin(), bytes.end());
    }
    const struct {
        const char* Name;
        std::string Text;
    } cases[] = {{"empty", ""},
                 {"zeros", std::string(64, '\0')},
                 {"first line only", whole.substr(0, 26)},
                 {"cut inside a name", whole.substr(0, 60)},
                 {"all but the last byte", whole.substr(0, whole.size() - 1)}};
    for (const auto& c : cases) {
        for (const bool toOld : {true, false}) {
            SCOPED_TRACE(std::string(c.Name) + (toOld ? ", --old" : ""));
            TempDir dir;
            FileError writeErr;
            ASSERT_TRUE(WriteGeneratedSet(a, dir / "t.", writeErr));
            ObjectSet copy = b;
            SetError err;
            EXPECT_THROW(
                SaveObjectSet(dir / "t.was", copy, err, nullptr, StopBefore(0, DiskStep::Rename)),
                Stop);
            PutFile(RecordPath(dir / "t."), Bytes(c.Text.begin(), c.Text.end()));
            std::vector<std::string> done;
            ASSERT_TRUE(RecoverSet(dir / "t.", toOld, done, err)) << err.Error.Description;
            EXPECT_EQ(OnDisk(dir / "t."), Images(a));
            EXPECT_EQ(OurFiles(dir.Path()), 0u);
        }
    }
}

// A save over a set that holds a stopped save's record settles that record first: a kill at
// any step of the new save leaves files from which a recovery (either way) gives one whole
// set, the first save's old or new one or the new save's.
TEST(SaveOverLeftovers, AKillAtAnyStepStillRecoversToOneWholeSet) {
    const ObjectSet a = SetWithSeed(1), b = SetWithSeed(2), c = SetWithSeed(3);
    const std::vector<std::vector<Bytes>> wholeSets = {Images(a), Images(b), Images(c)};
    int steps = 0;
    {
        TempDir dir;
        MixedByAStoppedSave(dir / "t.", a, b);
        SaveOptions count;
        count.BeforeStep = [&](DiskStep, const std::string&) { return ++steps, 0; };
        ObjectSet copy = c;
        SetError err;
        std::vector<std::string> notes;
        ASSERT_TRUE(SaveObjectSet(dir / "t.was", copy, err, &notes, count))
            << err.Error.Description;
        EXPECT_EQ(OnDisk(dir / "t."), Images(c));
        EXPECT_EQ(OurFiles(dir.Path()), 0u);
        EXPECT_FALSE(notes.empty());
    }
    for (int k = 0; k < steps; ++k) {
        for (const bool toOld : {true, false}) {
            SCOPED_TRACE("kill before step " + std::to_string(k) + (toOld ? ", --old" : ""));
            TempDir dir;
            MixedByAStoppedSave(dir / "t.", a, b);
            ObjectSet copy = c;
            SetError err;
            EXPECT_THROW(SaveObjectSet(dir / "t.was", copy, err, nullptr, StopBefore(k)), Stop);
            std::vector<std::string> done;
            ASSERT_TRUE(RecoverSet(dir / "t.", toOld, done, err)) << err.Error.Description;
            const std::vector<Bytes> now = OnDisk(dir / "t.");
            EXPECT_NE(std::find(wholeSets.begin(), wholeSets.end(), now), wholeSets.end());
            EXPECT_EQ(OurFiles(dir.Path()), 0u);
        }
    }
}

// A recovery killed at any step leaves what a save leaves: the next recovery, in either
// direction, still gives that direction's whole set.
TEST(RecoveryCutShort, EitherDirectionStaysPossible) {
    const ObjectSet a = SetWithSeed(1), b = SetWithSeed(2);
    for (const bool first : {true, false}) {
        for (int k = 0;; ++k) {
            bool stopped = false;
            for (const bool second : {true, false}) {
                SCOPED_TRACE("first " + std::string(first ? "--old" : "finish") +
                             " killed before step " + std::to_string(k) + ", then " +
                             (second ? "--old" : "finish"));
                TempDir dir;
                MixedByAStoppedSave(dir / "t.", a, b);
                std::vector<std::string> done;
                SetError err;
                try {
                    RecoverSet(dir / "t.", first, done, err, StopBefore(k));
                } catch (const Stop&) {
                    stopped = true;
                }
                // Once the record is gone the first recovery had made its set whole: what is
                // left is only files no longer needed.
                const bool finishedFirst = RecordPath(dir / "t.").empty();
                ASSERT_TRUE(RecoverSet(dir / "t.", second, done, err)) << err.Error.Description;
                EXPECT_EQ(OnDisk(dir / "t."), Images((finishedFirst ? first : second) ? a : b));
                EXPECT_EQ(OurFiles(dir.Path()), 0u);
            }
            if (!stopped) break;
        }
    }
}

// While another program holds the set's lock, a load is told that a save is under way, and a
// recovery that cannot take the lock says what the disk holds rather than that it is whole.
TEST(SaveLock, ASaveUnderWayIsToldAndARecoveryWithoutTheLockSaysWhatTheDiskHolds) {
    TempDir dir;
    const ObjectSet a = SetWithSeed(1), b = SetWithSeed(2);
    FileError writeErr;
    ASSERT_TRUE(WriteGeneratedSet(a, dir / "t.", writeErr));
    const std::string lockPath = dir / "t.was.tessivane-lock";
    EXPECT_FALSE(SaveUnderWay(dir / "t.", 0));
    SaveOptions shortWait;
    shortWait.LockWaitMs = 50;
    {
        DiskLock held;
        ASSERT_EQ(held.Acquire(lockPath, 0), 0);
        EXPECT_TRUE(SaveUnderWay(dir / "t.", 50));
        std::vector<std::string> done;
        SetError err;
        EXPECT_FALSE(RecoverSet(dir / "t.", false, done, err, shortWait));
        EXPECT_NE(err.Error.Description.find("under way"), std::string::npos);
        EXPECT_NE(err.Error.Description.find("one whole set"), std::string::npos)
            << err.Error.Description;
    }
    EXPECT_FALSE(SaveUnderWay(dir / "t.", 0));

    MixedByAStoppedSave(dir / "t.", a, b);
    DiskLock held;
    ASSERT_EQ(held.Acquire(lockPath, 0), 0);
    const auto before = Snapshot(dir.Path());
    std::vector<std::string> done;
    SetError err;
    EXPECT_FALSE(RecoverSet(dir / "t.", true, done, err, shortWait));
    EXPECT_NE(err.Error.Description.find("may be a mix of old and new members"), std::string::npos)
        << err.Error.Description;
    EXPECT_EQ(err.Error.Description.find("intact"), std::string::npos) << err.Error.Description;
    EXPECT_EQ(Snapshot(dir.Path()), before);
}

#ifndef _WIN32
// Two names whose members link to the same files share one lock, beside the real .was.
TEST(SaveLock, NamesLinkedToTheSameFilesShareTheLock) {
    TempDir dir;
    fs::create_directory(dir / "real");
    FileError writeErr;
    ASSERT_TRUE(WriteGeneratedSet(SetWithSeed(1), dir / "real/set.", writeErr));
    for (const char* name : {"a.", "b."})
        for (const Member m : kMembers)
            fs::create_symlink(std::string("real/set.") + MemberExtension(m),
                               dir / (name + std::string(MemberExtension(m))));
    DiskLock held;
    ASSERT_EQ(held.Acquire(dir / "real/set.was.tessivane-lock", 0), 0);
    SaveOptions shortWait;
    shortWait.LockWaitMs = 50;
    for (const char* name : {"a.was", "b.was"}) {
        ObjectSet set = SetWithSeed(2);
        SetError err;
        EXPECT_FALSE(SaveObjectSet(dir / name, set, err, nullptr, shortWait)) << name;
        EXPECT_NE(err.Error.Description.find("another save of this set is under way"),
                  std::string::npos)
            << err.Error.Description;
        EXPECT_TRUE(SaveUnderWay(dir / (std::string(name, 2)), 0));
    }
}
#endif

// Where the folder keeps case, LARA and lara are two sets: saving one leaves the other's
// recovery files alone.
TEST(SaveLeftovers, CaseIsMatchedExactlyWhereTheFolderKeepsIt) {
    TempDir dir;
    FileError writeErr;
    ASSERT_TRUE(WriteGeneratedSet(SetWithSeed(1), dir / "lara.", writeErr));
    if (FolderIgnoresCase(dir.Path().string())) GTEST_SKIP() << "this folder ignores case";
    ASSERT_TRUE(WriteGeneratedSet(SetWithSeed(2), dir / "LARA.", writeErr));
    const std::string theirs = dir / (std::string("lara.wad.tessivane-new-") + kToken);
    PutFile(theirs, Bytes{1});
    EXPECT_TRUE(FindSaveLeftovers(dir / "LARA.").empty());
    ASSERT_EQ(FindSaveLeftovers(dir / "lara.").size(), 1u);
    ObjectSet set = SetWithSeed(3);
    SetError err;
    std::vector<std::string> notes;
    ASSERT_TRUE(SaveObjectSet(dir / "LARA.was", set, err, &notes)) << err.Error.Description;
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(FileBytes(theirs), Bytes{1});
}

// What the reader of records accepts: the record a save writes, and its cut-short starts as
// such; anything else is unreadable.
TEST(CommitRecordText, IsCompleteCutShortOrUnreadable) {
    const std::array<std::string, 5> names = MemberNames("Set");
    CommitRecord record = RecordNaming(names);
    record.Members[3].Existed = false;
    const std::string text = FormatCommitRecord(record);
    std::array<std::string, 5> upperExt = names;
    upperExt[2] = "Set.SAM";
    const struct {
        const char* Name;
        std::string Text;
        bool IgnoresCase;
        RecordState State;
    } cases[] = {
        {"as written", text, false, RecordState::Complete},
        {"an extension in another case", FormatCommitRecord(RecordNaming(upperExt)), false,
         RecordState::Complete},
        {"the set's name in another case", FormatCommitRecord(RecordNaming(MemberNames("SET"))),
         false, RecordState::Unreadable},
        {"the same where case is ignored", FormatCommitRecord(RecordNaming(MemberNames("SET"))),
         true, RecordState::Complete},
        {"empty", "", false, RecordState::Incomplete},
        {"cut in the checksum", text.substr(0, text.size() - 5), false, RecordState::Incomplete},
        {"a wrong checksum", text.substr(0, text.size() - 2) + "0\n", false,
         RecordState::Unreadable},
        {"text after the checksum", text + "x\n", false, RecordState::Unreadable},
        {"another name, cut short", text.substr(0, 30) + "zz", false, RecordState::Unreadable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        CommitRecord out;
        std::string why;
        EXPECT_EQ(ParseCommitRecord(c.Text, names, c.IgnoresCase, out, why), c.State) << why;
        if (c.State == RecordState::Complete) {
            EXPECT_FALSE(out.Members[0].Name.empty());
        }
    }
    CommitRecord out;
    std::string why;
    ASSERT_EQ(ParseCommitRecord(text, names, false, out, why), RecordState::Complete);
    EXPECT_EQ(out.Members[2].Name, "Set.sam");
    EXPECT_FALSE(out.Members[3].Existed);
    EXPECT_TRUE(out.Members[4].Existed);
}

}  // namespace
