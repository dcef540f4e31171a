#pragma once

// How the window's text boxes read numbers. The decimal separator is always ".", whatever
// the user's locale says.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The number at the start of text: leading blanks, an optional sign, digits with an optional
// "." fraction (at least one digit in all), and an optional exponent. Length counts the
// characters read, blanks included; Found is false (and Value 0) when no number starts there.
// A value too large for a double is an infinity of its sign.
struct LeadingNumber {
    double Value = 0;
    size_t Length = 0;
    bool Found = false;
};
LeadingNumber ReadLeadingNumber(std::string_view text);

// The StateID box: the whole text must be one number, with blanks around it allowed; it is
// rounded half to even and must lie in -32768 to 32767.
std::optional<int16_t> StateIDFromText(std::string_view text);

// The AniID box: the leading number (0 when there is none) rounded half to even; nothing when
// it does not fit in 32 bits.
std::optional<int32_t> PositionFromText(std::string_view text);

// The target of a move to a typed position: the AniID text read as PositionFromText does, for
// a list of count lines. A text without a number, or a position outside 0 .. count - 1, gives
// no position and a sentence for the user saying why and what to type.
struct TypedPosition {
    std::optional<int32_t> Position;
    std::string Problem;
};
TypedPosition TargetPosition(std::string_view text, int32_t count);
