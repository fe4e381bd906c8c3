/*
 * Tests the D3DX font on the headless device: each FontTest opens a 10-pixel font for the face the
 * engine requests, clears the frame to black, then draws with DrawTextA and no sprite. The frame
 * is read back and judged by Brightest, the largest channel in a rectangle, where 0 means
 * untouched. DrawTextA's return values are heights, 10 pixels per line. The last test drives the
 * glyph cache and layout directly, without a device.
 */
#include "D3dxDeviceTest.h"
#include "d3dx/GlyphCache.h"
#include "d3dx/d3dx9core.h"

#include <cstring>

using namespace d3dxtesting;

namespace {

// The struct is zeroed first and strncpy copies at most all but the last byte, so the name stays
// terminated.
D3DXFONT_DESCA EngineFont(INT height) {
    D3DXFONT_DESCA desc{};
    desc.Height = height;
    desc.CharSet = DEFAULT_CHARSET;
    std::strncpy(desc.FaceName, "MS Sans Seriff", sizeof desc.FaceName - 1);
    return desc;
}

class FontTest : public D3dxDeviceTest {
protected:
    void SetUp() override {
        D3dxDeviceTest::SetUp();
        const D3DXFONT_DESCA desc = EngineFont(10);
        ASSERT_EQ(D3DXCreateFontIndirectA(Device.Get(), &desc, Font.ReleaseAndGetAddressOf()), D3D_OK);
        Clear(0xFF000000u);
    }
    void TearDown() override {
        Font = nullptr;
        D3dxDeviceTest::TearDown();
    }

    // Scans the half-open rectangle [x0, x1) × [y0, y1); the frame starts black, so any drawn
    // pixel lifts the result above 0.
    static int Brightest(const Frame& frame, int x0, int y0, int x1, int y1) {
        int brightest = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const Rgb c = frame.At(x, y);
                brightest = std::max({brightest, c.r, c.g, c.b});
            }
        return brightest;
    }

    RefPtr<ID3DXFont> Font;
};

TEST_F(FontTest, FrameRateTextIsWhiteInsideAndClippedAtTheEdge) {
    RECT rect{2, 3, 20, kSize}; // "FPS:60" is wider than 18 pixels
    // DrawTextA returns the height drawn, here one line of the 10-pixel font; the rectangle's
    // right edge at 20 cuts the text.
    EXPECT_EQ(Font->DrawTextA(nullptr, "FPS:60", -1, &rect, 0, 0xFFFFFFFFu), 10);
    const Frame frame = ReadBackBuffer();
    // Rows 3 to 12 are the single 10-pixel line below rect.top.
    EXPECT_GE(Brightest(frame, 2, 3, 20, 13), 250);      // white strokes inside
    EXPECT_EQ(Brightest(frame, 20, 0, kSize, kSize), 0); // nothing right of the clip edge
    EXPECT_EQ(Brightest(frame, 0, 0, 2, kSize), 0);      // nor left of the text
    EXPECT_EQ(Brightest(frame, 0, 0, kSize, 3), 0);      // nor above it
    EXPECT_EQ(Brightest(frame, 0, 13, kSize, kSize), 0); // one line of a 10-pixel cell
    for (int y = 3; y < 13; ++y)
        for (int x = 2; x < 20; ++x) {
            const Rgb c = frame.At(x, y);
            EXPECT_TRUE(c.r == c.g && c.g == c.b) << "white text has grey edges only: " << c;
        }
}

TEST_F(FontTest, WithoutClippingTheTextGoesOn) {
    RECT rect{2, 3, 20, kSize};
    // DT_NOCLIP lets the same text run past x = 20.
    Font->DrawTextA(nullptr, "FPS:60", -1, &rect, DT_NOCLIP, 0xFFFFFFFFu);
    EXPECT_GT(Brightest(ReadBackBuffer(), 20, 3, kSize, 13), 200);
}

TEST_F(FontTest, EmptyTextDrawsNothing) {
    RECT rect{0, 0, kSize, kSize};
    // An empty string with count −1 and a count of 0 both draw nothing and return 0.
    EXPECT_EQ(Font->DrawTextA(nullptr, "", -1, &rect, 0, 0xFFFFFFFFu), 0);
    EXPECT_EQ(Font->DrawTextA(nullptr, "FPS", 0, &rect, 0, 0xFFFFFFFFu), 0);
    EXPECT_EQ(Brightest(ReadBackBuffer(), 0, 0, kSize, kSize), 0);
}

TEST_F(FontTest, ColourAndCountAreHonoured) {
    RECT rect{0, 0, kSize, kSize};
    // Count 1 draws only the first H, in red; an H at this size fits in the first 12 columns, so
    // columns from 12 on must stay black.
    EXPECT_EQ(Font->DrawTextA(nullptr, "HHHH", 1, &rect, 0, 0xFFFF0000u), 10);
    const Frame frame = ReadBackBuffer();
    int red = 0, other = 0;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < kSize; ++x) {
            const Rgb c = frame.At(x, y);
            if (c.r > 200 && c.g == 0 && c.b == 0) ++red;
            if (c.g || c.b) ++other;
            if (x >= 12) {
                EXPECT_EQ(c, (Rgb{0, 0, 0})) << "only one H: " << x;
            }
        }
    EXPECT_GT(red, 8);
    EXPECT_EQ(other, 0);
}

TEST_F(FontTest, LineBreaksStackLinesAndCalcRectMeasures) {
    RECT rect{0, 0, kSize, kSize};
    // \n and \r\n each end a line, giving three 10-pixel lines, 30. DT_CALCRECT only measures,
    // setting rect.bottom to 30 and rect.right to the widest line, under 12 for one letter.
    EXPECT_EQ(Font->DrawTextA(nullptr, "A\nB\r\nC", -1, &rect, DT_CALCRECT, 0xFFFFFFFFu), 30);
    EXPECT_EQ(rect.bottom, 30);
    EXPECT_GT(rect.right, 0);
    EXPECT_LT(rect.right, 12);
    EXPECT_EQ(Brightest(ReadBackBuffer(), 0, 0, kSize, kSize), 0); // measuring draws nothing
}

TEST_F(FontTest, DeviceStateIsUntouched) {
    // States set before the draw must read back unchanged after it.
    Device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    RECT rect{0, 0, kSize, kSize};
    Font->DrawTextA(nullptr, "FPS:60", -1, &rect, 0, 0xFFFFFFFFu);
    DWORD value = 0;
    Device->GetRenderState(D3DRS_ALPHABLENDENABLE, &value);
    EXPECT_EQ(value, DWORD(FALSE));
    Device->GetRenderState(D3DRS_CULLMODE, &value);
    EXPECT_EQ(value, DWORD(D3DCULL_CW));
}

TEST(GlyphLayout, CellHeightAndClipping) {
    // A cell height of 10 gives LineHeight 10. The clipped layout keeps each glyph's whole source
    // rectangle inside rect, so glyphs crossing the right edge at 20 are dropped; LayoutNoClip
    // keeps them, hence more glyphs.
    d3dx::GlyphCache cache(d3dx::FontFace::Open({"MS Sans Seriff", 0, false}), 10);
    EXPECT_EQ(cache.LineHeight(), 10);
    EXPECT_GT(cache.Ascent(), 5);
    EXPECT_LE(cache.Ascent(), 10);
    const RECT rect{5, 5, 20, 40};
    const d3dx::TextLayout layout = d3dx::LayoutText(cache, "FPS:60", -1, rect, 0);
    EXPECT_EQ(layout.Height, 10);
    EXPECT_GT(layout.Width, 15);
    ASSERT_FALSE(layout.Glyphs.empty());
    for (const d3dx::PlacedGlyph& glyph : layout.Glyphs) {
        EXPECT_GE(glyph.X, rect.left);
        EXPECT_GE(glyph.Y, rect.top);
        EXPECT_LE(glyph.X + (glyph.Source.right - glyph.Source.left), rect.right);
        EXPECT_LE(glyph.Y + (glyph.Source.bottom - glyph.Source.top), rect.bottom);
    }
    const d3dx::TextLayout unclipped = d3dx::LayoutText(cache, "FPS:60", -1, rect, d3dx::LayoutNoClip);
    EXPECT_GT(unclipped.Glyphs.size(), layout.Glyphs.size());
    // Negative heights are the em: a larger font than the same positive cell height.
    d3dx::GlyphCache em(d3dx::FontFace::Open({"MS Sans Seriff", 0, false}), -10);
    EXPECT_GT(em.LineHeight(), 10);
}

} // namespace
