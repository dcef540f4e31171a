// A save cut short in the middle of replacing the members: every command that loads the set
// refuses and says why, check lists the files, recover puts the whole old or new set back, and
// the next save removes what a save that never began replacing left.

#include "cli_harness.h"
#include "model/diskops.h"
#include "model/objectset.h"

namespace {

const char* const kExtensions[] = {"was", "swd", "sam", "sfx", "wad"};

struct Stop {};

class CliRecover : public CliTest {
  protected:
    std::map<std::string, std::string> Members(const std::string& name) const {
        std::map<std::string, std::string> files;
        for (const char* ext : kExtensions) files[ext] = ReadFileBytes(Dir / (name + "." + ext));
        return files;
    }
    size_t OurFiles() const {
        size_t n = 0;
        for (const auto& [name, bytes] : Snapshot())
            if (name.find(".tessivane-") != std::string::npos) ++n;
        return n;
    }
    // Saves newSet over the set at was and stops the save, as a kill would, just before the
    // rename that matches stopAt.
    void SaveAndStop(const ObjectSet& newSet, const std::string& was,
                     const std::function<bool(DiskStep, const std::string&)>& stopAt) {
        ObjectSet set = newSet;
        SaveOptions options;
        options.BeforeStep = [&](DiskStep step, const std::string& path) -> int {
            if (stopAt(step, path)) throw Stop{};
            return 0;
        };
        SetError err;
        EXPECT_THROW(SaveObjectSet(was, set, err, nullptr, options), Stop);
    }
};

TEST_F(CliRecover, ASaveStoppedWhileReplacingIsRefusedListedAndRecoveredEitherWay) {
    for (const bool toOld : {true, false}) {
        SCOPED_TRACE(toOld ? "--old" : "finish");
        const std::string was = WriteSet(Shape(1, 4, 5), "set");
        const auto oldFiles = Members("set");
        const ObjectSet newSet = GenerateObjectSet(Shape(2, 3, 4));
        const std::string sam = (Dir / "set.sam").string();
        // The old .sam has been moved aside, the new one not yet moved in.
        SaveAndStop(newSet, was, [&](DiskStep step, const std::string& path) {
            return step == DiskStep::Rename && path == sam;
        });
        ASSERT_GT(OurFiles(), 0u);

        const CliRun objects = Run({"objects", was});
        EXPECT_EQ(objects.Status, 1);
        EXPECT_NE(objects.Err.find("a save of this set was cut short"), std::string::npos)
            << objects.Err;
        EXPECT_NE(objects.Err.find("the old .sam member, moved aside"), std::string::npos);
        EXPECT_NE(objects.Err.find("tessivane-cli recover " + was), std::string::npos);
        EXPECT_EQ(Run({"copy", was, (Dir / "other").string()}).Status, 1);

        // The .sam is missing, so the set does not load; check still says why.
        const CliRun check = Run({"check", was, "--json"});
        EXPECT_EQ(check.Status, 1) << check.Err;
        EXPECT_NE(check.Out.find("interrupted-save"), std::string::npos) << check.Out;

        std::vector<std::string> args = {"recover", was};
        if (toOld) args.push_back("--old");
        const CliRun recover = Run(args);
        EXPECT_EQ(recover.Status, 0) << recover.Err;
        EXPECT_EQ(OurFiles(), 0u);
        if (toOld) {
            EXPECT_EQ(Members("set"), oldFiles);
        } else {
            for (size_t i = 0; i < kMembers.size(); ++i)
                EXPECT_EQ(Members("set")[kExtensions[i]],
                          AsString(SerializeMember(newSet, kMembers[i])));
        }
        EXPECT_EQ(Run({"objects", was}).Status, 0);
        EXPECT_NE(Run({"recover", was}).Out.find("Nothing to recover"), std::string::npos);
        fs::remove_all(Dir / "other.was");
    }
}

TEST_F(CliRecover, ASaveStoppedWhileStagingLeavesTheOldSetAndTheNextSaveTidiesUp) {
    const std::string was = WriteSet(Shape(1, 4, 5), "set");
    const auto oldFiles = Members("set");
    SaveAndStop(GenerateObjectSet(Shape(2, 3, 4)), was,
                [](DiskStep step, const std::string&) { return step == DiskStep::Flush; });
    EXPECT_EQ(Members("set"), oldFiles);
    EXPECT_EQ(OurFiles(), 1u);
    const CliRun objects = Run({"objects", was});
    EXPECT_EQ(objects.Status, 1);
    EXPECT_NE(objects.Err.find("the set on disk is the old one, whole"), std::string::npos)
        << objects.Err;

    const std::string copy = WriteSet(Shape(3, 2, 2), "copy");
    const CliRun saved = Run({"copy", copy, was});
    EXPECT_EQ(saved.Status, 0) << saved.Err;
    EXPECT_NE(saved.Err.find("left by an earlier save that stopped"), std::string::npos)
        << saved.Err;
    EXPECT_EQ(OurFiles(), 0u);
    EXPECT_EQ(Members("set"), Members("copy"));
}

// A record written by hand that names a file outside the set (the form without a checksum, a
// line "swd absent" and the path of a file elsewhere) is refused by recover either way; no file
// anywhere changes.
TEST_F(CliRecover, ARecordNamingAFileOutsideTheSetIsRefusedAndTouchesNothing) {
    const std::string was = WriteSet(Shape(1, 4, 5), "t");
    fs::create_directory(Dir / "elsewhere");
    const std::string victim = (Dir / "elsewhere/victim.txt").string();
    std::FILE* f = std::fopen(victim.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("keep me", f);
    std::fclose(f);
    std::string record;
    for (const char* ext : kExtensions)
        record += std::string(ext) +
                  (std::string(ext) == "swd" ? " absent " + victim
                                             : " existed " + (Dir / "t.").string() + ext) +
                  "\n";
    f = std::fopen((Dir / "t.was.tessivane-commit-0123456789abcdef").string().c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(record.c_str(), f);
    std::fclose(f);
    const auto before = Snapshot();
    for (const bool toOld : {true, false}) {
        std::vector<std::string> args = {"recover", was};
        if (toOld) args.push_back("--old");
        const CliRun run = Run(args);
        EXPECT_EQ(run.Status, 1);
        EXPECT_NE(run.Err.find("cannot be read"), std::string::npos) << run.Err;
        EXPECT_EQ(Snapshot(), before);
    }
    EXPECT_EQ(ReadFileBytes(victim), "keep me");
}

// While another program holds the set's lock, a command that loads the set says that a save is
// under way, not that one was cut short, and recover says what the disk holds.
TEST_F(CliRecover, WhileASaveHoldsTheLockLoadsSayASaveIsUnderWay) {
    const std::string was = WriteSet(Shape(1, 4, 5), "set");
    const auto oldFiles = Members("set");
    std::FILE* f =
        std::fopen((Dir / "set.wad.tessivane-new-0123456789abcdef").string().c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    DiskLock held;
    ASSERT_EQ(held.Acquire((Dir / "set.was.tessivane-lock").string(), 0), 0);

    const CliRun objects = Run({"objects", was});
    EXPECT_EQ(objects.Status, 1);
    EXPECT_NE(objects.Err.find("a save of this set is under way"), std::string::npos)
        << objects.Err;
    EXPECT_EQ(objects.Err.find("cut short"), std::string::npos) << objects.Err;
    const CliRun recover = Run({"recover", was});
    EXPECT_EQ(recover.Status, 1);
    EXPECT_NE(recover.Err.find("under way"), std::string::npos) << recover.Err;
    EXPECT_NE(recover.Err.find("one whole set"), std::string::npos) << recover.Err;
    EXPECT_EQ(Members("set"), oldFiles);

    held.Release();
    EXPECT_NE(Run({"objects", was}).Err.find("cut short"), std::string::npos);
}

}  // namespace
