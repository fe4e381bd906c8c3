// kreModells: the silhouette of a caster's lit side and its extrusion into a shadow volume.
#include "models/kreModells.h"

#include <algorithm>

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

} // namespace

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
                                    const D3DVECTOR& ObjectLight) {
    VertexCount = 0;
    EdgeCount = 0;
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
        }
    }

    const D3DVECTOR E{ObjectLight.x * -ExtrusionLength, ObjectLight.y * -ExtrusionLength,
                      ObjectLight.z * -ExtrusionLength};
    const std::size_t Needed = 6 * static_cast<std::size_t>(EdgeCount);
    if (Vertices.size() < Needed) Vertices.resize(Needed);
    for (std::int32_t I = 0; I < EdgeCount; ++I) {
        const D3DVECTOR A = PositionOf(CasterVertices[Edges[2 * I]]);
        const D3DVECTOR B = PositionOf(CasterVertices[Edges[2 * I + 1]]);
        const D3DVECTOR FarA = Subtract(A, E);
        const D3DVECTOR FarB = Subtract(B, E);
        for (const D3DVECTOR& Position : {A, B, FarA, B, FarB, FarA})
            Vertices[VertexCount++] = Position;
    }
}
