/*
 * Rounds by the fraction above the floor, and breaks a tie by the floor's parity.
 */
#include "base/numbers.h"

#include <cmath>

double RoundHalfEven(double x) {
    const double f = std::floor(x);
    const double diff = x - f;
    if (diff > 0.5) return f + 1;
    if (diff < 0.5) return f;
    // A tie at -1.5: f is -2, fmod gives -0, which compares equal to 0, so the result is -2.
    return std::fmod(f, 2.0) == 0 ? f : f + 1;
}
