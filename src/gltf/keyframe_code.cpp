#include "gltf/keyframe_code.h"

#include <algorithm>

namespace {

constexpr size_t kBoxWords = 6;
constexpr size_t kRotationStart = 9;

// A 16-bit digest of a slot's words (FNV-1a, folded).
int16_t CheckOf(const int16_t* slot, size_t size) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < size; ++i) {
        h = (h ^ (uint16_t(slot[i]) & 0xFFu)) * 16777619u;
        h = (h ^ (uint16_t(slot[i]) >> 8)) * 16777619u;
    }
    return int16_t(uint16_t((h >> 16) ^ (h & 0xFFFFu)));
}

// The first word of mesh j's rotation in the form of its top two bits.
uint16_t FirstWordIn(uint16_t form, const RotationGuess& g) {
    const uint16_t guessed = g.Words.Count == 1 ? uint16_t(g.Words.Words[0] >> 14) : 0;
    if (form == guessed) return g.Words.Words[0];
    if (form == 0) return ThreeAxisWords(NearestUnits(g.Q, g.Before)).Words[0];
    return SingleAxisWords(form - 1, AngleAbout(g.Q, form - 1)).Words[0];
}

uint16_t SecondWord(const RotationGuess& g) {
    return g.Words.Count == 2 ? g.Words.Words[1]
                              : ThreeAxisWords(NearestUnits(g.Q, g.Before)).Words[1];
}

uint16_t GuessedForm(const RotationGuess& g) {
    return g.Words.Count == 1 ? uint16_t(g.Words.Words[0] >> 14) : 0;
}

// A rotation's first word: its form's bits against the guessed form's, the rest against the
// floats' rotation in its own form.
int16_t CodeFirst(uint16_t word, const RotationGuess& g) {
    const uint16_t form = word >> 14;
    return int16_t(((form ^ GuessedForm(g)) << 14) | ((word - FirstWordIn(form, g)) & 0x3FFF));
}

int16_t DecodeFirst(uint16_t code, const RotationGuess& g) {
    const uint16_t form = uint16_t((code >> 14) ^ GuessedForm(g));
    return int16_t((form << 14) | ((code + FirstWordIn(form, g)) & 0x3FFF));
}

// Walks a slot's words in order: word(i, prediction) codes or decodes a word that goes as its
// difference from prediction, first(i, guess) the first word of a rotation. Each makes known[i]
// the slot's word before the walk looks at it to find out how the rotations lie.
template <class Word, class First>
void WalkSlot(const int16_t* known, const int16_t* previous, size_t size, const KeyframePose& pose,
              const std::vector<RotationGuess>& predicted, Word word, First first) {
    size_t i = 0;
    for (; i < size && i < kBoxWords; ++i) word(i, previous != nullptr ? previous[i] : int16_t(0));
    if (size >= kRotationStart) {
        for (; i < kRotationStart; ++i) word(i, pose.Offset[i - kBoxWords]);
        for (size_t j = 0; j < predicted.size() && i < size; ++j) {
            first(i, predicted[j]);
            // A three-axis rotation needs its second word; one the slot cuts off is not held.
            if ((uint16_t(known[i]) >> 14) != 0) {
                ++i;
                continue;
            }
            if (i + 1 >= size) {
                ++i;
                break;
            }
            word(i + 1, int16_t(SecondWord(predicted[j])));
            i += 2;
        }
    }
    // Words past the rotations go as they are: where they lie depends on the rotations, so
    // the same place in the keyframe before may hold a rotation of an edited pose.
    for (; i < size; ++i) word(i, 0);
}

}  // namespace

namespace {

RotationGuess Guess(const Quaternion& q, const RotationWords& was) {
    RotationGuess g;
    g.Q = q;
    g.Before = UnitsOf(was);
    const int32_t axis = was.Count == 1 ? (was.Words[0] >> 14) - 1 : -1;
    if (was.Count == 2)
        g.Words = ThreeAxisWords(NearestUnits(g.Q, g.Before));
    else if (axis >= 0 && TurnsAboutOnly(g.Q, axis))
        g.Words = SingleAxisWords(axis, AngleAbout(g.Q, axis));
    else
        g.Words = WordsOf(g.Q, g.Before);
    return g;
}

int32_t Turn(int32_t units) { return units & (kThreeAxisUnits - 1); }

int32_t Apart(int32_t a, int32_t b) {
    const int32_t d = Turn(a - b);
    return std::min(d, kThreeAxisUnits - d);
}

// The guess where the stored words say it: a single-axis rotation about the axis it had before
// is its own angle (the two bits between form and angle mean nothing, and the guess has none); a three-axis one is one of its two branches (X within a quarter turn of
// zero, or its twin beyond), the one nearest the angles before, as NearestUnits finds it. At
// X a quarter turn (the branches meet) and where the form changes, the trigonometry decides.
bool GuessFromStored(const RotationWords& was, const RotationWords& stored, RotationGuess& g) {
    if (stored.Count == 1 && was.Count == 1 && (stored.Words[0] >> 14) == (was.Words[0] >> 14)) {
        g.Words = SingleAxisWords((stored.Words[0] >> 14) - 1, stored.Words[0] & 0x0FFF);
        return true;
    }
    if (stored.Count != 2 || was.Count != 2) return false;
    const AxisUnits s = ThreeAxisUnits(stored);
    if (s.X == kThreeAxisUnits / 4 || s.X == 3 * kThreeAxisUnits / 4) return false;
    const auto twin = [](const AxisUnits& a) {
        return AxisUnits{Turn(kThreeAxisUnits / 2 - a.X), Turn(a.Y + kThreeAxisUnits / 2),
                         Turn(a.Z + kThreeAxisUnits / 2)};
    };
    const bool near = s.X < kThreeAxisUnits / 4 || s.X > 3 * kThreeAxisUnits / 4;
    const AxisUnits first = near ? s : twin(s), second = twin(first);
    const auto apart = [&](const AxisUnits& a) {
        return Apart(a.X, g.Before.X) + Apart(a.Y, g.Before.Y) + Apart(a.Z, g.Before.Z);
    };
    g.Words = ThreeAxisWords(apart(second) < apart(first) ? second : first);
    return true;
}

}  // namespace

std::vector<RotationGuess> PredictRotations(const KeyframePose& pose,
                                            const std::vector<RotationWords>& before) {
    std::vector<RotationGuess> out(pose.Rotations.size());
    for (size_t j = 0; j < out.size(); ++j)
        out[j] = Guess(pose.Rotations[j], j < before.size() ? before[j] : RotationWords{});
    return out;
}

std::vector<RotationGuess> PredictStoredRotations(const KeyframePose& pose,
                                                  const std::vector<RotationWords>& before,
                                                  const std::vector<RotationWords>& stored) {
    std::vector<RotationGuess> out(pose.Rotations.size());
    for (size_t j = 0; j < out.size(); ++j) {
        const RotationWords was = j < before.size() ? before[j] : RotationWords{};
        RotationGuess& g = out[j];
        g.Q = pose.Rotations[j];
        g.Before = UnitsOf(was);
        if (j >= stored.size() || !GuessFromStored(was, stored[j], g)) g = Guess(g.Q, was);
    }
    return out;
}

std::vector<RotationWords> SlotRotations(const int16_t* slot, size_t size, size_t meshes) {
    std::vector<RotationWords> out(meshes);
    size_t at = kRotationStart;
    for (size_t i = 0; i < meshes && at < size; ++i) {
        out[i] = ReadRotationWords(slot + at, size - at);
        if (out[i].Count == 0) break;
        at += size_t(out[i].Count);
    }
    return out;
}

void EncodeSlot(const int16_t* slot, const int16_t* previous, size_t size, const KeyframePose& pose,
                const std::vector<RotationGuess>& predicted, std::vector<int16_t>& out) {
    const size_t at = out.size();
    out.resize(at + size + kCheckWords);
    int16_t* code = &out[at];
    WalkSlot(
        slot, previous, size, pose, predicted,
        [&](size_t i, int16_t p) { code[i] = int16_t(uint16_t(slot[i]) - uint16_t(p)); },
        [&](size_t i, const RotationGuess& g) { code[i] = CodeFirst(uint16_t(slot[i]), g); });
    code[size] = CheckOf(slot, size);
}

bool DecodeSlot(const int16_t* code, const int16_t* previous, size_t size, const KeyframePose& pose,
                const std::vector<RotationGuess>& predicted, int16_t* slot) {
    WalkSlot(
        slot, previous, size, pose, predicted,
        [&](size_t i, int16_t p) { slot[i] = int16_t(uint16_t(code[i]) + uint16_t(p)); },
        [&](size_t i, const RotationGuess& g) { slot[i] = DecodeFirst(uint16_t(code[i]), g); });
    return CheckOf(slot, size) == code[size];
}
