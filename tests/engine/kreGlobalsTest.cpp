/*
 * Checks HasSwitch against a table of parameter lists, and RandomInt against fixed values from
 * known seeds. HasSwitch reads the list set with SetSwitchParameters, and RandomInt reads and
 * advances the global RandomSeed. Each test therefore sets that shared state first, and the switch
 * test clears the list when it is done.
 */
#include "engine/kreGlobals.h"

#include <gtest/gtest.h>

namespace {

struct SwitchCase {
    std::vector<std::string> Parameters;
    std::string Name;
    bool Expected;
};

TEST(HasSwitch, MatchesAtTheStartOfAParameterIgnoringLetterCase) {
    const SwitchCase cases[] = {
        {{}, "SHOWFPS", false},
        {{"SHOWFPS"}, "SHOWFPS", true},
        {{"showfps"}, "SHOWFPS", true},
        {{"ShowFps"}, "SHOWFPS", true},
        {{"SHOWFPS2"}, "SHOWFPS", true},
        {{"SHOWFPS=1"}, "SHOWFPS", true},
        {{"/SHOWFPS"}, "SHOWFPS", false},
        {{"-showfps"}, "SHOWFPS", false},
        {{"SHOW"}, "SHOWFPS", false},
        {{"SHOW FPS"}, "SHOWFPS", false},
        {{"showfps and more"}, "SHOWFPS", true},
        {{"x", "NOVSYNC"}, "NOVSYNC", true},
        {{"debug", "showfps"}, "NOVSYNC", false},
        // Only ASCII letters fold: a byte above 127 must match exactly.
        {{"\xF6showfps"}, "SHOWFPS", false},
        {{"D\xE9" "BUG"}, "D\xC9" "BUG", false},
    };
    for (const SwitchCase& c : cases) {
        SetSwitchParameters(c.Parameters);
        std::string shown;
        for (const auto& p : c.Parameters) shown += "[" + p + "]";
        // The bracketed parameter list in the message shows which case failed.
        EXPECT_EQ(HasSwitch(c.Name), c.Expected) << c.Name << " in " << shown;
    }
    SetSwitchParameters({});
}

TEST(RandomInt, FirstValuesFromTheUnseededStateAreFixed) {
    RandomSeed = 0;
    // From seed 0 the state becomes 0 × 134775813 + 1 = 1. The value agrees with the top 32 bits
    // of the new state times the range: 1 × 100 gives 0, and the next state 134775814 × 100 gives
    // 3.
    EXPECT_EQ(RandomInt(100), 0);
    EXPECT_EQ(RandomSeed, 1u);
    EXPECT_EQ(RandomInt(100), 3);
    EXPECT_EQ(RandomInt(100), 86);
    EXPECT_EQ(RandomInt(256), 51);
    EXPECT_EQ(RandomInt(1000), 272);
    // The state is 2884733762 now: the product needs all 64 bits.
    EXPECT_EQ(RandomInt(2147483647), 1442366880);
    EXPECT_EQ(RandomSeed, 2884733762u);
}

TEST(RandomInt, RangesZeroAndOneGiveZeroButStillAdvanceTheState) {
    RandomSeed = 12345;
    for (int i = 0; i < 100; ++i) {
        const std::uint32_t before = RandomSeed;
        EXPECT_EQ(RandomInt(i % 2), 0);
        // Every call advances the state by state × 134775813 + 1 modulo 2^32, whatever the range.
        EXPECT_EQ(RandomSeed, before * 134775813u + 1u);
    }
}

TEST(RandomInt, StaysInsideItsRange) {
    RandomSeed = 0;
    // The ranges run from the smallest range above 1 up to 2^30, checking 1000 draws of each
    // against the half-open bound.
    for (int range : {2, 3, 7, 100, 65536, 1 << 30}) {
        for (int i = 0; i < 1000; ++i) {
            const int v = RandomInt(range);
            ASSERT_GE(v, 0);
            ASSERT_LT(v, range);
        }
    }
}

} // namespace
