// The real object sets kept beside the repository (never inside it) open and save back as five
// identical files. Skipped where they are not present.

#include <gtest/gtest.h>

#include "test_model_support.h"

using namespace modeltest;

namespace {

std::string SamplesFolder() {
    const fs::path candidates[] = {fs::path(TESSIVANE_SOURCE_DIR) / ".." / "shared" / "samples",
                                   "/work/shared/samples"};
    for (const fs::path& p : candidates) {
        std::error_code ec;
        if (fs::is_directory(p, ec)) return p.string();
    }
    return {};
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
