#include "d3dx/FontFace.h"

#include <gtest/gtest.h>

namespace {

// The production asks for faces Linux does not have, spelt as it spells them; each must still
// give a scalable outline face.
TEST(FontFace, MissingNamesFallBackToAScalableFace) {
    for (const char* name : {"MS Sans Seriff", "Currier New", "", "No Such Face At All"}) {
        const auto face = d3dx::FontFace::Open({name, 0, false});
        ASSERT_NE(face, nullptr) << name;
        EXPECT_TRUE(FT_IS_SCALABLE(face->Face())) << name;
        EXPECT_GT(face->CellAscent() + face->CellDescent(), 0) << name;
    }
}

TEST(FontFace, NamedFaceIsFound) {
    const d3dx::FontFile file = d3dx::MatchFontFile({"DejaVu Sans", 0, false});
    EXPECT_NE(file.Path.find("DejaVuSans"), std::string::npos) << file.Path;
}

} // namespace
