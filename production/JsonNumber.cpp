#include "production/JsonNumber.h"

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// The value's significant digits (no sign, no point) and the decimal exponent of the first.
struct TDigits {
    bool Negative = false;
    std::string Digits;
    int Exponent = 0;
};

template <typename T>
T ReadBack(const char* Text) {
    if constexpr (sizeof(T) == sizeof(float))
        return std::strtof(Text, nullptr);
    else
        return std::strtod(Text, nullptr);
}

// Digits N (as an integer) times 10^Scale, when that reads back as Value.
template <typename T>
bool ReadsBack(T Value, std::uint64_t N, int Scale) {
    char Buffer[64];
    std::snprintf(Buffer, sizeof Buffer, "%llue%d", static_cast<unsigned long long>(N), Scale);
    return ReadBack<T>(Buffer) == Value;
}

// printf rounds correctly to the precision asked: its digits are the nearest of that length, and
// the first length at which they read back is the shortest. Where the gap below the value is
// half the gap above (a power of two), the nearest digits may fall outside while the next ones
// up or down read back: those are taken then.
template <typename T>
TDigits ShortestDigits(T Value, int MaxPrecision) {
    TDigits Result;
    Result.Negative = std::signbit(Value);
    const T Magnitude = Result.Negative ? -Value : Value;
    for (int Precision = 1; Precision <= MaxPrecision; ++Precision) {
        char Buffer[64];
        std::snprintf(Buffer, sizeof Buffer, "%.*e", Precision - 1, static_cast<double>(Magnitude));
        std::uint64_t N = 0;
        const char* p = Buffer;
        for (; *p && *p != 'e'; ++p)
            if (*p != '.') N = N * 10 + static_cast<std::uint64_t>(*p - '0');
        const int Exponent = std::atoi(p + 1);
        const int Scale = Exponent - (Precision - 1);
        std::uint64_t Chosen = 0;
        if (ReadsBack(Magnitude, N, Scale) || Precision == MaxPrecision)
            Chosen = N;
        else if (ReadsBack(Magnitude, N + 1, Scale))
            Chosen = N + 1;
        else if (N > 1 && ReadsBack(Magnitude, N - 1, Scale))
            Chosen = N - 1;
        if (Chosen == 0) continue;
        Result.Digits = std::to_string(Chosen);
        Result.Exponent = Scale + static_cast<int>(Result.Digits.size()) - 1;
        while (Result.Digits.size() > 1 && Result.Digits.back() == '0') Result.Digits.pop_back();
        return Result;
    }
    return Result;
}

std::string Scientific(const TDigits& D) {
    std::string Text = D.Digits.substr(0, 1);
    if (D.Digits.size() > 1) {
        Text += '.';
        Text.append(D.Digits, 1);
    }
    const int Magnitude = D.Exponent < 0 ? -D.Exponent : D.Exponent;
    Text += D.Exponent < 0 ? "e-" : "e+";
    if (Magnitude < 10) Text += '0';
    return Text + std::to_string(Magnitude);
}

std::string Plain(const TDigits& D) {
    const int Count = static_cast<int>(D.Digits.size());
    if (D.Exponent < 0) return "0." + std::string(static_cast<std::size_t>(-D.Exponent - 1), '0') + D.Digits;
    if (D.Exponent + 1 >= Count) return D.Digits + std::string(static_cast<std::size_t>(D.Exponent + 1 - Count), '0');
    return D.Digits.substr(0, static_cast<std::size_t>(D.Exponent + 1)) + "." +
           D.Digits.substr(static_cast<std::size_t>(D.Exponent + 1));
}

template <typename T>
std::string Shortest(T Value, int MaxPrecision) {
    if (!std::isfinite(Value)) return "null";
    if (Value == 0) return std::signbit(Value) ? "-0" : "0";
    const TDigits D = ShortestDigits(Value, MaxPrecision);
    std::string P = Plain(D);
    const std::string S = Scientific(D);
    if (D.Exponent + 1 >= static_cast<int>(D.Digits.size())) {
        // A whole number is written plain with all its digits, as printf's %f writes it.
        char Buffer[400];
        std::snprintf(Buffer, sizeof Buffer, "%.0f", static_cast<double>(D.Negative ? -Value : Value));
        P = Buffer;
    }
    return (D.Negative ? "-" : "") + (S.size() < P.size() ? S : P);
}

} // namespace

std::string ShortestNumberText(double Value) { return Shortest(Value, 17); }
std::string ShortestNumberText(float Value) { return Shortest(Value, 9); }
