/*
 * Checks that ByteReader refuses, with ShortRead, word counts past the remaining bytes or below
 * zero, and consumes nothing when it does.
 */
#include <gtest/gtest.h>

#include "base/bytes.h"

TEST(ByteReader, RejectsCountLargerThanWhatRemains) {
    const Bytes data{1, 0, 0, 0, 9, 9};
    ByteReader r(SpanOf(data));
    EXPECT_EQ(r.ReadI32("Count"), 1);
    EXPECT_THROW(r.ReadWords<int16_t>(2, "Words"), ShortRead);
    EXPECT_THROW(r.ReadWords<int16_t>(-1, "Words"), ShortRead);
    EXPECT_EQ(r.ReadWords<int16_t>(1, "Words").at(0), 0x0909);
}
