// World matrices of single objects and of the members of a model set.
#include "models/kreModells.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Pi is a float literal, so the quarter-turn cases leave a residue of about 1e-8 where an exact
// turn would give 0; ExpectPoint's tolerance absorbs it.
constexpr float Pi = 3.1415927f;

// A point times the object's world matrix, D3DX's row-vector convention.
D3DVECTOR Transform(const D3DMATRIX& M, float X, float Y, float Z) {
    // The point is a row vector with an implied w of 1, so row 4 (_41 to _43) adds the translation
    // after the 3 × 3 part turns the point.
    return {X * M._11 + Y * M._21 + Z * M._31 + M._41, X * M._12 + Y * M._22 + Z * M._32 + M._42,
            X * M._13 + Y * M._23 + Z * M._33 + M._43};
}

void ExpectPoint(const D3DVECTOR& P, float X, float Y, float Z) {
    // An absolute tolerance of 1e-5 suits these cases, whose coordinates stay within about 10.
    EXPECT_NEAR(P.x, X, 1e-5f);
    EXPECT_NEAR(P.y, Y, 1e-5f);
    EXPECT_NEAR(P.z, Z, 1e-5f);
}

} // namespace

// Worked example for the group case: (0,1,0) pitched by Pi/2 is (0,0,1), and Position makes it
// (2,0,1); the group yaw turns it into (1,0,-2), and GroupPosition gives (1,0,8).
TEST(UpdateWorld, RotationsAndTranslationsInOrder) {
    const struct {
        const char* Name;
        D3DVECTOR Rotation, Position, GroupRotation, GroupPosition;
        D3DVECTOR Point, Expected;
    } Cases[] = {
        {"pitch turns +Y into +Z", {Pi / 2, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"yaw turns +X into -Z", {0, Pi / 2, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 0, -1}},
        {"roll turns +X into +Y", {0, 0, Pi / 2}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
        {"turned about its own origin, then moved",
         {0, Pi / 2, 0},
         {5, 0, 0},
         {0, 0, 0},
         {0, 0, 0},
         {1, 0, 0},
         {5, 0, -1}},
        // Own turn, Position, then the group's turn about its origin, then GroupPosition.
        {"group turn and move come last",
         {Pi / 2, 0, 0},
         {2, 0, 0},
         {0, Pi / 2, 0},
         {0, 0, 10},
         {0, 1, 0},
         {1, 0, 10 - 2}},
        {"group move alone", {0, 0, 0}, {1, 2, 3}, {0, 0, 0}, {4, 5, 6}, {0, 0, 0}, {5, 7, 9}},
    };
    for (const auto& Case : Cases) {
        // A fresh object for each case, so no state from an earlier case's UpdateWorld carries
        // into the next.
        TkreV3D Obj(nullptr);
        Obj.Rotation = Case.Rotation;
        Obj.Position = Case.Position;
        Obj.GroupRotation = Case.GroupRotation;
        Obj.GroupPosition = Case.GroupPosition;
        Obj.UpdateWorld();
        SCOPED_TRACE(Case.Name);
        ExpectPoint(Transform(Obj.World, Case.Point.x, Case.Point.y, Case.Point.z), Case.Expected.x,
                    Case.Expected.y, Case.Expected.z);
    }
}

TEST(UpdateWorld, WithoutGroupIsExactlyTurnTimesMove) {
    TkreV3D Obj(nullptr);
    Obj.Rotation = {0.3f, 1.1f, -0.7f};
    Obj.Position = {1.5f, -2, 7};
    Obj.UpdateWorld();
    const D3DMATRIX Plain = Obj.World;
    // The same turn with the translation written in by hand: rows 1–3 are the rotation.
    Obj.Position = {0, 0, 0};
    Obj.UpdateWorld();
    // Rows 0 to 2 are compared exactly, so a translation must leave the turned rows bit for bit
    // unchanged.
    for (int Row = 0; Row < 3; ++Row)
        for (int Column = 0; Column < 4; ++Column)
            EXPECT_EQ(Plain.m[Row][Column], Obj.World.m[Row][Column]);
    // Row 4 must hold the Position exactly, with _44 at 1, for Transform's w = 1 to add it
    // unscaled.
    EXPECT_EQ(Plain._41, 1.5f);
    EXPECT_EQ(Plain._42, -2.0f);
    EXPECT_EQ(Plain._43, 7.0f);
    EXPECT_EQ(Plain._44, 1.0f);
}

// Worked example: LocalPosition (1,0,0) yawed by Pi/2 is (0,0,-1), and the set's Position (10,0,0)
// gives (10,0,-1).
TEST(ObjectSet, YawAndPositionPlaceAMember) {
    TcvnObject Member(nullptr);
    Member.LocalPosition = {1, 0, 0};
    TcvnObjectSet Set;
    Set.Add(&Member);
    Set.Rotation = {0, Pi / 2, 0};
    Set.Position = {10, 0, 0};
    Set.Draw(false);
    ExpectPoint(Transform(Member.World, 0, 0, 0), 10, 0, -1);
    // Draw copies LocalPosition into the member's own Position and the set's transform into its
    // group fields, as these checks show.
    EXPECT_EQ(Member.Position.x, 1);
    EXPECT_EQ(Member.GroupPosition.x, 10);
    EXPECT_EQ(Member.GroupRotation.y, Pi / 2);

    // Drawn on its own afterwards, the member keeps the group transform the set wrote.
    Member.UpdateWorld();
    ExpectPoint(Transform(Member.World, 0, 0, 0), 10, 0, -1);
}

// Adding First twice gives three entries, so Add keeps duplicates and the order of the calls.
TEST(ObjectSet, MembersInOrderAndNotOwned) {
    auto First = std::make_unique<TcvnObject>(nullptr);
    auto Second = std::make_unique<TcvnObject>(nullptr);
    First->LocalPosition = {1, 0, 0};
    Second->LocalPosition = {0, 2, 0};
    {
        // The set lives in this inner scope, so it is destroyed before the checks below while the
        // unique_ptrs still own the members.
        TcvnObjectSet Set;
        Set.Add(First.get());
        Set.Add(Second.get());
        Set.Add(First.get());
        ASSERT_EQ(Set.Items.size(), 3u);
        EXPECT_EQ(Set.Items[0], First.get());
        EXPECT_EQ(Set.Items[1], Second.get());
        Set.Position = {0, 0, 5};
        Set.Draw(true);
    }
    // The set is gone, the members are not.
    ExpectPoint(Transform(First->World, 0, 0, 0), 1, 0, 5);
    // There is no rotation, so each local offset just gains the set's (0,0,5): Second's (0,2,0)
    // becomes (0,2,5).
    ExpectPoint(Transform(Second->World, 0, 0, 0), 0, 2, 5);
}
