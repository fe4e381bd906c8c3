// kreModells: the geometry of the eight procedural shapes, computed from the parameter fields.
// Every vertex of every shape is written in drawing order; the build procedure (kreModells_build)
// puts them into the device's buffers.
#include "models/kreModells.h"

#include "engine/kreGlobals.h"

#include <algorithm>
#include <cmath>

namespace {

// Single-precision π, as the scenes and the generators use it.
constexpr float Pi = 3.1415927f;

TModelVertex MakeVertex(float X, float Y, float Z, float NX, float NY, float NZ, float U, float V) {
    return TModelVertex{X, Y, Z, NX, NY, NZ, U, V};
}

// The unit cube of the box: faces front (−Z), back (+Z), top, bottom, right (+X), left (−X),
// two clockwise triangles each as seen from outside.
struct TCubeCorner {
    float X, Y, Z, NX, NY, NZ, U, V;
};
constexpr std::array<TCubeCorner, 36> UnitCube{{
    {-1, 1, -1, 0, 0, -1, 0, 0},  {1, 1, -1, 0, 0, -1, 1, 0},   {-1, -1, -1, 0, 0, -1, 0, 1},
    {-1, -1, -1, 0, 0, -1, 0, 1}, {1, 1, -1, 0, 0, -1, 1, 0},   {1, -1, -1, 0, 0, -1, 1, 1},
    {-1, 1, 1, 0, 0, 1, 1, 0},    {-1, -1, 1, 0, 0, 1, 1, 1},   {1, 1, 1, 0, 0, 1, 0, 0},
    {1, 1, 1, 0, 0, 1, 0, 0},     {-1, -1, 1, 0, 0, 1, 1, 1},   {1, -1, 1, 0, 0, 1, 0, 1},
    {-1, 1, 1, 0, 1, 0, 0, 0},    {1, 1, 1, 0, 1, 0, 1, 0},     {-1, 1, -1, 0, 1, 0, 0, 1},
    {-1, 1, -1, 0, 1, 0, 0, 1},   {1, 1, 1, 0, 1, 0, 1, 0},     {1, 1, -1, 0, 1, 0, 1, 1},
    {-1, -1, 1, 0, -1, 0, 0, 1},  {-1, -1, -1, 0, -1, 0, 0, 0}, {1, -1, 1, 0, -1, 0, 1, 1},
    {1, -1, 1, 0, -1, 0, 1, 1},   {-1, -1, -1, 0, -1, 0, 0, 0}, {1, -1, -1, 0, -1, 0, 1, 0},
    {1, 1, -1, 1, 0, 0, 0, 0},    {1, 1, 1, 1, 0, 0, 1, 0},     {1, -1, -1, 1, 0, 0, 0, 1},
    {1, -1, -1, 1, 0, 0, 0, 1},   {1, 1, 1, 1, 0, 0, 1, 0},     {1, -1, 1, 1, 0, 0, 1, 1},
    {-1, 1, -1, -1, 0, 0, 1, 0},  {-1, -1, -1, -1, 0, 0, 1, 1}, {-1, 1, 1, -1, 0, 0, 0, 0},
    {-1, 1, 1, -1, 0, 0, 0, 0},   {-1, -1, -1, -1, 0, 0, 1, 1}, {-1, -1, 1, -1, 0, 0, 0, 1},
}};

// One corner of a plane cell: which side (tx, ty = ±1) and the texture pair of the whole cell.
struct TCellCorner {
    int TX, TY;
    float U, V;
};
constexpr std::array<TCellCorner, 6> CellCorners{{
    {-1, 1, 0, 0},
    {1, 1, 1, 0},
    {-1, -1, 0, 1},
    {-1, -1, 0, 1},
    {1, 1, 1, 0},
    {1, -1, 1, 1},
}};

// Lathes use at most the 20 rings of Profile.
constexpr std::int32_t MaxLatheRings = 20;

std::int32_t LatheRingCount(float Param1) {
    return std::min(Nearest(Param1), MaxLatheRings);
}

// Appends vertices one after another into the span the layout sized.
class TVertexWriter {
public:
    explicit TVertexWriter(std::span<TModelVertex> Out) : Out(Out) {}
    void Put(const TModelVertex& Vertex) {
        if (Next < Out.size()) Out[Next] = Vertex;
        ++Next;
    }

private:
    std::span<TModelVertex> Out;
    std::size_t Next = 0;
};

} // namespace

std::int32_t Nearest(float X) {
    const double Value = X;
    const double Lower = std::floor(Value);
    const double Fraction = Value - Lower;
    double Result = Lower;
    if (Fraction > 0.5)
        Result = Lower + 1;
    else if (Fraction == 0.5 && std::fmod(Lower, 2.0) != 0)
        Result = Lower + 1;
    return static_cast<std::int32_t>(Result);
}

TAlignSigns AlignSigns(std::uint8_t Align) {
    static constexpr std::array<TAlignSigns, 9> Table{{
        {0, 0},
        {1, 0},
        {0, -1},
        {-1, 0},
        {0, 1},
        {1, -1},
        {-1, -1},
        {1, 1},
        {-1, 1},
    }};
    return Align < Table.size() ? Table[Align] : TAlignSigns{0, 0};
}

// Plane: a grid of C × R cells in the XY plane facing −Z, each cell two separate triangles.

TShapeLayout TcvnObject::PlaneLayout() const {
    const std::int32_t C = Nearest(Param3);
    const std::int32_t R = Nearest(Param4);
    return {6 * C * R, 2 * C * R};
}

void TcvnObject::WritePlane(std::span<TModelVertex> Out) const {
    const std::int32_t C = Nearest(Param3);
    const std::int32_t R = Nearest(Param4);
    const TAlignSigns Sign = AlignSigns(Align);
    const float HX = static_cast<float>(C) * Param1 / 2;
    const float HY = static_cast<float>(R) * Param2 / 2;
    const float XL = Sign.SX * HX - HX;
    const float YB = Sign.SY * HY - HY;
    TVertexWriter Writer(Out);
    for (std::int32_t Row = 1; Row <= R; ++Row) {
        for (std::int32_t Column = 1; Column <= C; ++Column) {
            for (const TCellCorner& Corner : CellCorners) {
                const std::int32_t E = Corner.TX > 0 ? Column : Column - 1;
                const std::int32_t F = Corner.TY > 0 ? Row : Row - 1;
                TModelVertex Vertex{};
                Vertex.X = XL + static_cast<float>(E) * Param1;
                Vertex.Y = YB + static_cast<float>(F) * Param2;
                if (Param5 == 0) {
                    Vertex.Z = 0;
                    Vertex.NX = 0, Vertex.NY = 0, Vertex.NZ = -1;
                } else {
                    // The wave bends the plane along Y; its normals are left unnormalised.
                    const float A = Param5 * static_cast<float>(F) / static_cast<float>(R);
                    Vertex.Z = Param6 * std::sin(A);
                    Vertex.NX = 0, Vertex.NY = std::cos(A), Vertex.NZ = -1 + std::sin(A);
                }
                if (StretchTexture) {
                    Vertex.U = static_cast<float>(E) / static_cast<float>(C);
                    Vertex.V = 1 - static_cast<float>(F) / static_cast<float>(R);
                } else {
                    Vertex.U = Corner.U;
                    Vertex.V = Corner.V;
                }
                Writer.Put(Vertex);
            }
        }
    }
}

// Box: the unit cube scaled to the full sizes Param1 × Param2 × Param3.

TShapeLayout TcvnObject::BoxLayout() const {
    return {36, 12};
}

void TcvnObject::WriteBox(std::span<TModelVertex> Out) const {
    const TAlignSigns Sign = AlignSigns(Align);
    const float HX = Param1 / 2;
    const float HY = Param2 / 2;
    const float HZ = Param3 / 2;
    TVertexWriter Writer(Out);
    for (const TCubeCorner& C : UnitCube)
        Writer.Put(MakeVertex(C.X * HX + Sign.SX * HX, C.Y * HY + Sign.SY * HY, C.Z * HZ, C.NX, C.NY, C.NZ,
                              C.U, C.V));
}

// Disc: a strip alternating rim and centre; every second triangle has no area.

TShapeLayout TcvnObject::DiscLayout() const {
    const std::int32_t S = Nearest(Param1);
    return {2 * S + 2, 2 * S};
}

void TcvnObject::WriteDisc(std::span<TModelVertex> Out) const {
    const std::int32_t S = Nearest(Param1);
    const TAlignSigns Sign = AlignSigns(Align);
    const float OX = Sign.SX * Param2;
    const float OY = Sign.SY * Param3;
    TVertexWriter Writer(Out);
    for (std::int32_t I = 0; I <= S; ++I) {
        const float Step = static_cast<float>(I) / static_cast<float>(S);
        const float A = Half ? Pi + Pi * Step : 2 * Pi * Step;
        const float C = std::cos(A), Sn = std::sin(A);
        Writer.Put(
            MakeVertex(OX + Param2 * C, OY + Param3 * Sn, 0, 0, 0, -1, 0.5f + 0.5f * C, 0.5f + 0.5f * Sn));
        Writer.Put(MakeVertex(OX, OY, 0, 0, 0, -1, 0.5f, 0.5f));
    }
}

// Cylinder: optional bottom cap, K stacks of side, optional top cap, all one strip.

namespace {
std::int32_t CylinderStacks(float Param5) {
    const std::int32_t K = Nearest(Param5);
    return K == 0 ? 1 : K;
}
} // namespace

TShapeLayout TcvnObject::CylinderLayout() const {
    const std::int32_t S = Nearest(Param1);
    const std::int32_t K = CylinderStacks(Param5);
    const std::int32_t N = 2 * (S + 1) * (Capped ? K + 2 : K);
    return {N, N - 2};
}

void TcvnObject::WriteCylinder(std::span<TModelVertex> Out) const {
    const std::int32_t S = Nearest(Param1);
    const std::int32_t K = CylinderStacks(Param5);
    const TAlignSigns Sign = AlignSigns(Align);
    const float H = static_cast<float>(K) * Param2;
    const float OX = Sign.SX * Param3;
    const float OY = Sign.SY * (H / 2);
    const float YB = OY - H / 2;
    auto Angle = [&](std::int32_t J) {
        const float Step = static_cast<float>(J) / static_cast<float>(S);
        return Half ? Pi * Step : 2 * Pi * Step;
    };
    // The bend moves ring i along +X by at most one unit, whatever the radius.
    auto Bend = [&](std::int32_t I) {
        return Param6 > 0 ? std::sin(Param6 * static_cast<float>(I) / static_cast<float>(K)) : 0.0f;
    };
    TVertexWriter Writer(Out);
    if (Capped) {
        for (std::int32_t J = 0; J <= S; ++J) {
            const float C = std::cos(Angle(J)), Sn = std::sin(Angle(J));
            Writer.Put(MakeVertex(OX, YB, 0, 0, -1, 0, 0.5f, 0.5f));
            Writer.Put(
                MakeVertex(OX + Param3 * C, YB, Param4 * Sn, 0, -1, 0, 0.5f + 0.5f * C, 0.5f + 0.5f * Sn));
        }
    }
    for (std::int32_t I = 0; I < K; ++I) {
        const float Lower = YB + static_cast<float>(I) * Param2;
        const float Upper = YB + static_cast<float>(I + 1) * Param2;
        for (std::int32_t J = 0; J <= S; ++J) {
            const float C = std::cos(Angle(J)), Sn = std::sin(Angle(J));
            const float U = 1 - static_cast<float>(J) / static_cast<float>(S);
            Writer.Put(MakeVertex(OX + Bend(I) + Param3 * C, Lower, Param4 * Sn, C, 0, Sn, U, 1));
            Writer.Put(MakeVertex(OX + Bend(I + 1) + Param3 * C, Upper, Param4 * Sn, C, 0, Sn, U, 0));
        }
    }
    if (Capped) {
        const float Top = YB + H;
        for (std::int32_t J = 0; J <= S; ++J) {
            const float C = std::cos(Angle(J)), Sn = std::sin(Angle(J));
            Writer.Put(MakeVertex(OX + Bend(K) + Param3 * C, Top, Param4 * Sn, 0, 1, 0, 0.5f + 0.5f * C,
                                  0.5f + 0.5f * Sn));
            Writer.Put(MakeVertex(OX + Bend(K), Top, 0, 0, 1, 0, 0.5f, 0.5f));
        }
    }
}

// Cone: the side from rim to apex, then the optional base.

TShapeLayout TcvnObject::ConeLayout() const {
    const std::int32_t S = Nearest(Param1);
    const std::int32_t N = (S + 1) * (Capped ? 4 : 2);
    return {N, N - 2};
}

void TcvnObject::WriteCone(std::span<TModelVertex> Out) const {
    const std::int32_t S = Nearest(Param1);
    const TAlignSigns Sign = AlignSigns(Align);
    const float OX = Sign.SX * Param3;
    const float OY = Sign.SY * (Param2 / 2);
    const float YB = OY - Param2 / 2;
    const float YA = OY + Param2 / 2;
    auto Angle = [&](std::int32_t J) {
        const float Step = static_cast<float>(J) / static_cast<float>(S);
        return Half ? Pi + Pi * Step : 2 * Pi * Step;
    };
    TVertexWriter Writer(Out);
    for (std::int32_t J = 0; J <= S; ++J) {
        const float C = std::cos(Angle(J)), Sn = std::sin(Angle(J));
        const float U = static_cast<float>(J) / static_cast<float>(S);
        // The side normals lean up by a fixed 0.5 and are left unnormalised.
        Writer.Put(MakeVertex(OX + Param3 * C, YB, Param4 * Sn, C, 0.5f, Sn, U, 1));
        Writer.Put(MakeVertex(OX, YA, 0, C, 0.5f, Sn, U, 0));
    }
    if (Capped) {
        for (std::int32_t J = 0; J <= S; ++J) {
            const float C = std::cos(Angle(J)), Sn = std::sin(Angle(J));
            Writer.Put(MakeVertex(OX, YB, 0, 0, -1, 0, 0.5f, 0.5f));
            Writer.Put(
                MakeVertex(OX + Param3 * C, YB, Param4 * Sn, 0, -1, 0, 0.5f + 0.5f * C, 0.5f + 0.5f * Sn));
        }
    }
}

// Sphere: stacks from the top pole down; the azimuth starts at +Z and turns towards +X.

TShapeLayout TcvnObject::SphereLayout() const {
    const std::int32_t K = Nearest(Param1);
    const std::int32_t S = Nearest(Param2);
    const std::int32_t N = 2 * (S + 1) * K;
    return {N, N - 2};
}

void TcvnObject::WriteSphere(std::span<TModelVertex> Out) const {
    const std::int32_t K = Nearest(Param1);
    const std::int32_t S = Nearest(Param2);
    const TAlignSigns Sign = AlignSigns(Align);
    const float OX = Sign.SX * Param3;
    const float OY = Sign.SY * Param4;
    const float PolarStep = Half ? Pi / (2 * static_cast<float>(K)) : Pi / static_cast<float>(K);
    const float AzimuthStep = 2 * Pi / static_cast<float>(S);
    auto Put = [&](TVertexWriter& Writer, std::int32_t Stack, std::int32_t J) {
        const float Polar = static_cast<float>(Stack) * PolarStep;
        const float Azimuth = static_cast<float>(J) * AzimuthStep;
        // Normals of the unit sphere: exact only when the three radii are equal.
        const float DX = std::sin(Azimuth) * std::sin(Polar);
        const float DY = std::cos(Polar);
        const float DZ = std::cos(Azimuth) * std::sin(Polar);
        Writer.Put(MakeVertex(OX + Param3 * DX, OY + Param4 * DY, Param5 * DZ, DX, DY, DZ,
                              1 - static_cast<float>(J) / static_cast<float>(S),
                              static_cast<float>(Stack) / static_cast<float>(K)));
    };
    TVertexWriter Writer(Out);
    for (std::int32_t Stack = 0; Stack < K; ++Stack) {
        for (std::int32_t J = 0; J <= S; ++J) {
            Put(Writer, Stack, J);
            Put(Writer, Stack + 1, J);
        }
    }
}

// Lathe: bands between consecutive rings of Profile, bottom to top.

void TcvnObject::PrepareLatheProfile(bool KeepSettings) {
    if (!KeepSettings) Profile.fill(TProfileRing{1, 1, 0.5f});
    // Heights are measured from ring 0, which therefore never has one of its own.
    Profile[0].Height = 0;
}

TShapeLayout TcvnObject::LatheLayout() const {
    const std::int32_t G = LatheRingCount(Param1);
    const std::int32_t S = Nearest(Param2);
    const std::int32_t N = 2 * (G - 1) * (S + 1);
    return {N, N - 2};
}

void TcvnObject::WriteLathe(std::span<TModelVertex> Out) const {
    const std::int32_t G = LatheRingCount(Param1);
    const std::int32_t S = Nearest(Param2);
    if (G < 2) return;
    std::array<float, MaxLatheRings> RingHeight{};
    float Sum = 0;
    for (std::int32_t I = 1; I < G; ++I) {
        Sum += Profile[I].Height;
        RingHeight[I] = Sum;
    }
    const float T = RingHeight[G - 1] == 0 ? 1.0f : RingHeight[G - 1];
    float HX = 0;
    for (std::int32_t I = 1; I < G; ++I)
        HX = std::max(HX, Profile[I].RadiusX);
    const TAlignSigns Sign = AlignSigns(Align);
    const float OX = Sign.SX * HX;
    const float OY = Sign.SY * (T / 2);
    const float YB = OY - T / 2;
    TVertexWriter Writer(Out);
    for (std::int32_t Band = 0; Band <= G - 2; ++Band) {
        const TProfileRing& Low = Profile[Band];
        const TProfileRing& High = Profile[Band + 1];
        const float R0 = Low.RadiusX, R1 = High.RadiusX;
        // The slope tilts the normal up on a narrowing band and down on a widening one; a
        // flat band faces down at the bottom and up everywhere else.
        float Slope = 0;
        if (R0 > R1)
            Slope = R1 / R0;
        else if (R0 < R1)
            Slope = R0 / R1 - 1;
        const bool Flat = High.Height == 0;
        for (std::int32_t J = 0; J <= S; ++J) {
            const float Step = static_cast<float>(J) / static_cast<float>(S);
            const float A = Half ? Pi + Pi * Step : 2 * Pi * Step;
            const float C = std::cos(A), Sn = std::sin(A);
            float NX = C, NY = Slope, NZ = Sn;
            if (Flat) NX = 0, NY = Band == 0 ? -1.0f : 1.0f, NZ = 0;
            const float VLow = StretchTexture ? 1 - RingHeight[Band] / T : 1.0f;
            const float VHigh = StretchTexture ? 1 - RingHeight[Band + 1] / T : 0.0f;
            Writer.Put(
                MakeVertex(OX + R0 * C, YB + RingHeight[Band], Low.RadiusZ * Sn, NX, NY, NZ, Step, VLow));
            Writer.Put(MakeVertex(OX + R1 * C, YB + RingHeight[Band + 1], High.RadiusZ * Sn, NX, NY, NZ, Step,
                                  VHigh));
        }
    }
}

// Terrain: an indexed height field in the XZ plane, half a cell towards −X and −Z of centred.

TShapeLayout TcvnObject::TerrainLayout() const {
    const std::int32_t A = Nearest(Param3);
    const std::int32_t B = Nearest(Param4);
    return {(A + 1) * (B + 1), 2 * A * B};
}

void TcvnObject::WriteTerrainVertices(std::span<TModelVertex> Out) const {
    const float HX = Param1 / 2;
    const float HZ = Param2 / 2;
    const std::int32_t A = Nearest(Param3);
    const std::int32_t B = Nearest(Param4);
    const std::int32_t W = A + 1;
    const std::int32_t HeightRange = Nearest(Param5 * 100);
    if (A < 0 || B < 0 || Out.size() < static_cast<std::size_t>(W * (B + 1))) return;
    auto At = [&](std::int32_t J, std::int32_t K) -> TModelVertex& { return Out[J * W + K]; };
    for (std::int32_t J = 0; J <= B; ++J) {
        for (std::int32_t K = 0; K <= A; ++K) {
            TModelVertex& Vertex = At(J, K);
            Vertex.X = static_cast<float>(2 * K - A - 1) * HX;
            Vertex.Z = static_cast<float>(2 * J - B - 1) * HZ;
            const bool Border = J == 0 || J == B || K == 0 || K == A;
            // One draw of the program's generator per inner vertex, in this order: the
            // terrain is part of the show's fixed random sequence.
            Vertex.Y = Border ? 0.0f : static_cast<float>(RandomInt(HeightRange)) / 100;
            Vertex.U = static_cast<float>(K) / static_cast<float>(A + 1);
            Vertex.V = 1 - static_cast<float>(J) / static_cast<float>(B + 1);
        }
    }
    // Every odd column takes the mean of its neighbours, which softens the ridges along X.
    for (std::int32_t J = 0; J <= B; ++J)
        for (std::int32_t K = 1; K <= A - 1; K += 2)
            At(J, K).Y = (At(J, K - 1).Y + At(J, K + 1).Y) / 2;
}

void TcvnObject::WriteTerrainIndices(std::span<std::uint16_t> Out) const {
    const std::int32_t A = Nearest(Param3);
    const std::int32_t B = Nearest(Param4);
    const std::int32_t W = A + 1;
    std::size_t Next = 0;
    auto Put = [&](std::int32_t Index) {
        if (Next < Out.size()) Out[Next] = static_cast<std::uint16_t>(Index);
        ++Next;
    };
    for (std::int32_t J = 0; J < B; ++J) {
        for (std::int32_t K = 0; K < A; ++K) {
            Put(J * W + K);
            Put((J + 1) * W + K);
            Put((J + 1) * W + K + 1);
            Put((J + 1) * W + K + 1);
            Put(J * W + K + 1);
            Put(J * W + K);
        }
    }
}
