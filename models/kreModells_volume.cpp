// kreModells: the silhouette of a caster's lit side and its extrusion into a shadow volume.
#include "models/kreModells.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace {

D3DVECTOR Subtract(const D3DVECTOR& A, const D3DVECTOR& B) {
    return {A.x - B.x, A.y - B.y, A.z - B.z};
}

D3DVECTOR Cross(const D3DVECTOR& A, const D3DVECTOR& B) {
    return {A.y * B.z - A.z * B.y, A.z * B.x - A.x * B.z, A.x * B.y - A.y * B.x};
}

float Dot(const D3DVECTOR& A, const D3DVECTOR& B) {
    return A.x * B.x + A.y * B.y + A.z * B.z;
}

D3DVECTOR PositionOf(const TModelVertex& Vertex) {
    return {Vertex.X, Vertex.Y, Vertex.Z};
}

// How far the volume reaches: ten lengths of the light direction along the light's travel.
constexpr float ExtrusionLength = 10;

// The room the volume starts with: 5000 silhouette edges of six positions each.
constexpr std::size_t InitialVolumeRoom = 30001;

D3DVECTOR Along(const D3DVECTOR& A, const D3DVECTOR& L, float T) {
    return {A.x + L.x * T, A.y + L.y * T, A.z + L.z * T};
}

D3DVECTOR ToWorld(const D3DVECTOR& P, const D3DMATRIX& W) {
    return {P.x * W._11 + P.y * W._21 + P.z * W._31 + W._41, P.x * W._12 + P.y * W._22 + P.z * W._32 + W._42,
            P.x * W._13 + P.y * W._23 + P.z * W._33 + W._43};
}

D3DVECTOR DirectionToWorld(const D3DVECTOR& V, const D3DMATRIX& W) {
    return {V.x * W._11 + V.y * W._21 + V.z * W._31, V.x * W._12 + V.y * W._22 + V.z * W._32,
            V.x * W._13 + V.y * W._23 + V.z * W._33};
}

// How far (in lengths of the light direction) the side quad of the silhouette edge AB must
// reach, at A and at B; nothing when it keeps the full length.
//
// Why a shorter side still gives every visible pixel its count: the depth-pass count of a pixel
// is the number of volume faces crossed by the segment from the eye to the surface seen there.
// The eye and every visible surface lie in H, the intersection of the receiver bounds, and H is
// convex, so that segment lies in H: only the part of each side inside H matters. The side of
// AB is the set A + s·(B - A) + t·L with 0 <= s <= 1 and 0 <= t <= 10. Along the light, the point
// leaves bound i at t = f_i(s), and f_i is linear in s, so a side cut by the straight line
// between f_j(A) and f_j(B) for any one bound j is exactly the side up to bound j, which holds
// all of the side that lies in H (inside H, t <= f_i(s) for every i). When f_j stays within the
// full length at both ends, the cut side is also no larger than the full one inside H. Clamping
// a negative reach to 0 (the corner already outside bound j) only keeps a piece outside H.
// Neighbouring edges may pick different bounds for a shared corner; the gap that opens between
// their far ends lies beyond the nearer bound, outside H, where no eye segment passes.
std::optional<std::pair<float, float>> EdgeReach(const D3DVECTOR& A, const D3DVECTOR& B,
                                                 const D3DVECTOR& ObjectLight, const D3DMATRIX& World,
                                                 std::span<const THalfSpace> Bounds) {
    const D3DVECTOR WorldA = ToWorld(A, World), WorldB = ToWorld(B, World);
    const D3DVECTOR WorldLight = DirectionToWorld(ObjectLight, World);
    std::optional<std::pair<float, float>> Best;
    float BestSum = 2 * ExtrusionLength;
    for (const THalfSpace& Bound : Bounds) {
        const D3DVECTOR Normal{Bound.A, Bound.B, Bound.C};
        const float Approach = Dot(Normal, WorldLight);
        if (!(Approach < 0)) continue; // the light never carries the side out of this bound
        const float ReachA = std::max(-(Dot(Normal, WorldA) + Bound.D) / Approach, 0.0f);
        const float ReachB = std::max(-(Dot(Normal, WorldB) + Bound.D) / Approach, 0.0f);
        if (!(ReachA <= ExtrusionLength && ReachB <= ExtrusionLength)) continue;
        if (ReachA + ReachB < BestSum) {
            BestSum = ReachA + ReachB;
            Best = std::pair{ReachA, ReachB};
        }
    }
    return Best;
}

// The signed distance of P from the plane of H, in H's units.
float PlaneValue(const THalfSpace& H, const D3DVECTOR& P) {
    return H.A * P.x + H.B * P.y + H.C * P.z + H.D;
}

} // namespace

bool FullLengthShadowVolumes = false;

std::size_t TShadowVolume::HomeSlot(std::uint16_t A, std::uint16_t B) const {
    const std::uint32_t Key = A < B ? (std::uint32_t{A} << 16) | B : (std::uint32_t{B} << 16) | A;
    std::uint32_t Hash = Key * 0x9E3779B1u; // Fibonacci hashing spreads neighbouring indices
    Hash ^= Hash >> 15;
    return Hash & (EdgeSlots.size() - 1);
}

std::size_t TShadowVolume::SlotOfPosition(std::int32_t Position) const {
    const std::size_t Mask = EdgeSlots.size() - 1;
    std::size_t Slot = HomeSlot(Edges[2 * Position], Edges[2 * Position + 1]);
    while (!SlotUsed(Slot) || EdgeSlots[Slot].Position != static_cast<std::uint32_t>(Position))
        Slot = (Slot + 1) & Mask;
    return Slot;
}

void TShadowVolume::InsertSlot(std::int32_t Position) {
    const std::size_t Mask = EdgeSlots.size() - 1;
    std::size_t Slot = HomeSlot(Edges[2 * Position], Edges[2 * Position + 1]);
    while (SlotUsed(Slot))
        Slot = (Slot + 1) & Mask;
    EdgeSlots[Slot] = {EdgeStamp, static_cast<std::uint32_t>(Position)};
}

void TShadowVolume::EraseSlot(std::size_t Slot) {
    // Linear probing without tombstones: later slots of the same run move back into the gap
    // unless their home lies after the gap, so every lookup still finds its edge.
    const std::size_t Mask = EdgeSlots.size() - 1;
    std::size_t Gap = Slot;
    for (std::size_t Next = (Gap + 1) & Mask; SlotUsed(Next); Next = (Next + 1) & Mask) {
        const std::uint32_t Position = EdgeSlots[Next].Position;
        const std::size_t Home = HomeSlot(Edges[2 * Position], Edges[2 * Position + 1]);
        // Distances along the ring from the home: the entry may fill the gap only if the gap
        // lies between its home and where it sits now.
        if (((Next - Home) & Mask) >= ((Next - Gap) & Mask)) {
            EdgeSlots[Gap] = EdgeSlots[Next];
            Gap = Next;
        }
    }
    EdgeSlots[Gap].Stamp = 0;
}

void TShadowVolume::RebuildEdgeIndex(std::size_t Room) {
    std::size_t Size = 16;
    while (Size < 2 * Room)
        Size *= 2;
    if (EdgeSlots.size() < Size) {
        EdgeSlots.assign(Size, TEdgeSlot{});
        EdgeStamp = 0;
    }
    // Stamp 0 marks a free slot; when the stamps run out, every slot is freed for real.
    if (++EdgeStamp == 0) {
        std::fill(EdgeSlots.begin(), EdgeSlots.end(), TEdgeSlot{});
        EdgeStamp = 1;
    }
    for (std::int32_t I = 0; I < EdgeCount; ++I)
        InsertSlot(I);
    IndexedEdgeCount = EdgeCount;
}

void TShadowVolume::AddEdge(std::uint16_t A, std::uint16_t B) {
    const std::size_t Wanted = static_cast<std::size_t>(std::max(EdgeCount, 0)) + 1;
    if (IndexedEdgeCount != EdgeCount || 2 * Wanted > EdgeSlots.size()) RebuildEdgeIndex(2 * Wanted);
    // An edge met a second time is shared by two lit faces and is no silhouette edge. The list
    // holds each undirected edge at most once, so the table's answer is the one a scan of the
    // list from its start would give.
    const std::size_t Mask = EdgeSlots.size() - 1;
    std::size_t Slot = HomeSlot(A, B);
    for (; SlotUsed(Slot); Slot = (Slot + 1) & Mask) {
        const std::int32_t I = static_cast<std::int32_t>(EdgeSlots[Slot].Position);
        const std::uint16_t EA = Edges[2 * I], EB = Edges[2 * I + 1];
        if ((EA == A && EB == B) || (EA == B && EB == A)) {
            EraseSlot(Slot);
            const std::int32_t Last = EdgeCount - 1;
            if (I != Last) {
                // The last pair takes the freed place, in the list and in the table.
                EdgeSlots[SlotOfPosition(Last)].Position = static_cast<std::uint32_t>(I);
                Edges[2 * I] = Edges[2 * Last];
                Edges[2 * I + 1] = Edges[2 * Last + 1];
            }
            --EdgeCount;
            IndexedEdgeCount = EdgeCount;
            return;
        }
    }
    if (Edges.size() < 2 * static_cast<std::size_t>(EdgeCount) + 2)
        Edges.resize(2 * static_cast<std::size_t>(EdgeCount) + 2);
    Edges[2 * EdgeCount] = A;
    Edges[2 * EdgeCount + 1] = B;
    EdgeSlots[Slot] = {EdgeStamp, static_cast<std::uint32_t>(EdgeCount)};
    ++EdgeCount;
    IndexedEdgeCount = EdgeCount;
}

void TShadowVolume::BuildVolumeFrom(std::span<const TModelVertex> CasterVertices,
                                    D3DPRIMITIVETYPE PrimitiveType, std::int32_t PrimitiveCount,
                                    const D3DVECTOR& ObjectLight, const D3DMATRIX* World) {
    VertexCount = 0;
    EdgeCount = 0;
    LitFaces.clear();
    CapVertices.clear();
    if (Vertices.empty()) Vertices.resize(InitialVolumeRoom);
    const std::int32_t FaceCount = std::max(PrimitiveCount, 0);
    // Room for three edges per face; the vector keeps its room from caster to caster.
    if (Edges.size() < 6 * static_cast<std::size_t>(FaceCount))
        Edges.resize(6 * static_cast<std::size_t>(FaceCount));
    // The edge table starts empty, with room for as many edges as the faces can give.
    RebuildEdgeIndex(3 * static_cast<std::size_t>(FaceCount));
    if (PrimitiveType != D3DPT_TRIANGLELIST && PrimitiveType != D3DPT_TRIANGLESTRIP) return;

    const std::size_t Available = CasterVertices.size();
    for (std::int32_t P = 0; P < FaceCount; ++P) {
        std::size_t I0, I1, I2;
        if (PrimitiveType == D3DPT_TRIANGLELIST) {
            I0 = 3 * static_cast<std::size_t>(P), I1 = I0 + 1, I2 = I0 + 2;
        } else if (P % 2 == 0) {
            I0 = static_cast<std::size_t>(P), I1 = I0 + 1, I2 = I0 + 2;
        } else {
            // Odd strip triangles run the other way round; swapping keeps them clockwise.
            I2 = static_cast<std::size_t>(P), I1 = I2 + 1, I0 = I2 + 2;
        }
        // A primitive count larger than the buffer would read past it: those faces cast nothing.
        if (std::max({I0, I1, I2}) >= Available) continue;
        const D3DVECTOR P0 = PositionOf(CasterVertices[I0]);
        const D3DVECTOR P1 = PositionOf(CasterVertices[I1]);
        const D3DVECTOR P2 = PositionOf(CasterVertices[I2]);
        // The inward normal of a clockwise front face: its dot with the light's travel is
        // positive on the lit side; an edge-on face counts as lit.
        const D3DVECTOR N = Cross(Subtract(P2, P1), Subtract(P1, P0));
        if (Dot(N, ObjectLight) >= 0) {
            const auto A = static_cast<std::uint16_t>(I0), B = static_cast<std::uint16_t>(I1),
                       C = static_cast<std::uint16_t>(I2);
            AddEdge(A, B);
            AddEdge(B, C);
            AddEdge(C, A);
            LitFaces.insert(LitFaces.end(), {static_cast<std::uint32_t>(I0), static_cast<std::uint32_t>(I1),
                                             static_cast<std::uint32_t>(I2)});
        }
    }

    const D3DVECTOR E{ObjectLight.x * -ExtrusionLength, ObjectLight.y * -ExtrusionLength,
                      ObjectLight.z * -ExtrusionLength};
    const std::size_t Needed = 6 * static_cast<std::size_t>(EdgeCount);
    if (Vertices.size() < Needed) Vertices.resize(Needed);
    const bool Bounded = World && !ReceiverBounds.empty() && !FullLengthShadowVolumes;
    for (std::int32_t I = 0; I < EdgeCount; ++I) {
        const D3DVECTOR A = PositionOf(CasterVertices[Edges[2 * I]]);
        const D3DVECTOR B = PositionOf(CasterVertices[Edges[2 * I + 1]]);
        D3DVECTOR FarA = Subtract(A, E);
        D3DVECTOR FarB = Subtract(B, E);
        if (Bounded) {
            if (const auto Reach = EdgeReach(A, B, ObjectLight, *World, ReceiverBounds)) {
                FarA = Along(A, ObjectLight, Reach->first);
                FarB = Along(B, ObjectLight, Reach->second);
            }
        }
        for (const D3DVECTOR& Position : {A, B, FarA, B, FarB, FarA})
            Vertices[VertexCount++] = Position;
    }
}

void TShadowVolume::BuildNearCap(std::span<const TModelVertex> CasterVertices, const D3DVECTOR& ObjectLight,
                                 const THalfSpace& Near) {
    CapVertices.clear();
    // How fast the light carries a point towards the plane; T(Q) = -(plane at Q) / Approach.
    float Approach = Near.A * ObjectLight.x + Near.B * ObjectLight.y + Near.C * ObjectLight.z;
    // A light (nearly) parallel to the plane sweeps the face's own crossing of the plane along
    // it: tilting it by a millionth keeps that band (the face's points within T <= 10 of the
    // plane) and its sweep, and keeps the division finite.
    const float Least = 1e-6f * std::sqrt(Near.A * Near.A + Near.B * Near.B + Near.C * Near.C) *
                        std::sqrt(Dot(ObjectLight, ObjectLight));
    if (!(Least > 0)) return;
    if (std::abs(Approach) < Least) Approach = Approach < 0 ? -Least : Least;
    const std::size_t Available = CasterVertices.size();
    for (std::size_t F = 0; F + 2 < LitFaces.size(); F += 3) {
        if (std::max({LitFaces[F], LitFaces[F + 1], LitFaces[F + 2]}) >= Available) continue;
        // The face's point Q reaches the plane at Q + T(Q)·L; T is linear over the face, so the
        // face's part that reaches it within the volume's length (0 <= T <= ExtrusionLength) is
        // the face clipped at two lines: at most five corners.
        struct TCorner {
            D3DVECTOR P;
            float T;
        };
        TCorner Polygon[5], Clipped[5];
        int Count = 0;
        for (int K = 0; K < 3; ++K) {
            const D3DVECTOR P = PositionOf(CasterVertices[LitFaces[F + K]]);
            Polygon[Count++] = {P, -PlaneValue(Near, P) / Approach};
        }
        for (const float Sign : {1.0f, -1.0f}) {
            // Keep Sign·(T - Limit) >= 0: T >= 0, then T <= ExtrusionLength.
            const float Limit = Sign > 0 ? 0.0f : ExtrusionLength;
            int Kept = 0;
            for (int K = 0; K < Count; ++K) {
                const TCorner& A = Polygon[K];
                const TCorner& B = Polygon[(K + 1) % Count];
                const float DA = Sign * (A.T - Limit), DB = Sign * (B.T - Limit);
                if (DA >= 0) Clipped[Kept++] = A;
                if ((DA >= 0) != (DB >= 0) && Kept < 5) {
                    const float S = DA / (DA - DB);
                    // The new corner lies at the limit exactly: T may be large on both sides.
                    Clipped[Kept++] = {Along(A.P, Subtract(B.P, A.P), S), Limit};
                }
            }
            Count = Kept;
            std::copy(Clipped, Clipped + Count, Polygon);
            if (Count < 3) break;
        }
        if (Count < 3) continue;
        D3DVECTOR OnPlane[5];
        for (int K = 0; K < Count; ++K)
            OnPlane[K] = Along(Polygon[K].P, ObjectLight, Polygon[K].T);
        for (int K = 1; K + 1 < Count; ++K)
            CapVertices.insert(CapVertices.end(), {OnPlane[0], OnPlane[K], OnPlane[K + 1]});
    }
}
