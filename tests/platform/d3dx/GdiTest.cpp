/*
 * Tests the Win32 GDI layer: MulDiv's rounding and error results, the 96 dpi memory context, font
 * selection on a context and what `platform::GetSelectedFont` reports back. They also check that
 * handles behave as stale once deleted. Each font test builds its own context, selects a font into
 * it and tears both down.
 */
#include "win32/Gdi.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// MulDiv forms the product in a type wider than 32 bits before dividing, and rounds halves away
// from zero. Worked cases: 10 × 96 / 72 = 13.33 gives 13, and 3 × 1 / -2 = -1.5 gives -2. A zero
// denominator or a quotient outside int gives -1.
TEST(MulDiv, RoundsHalfAwayFromZeroWithAWideProduct) {
    struct Case {
        int Number, Numerator, Denominator, Expected;
    };
    const Case cases[] = {
        {12, 96, 72, 16},               // 12 points at 96 dpi
        {10, 96, 72, 13},               // 13.33
        {1, 1, 2, 1},                   // 0.5 rounds up
        {-1, 1, 2, -1},                 // and away from zero below it
        {3, 1, -2, -2},                 // -1.5
        {0x40000000, 4, 8, 0x20000000}, // product beyond 32 bits
        {5, 7, 0, -1},                  // no denominator
        {0x7FFFFFFF, 2, 1, -1},         // result does not fit
    };
    // The operands are streamed after the check so that a failure names the case it came from.
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.Number, c.Numerator, c.Denominator), c.Expected)
            << c.Number << " * " << c.Numerator << " / " << c.Denominator;
}

TEST(Gdi, MemoryContextIs96DotsPerInch) {
    const HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
    // Sizing a font: 12 points at 96 dpi is 12 × 96 / 72 = 16 pixels, negated as a font height.
    EXPECT_EQ(-MulDiv(12, GetDeviceCaps(dc, LOGPIXELSY), 72), -16);
    EXPECT_TRUE(DeleteDC(dc));
}

TEST(Gdi, SelectReturnsThePreviousFontAndTheContextKnowsTheSelection) {
    const HDC dc = CreateCompatibleDC(nullptr);
    // The face name is only checked to come back exactly as given, so any string works here.
    const HFONT font = CreateFontA(-16, 0, 0, 0, 0, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                   CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, 0, "Currier New");
    ASSERT_NE(font, nullptr);
    const HGDIOBJ previous = SelectObject(dc, font);
    ASSERT_NE(previous, nullptr); // the context's default font
    LOGFONTA selected;
    // The context remembers the LOGFONT of the font selected into it, so height and face can be
    // read back without the font handle.
    ASSERT_TRUE(platform::GetSelectedFont(dc, selected));
    EXPECT_EQ(selected.lfHeight, -16);
    EXPECT_STREQ(selected.lfFaceName, "Currier New");
    // Putting the default back returns the test font, which leaves the font unselected before it
    // is deleted.
    EXPECT_EQ(SelectObject(dc, previous), font);
    EXPECT_TRUE(DeleteObject(font));
    EXPECT_FALSE(DeleteObject(font)); // already gone
    EXPECT_TRUE(DeleteDC(dc));
    // Once DeleteDC has succeeded the handle is dead: a second delete fails, the selected font
    // can't be read, and SelectObject returns null.
    EXPECT_FALSE(DeleteDC(dc));
    EXPECT_FALSE(platform::GetSelectedFont(dc, selected));
    EXPECT_EQ(SelectObject(dc, previous), nullptr);
}

TEST(Gdi, LongFaceNamesAreCutToTheRecord) {
    // 60 characters is longer than the LOGFONT face field, so the stored name is cut to
    // LF_FACESIZE - 1 characters plus its terminator.
    const std::string longName(60, 'x');
    const HDC dc = CreateCompatibleDC(nullptr);
    const HFONT font = CreateFontA(10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, longName.c_str());
    SelectObject(dc, font);
    LOGFONTA selected;
    ASSERT_TRUE(platform::GetSelectedFont(dc, selected));
    EXPECT_EQ(std::strlen(selected.lfFaceName), std::size_t(LF_FACESIZE - 1));
    DeleteDC(dc);
    DeleteObject(font);
}

} // namespace
