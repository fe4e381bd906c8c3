// kreModells: the engine's drawable object, the procedural models built from a handful of
// parameters, groups of models placed as one, and the stencil shadow volumes of one light.
#pragma once

#include "d3d9/RefPtr.h"
#include "d3d9/d3d9.h"
#include "d3dx/d3dx9math.h"
#include "engine/kreClasses.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class TkreD3D;

// The one vertex layout of every model: position, normal (not always unit length: some
// generators tilt normals on purpose to light a surface brighter or darker), one texture pair.
struct TModelVertex {
    float X, Y, Z;
    float NX, NY, NZ;
    float U, V;
};
static_assert(sizeof(TModelVertex) == 32, "the device reads models with a 32-byte stride");

inline constexpr DWORD ModelVertexFVF = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1; // 274
static_assert(ModelVertexFVF == 274);
inline constexpr std::int32_t ModelVertexStride = 32;

// The integer nearest to X, halves going to the even neighbour: nearest(2.5) = 2, (3.5) = 4.
std::int32_t Nearest(float X);

// Which side of a shape lies on the local origin: the shape is moved by (SX·hX, SY·hY).
struct TAlignSigns {
    float SX, SY;
};
TAlignSigns AlignSigns(std::uint8_t Align);

// Counts a generator computes before it creates its buffer.
struct TShapeLayout {
    std::int32_t VertexCount = 0;
    std::int32_t PrimitiveCount = 0;
};

class TkreV3D : public TkreObject {
public:
    explicit TkreV3D(TkreD3D* D3D); // Create
    ~TkreV3D() override;            // Destroy

    void ResetMaterial(float Brightness);
    void UpdateWorld();
    void SetRenderStates(bool ResetBlend);
    void DrawGeometry();
    void Render();
    void RenderSphereMapped(bool StatesSet, bool NoTexture);
    void ComputeNormals();

    std::int32_t PrimitiveCount = 0;
    std::int32_t VertexStride = 0;
    bool Translucent = false;
    TkreD3D* D3D = nullptr; // not owned: the engine's device wrapper outlives every model
    D3DXVECTOR3 GroupPosition;
    RefPtr<IDirect3DVertexBuffer9> VertexBuffer;
    RefPtr<IDirect3DIndexBuffer9> IndexBuffer;
    std::int32_t VertexCount = 0;
    D3DPRIMITIVETYPE PrimitiveType = D3DPT_TRIANGLELIST;
    DWORD FVF = 0;
    bool ColorBlend = false;
    DWORD ShadeMode = D3DSHADE_GOURAUD;
    DWORD FillMode = D3DFILL_SOLID;
    DWORD TexCoordIndex = D3DTSS_TCI_CAMERASPACENORMAL;
    DWORD ColorOp = D3DTOP_MODULATE;
    DWORD CullMode = D3DCULL_CW;
    bool Textured = false;
    RefPtr<IDirect3DTexture9> Texture;       // shared with other objects
    RefPtr<IDirect3DTexture9> SphereTexture; // shared with other objects
    D3DMATRIX World{};
    D3DMATERIAL9 Material{};
    D3DXVECTOR3 Position;
    D3DXVECTOR3 Rotation; // radians: pitch about X, yaw about Y, roll about Z
    D3DXVECTOR3 GroupRotation;

protected:
    IDirect3DDevice9* Device() const;
    // Stage-0 colour from texture and diffuse, blended SRCCOLOR/DESTCOLOR, never culled and
    // never writing depth.
    void ApplyColorBlendStates();
};

// The smoothed normals of an indexed triangle list, as ComputeNormals writes them into the
// vertex buffer: every referenced vertex gets the normalised mean of the normals of the faces
// that use it. Corners outside Vertices are left out.
void ComputeSmoothedNormals(std::span<TModelVertex> Vertices, std::span<const std::int16_t> Indices,
                            std::int32_t PrimitiveCount);

// One ring of a lathe's profile.
struct TProfileRing {
    float RadiusX = 0;
    float RadiusZ = 0;
    float Height = 0;
};

class TcvnObject : public TkreV3D {
public:
    explicit TcvnObject(TkreD3D* D3D) : TkreV3D(D3D) {}

    void BuildPlane(bool KeepSettings);
    void BuildBox(bool KeepSettings);
    void BuildCylinder(bool KeepSettings);
    void BuildCone(bool KeepSettings);
    void BuildSphere(bool KeepSettings);
    void BuildDisc(bool KeepSettings);
    void BuildTerrain(bool KeepSettings);
    void BuildLathe(bool KeepSettings);

    void Draw(bool Wireframe, bool KeepStates);
    void DrawIndexed(bool Wireframe, bool KeepStates);

    // The geometry of each shape from the parameter fields: the counts first, then the
    // vertices in drawing order into a span of exactly VertexCount entries. The Build…
    // methods write them straight into the locked vertex buffer.
    TShapeLayout PlaneLayout() const;
    void WritePlane(std::span<TModelVertex> Out) const;
    TShapeLayout BoxLayout() const;
    void WriteBox(std::span<TModelVertex> Out) const;
    TShapeLayout DiscLayout() const;
    void WriteDisc(std::span<TModelVertex> Out) const;
    TShapeLayout CylinderLayout() const;
    void WriteCylinder(std::span<TModelVertex> Out) const;
    TShapeLayout ConeLayout() const;
    void WriteCone(std::span<TModelVertex> Out) const;
    TShapeLayout SphereLayout() const;
    void WriteSphere(std::span<TModelVertex> Out) const;
    TShapeLayout LatheLayout() const;
    void WriteLathe(std::span<TModelVertex> Out) const;
    // The terrain draws its heights from the program's one random generator, so writing its
    // vertices advances that generator by one draw per inner vertex. Normals are not written.
    TShapeLayout TerrainLayout() const;
    void WriteTerrainVertices(std::span<TModelVertex> Out) const;
    void WriteTerrainIndices(std::span<std::uint16_t> Out) const;
    // What BuildLathe does to Profile before it reads it.
    void PrepareLatheProfile(bool KeepSettings);

    std::uint8_t Shape = 0; // 0 plane, 1 box, 2 cylinder, 3 cone, 4 sphere, 5 disc, 6 terrain, 7 lathe
    bool SphereMapped = false;
    bool Transparent = false;
    float Param1 = 0, Param2 = 0, Param3 = 0, Param4 = 0, Param5 = 0, Param6 = 0;
    std::array<TProfileRing, 20> Profile{};
    bool Capped = false;
    bool Half = false;
    bool StretchTexture = false;
    std::uint8_t Align = 0;
    D3DXVECTOR3 LocalPosition;

private:
    // The procedure all generators share: counts, a new vertex buffer, the vertices written
    // into it by Write. False when the buffer could not be created or locked.
    template <typename WriteFn>
    bool BuildShape(std::uint8_t ShapeNumber, D3DPRIMITIVETYPE Type, DWORD DefaultCullMode, bool KeepSettings,
                    const TShapeLayout& Layout, WriteFn&& Write);
    template <bool Indexed>
    void DrawModel(bool Wireframe, bool KeepStates);
};

// Several models placed and turned as one; the members are not owned.
class TcvnObjectSet : public TkreObject {
public:
    TcvnObjectSet() = default; // Create
    void Add(TcvnObject* Item);
    void Draw(bool KeepStates);

    std::vector<TcvnObject*> Items;
    D3DXVECTOR3 Position;
    D3DXVECTOR3 Rotation;
};

// A vertex of the darkening quad: screen pixels, already transformed, and a colour.
struct TShadowQuadVertex {
    float X, Y, Z, RHW;
    D3DCOLOR Color;
};
static_assert(sizeof(TShadowQuadVertex) == 20);
inline constexpr DWORD ShadowQuadFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE; // 68

// A world-space half space: the points with A·x + B·y + C·z + D >= 0.
struct THalfSpace {
    float A = 0, B = 0, C = 0, D = 0;
};

// Depth-pass stencil shadows of one directional light.
class TShadowVolume : public TkreObject {
public:
    explicit TShadowVolume(TkreD3D* D3D); // Create

    void AddEdge(std::uint16_t A, std::uint16_t B);
    void BuildVolume(TkreV3D& Obj);
    void DrawVolume();
    void BeginVolumes();
    void RenderVolume();
    void EndVolumes();
    void DrawShadow();

    // The volume of one caster from its positions (32-byte vertices, object space) and its
    // object-space light direction; BuildVolume feeds it from the locked vertex buffer. With the
    // caster's world matrix, the volume ends where it leaves ReceiverBounds.
    void BuildVolumeFrom(std::span<const TModelVertex> CasterVertices, D3DPRIMITIVETYPE PrimitiveType,
                         std::int32_t PrimitiveCount, const D3DVECTOR& ObjectLight,
                         const D3DMATRIX* World = nullptr);
    // The near cap of the volume BuildVolumeFrom last built from the same caster: the part of
    // the plane Near (object space: the points with A·x + B·y + C·z + D = 0, just inside the view's
    // near plane) that lies inside the volume, as triangles in CapVertices. Every lit face's
    // prism (the face swept along the light over the volume's full length) crosses the plane in
    // a triangle cut to the prism's length; where n of them overlap, a pixel's count starts from
    // n rather than 0 (the eye, or the near plane in front of it, lies inside the volume).
    void BuildNearCap(std::span<const TModelVertex> CasterVertices, const D3DVECTOR& ObjectLight,
                      const THalfSpace& Near);
    // Whether the current volume, drawn with World and the view, projection and viewport read at
    // BeginVolumes, can touch the viewport; when it can, its pixel rectangle joins ShadowRect.
    bool ClaimScreenBounds(const D3DMATRIX& World);

    TkreD3D* D3D = nullptr; // not owned
    RefPtr<IDirect3DVertexBuffer9> QuadBuffer;
    std::int32_t VertexCount = 0;
    // The current volume's near cap (object space, three positions a triangle), drawn before its
    // sides; empty unless the volume reaches the near plane inside its length.
    std::vector<D3DVECTOR> CapVertices;
    // The lit faces of the current caster, three vertex indices each, for the near cap.
    std::vector<std::uint32_t> LitFaces;
    // Positions of the current caster's volume, six per silhouette edge. It grows to the
    // largest caster seen and keeps that room, so frames after the first allocate nothing.
    std::vector<D3DVECTOR> Vertices;
    // Silhouette edges as pairs of vertex indices; reused from caster to caster.
    std::vector<std::uint16_t> Edges;
    std::int32_t EdgeCount = 0;
    bool Enabled = false;
    D3DXVECTOR3 LightDirection;
    // World-space half spaces (a·x + b·y + c·z + d >= 0) that together hold the eye and every
    // point the depth buffer can hold in the current view: every visible surface, and the far
    // plane wherever nothing is drawn; the production sets them per view. A volume leaves them
    // only where no eye ray ends, so it is extruded no further than to their boundary. Empty:
    // the full length.
    std::vector<THalfSpace> ReceiverBounds;
    // The pixels (render-target coordinates, right and bottom exclusive) the volumes rendered
    // since BeginVolumes may have marked; DrawShadow darkens only there. Empty when right <= left.
    RECT ShadowRect{};

private:
    // The whole back buffer, as the darkening quad covers it.
    float QuadWidth = 0, QuadHeight = 0;
    // The view, projection and viewport the volumes are drawn with, read at BeginVolumes.
    D3DXMATRIX ViewProjection;
    D3DVIEWPORT9 Viewport{};
    bool VolumesBegun = false;

    // Draws CapVertices into the stencil, counting down like a side through which an eye ray
    // enters the volume: a ray that starts inside the volume counts as one that entered it.
    void DrawNearCap();

    // Where each listed edge sits in Edges, by its unordered pair, so that AddEdge finds an edge
    // in constant time instead of scanning the list: open addressing with linear probing. A slot
    // belongs to the table only while its stamp is the current one, so starting afresh costs
    // nothing; the table follows EdgeCount and is rebuilt from Edges whenever the count was
    // changed behind its back.
    struct TEdgeSlot {
        std::uint32_t Stamp = 0;
        std::uint32_t Position = 0;
    };
    std::vector<TEdgeSlot> EdgeSlots;
    std::uint32_t EdgeStamp = 0;
    std::int32_t IndexedEdgeCount = 0;

    std::size_t HomeSlot(std::uint16_t A, std::uint16_t B) const;
    bool SlotUsed(std::size_t Slot) const { return EdgeSlots[Slot].Stamp == EdgeStamp; }
    // The slot holding the edge at Position (which must be listed).
    std::size_t SlotOfPosition(std::int32_t Position) const;
    void InsertSlot(std::int32_t Position);
    void EraseSlot(std::size_t Slot);
    // Forgets every slot and indexes the listed edges again, with room for at least Room edges.
    void RebuildEdgeIndex(std::size_t Room);
};

// The one shadow volume; the engine creates it right after the device and frees it before.
extern std::unique_ptr<TShadowVolume> ShadowVolume;

// For comparisons only: every volume keeps its full length whatever ReceiverBounds say (false
// in the show).
extern bool FullLengthShadowVolumes;

// Builds the caster's volume and renders it into the stencil buffer.
void CastShadow(TkreV3D& Obj);
