// The scene dump's numbers are written the same way by every C++ library: checked here against
// std::to_chars, which writes the shortest exact form natively.
#include "production/JsonNumber.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <cmath>
#include <random>
#include <string>

namespace {

// Writes Value through std::to_chars with neither format nor precision, which gives the shortest
// text that reads back as the same value; every check in this file compares against this form.
template <typename T>
std::string ToChars(T Value) {
    char Buffer[64];
    const auto Result = std::to_chars(Buffer, Buffer + sizeof Buffer, Value);
    return std::string(Buffer, Result.ptr);
}

// Reinterprets a raw integer as a float or double by copying its bytes, which keeps the reading
// well defined where a pointer cast would not; Bits must have the size of T.
template <typename T, typename Bits>
T FromBits(Bits B) {
    T Value;
    std::memcpy(&Value, &B, sizeof Value);
    return Value;
}

TEST(JsonNumber, ChosenValuesAreWrittenAsToCharsWritesThem) {
    for (const double v : {0.0, -0.0, 1.0, -1.5, 0.1, 0.001, 1e-4, 123456789.0, 1e15, 1e16, 1e17, 1e21, 1e22,
                           5e-324, 1.7976931348623157e308, 2.2250738585072014e-308, 0.30000000000000004, 9007199254740993.0,
                           1.0 / 3.0, 100.0, 1e100, 12345.678})
        EXPECT_EQ(ShortestNumberText(v), ToChars(v)) << v;
    for (const float v : {0.0f, -0.0f, 1.0f, 0.1f, 3.14159265f, 16777216.0f, 16777217.0f, 1e-45f, 3.4028235e38f,
                          1.17549435e-38f, 0.001f, 1e10f, 55.0f, 2.5e-5f})
        EXPECT_EQ(ShortestNumberText(v), ToChars(v)) << v;
}

// Every exponent range, both signs, the powers of two (where the gaps change size) included.
TEST(JsonNumber, RandomBitPatternsAreWrittenAsToCharsWritesThem) {
    // A fixed seed draws the same patterns on every run, so a mismatch reproduces.
    std::mt19937_64 random(21);
    int floatMismatches = 0, doubleMismatches = 0;
    for (int i = 0; i < 50000; ++i) {
        // A random 32-bit pattern reaches every exponent and both signs; NaN and the infinities
        // are passed over by the isfinite checks.
        const auto f = FromBits<float>(static_cast<std::uint32_t>(random()));
        // The counter is bumped before the test against 5, so only the first four mismatches of
        // each type are reported while the count below still catches every one.
        if (std::isfinite(f) && ShortestNumberText(f) != ToChars(f) && ++floatMismatches < 5)
            ADD_FAILURE() << ToChars(f) << " written as " << ShortestNumberText(f);
        const auto d = FromBits<double>(static_cast<std::uint64_t>(random()));
        if (std::isfinite(d) && ShortestNumberText(d) != ToChars(d) && ++doubleMismatches < 5)
            ADD_FAILURE() << ToChars(d) << " written as " << ShortestNumberText(d);
    }
    // Each power of two from the smallest subnormal float, 2^-149, to 2^127, the largest below
    // overflow.
    for (int e = -149; e < 128; ++e) {
        const float f = std::ldexp(1.0f, e);
        EXPECT_EQ(ShortestNumberText(f), ToChars(f));
    }
    // Doubles from 2^-1074 up to 2^1023 in steps of three exponents, about 700 of them.
    for (int e = -1074; e < 1024; e += 3) {
        const double d = std::ldexp(1.0, e);
        EXPECT_EQ(ShortestNumberText(d), ToChars(d));
    }
    EXPECT_EQ(floatMismatches, 0);
    EXPECT_EQ(doubleMismatches, 0);
}

} // namespace
