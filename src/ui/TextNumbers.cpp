/*
 * Reads numbers from the window's text boxes with "." as the only decimal separator.
 * ReadLeadingNumber scans blanks, sign, digits, fraction and exponent by hand, rebuilds them as
 * one plain string for std::from_chars, and when from_chars reports the value out of range lets
 * Overflows choose between infinity and zero. StateIDFromText, PositionFromText and TargetPosition
 * all read through it, round half to even and check the integer range. TargetPosition also turns
 * each failure into a sentence for the user.
 */
#include "ui/TextNumbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "base/numbers.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

size_t SkipDigits(std::string_view text, size_t i) {
    while (i < text.size() && IsDigit(text[i])) ++i;
    return i;
}

// For a number from_chars cannot hold: does its size overflow (true) or underflow (false)?
// Decided by the decimal position of its first nonzero digit plus its exponent.
bool Overflows(std::string_view mantissa, std::string_view exponent) {
    int64_t magnitude = 0;
    const size_t point = mantissa.find('.');
    const std::string_view whole = mantissa.substr(0, point);
    const size_t firstWhole = whole.find_first_not_of('0');
    if (firstWhole != std::string_view::npos) {
        // Magnitude is the count of whole digits from the first nonzero one: "00123.4" gives 3,
        // and with exponent "e308" the sum 311 is above 0, so the number overflows.
        magnitude = static_cast<int64_t>(whole.size() - firstWhole);
    } else if (point != std::string_view::npos) {
        const std::string_view fraction = mantissa.substr(point + 1);
        // With no nonzero whole digit, the zeros before the first nonzero fraction digit count
        // down: "0.0001" gives -3, and with "e-400" the sum -403 means underflow, so the value
        // becomes zero.
        magnitude = -static_cast<int64_t>(fraction.find_first_not_of('0'));
    }
    int64_t exp = 0;
    bool negative = false;
    for (char c : exponent) {
        if (c == '-') negative = true;
        // The exponent text still holds its "e" and sign, so only digits are added up. The cap
        // keeps the sum from overflowing int64_t on very long exponents; an exponent that large
        // already decides the sign of the result.
        if (IsDigit(c) && exp < 1000000000) exp = exp * 10 + (c - '0');
    }
    return magnitude + (negative ? -exp : exp) > 0;
}

}  // namespace

LeadingNumber ReadLeadingNumber(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const size_t mantissaStart = i;
    const size_t wholeEnd = SkipDigits(text, i);
    size_t end = wholeEnd;
    std::string_view fraction;
    if (end < text.size() && text[end] == '.') {
        const size_t fractionEnd = SkipDigits(text, end + 1);
        fraction = text.substr(end + 1, fractionEnd - end - 1);
        end = fractionEnd;
    }
    const std::string_view whole = text.substr(mantissaStart, wholeEnd - mantissaStart);
    // With no digit at all, as in "+." or "abc", there is no number: Found stays false and Length
    // stays 0, even though blanks or a sign were skipped.
    if (whole.empty() && fraction.empty()) return LeadingNumber{};
    const size_t mantissaEnd = end;
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        size_t j = end + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        const size_t exponentEnd = SkipDigits(text, j);
        // An "e" not followed by digits is not part of the number, so "3e+x" reads 3 with a Length
        // of 1.
        if (exponentEnd > j) end = exponentEnd;
    }
    const std::string_view exponent = text.substr(mantissaEnd, end - mantissaEnd);

    // from_chars takes no leading "+" and may refuse a bare "." at either end: give it the
    // digits in one plain form.
    std::string number = whole.empty() ? std::string("0") : std::string(whole);
    if (!fraction.empty()) number.append(".").append(fraction);
    number.append(exponent);
    double value = 0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    // On result_out_of_range, from_chars leaves value unchanged, so the sign of the size alone
    // decides the result.
    if (result.ec == std::errc::result_out_of_range) {
        value = Overflows(text.substr(mantissaStart, mantissaEnd - mantissaStart), exponent)
                    ? std::numeric_limits<double>::infinity()
                    : 0.0;
    }
    // The sign is applied last, so "-1e999" gives minus infinity.
    return LeadingNumber{negative ? -value : value, end, true};
}

std::optional<int16_t> StateIDFromText(std::string_view text) {
    const LeadingNumber n = ReadLeadingNumber(text);
    if (!n.Found) return std::nullopt;
    // Only blanks may follow the number: "  12  " gives 12, but "12 x" gives nothing.
    for (size_t i = n.Length; i < text.size(); ++i) {
        if (!IsBlank(text[i])) return std::nullopt;
    }
    const double v = RoundHalfEven(n.Value);
    // Written as a negated test so that the infinities of an overflowing text also fail it. For
    // example, 32767.4 rounds to 32767 and passes, while 32767.5 rounds to 32768 and fails.
    if (!(v >= std::numeric_limits<int16_t>::min() && v <= std::numeric_limits<int16_t>::max())) {
        return std::nullopt;
    }
    return static_cast<int16_t>(v);
}

std::optional<int32_t> PositionFromText(std::string_view text) {
    // Found is not checked and trailing text is ignored: an empty box gives 0 and "7abc" gives 7.
    const double v = RoundHalfEven(ReadLeadingNumber(text).Value);
    if (!(v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max())) {
        return std::nullopt;
    }
    return static_cast<int32_t>(v);
}

TypedPosition TargetPosition(std::string_view text, int32_t count) {
    // For count 5 the sentence ends "type a position from 0 to 4"; with count 0 it says that the
    // list is empty.
    const std::string range = count > 0 ? "type a position from 0 to " + std::to_string(count - 1)
                                        : std::string("the list is empty");
    if (!ReadLeadingNumber(text).Found) {
        const bool blank = std::all_of(text.begin(), text.end(), [](char c) { return IsBlank(c); });
        return {std::nullopt, blank ? "No position typed: " + range + "."
                                    : "\"" + std::string(text) + "\" is not a position: " + range +
                                          "."};
    }
    const std::optional<int32_t> q = PositionFromText(text);
    // A number beyond 32 bits is reported the same way as one outside the list. With count 0,
    // every position is refused.
    if (!q || *q < 0 || *q >= count) {
        return {std::nullopt, "Position " + std::string(text) + " is outside the list: " + range +
                                  "."};
    }
    return {q, std::string()};
}
