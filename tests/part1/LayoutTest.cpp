// The scene as construction lays it out: the random layout, the shared parts and the dump.
#include "PartOneFixture.h"

#include "engine/kreGlobals.h"
#include "production/SceneDump.h"
#include "production/qmGlobals.h"
#include "production/qmGlobals_render.h"
#include "sprite/kreSprite.h"

#include <cmath>

namespace {

using PartOneLayout = PartOneFixture;

// The fixture has already built the scene once. Rebuilding from a generator at 0 must give the
// same dump, so the layout depends only on the generator's starting state.
TEST_F(PartOneLayout, BuildingTwiceGivesTheSameScene) {
    const std::string First = SceneDump().Text();
    RandomSeed = 0;
    BuildWithoutPictures();
    EXPECT_EQ(SceneDump().Text(), First);
}

// The three rows hold spots 1–10 at z in [17,18), 11–20 at [10,11) and 21–30 at [-21,-20]. Each
// row starts at x = -25, and spots 16 and 21 sit exactly on their row's line.
TEST_F(PartOneLayout, TreeRowsStartWhereTheyAreSet) {
    EXPECT_EQ(TreeSpots[16].Z, 10.0f);
    for (const std::size_t s : {1, 11, 21})
        EXPECT_EQ(TreeSpots[s].X, -25.0f) << s;
    EXPECT_EQ(TreeSpots[1].Z, 17.0f);
    EXPECT_EQ(TreeSpots[21].Z, -20.0f);
    for (std::size_t s = 1; s <= 30; ++s) {
        SCOPED_TRACE(s);
        EXPECT_TRUE(TreeSpots[s].MaxTilt == 20 || TreeSpots[s].MaxTilt == -20);
        EXPECT_EQ(TreeSpots[s].Tilt, 0);
        const float Z = TreeSpots[s].Z;
        const bool InRow = s <= 10 ? Z >= 17 && Z < 18 : s <= 20 ? Z >= 10 && Z < 11 : Z >= -21 && Z <= -20;
        EXPECT_TRUE(InRow) << Z;
    }
    // 4 + RandomInt(20) / 10 limits the tree quad's height to 4.0 to 5.9.
    EXPECT_GE(TreeQuad->Param2, 4.0f);
    EXPECT_LE(TreeQuad->Param2, 5.9f);
}

TEST_F(PartOneLayout, TheTreeLayoutFollowsItsDrawOrder) {
    // Replays the draws of the tree builder from the state the builders before it left.
    RandomSeed = 0;
    BuildWithoutPictures();
    const auto& Dumped = SceneDump().Text();
    ASSERT_NE(Dumped.find("\"BuildHouse\":"), std::string::npos);
    // The seed after BuildHouse is where BuildTrees starts.
    const std::size_t At = Dumped.find("\"BuildHouse\":") + 13;
    RandomSeed = static_cast<std::uint32_t>(std::stoul(Dumped.substr(At)));
    // The draws are replayed in the builder's order: the quad height, spot 1's lean, then spot 2's
    // x and z.
    EXPECT_FLOAT_EQ(TreeQuad->Param2, 4 + static_cast<float>(RandomInt(20)) / 10);
    const float Lean = RandomInt(2) == 1 ? -20.0f : 20.0f;
    EXPECT_EQ(TreeSpots[1].MaxTilt, Lean);
    // Spot 2's x lands in [-21, -18.1] and its z in [17, 17.97).
    const float X2 = -25 + 4 + static_cast<float>(RandomInt(30)) / 10;
    const float Z2 = 17 + static_cast<float>(RandomInt(30)) / 30;
    EXPECT_EQ(TreeSpots[2].X, X2);
    EXPECT_EQ(TreeSpots[2].Z, Z2);
}

TEST_F(PartOneLayout, SetsHoldWhatTheyShould) {
    ASSERT_EQ(GrassSets[7]->Items.size(), 2u);
    EXPECT_EQ(GrassSets[7]->Items[0], GrassBlades[1].get());
    EXPECT_EQ(GrassSets[7]->Items[1], GrassBlades[2].get());
    for (std::size_t k = 1; k <= 4; ++k)
        EXPECT_EQ(GrassSets[k]->Items.size(), 12u);
    ASSERT_EQ(ClusterSets[1]->Items.size(), 5u);
    for (std::size_t i = 1; i <= 5; ++i)
        EXPECT_EQ(ClusterSets[1]->Items[i - 1], ClusterLeaves[i].get());
    EXPECT_EQ(ClusterSets[2]->Items.size(), 11u);
    EXPECT_EQ(ClusterSets[2]->Items[0], ClusterCaps[1].get());
    EXPECT_EQ(ClusterSets[2]->Items[1], ClusterStalks[1].get());
    for (std::size_t p = 1; p <= 6; ++p) {
        SCOPED_TRACE(p);
        // Every pole set holds the same seven PoleParts, and the sets differ only in position: x =
        // 14(p − 1) − 35, which runs from -35 to 35.
        ASSERT_EQ(PoleSets[p]->Items.size(), 7u);
        for (std::size_t i = 1; i <= 7; ++i)
            EXPECT_EQ(PoleSets[p]->Items[i - 1], PoleParts[i].get());
        EXPECT_FLOAT_EQ(PoleSets[p]->Position.x, 14.0f * static_cast<float>(p - 1) - 35);
    }
    ASSERT_EQ(FlowerSet->Items.size(), 5u);
    EXPECT_EQ(FlowerSet->Items[0], FlowerStem.get());
    EXPECT_EQ(FlowerSet->Items[4], FlowerHead.get());
}

TEST_F(PartOneLayout, TheLightAndTheOverlays) {
    EXPECT_NEAR(LightVector.x, -0.17365, 1e-5);
    EXPECT_EQ(LightVector.y, -1);
    EXPECT_NEAR(LightVector.z, 0.98481, 1e-5);
    // Light.Direction is LightVector scaled to unit length. Its length is √2 because x² + z² = 1,
    // so y = -1/√2 = -0.70711.
    EXPECT_NEAR(Light.Direction.x, -0.12279, 1e-5);
    EXPECT_NEAR(Light.Direction.y, -0.70711, 1e-5);
    EXPECT_NEAR(Light.Direction.z, 0.69636, 1e-5);
    EXPECT_EQ(ShadowVolume->LightDirection.x, LightVector.x);
    // The bar covers the full width and an eighth of the height, and it starts fully opaque while
    // the fade and flash start clear.
    EXPECT_EQ(BarSprite->Width, Width);
    EXPECT_EQ(BarSprite->Height, Height / 8);
    EXPECT_EQ(BarSprite->Alpha, 255);
    EXPECT_EQ(FadeSprite->Alpha, 0);
    EXPECT_EQ(FlashSprite->Alpha, 0);
    // 4:3: the title plane is 1 × 0.75, centred on the origin.
    EXPECT_FLOAT_EQ(TitlePlane->Param2, 0.75f);
    EXPECT_FLOAT_EQ(TitlePlane->Position.y, 0.375f);
}

TEST_F(PartOneLayout, PlantYawsAreTenthsOfADegreeBelow90) {
    for (std::size_t i = 1; i <= 30; ++i) {
        // The yaw in degrees times 10 must be a whole number under 900; the 1e-2 tolerance covers
        // radians stored as a float.
        const double Tenths = PlantSpots[i].Yaw * 180.0 / 3.14159265358979 * 10;
        EXPECT_NEAR(Tenths, std::round(Tenths), 1e-2);
        EXPECT_LT(Tenths, 900);
    }
    EXPECT_EQ(PlantSpots[1].X, -1.0f);
    EXPECT_EQ(PlantSpots[30].Z, 2.1f);
}

TEST_F(PartOneLayout, TheDumpNamesEverything) {
    const std::string Text = SceneDump().Text();
    // Keys are searched with their quotes, so a longer name that merely contains one cannot match;
    // some also need the colon to be object keys.
    for (const char* Key :
         {"\"objects\":", "\"sets\":", "\"CloseGroundHeights\":", "\"WideGroundHeights\":", "\"PlantSpots\":",
          "\"TreeSpots\":", "\"TreeQuadHeight\":", "\"RandomSeed\":", "\"MushroomCaps[1]\":",
          "\"PoleSets[6]\":", "\"Wire\":", "\"Crow\":", "\"BuildTrees\":", "\"BuildSphere\"",
          "\"TexMushroom\"", "\"TexCrow[1]\"", "\"LocalPosition\":"})
        EXPECT_NE(Text.find(Key), std::string::npos) << Key;
    // 16 rows of 16 heights for the 15 × 15 close ground; the border is flat.
    EXPECT_NE(Text.find("\"CloseGroundHeights\":[[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0],["), std::string::npos);
}

} // namespace
