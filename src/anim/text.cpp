/*
 * Builds the display text for the animation list, progress and scan warnings. Numbers go through
 * one helper that puts a blank before non-negative values, shared by list labels and percentages.
 * A list line finds its working animation through AnimOrder, then shows either its saved number or
 * its list position marked new. Scan messages summarize unknown command words and sound IDs,
 * capping long lists at sixteen values.
 */
#include <charconv>
#include <cmath>

#include "anim/scan.h"
#include "anim/store.h"
#include "anim/working.h"

namespace {

constexpr size_t kSignSlotRoom = 24;  // a blank or "-" and up to 20 digits

// Writes n in sign-slot form at out; returns the end of the text.
char* PutSignSlot(char* out, int64_t n) {
    if (n >= 0) *out++ = ' ';
    // The bound is taken from the already advanced pointer, so with the blank it reaches the end
    // of the 24-byte buffer; the widest int64 text, 20 characters with its minus sign, fits either
    // way. No terminator is written; callers use the returned end pointer.
    return std::to_chars(out, out + kSignSlotRoom - 1, n).ptr;
}

}  // namespace

std::string SignSlot(int64_t n) {
    char text[kSignSlotRoom];
    // The length comes from the end pointer, so the unterminated stack text is copied exactly.
    return std::string(text, PutSignSlot(text, n));
}

// Built without temporaries: the write-back makes one per stored animation.
std::string ProgressText(int32_t i, int32_t n) {
    // The quotient and the product are taken in double precision before rounding down, so that
    // 97 of 194 shows 49.
    const double percent =
        n <= 0 ? 0.0 : std::floor(static_cast<double>(i) * (100.0 / static_cast<double>(n)));
    // One byte more than a sign slot, for the trailing '%'.
    char text[kSignSlotRoom + 1];
    // Example: i = 3, n = 4 gives 100/4 = 25, times 3 = 75, so " 75%"; n of zero or below gives "
    // 0%".
    char* end = PutSignSlot(text, static_cast<int64_t>(percent));
    *end++ = '%';
    return std::string(text, end);
}

// Checks both NumWorkAnims and AnimOrder's size, then the stored index against WorkAnims, so a
// short or stale order vector yields nullptr rather than a read past a vector.
const WorkAnimation* WorkAnimAt(const WorkingSet& ws, int32_t p) {
    if (p < 0 || p >= ws.NumWorkAnims || static_cast<size_t>(p) >= ws.AnimOrder.size()) {
        return nullptr;
    }
    const int32_t index = ws.AnimOrder[static_cast<size_t>(p)];
    if (index < 0 || static_cast<size_t>(index) >= ws.WorkAnims.size()) return nullptr;
    return &ws.WorkAnims[static_cast<size_t>(index)];
}

WorkAnimation* WorkAnimAt(WorkingSet& ws, int32_t p) {
    // The cast removes only the const added for the call, as ws is non-const here.
    return const_cast<WorkAnimation*>(WorkAnimAt(static_cast<const WorkingSet&>(ws), p));
}

int32_t SavedNumberOf(const WorkingSet& ws, int32_t index) {
    if (ws.SavedNumbers.empty()) return index;
    // With SavedNumbers present, an index beyond it counts as new.
    if (index < 0 || static_cast<size_t>(index) >= ws.SavedNumbers.size()) return kNewAnimation;
    return ws.SavedNumbers[static_cast<size_t>(index)];
}

std::string AnimListLine(const WorkingSet& ws, int32_t position) {
    const WorkAnimation* w = WorkAnimAt(ws, position);
    if (w == nullptr) return {};
    // AnimOrder[position] is in range here because WorkAnimAt succeeded.
    const int32_t saved = SavedNumberOf(ws, ws.AnimOrder[static_cast<size_t>(position)]);
    // Example: saved number 7, StateID 2 gives "Animation 7 - StateID 2"; a new one at position 3
    // gives "Animation 3 (new) - StateID 2".
    const std::string number =
        saved == kNewAnimation ? SignSlot(position) + " (new)" : SignSlot(saved);
    return "Animation" + number + " - StateID" + SignSlot(w->Animation.StateID());
}

namespace {

constexpr size_t kMostListed = 16;

// "7, 9, -1", or the first kMostListed values and "and N more".
template <class T>
std::string ListOf(const std::vector<T>& values) {
    std::string text;
    for (size_t i = 0; i < values.size() && i < kMostListed; ++i) {
        if (i > 0) text += ", ";
        text += std::to_string(values[i]);
    }
    // Example: 20 values list the first 16, then " and 4 more".
    if (values.size() > kMostListed) {
        text += " and " + std::to_string(values.size() - kMostListed) + " more";
    }
    return text;
}

// Sound IDs in the order first met, each once (IDs are 14-bit values).
std::vector<int32_t> DistinctSoundIDs(const std::vector<int32_t>& ids) {
    std::vector<bool> listed(0x4000);
    std::vector<int32_t> out;
    for (int32_t id : ids) {
        // Only the low 14 bits pick the flag, so IDs equal in those bits share it and only the
        // first is kept; the unmasked ID is what is listed.
        const auto slot = static_cast<size_t>(id) & 0x3FFF;
        if (listed[slot]) continue;
        listed[slot] = true;
        out.push_back(id);
    }
    return out;
}

}  // namespace

std::string UnknownCommandMessage(const ScanReport& r) {
    // Empty text means nothing to report.
    if (r.UnknownCommandWords == 0) return {};
    std::string text = "Unknown AnimCommand -" + SignSlot(r.FirstUnknownOpcode);
    // The first unknown word is already named, so the rest are counted; 3 words give "2 more
    // unknown command words were met."
    const int64_t more = r.UnknownCommandWords - 1;
    if (more == 0) return text;
    text += "\n" + std::to_string(more) +
            (more == 1 ? " more unknown command word was met."
                       : " more unknown command words were met.");
    text += "\nUnknown opcodes: " + ListOf(r.UnknownOpcodes);
    return text;
}

std::string UnknownSoundMessage(const ScanReport& r) {
    if (r.UnknownSoundIDs.empty()) return {};
    std::string text = kUnknownSoundText;
    // Several skips are counted per command, duplicates included, but listed once each: IDs 5, 5,
    // 9 give "3 sound commands were skipped; sound IDs: 5, 9".
    if (r.UnknownSoundIDs.size() == 1) {
        return text + "\nSound ID " + std::to_string(r.UnknownSoundIDs.front()) + " was skipped.";
    }
    return text + "\n" + std::to_string(r.UnknownSoundIDs.size()) +
           " sound commands were skipped; sound IDs: " +
           ListOf(DistinctSoundIDs(r.UnknownSoundIDs));
}
