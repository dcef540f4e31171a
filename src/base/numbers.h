#pragma once

// Rounding shared by the file formats and the editing rules.

// Rounds to the nearest integer, an exact half to the even neighbour (2.5 -> 2, 3.5 -> 4).
double RoundHalfEven(double x);
