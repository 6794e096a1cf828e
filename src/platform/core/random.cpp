// The random generator behind seedRandom and randomUnit, shared by both backends.
#include <cmath>
#include <cstring>
#include <random>

#include "platform/core/graphics.h"

namespace {
std::mt19937_64 generator;
}

void seedRandom(double seed) {
    std::uint64_t bits = 0;
    static_assert(sizeof bits == sizeof seed);
    std::memcpy(&bits, &seed, sizeof bits);
    generator.seed(bits);
}

// 53 random bits scaled by 2^-53: uniform in [0, 1) and never 1.0.
double randomUnit() { return static_cast<double>(generator() >> 11) * 0x1.0p-53; }

int randomBelow(int count) { return static_cast<int>(std::floor(randomUnit() * count)); }
