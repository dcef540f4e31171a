// Reading is bounded: no count, however large, makes the readers allocate more than a small
// multiple of the data they were given. The global allocation functions are replaced here so
// the tests can see every allocation made while a probe is active.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>

#include "model/sfx.h"
#include "model/wad.h"
#include "test_model_support.h"

namespace {

// Set only between an AllocationProbe's construction and destruction; Allocate reads it on every
// call, so requests from any thread during that window are counted, including ones from the test
// framework itself.
std::atomic<bool> gProbing{false};
// Largest single request seen during the current probe, raised by the compare-and-swap loop in
// Allocate and reset to 0 by each new probe.
std::atomic<size_t> gLargest{0};
// Sum of all bytes requested during the probe; frees are never subtracted, so memory allocated and
// released again still counts toward the total.
std::atomic<size_t> gTotal{0};

void* Allocate(size_t n) {
    if (gProbing.load(std::memory_order_relaxed)) {
        gTotal += n;
        // On failure compare_exchange_weak reloads the stored value into seen, so the loop ends
        // once the swap succeeds or another thread has stored something at least as large; with
        // seen 100 and n 300 it stores 300, but if 500 lands first the loop stops with 500 kept.
        size_t seen = gLargest.load();
        while (n > seen && !gLargest.compare_exchange_weak(seen, n)) {
        }
    }
    // A zero-byte request is passed to malloc as one byte, so new of size zero still gets a
    // distinct non-null pointer, which operator new must return.
    return std::malloc(n == 0 ? 1 : n);
}

void* AllocateOrThrow(size_t n) {
    // The throwing forms must report failure with std::bad_alloc instead of returning null; the
    // nothrow forms below return Allocate's result directly.
    if (void* p = Allocate(n)) return p;
    throw std::bad_alloc();
}

}  // namespace

// Replacing the global forms routes every new expression in the test binary through Allocate; the
// delete forms below hand each pointer to free, pairing with the malloc there.
void* operator new(size_t n) {
    return AllocateOrThrow(n);
}
void* operator new[](size_t n) {
    return AllocateOrThrow(n);
}
void* operator new(size_t n, const std::nothrow_t&) noexcept {
    return Allocate(n);
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
    return Allocate(n);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

using namespace modeltest;

namespace {

// Used as the hostile count written over count fields.
constexpr int32_t kMaxI32 = std::numeric_limits<int32_t>::max();

// Counts what is allocated while it lives.
class AllocationProbe {
  public:
    // The counters are cleared before counting is switched on, so nothing from an earlier probe
    // carries into this one.
    AllocationProbe() {
        gLargest = 0;
        gTotal = 0;
        gProbing = true;
    }
    // The counters keep their values after counting stops; Total and Largest report them until the
    // next probe resets them.
    ~AllocationProbe() { gProbing = false; }
    size_t Total() const { return gTotal; }
    size_t Largest() const { return gLargest; }
};

// What parsing one image allocated in total.
template <class Record>
size_t AllocatedByParse(const Bytes& image, bool (*parse)(ByteSpan, Record&, FileError&),
                        bool& parsed) {
    // The record and error are built before the probe starts and destroyed after it ends, so only
    // the parse itself is measured.
    Record out;
    FileError err;
    size_t total = 0;
    {
        AllocationProbe probe;
        parsed = parse(SpanOf(image), out, err);
        // Read while the probe is still alive, before its destructor clears gProbing.
        total = probe.Total();
    }
    return total;
}

// A little room for error texts and small bookkeeping.
constexpr size_t kSlack = 4096;

TEST(BoundedReading, AHostileSixteenByteWadDoesNotAllocate) {
    // Each 16-byte image differs from the others only in which four-byte group is non-zero, the
    // group named by its trailing comment.
    const Bytes hostile[] = {
        {129, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0, 0, 0, 0, 0},  // NumTextureSamples
        {129, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0},  // NumTextureBytes
        {129, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F},  // NumMeshPointers
    };
    for (const Bytes& image : hostile) {
        ASSERT_EQ(image.size(), 16u);
        bool parsed = true;
        // Sixteen bytes cannot hold the data any large count claims, so the reader has to refuse
        // without allocating for it; only kSlack is allowed.
        EXPECT_LE(AllocatedByParse<WadObjectSet>(image, ParseWAD, parsed), kSlack);
        EXPECT_FALSE(parsed);
    }
}

TEST(BoundedReading, TheLargestCountInAnySectionAllocatesNoMoreThanTheFileHolds) {
    SetShape shape;
    shape.TextureRows = 2;
    const WadObjectSet full = GenerateObjectSet(shape).WadData;
    const Bytes image = WadImage(full);
    // Half the largest count passes the check on twice NumMeshWords and must still be refused.
    for (const int32_t count : {kMaxI32, kMaxI32 / 2}) {
        // Only fields the layout marks as counts are overwritten; all other bytes of the valid
        // image stay as generated.
        for (const Field& f : WadLayout(full)) {
            if (!f.IsCount) continue;
            bool parsed = true;
            const size_t total =
                AllocatedByParse<WadObjectSet>(WithI32At(image, f.Offset, count), ParseWAD, parsed);
            // The bound allows twice the image plus slack: a reader sizing arrays from the bytes
            // actually present stays under it, while one that reserves what the count claims would
            // ask for gigabytes.
            EXPECT_LE(total, 2 * image.size() + kSlack) << f.Name << " = " << count;
            // With the count no longer matching the data, the parse must also fail.
            EXPECT_FALSE(parsed) << f.Name << " = " << count;
        }
    }

    // The .sfx member of the same generated set is checked the same way, with only the largest
    // count.
    const SfxSoundSet sfx = GenerateObjectSet(shape).SfxData;
    const Bytes sfxImage = SfxImage(sfx);
    for (const Field& f : SfxLayout(sfx)) {
        if (!f.IsCount) continue;
        bool parsed = true;
        const size_t total =
            AllocatedByParse<SfxSoundSet>(WithI32At(sfxImage, f.Offset, kMaxI32), ParseSFX, parsed);
        EXPECT_LE(total, 2 * sfxImage.size() + kSlack) << f.Name;
        EXPECT_FALSE(parsed) << f.Name;
    }
}

TEST(BoundedReading, AValidSetIsReadWithOneAllocationPerSection) {
    SetShape shape;
    // Large enough sections that an extra copy or regrowth of any of them would exceed the slack.
    shape.Moveables = 60;
    shape.TextureRows = 40;
    const Bytes image = WadImage(GenerateObjectSet(shape).WadData);
    bool parsed = false;
    const size_t total = AllocatedByParse<WadObjectSet>(image, ParseWAD, parsed);
    EXPECT_TRUE(parsed);
    // Since every request counts even when freed, arrays grown step by step would request well
    // over the data size; sizing each section once keeps the total within the image plus slack.
    EXPECT_LE(total, image.size() + kSlack);
}

}  // namespace
