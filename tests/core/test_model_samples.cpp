// The real object sets kept beside the repository (never inside it) open and save back as five
// identical files. Skipped where they are not present.

#include <gtest/gtest.h>

#include "test_model_support.h"

using namespace modeltest;

namespace {

// The folder the build names (TESSIVANE_SAMPLES_DIR), or empty when it is not there.
std::string SamplesFolder() {
    const fs::path folder = TESSIVANE_SAMPLES_DIR;
    std::error_code ec;
    return fs::is_directory(folder, ec) ? folder.string() : std::string();
}

struct Sample {
    const char* TestName;
    const char* Stem;  // file name without the extension
};

class SampleSet : public testing::TestWithParam<Sample> {};

TEST_P(SampleSet, OpensAndSavesBackIdentical) {
    const std::string folder = SamplesFolder();
    const std::string name = std::string(GetParam().Stem) + ".was";
    if (folder.empty() || !fs::exists(fs::path(folder) / name)) {
        GTEST_SKIP() << "sample set " << name << " not present";
    }

    ObjectSet set;
    SampleToInfoTable table{};
    SetError err;
    ASSERT_TRUE(LoadObjectSet((fs::path(folder) / name).string(), set, table, err))
        << err.Error.File << ": " << err.Error.Description;

    TempDir out;
    ASSERT_TRUE(SaveObjectSet(out / name, set, err))
        << err.Error.File << ": " << err.Error.Description;
    for (const Member m : kMembers) {
        const std::string member = std::string(GetParam().Stem) + "." + MemberExtension(m);
        EXPECT_EQ(FileBytes(out / member), FileBytes((fs::path(folder) / member).string()))
            << member;
    }
}

INSTANTIATE_TEST_SUITE_P(Real, SampleSet,
                         testing::Values(Sample{"AnotherClassic", "AnotherClassic"},
                                         Sample{"TR4Color", "TR4 color"}),
                         [](const testing::TestParamInfo<Sample>& i) { return i.param.TestName; });

}  // namespace
