// A save replaces the five members as one: a failure or a crash at any step leaves the whole
// old set or the whole new set, every file it leaves is found and put right, a second saver
// waits, links and permissions are kept, and files that are not files fail at once.

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <csignal>
#include <thread>

#include "catalogue/catalogue.h"
#include "model/diskops.h"
#include "model/setsave.h"
#include "test_model_support.h"

using namespace modeltest;

namespace {

// Order has to follow kMembers. OnDisk is compared entry by entry with Images, and the failure
// check indexes this array by int(err.Which).
const char* const kExtensions[] = {"was", "swd", "sam", "sfx", "wad"};

// Generated sets told apart only by seed. Throughout these tests, seed 1 is the set already on
// disk and seed 2 is the one being saved.
ObjectSet SetWithSeed(uint32_t seed) {
    SetShape shape;
    shape.Seed = seed;
    return GenerateObjectSet(shape);
}

// The bytes each member should hold after a save of set, in kMembers order, so the result can be
// compared directly with OnDisk.
std::vector<Bytes> Images(const ObjectSet& set) {
    std::vector<Bytes> images;
    for (const Member m : kMembers) images.push_back(SerializeMember(set, m));
    return images;
}

// The five members at dir/name., an empty entry for each one missing.
std::vector<Bytes> OnDisk(const TempDir& dir, const std::string& name) {
    std::vector<Bytes> files;
    for (const char* ext : kExtensions) {
        const std::string path = dir / (name + "." + ext);
        // A missing member and an empty file both give an empty entry. A folder without the set
        // therefore compares equal to NoSet().
        files.push_back(fs::exists(path) ? FileBytes(path) : Bytes{});
    }
    return files;
}

// Five empty entries: what OnDisk reports when no member exists. This is the expected result of a
// failed save to a new name.
std::vector<Bytes> NoSet() {
    return std::vector<Bytes>(5);
}

// Names in the folder that carry this program's tag.
std::vector<std::string> OurFiles(const TempDir& dir) {
    // Matches the tag anywhere in the name, whatever set or program part it follows. The lock file
    // and the -new- and -old- names used below all carry it.
    std::vector<std::string> ours;
    for (const std::string& n : dir.Names())
        if (n.find(".tessivane-") != std::string::npos) ours.push_back(n);
    return ours;
}

// Lets the steps before step k run and fails step k with EIO.
class FailAtStep {
  public:
    // Every BeforeStep call counts one step, from 0. Only the call numbered k records its step and
    // path and returns EIO; every other call returns 0, including those after the failure. With k
    // = -1 no call matches, so the hook only counts.
    explicit FailAtStep(int k) {
        options_.BeforeStep = [this, k](DiskStep step, const std::string& path) {
            if (seen_++ != k) return 0;
            failed_ = step;
            failedPath_ = path;
            return EIO;
        };
    }
    // The hook captures this, so a copy would keep updating the original's counters; copying is
    // forbidden.
    FailAtStep(const FailAtStep&) = delete;
    FailAtStep& operator=(const FailAtStep&) = delete;
    const SaveOptions& Options() const { return options_; }
    // Number of BeforeStep calls made so far, whether they failed or not.
    int Seen() const { return seen_; }
    DiskStep Failed() const { return failed_; }
    const std::string& FailedPath() const { return failedPath_; }

  private:
    SaveOptions options_;
    int seen_ = 0;
    // Meaningful only once a failure has been injected; until then it keeps this default.
    DiskStep failed_ = DiskStep::Lock;
    std::string failedPath_;
};

// Runs one save that never fails and returns how many steps the hook saw. The count depends on
// whether an old set is already there, so each scenario asks for its own.
int StepsOfOneSave(bool oldSetExists) {
    TempDir dir;
    if (oldSetExists) {
        FileError err;
        EXPECT_TRUE(WriteGeneratedSet(SetWithSeed(1), dir / "set.", err));
    }
    ObjectSet set = SetWithSeed(2);
    // -1 never equals a step number, so every step passes and is only counted.
    FailAtStep counter(-1);
    SetError err;
    EXPECT_TRUE(SaveObjectSet(dir / "set.was", set, err, nullptr, counter.Options()))
        << err.Error.Description;
    return counter.Seen();
}

struct Scenario {
    const char* Name;
    bool OldSetExists;
};

class SaveFault : public testing::TestWithParam<Scenario> {};

// Every step of a save fails in turn: the folder then holds the whole old set or the whole new
// set, and no file of ours, unless the step that failed was removing that very file, which the
// save then reports and the next open finds.
TEST_P(SaveFault, AFailureAtAnyStepLeavesOneWholeSet) {
    // The count comes from an unfaulted run of the same scenario, so k below covers every step
    // exactly once.
    const bool oldExists = GetParam().OldSetExists;
    const int steps = StepsOfOneSave(oldExists);
    // Fails early if the hook saw fewer than 16 steps, rather than looping over too few failures.
    ASSERT_GT(steps, 15);
    const ObjectSet oldSet = SetWithSeed(1);
    // What a failed save must leave: the old images, or five empty entries when the target name
    // had no set.
    const std::vector<Bytes> oldFiles = oldExists ? Images(oldSet) : NoSet();
    for (int k = 0; k < steps; ++k) {
        SCOPED_TRACE("failing step " + std::to_string(k));
        TempDir dir;
        FileError writeErr;
        if (oldExists) {
            ASSERT_TRUE(WriteGeneratedSet(oldSet, dir / "set.", writeErr));
        }
        ObjectSet set = SetWithSeed(2);
        SetError err;
        std::vector<std::string> notes;
        bool saved;
        std::string failedPath;
        {
            FailAtStep fault(k);
            saved = SaveObjectSet(dir / "set.was", set, err, &notes, fault.Options());
            failedPath = fault.FailedPath();
        }
        // Injecting a failure does not always make the save fail. If it succeeds anyway, the
        // folder must hold exactly the new set.
        if (saved) {
            EXPECT_EQ(OnDisk(dir, "set"), Images(set));
        } else {
            EXPECT_EQ(OnDisk(dir, "set"), oldFiles);
            EXPECT_NE(err.Error.Description.find("the old set is intact"), std::string::npos)
                << err.Error.Description;
            // err.Which picks the member the error is about, for example Member index 1 gives
            // set.swd.
            EXPECT_EQ(err.Error.File, dir / (std::string("set.") + kExtensions[int(err.Which)]));
        }
        const std::vector<std::string> left = OurFiles(dir);
        // A tagged file may stay only after a successful save, and only the one whose removal was
        // the failed step. The save must then report it in exactly one note that contains its
        // path, and FindSaveLeftovers must find it.
        if (!left.empty()) {
            ASSERT_TRUE(saved);
            ASSERT_EQ(left, std::vector<std::string>{fs::path(failedPath).filename().string()});
            ASSERT_EQ(notes.size(), 1u);
            EXPECT_NE(notes[0].find(failedPath), std::string::npos);
            EXPECT_EQ(FindSaveLeftovers(dir / "set.").size(), 1u);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, SaveFault,
                         testing::Values(Scenario{"OverAnOldSet", true},
                                         Scenario{"ToANewName", false}),
                         [](const testing::TestParamInfo<Scenario>& p) {
                             return std::string(p.param.Name);
                         });

// Path of the first Record leftover, or an empty string when there is none.
std::string RecordOf(const std::vector<Leftover>& leftovers) {
    for (const Leftover& l : leftovers)
        if (l.Kind == LeftoverKind::Record) return l.Path;
    return std::string();
}

// Stops a save at step k as a crash would: nothing after it runs, no undo.
struct Crash {};
class CrashAtStep {
  public:
    explicit CrashAtStep(int k) {
        // Throwing from inside the hook stops the save without any error code reaching it. Steps
        // before k have already happened on disk, and later ones never run.
        options_.BeforeStep = [this, k](DiskStep, const std::string&) -> int {
            if (seen_++ == k) throw Crash{};
            return 0;
        };
    }
    CrashAtStep(const CrashAtStep&) = delete;
    CrashAtStep& operator=(const CrashAtStep&) = delete;
    const SaveOptions& Options() const { return options_; }
    int Seen() const { return seen_; }

  private:
    SaveOptions options_;
    int seen_ = 0;
};

// A crash at any step leaves one whole set, or a record that a recovery turns into either
// whole set; every file left behind is found, and a recovery leaves none.
TEST(SaveCrash, EveryStopIsFoundAndRecoversToOneWholeSet) {
    // Every case here starts with the old set on disk, so the step count of that scenario applies.
    const int steps = StepsOfOneSave(true);
    const ObjectSet oldSet = SetWithSeed(1);
    const ObjectSet newSet = SetWithSeed(2);
    // Each crash point is recovered twice, once toward the new set and once (toOld) back to the
    // old one.
    for (const bool toOld : {false, true}) {
        for (int k = 0; k < steps; ++k) {
            SCOPED_TRACE("crash at step " + std::to_string(k) + (toOld ? ", back to old" : ""));
            TempDir dir;
            FileError writeErr;
            ASSERT_TRUE(WriteGeneratedSet(oldSet, dir / "set.", writeErr));
            // Copied for each case because SaveObjectSet takes a non-const set.
            ObjectSet set = newSet;
            SetError err;
            bool crashed = false;
            {
                CrashAtStep crash(k);
                try {
                    SaveObjectSet(dir / "set.was", set, err, nullptr, crash.Options());
                } catch (const Crash&) {
                    crashed = true;
                }
            }
            // k is always below the counted steps, so the hook must have reached it and thrown.
            ASSERT_TRUE(crashed);
            const std::vector<Leftover> leftovers = FindSaveLeftovers(dir / "set.");
            // No tagged file may go unreported, and nothing else may be reported.
            EXPECT_EQ(leftovers.size(), OurFiles(dir).size()) << "every file of ours is found";
            const bool recorded =
                std::any_of(leftovers.begin(), leftovers.end(),
                            [](const Leftover& l) { return l.Kind == LeftoverKind::Record; });
            // A record cut short before its first byte: the save had not begun replacing.
            const bool began = recorded && !FileBytes(RecordOf(leftovers)).empty();
            // Only when no record with content exists must the folder already hold one whole set.
            // Once replacing has begun, the members may mix old and new until recovery.
            const std::vector<Bytes> before = OnDisk(dir, "set");
            if (!began) {
                EXPECT_TRUE(before == Images(oldSet) || before == Images(newSet));
            }
            if (!leftovers.empty()) {
                const auto lines = DescribeSaveLeftovers(leftovers, dir / "set.was");
                // One line per leftover plus a final line pointing to the recover command.
                EXPECT_EQ(lines.size(), leftovers.size() + 1);
                EXPECT_NE(lines.back().find("tessivane-cli recover"), std::string::npos);
            }

            std::vector<std::string> done;
            // toOld selects the direction. It can only matter when replacing had begun; otherwise
            // recovery must leave the members as they were.
            ASSERT_TRUE(RecoverSet(dir / "set.", toOld, done, err)) << err.Error.Description;
            EXPECT_TRUE(OurFiles(dir).empty());
            const std::vector<Bytes> after = OnDisk(dir, "set");
            if (began) {
                EXPECT_EQ(after, toOld ? Images(oldSet) : Images(newSet));
            } else {
                EXPECT_EQ(after, before);
            }
        }
    }
}

// Only names with the set's own prefix, a known kind and a full token count as leftovers. They are
// removed by the next save with a note each; every other file stays byte for byte.
TEST(SaveLeftovers, ANextSaveRemovesOnlyItsOwnSetsFilesAndSaysSo) {
    TempDir dir;
    FileError writeErr;
    ASSERT_TRUE(WriteGeneratedSet(SetWithSeed(1), dir / "set.", writeErr));
    const std::vector<std::string> ours = {"set.sfx.tessivane-new-0123456789abcdef",
                                           "set.was.tessivane-old-0123456789abcdef"};
    // Close to ours but not: a foreign tag, a short token, another set, another program.
    const std::vector<std::string> foreign = {
        "set.was.tessivane-new-0123", "set.was.tessivane-xyz-0123456789abcdef",
        "other.was.tessivane-new-0123456789abcdef", "set.was.bak", "set.was.tmp12345678"};
    for (const auto& n : ours) PutFile(dir / n, Bytes{1});
    for (const auto& n : foreign) PutFile(dir / n, Bytes{2});

    const std::vector<Leftover> found = FindSaveLeftovers(dir / "set.");
    ASSERT_EQ(found.size(), 2u);
    // The sfx leftover comes first here and the was one second.
    EXPECT_EQ(found[0].Path, dir / ours[0]);
    EXPECT_EQ(found[0].Kind, LeftoverKind::NewMember);
    EXPECT_EQ(found[0].Which, Member::Sfx);
    EXPECT_EQ(found[1].Kind, LeftoverKind::OldMember);
    const auto lines = DescribeSaveLeftovers(found, "set.was");
    EXPECT_NE(lines[0].find("the old one, whole"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("the new one, whole"), std::string::npos) << lines[1];

    ObjectSet set = SetWithSeed(2);
    SetError err;
    std::vector<std::string> notes;
    ASSERT_TRUE(SaveObjectSet(dir / "set.was", set, err, &notes)) << err.Error.Description;
    // One note for each of the two removed files.
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_NE(notes[0].find(ours[0]), std::string::npos);
    // OurFiles counts any name containing the tag. Three of the five foreign names carry it, so 5
    // - 2 = 3 must remain.
    EXPECT_TRUE(OurFiles(dir).size() == foreign.size() - 2) << "foreign files stay";
    for (const auto& n : foreign) EXPECT_EQ(FileBytes(dir / n), Bytes{2}) << n;
    EXPECT_EQ(OnDisk(dir, "set"), Images(set));
}

TEST(SaveLock, ASecondSaverWaitsThenFailsLeavingTheSetAlone) {
    TempDir dir;
    FileError writeErr;
    ASSERT_TRUE(WriteGeneratedSet(SetWithSeed(1), dir / "set.", writeErr));
    const std::vector<Bytes> old = OnDisk(dir, "set");
    DiskLock held;
    // A wait of 0 with a return of 0 means the lock was taken at once. It stays held until
    // Release, so the save below cannot get it.
    ASSERT_EQ(held.Acquire(dir / "set.was.tessivane-lock", 0), 0);
    SaveOptions shortWait;
    // The second saver gives up after 100 ms, so the test does not wait long.
    shortWait.LockWaitMs = 100;
    ObjectSet set = SetWithSeed(2);
    SetError err;
    EXPECT_FALSE(SaveObjectSet(dir / "set.was", set, err, nullptr, shortWait));
    EXPECT_NE(err.Error.Description.find("another save of this set is under way"),
              std::string::npos)
        << err.Error.Description;
    // The refused save must not touch any member.
    EXPECT_EQ(OnDisk(dir, "set"), old);
    held.Release();
    EXPECT_TRUE(OurFiles(dir).empty()) << "the lock file goes with its holder";
}

TEST(SaveLock, TwoSaversAtOnceAlwaysLeaveOneWholeSet) {
    TempDir dir;
    const ObjectSet a = SetWithSeed(1), b = SetWithSeed(2);
    // Ten rounds to vary which thread gets the lock first. From the second round on, both save
    // over the previous round's set.
    for (int round = 0; round < 10; ++round) {
        bool savedA = false, savedB = false;
        std::thread other([&] {
            ObjectSet copy = b;
            SetError err;
            savedB = SaveObjectSet(dir / "set.was", copy, err);
        });
        ObjectSet copy = a;
        SetError err;
        savedA = SaveObjectSet(dir / "set.was", copy, err);
        other.join();
        // The lock makes the slower saver wait rather than fail, so both saves succeed.
        EXPECT_TRUE(savedA && savedB);
        const std::vector<Bytes> now = OnDisk(dir, "set");
        EXPECT_TRUE(now == Images(a) || now == Images(b)) << "round " << round;
        EXPECT_TRUE(OurFiles(dir).empty());
    }
}

// Symbolic links, modes and owners, FIFOs, devices and file size limits as POSIX systems have
// them; tests/core/test_model_windows.cpp holds what Windows does instead.
#ifndef _WIN32
TEST(SaveMetadata, ALinkedMemberIsWrittenThroughAndModeAndOwnerStay) {
    TempDir dir;
    fs::create_directory(dir / "real");
    FileError writeErr;
    ASSERT_TRUE(WriteGeneratedSet(SetWithSeed(1), dir / "set.", writeErr));
    ASSERT_TRUE(WriteGeneratedSet(SetWithSeed(1), dir / "real/elsewhere.", writeErr));
    // set.wad becomes a relative link into real/. The save must write the bytes into the target
    // and keep the link.
    fs::remove(dir / "set.wad");
    fs::create_symlink("real/elsewhere.wad", dir / "set.wad");
    // 0640 is checked after the save as owner read, owner write and group read.
    ASSERT_EQ(chmod((dir / "set.sam").c_str(), 0640), 0);
    // chown to another owner works only for root, so the owner check runs only then.
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown((dir / "set.swd").c_str(), 1234, 5678), 0);
    }

    ObjectSet set = SetWithSeed(2);
    SetError err;
    ASSERT_TRUE(SaveObjectSet(dir / "set.was", set, err)) << err.Error.Description;
    EXPECT_TRUE(fs::is_symlink(dir / "set.wad"));
    EXPECT_EQ(FileBytes(dir / "real/elsewhere.wad"), SerializeMember(set, Member::Wad));
    EXPECT_EQ(OnDisk(dir, "set"), Images(set));
    EXPECT_EQ(fs::status(dir / "set.sam").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    std::vector<std::string> realFolder;
    for (const auto& e : fs::directory_iterator(dir / "real"))
        realFolder.push_back(e.path().filename().string());
    // real/ held the five members of elsewhere before the save and must hold exactly five after
    // it.
    EXPECT_EQ(realFolder.size(), 5u) << "no temporary file stays beside the link's target";
    // Skipped only after the link and mode checks have run.
    if (!root) GTEST_SKIP() << "owner and group are kept only where this user may set them";
    struct stat st {};
    ASSERT_EQ(stat((dir / "set.swd").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, 5678u);
}

// A FIFO, a device or a folder where a file is expected fails at once with a reason; a test
// that hung here would be the fault.
TEST(NotAFile, MembersCatalogueAndTransferFilesFailAtOnce) {
    FileError writeErr;
    // Each case replaces one member: Kind says how, and Reason is the word the error must contain.
    const struct {
        const char* Member;
        const char* Kind;
        const char* Reason;
    } cases[] = {{"set.sfx", "fifo", "FIFO"},
                 {"set.sam", "folder", "folder"},
                 {"set.was", "device", "device"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Member);
        TempDir other;
        ASSERT_TRUE(WriteGeneratedSet(SetWithSeed(1), other / "set.", writeErr));
        const std::string path = other / c.Member;
        fs::remove(path);
        if (std::string(c.Kind) == "fifo") {
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        }
        if (std::string(c.Kind) == "folder") fs::create_directory(path);
        // The device is reached through a link to /dev/null, so the check must look at what the
        // link points to.
        if (std::string(c.Kind) == "device") fs::create_symlink("/dev/null", path);

        ObjectSet set;
        SampleToInfoTable table{};
        SetError err;
        EXPECT_FALSE(LoadObjectSet(other / "set.was", set, table, err));
        EXPECT_EQ(err.Error.File, path);
        EXPECT_NE(err.Error.Description.find(c.Reason), std::string::npos) << err.Error.Description;

        ObjectSet replacement = SetWithSeed(2);
        // The save must refuse too, and must leave no tagged file behind.
        EXPECT_FALSE(SaveObjectSet(other / "set.was", replacement, err));
        EXPECT_NE(err.Error.Description.find(c.Reason), std::string::npos) << err.Error.Description;
        EXPECT_TRUE(OurFiles(other).empty());

        Bytes bytes;
        FileError fileErr;
        EXPECT_FALSE(ReadRawFile(path, bytes, fileErr));
        EXPECT_NE(fileErr.Description.find(c.Reason), std::string::npos);
        // The writer writes nothing and succeeds, so only the kind of file at path can make this
        // fail.
        EXPECT_FALSE(WriteFileAtomically(
            path, [](ByteSink&) { return true; }, fileErr));

        Catalogue cat;
        std::string detail;
        // The catalogue reader must reject the same path and give the same reason in detail.
        EXPECT_NE(LoadObjectIDs(path, cat, detail), CatalogueResult::Loaded);
        EXPECT_NE(detail.find(c.Reason), std::string::npos) << detail;
    }
}

TEST(SaveSignals, AFileSizeLimitIsAnOrdinaryErrorEvenWhenTheSignalIsNotIgnored) {
    TempDir dir;
    ObjectSet set = SetWithSeed(3);
    const size_t wadSize = SerializeMember(set, Member::Wad).size();
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // With the default action, exceeding the limit would end the process. The save must instead
    // return false with an error.
    std::signal(SIGXFSZ, SIG_DFL);
    rlimit lim = old;
    // Half the wad member's size, so writing that member is certain to hit the limit.
    lim.rlim_cur = wadSize / 2;
    setrlimit(RLIMIT_FSIZE, &lim);
    SetError err;
    const bool saved = SaveObjectSet(dir / "set.was", set, err);
    // Restored straight after the save, before any check, so the rest of the run writes without
    // the limit.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(saved);
    EXPECT_EQ(err.Which, Member::Wad);
    EXPECT_NE(err.Error.Description.find("too large"), std::string::npos) << err.Error.Description;
    // A failed save to a new name leaves nothing at all in the folder, not even the members
    // written before the wad.
    EXPECT_TRUE(dir.Names().empty());
}
#endif

}  // namespace
