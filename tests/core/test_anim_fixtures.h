#pragma once

// Small object sets built field by field for the animation model's tests.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "anim/load.h"
#include "anim/scan.h"
#include "anim/working.h"

namespace animtest {

// Moveables with the given AnimIndex values and numAnimations animation records. Record a has
// StateID 100 + a and an uninterpreted byte (offset 10) equal to a, so each record is
// recognisable wherever it moves.
inline WadObjectSet MakeSet(const std::vector<int16_t>& animIndex, int32_t numAnimations) {
    WadObjectSet set;
    set.NumMoveables = static_cast<int32_t>(animIndex.size());
    for (size_t m = 0; m < animIndex.size(); ++m) {
        WadMoveable mv;
        mv.SetObjectID(static_cast<int32_t>(m));
        mv.SetAnimIndex(animIndex[m]);
        set.Moveables.push_back(mv);
    }
    set.NumAnimations = numAnimations;
    for (int32_t a = 0; a < numAnimations; ++a) {
        WadAnimation anim;
        anim.SetStateID(static_cast<int16_t>(100 + a));
        anim.Bytes[10] = static_cast<uint8_t>(a);
        set.Animations.push_back(anim);
    }
    return set;
}

// Keyframe words 0, 1, ... numWords - 1 (word k holds k), and the animations' byte offsets.
inline void SetKeyframes(WadObjectSet& set, int32_t numWords, const std::vector<int32_t>& offsets) {
    set.NumKeyframeWords = numWords;
    set.Keyframes.resize(static_cast<size_t>(numWords));
    for (int32_t k = 0; k < numWords; ++k)
        set.Keyframes[static_cast<size_t>(k)] = static_cast<int16_t>(k);
    for (size_t a = 0; a < offsets.size(); ++a) set.Animations[a].SetKeyframeOffset(offsets[a]);
}

// Offsets for consecutive runs of the given word counts, starting at word 0.
inline void SetKeyframeRuns(WadObjectSet& set, const std::vector<int32_t>& wordsPerAnim) {
    std::vector<int32_t> offsets;
    int32_t total = 0;
    for (int32_t words : wordsPerAnim) {
        offsets.push_back(total * 2);
        total += words;
    }
    SetKeyframes(set, total, offsets);
}

inline void SetCommandWords(WadObjectSet& set, const std::vector<int16_t>& words) {
    set.AnimCommands = words;
    set.NumAnimCommandWords = static_cast<int32_t>(words.size());
}

inline void SetCommands(WadObjectSet& set, int32_t a, int16_t numCommands, int16_t offset) {
    set.Animations[static_cast<size_t>(a)].SetNumAnimCommands(numCommands);
    set.Animations[static_cast<size_t>(a)].SetAnimCommandOffset(offset);
}

// SampleToInfo as the identity and SoundNames in the catalogue's own form ("SoundID 7").
inline SampleToInfoTable IdentitySampleToInfo() {
    SampleToInfoTable t{};
    for (size_t i = 0; i < t.size(); ++i) t[i] = static_cast<int32_t>(i);
    return t;
}
inline SoundNameTable CatalogueSoundNames() {
    SoundNameTable names;
    for (size_t i = 0; i < names.size(); ++i)
        names[i] = "SoundID" + SignSlot(static_cast<int64_t>(i));
    return names;
}

inline LoadResult Load(WorkingSet& ws, const WadObjectSet& set, int32_t m) {
    return LoadAnimations(ws, set, m, IdentitySampleToInfo(), CatalogueSoundNames());
}

// A fresh folder per test, removed afterwards.
class TempFolder {
  public:
    TempFolder() {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        std::string name =
            "tessivane_anim_" + std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        path_ = std::filesystem::path(testing::TempDir()) / name;
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

}  // namespace animtest
