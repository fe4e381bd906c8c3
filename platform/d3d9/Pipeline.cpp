/*
 * Turns the Direct3D device's fixed-function state and draw calls into OpenGL. The device's change
 * notices only set dirty bits or bump per-group uniform versions, and nothing reaches GL until a
 * draw runs Prepare. Prepare sends dirty fixed state through shadows of GL's values, refreshes
 * samplers and texture bindings, rebuilds the program key when needed, finds or compiles its
 * program and uploads the uniform groups that program has not yet seen. Each draw then sets vertex
 * pointers, from the device's buffers or from streaming rings for memory draws, and issues the GL
 * draw, handling base vertices per profile.
 */
#include "d3d9/Pipeline.h"

#include "d3d9/Device.h"
#include "d3d9/DrawMode.h"
#include "d3d9/FixedFunction.h"
#include "d3d9/GlContext.h"
#include "d3d9/GlDesktop.h"
#include "d3d9/GlProfile.h"
#include "profile/Zones.h"
#include "win32/Win32Internal.h"

#include <GlApi.h>

#include <array>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace d3d9 {
namespace {

// Direct3D puts pixel centres on integer coordinates, GL on half-integers: everything is moved
// by half a pixel. A hair less than half keeps edges that fall exactly on a centre on
// Direct3D's side of the top-left rule whatever GL's own tie rule is (a quad from y = 75 to
// y = 526 covers rows 75 … 525).
constexpr float kPixelCentreShift = 0.5f - 1.0f / 128.0f;

// Bits of DirtyFlags, one per group of GL state that a draw must apply again. ApplyFixedState
// clears the fixed-state groups, ApplyTextures clears DirtyTextures and Prepare clears DirtyKey.
// DirtyAll sets every bit, so after InvalidateAll every group is applied on the next draw.
enum Dirty : unsigned {
    DirtyBlend = 1u << 0,
    DirtyDepth = 1u << 1,
    DirtyStencil = 1u << 2,
    DirtyRaster = 1u << 3,
    DirtyKey = 1u << 4,
    DirtyViewport = 1u << 5,
    DirtyTextures = 1u << 6,
    DirtyStream = 1u << 7,
    DirtyAll = 0xFFFFFFFFu,
};

// Maps a render state to the dirty group whose GL calls depend on it. States that change only the
// generated program (lighting, fog modes, shading, alpha test) go to DirtyKey, so the next draw
// rebuilds the key and may switch programs. 0 means the state reaches GL only through a uniform
// group versioned in RenderStateChanged, or not at all.
unsigned GroupOf(DWORD state) {
    switch (state) {
    case D3DRS_ALPHABLENDENABLE:
    case D3DRS_SRCBLEND:
    case D3DRS_DESTBLEND:
    case D3DRS_BLENDOP:
    case D3DRS_SEPARATEALPHABLENDENABLE:
    case D3DRS_SRCBLENDALPHA:
    case D3DRS_DESTBLENDALPHA:
    case D3DRS_BLENDOPALPHA:
    case D3DRS_BLENDFACTOR:
    case D3DRS_COLORWRITEENABLE:
        return DirtyBlend;
    case D3DRS_ZENABLE:
    case D3DRS_ZFUNC:
    case D3DRS_ZWRITEENABLE:
    case D3DRS_DEPTHBIAS:
    case D3DRS_SLOPESCALEDEPTHBIAS:
        return DirtyDepth;
    case D3DRS_STENCILENABLE:
    case D3DRS_STENCILFAIL:
    case D3DRS_STENCILZFAIL:
    case D3DRS_STENCILPASS:
    case D3DRS_STENCILFUNC:
    case D3DRS_STENCILREF:
    case D3DRS_STENCILMASK:
    case D3DRS_STENCILWRITEMASK:
    case D3DRS_TWOSIDEDSTENCILMODE:
    case D3DRS_CCW_STENCILFAIL:
    case D3DRS_CCW_STENCILZFAIL:
    case D3DRS_CCW_STENCILPASS:
    case D3DRS_CCW_STENCILFUNC:
        return DirtyStencil;
    case D3DRS_CULLMODE:
    case D3DRS_FILLMODE:
    case D3DRS_SCISSORTESTENABLE:
        return DirtyRaster;
    case D3DRS_LIGHTING:
    case D3DRS_NORMALIZENORMALS:
    case D3DRS_COLORVERTEX:
    case D3DRS_DIFFUSEMATERIALSOURCE:
    case D3DRS_AMBIENTMATERIALSOURCE:
    case D3DRS_EMISSIVEMATERIALSOURCE:
    case D3DRS_FOGENABLE:
    case D3DRS_FOGVERTEXMODE:
    case D3DRS_FOGTABLEMODE:
    case D3DRS_RANGEFOGENABLE:
    case D3DRS_SHADEMODE:
    case D3DRS_ALPHATESTENABLE:
    case D3DRS_ALPHAFUNC:
        return DirtyKey;
    default:
        return 0; // uniforms (colours, distances, reference values) are versioned instead
    }
}

// Unknown values, D3DCMP_ALWAYS among them, fall to GL_ALWAYS, so an unexpected compare state
// passes every fragment rather than failing it.
GLenum CompareFunc(DWORD func) {
    switch (func) {
    case D3DCMP_NEVER:
        return GL_NEVER;
    case D3DCMP_LESS:
        return GL_LESS;
    case D3DCMP_EQUAL:
        return GL_EQUAL;
    case D3DCMP_LESSEQUAL:
        return GL_LEQUAL;
    case D3DCMP_GREATER:
        return GL_GREATER;
    case D3DCMP_NOTEQUAL:
        return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL:
        return GL_GEQUAL;
    default:
        return GL_ALWAYS;
    }
}

// D3DBLEND_BOTHSRCALPHA and D3DBLEND_BOTHINVSRCALPHA do not reach this switch: ApplyFixedState
// rewrites them into a source and destination pair first. Any unmatched value gives GL_ONE.
GLenum BlendFactor(DWORD blend) {
    switch (blend) {
    case D3DBLEND_ZERO:
        return GL_ZERO;
    case D3DBLEND_ONE:
        return GL_ONE;
    case D3DBLEND_SRCCOLOR:
        return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR:
        return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA:
        return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA:
        return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA:
        return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA:
        return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR:
        return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR:
        return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT:
        return GL_SRC_ALPHA_SATURATE;
    case D3DBLEND_BLENDFACTOR:
        return GL_CONSTANT_COLOR;
    case D3DBLEND_INVBLENDFACTOR:
        return GL_ONE_MINUS_CONSTANT_COLOR;
    default:
        return GL_ONE;
    }
}

// Whether the blend gives back the destination unchanged: source times zero, destination times
// one, added (or the source subtracted from the destination), for the colour and the alpha.
bool KeepsDestination(const auto& rs) {
    // ADD computes src × 0 + dst × 1 and REVSUBTRACT computes dst × 1 − src × 0, and both give
    // dst. SUBTRACT would give −dst, and MIN or MAX depend on the source, so neither counts.
    const auto keeps = [](DWORD src, DWORD dst, DWORD op) {
        return src == D3DBLEND_ZERO && dst == D3DBLEND_ONE &&
               (op == D3DBLENDOP_ADD || op == D3DBLENDOP_REVSUBTRACT);
    };
    if (!keeps(rs[D3DRS_SRCBLEND], rs[D3DRS_DESTBLEND], rs[D3DRS_BLENDOP])) return false;
    // With separate alpha blending off, alpha blends with the colour factors already checked
    // above, so the colour test alone decides.
    return rs[D3DRS_SEPARATEALPHABLENDENABLE] == 0 ||
           keeps(rs[D3DRS_SRCBLENDALPHA], rs[D3DRS_DESTBLENDALPHA], rs[D3DRS_BLENDOPALPHA]);
}

// D3DBLENDOP_ADD and any unknown operation add.
GLenum BlendEquation(DWORD op) {
    switch (op) {
    case D3DBLENDOP_SUBTRACT:
        return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT:
        return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN:
        return GL_MIN;
    case D3DBLENDOP_MAX:
        return GL_MAX;
    default:
        return GL_FUNC_ADD;
    }
}

// Direct3D's saturating INCRSAT and DECRSAT are GL's clamping INCR and DECR, while its wrapping
// INCR and DECR are GL's _WRAP operations. Unknown values keep the stored stencil value.
GLenum StencilOp(DWORD op) {
    switch (op) {
    case D3DSTENCILOP_ZERO:
        return GL_ZERO;
    case D3DSTENCILOP_REPLACE:
        return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT:
        return GL_INCR;
    case D3DSTENCILOP_DECRSAT:
        return GL_DECR;
    case D3DSTENCILOP_INVERT:
        return GL_INVERT;
    case D3DSTENCILOP_INCR:
        return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR:
        return GL_DECR_WRAP;
    default:
        return GL_KEEP;
    }
}

// D3DTADDRESS_WRAP and any unknown mode repeat.
GLenum AddressMode(DWORD mode) {
    switch (mode) {
    case D3DTADDRESS_MIRROR:
        return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP:
        return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER:
        // The show samples no border: ES (WebGL) clamps to the edge instead.
        if (!GlIsEs()) return gldesktop::ClampToBorderMode();
        WarnMissingOnEs("border addressing");
        return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_MIRRORONCE:
        // On ES, mirror-once falls back to plain mirrored repeat without a warning, unlike border
        // addressing above.
        return GlIsEs() ? GLenum{GL_MIRRORED_REPEAT} : gldesktop::MirrorOnceMode();
    default:
        return GL_REPEAT;
    }
}

// Splits a D3DCOLOR 0xAARRGGBB into r, g, b, a floats in 0…1. For example, 0x80FF0000 gives 1, 0,
// 0 and 128 / 255 ≈ 0.502.
void Colour(D3DCOLOR c, float out[4]) {
    out[0] = ((c >> 16) & 0xFF) / 255.0f;
    out[1] = ((c >> 8) & 0xFF) / 255.0f;
    out[2] = (c & 0xFF) / 255.0f;
    out[3] = ((c >> 24) & 0xFF) / 255.0f;
}

// Row-major product a × b. With Direct3D's row vectors, v × (World × View) applies the world
// matrix first, which is how UploadUniforms builds world-view.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
    D3DMATRIX r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] =
                a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    return r;
}

// The inverse transpose of the upper 3 × 3 of m, row-major: normals times it stay normal.
void NormalMatrix(const D3DMATRIX& m, float out[9]) {
    const float a = m._11, b = m._12, c = m._13, d = m._21, e = m._22, f = m._23, g = m._31, h = m._32,
                i = m._33;
    const float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    const float D = -(b * i - c * h), E = a * i - c * g, F = -(a * h - b * g);
    const float G = b * f - c * e, H = -(a * f - c * d), I = a * e - b * d;
    // Determinant by expansion along the first row. A singular matrix (det 0) yields an all-zero
    // normal matrix instead of a division by zero.
    const float det = a * A + b * B + c * C;
    const float s = det != 0.0f ? 1.0f / det : 0.0f;
    // inverse = adjugate / det with adjugate = cofactors transposed; its transpose is the
    // cofactor matrix itself.
    const float cof[9] = {A, B, C, D, E, F, G, H, I};
    for (int k = 0; k < 9; ++k)
        out[k] = cof[k] * s;
}

struct Vec3 {
    float x, y, z;
};

// Row vector times the upper 3 × 3 of m: rotation and scale only, with no translation.
// UploadUniforms adds the translation row itself when it moves a light position.
Vec3 TransformDirection(const D3DVECTOR& v, const D3DMATRIX& m) {
    return {v.x * m._11 + v.y * m._21 + v.z * m._31, v.x * m._12 + v.y * m._22 + v.z * m._32,
            v.x * m._13 + v.y * m._23 + v.z * m._33};
}

// A zero-length vector comes back unchanged instead of as NaNs.
Vec3 Normalised(Vec3 v) {
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return l > 0.0f ? Vec3{v.x / l, v.y / l, v.z / l} : v;
}

// Returns the shader's name, or 0 on a failed compile. On failure the shader is deleted and, when
// log is given, up to 2047 characters of GL's info log are put there; callers treat 0 as failure.
GLuint CompileShader(GLenum type, const std::string& source, std::string* log) {
    GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        if (log) {
            char buffer[2048] = {};
            glGetShaderInfoLog(shader, sizeof buffer, nullptr, buffer);
            *log = buffer;
        }
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// A GL value as GL was last told it, so that a call is sent only when the value changes. Unknown
// after anything outside the pipeline may have touched GL (see Pipeline::InvalidateAll).
template <typename T>
struct Shadowed {
    // Known false means GL's value is not trusted. A default-constructed GlShadow, as
    // InvalidateAll makes, has every entry unknown, so each value is sent again on its next use.
    T Value{};
    bool Known = false;
    // True when GL must be told: the value differs from what GL has, or that is unknown.
    bool Update(const T& value) {
        // The first Update after the entry becomes unknown always answers true, whatever the
        // value.
        if (Known && Value == value) return false;
        Value = value;
        Known = true;
        return true;
    }
};

// One face's stencil function and operations. The defaulted == lets the whole face be shadowed, so
// a change to any field resends both glStencilFuncSeparate and glStencilOpSeparate for that face.
struct StencilFace {
    GLenum Func, Fail, ZFail, Pass;
    GLint Ref;
    GLuint Mask;
    bool operator==(const StencilFace&) const = default;
};

// What the pipeline last sent for each piece of fixed GL state it owns.
struct GlShadow {
    Shadowed<bool> Blend, DepthTest, StencilTest, CullFace, PolygonOffset, Scissor;
    Shadowed<std::array<GLenum, 4>> BlendFunc; // source, destination, source alpha, destination alpha
    Shadowed<std::array<GLenum, 2>> BlendEquation;
    Shadowed<D3DCOLOR> BlendColour;
    Shadowed<DWORD> ColourMask;
    Shadowed<GLenum> DepthFunc, CullSide;
    Shadowed<DWORD> FillMode; // D3DFILL_…
    Shadowed<bool> DepthMask;
    // Compared as the render states' raw bits, so the shadow matches exactly what the device holds
    // with no float comparison.
    Shadowed<std::array<DWORD, 2>> Offset; // float bits: slope, bias
    Shadowed<StencilFace> StencilFront, StencilBack;
    Shadowed<GLuint> StencilWriteMask;
    Shadowed<std::array<GLint, 4>> Viewport;
    Shadowed<std::array<GLint, 4>> ScissorBox; // x, y, width, height
    Shadowed<std::array<float, 2>> DepthRange;
    Shadowed<GLuint> ActiveUnit;
    // Per stage: the texture name last bound to GL_TEXTURE_2D on that stage's unit.
    std::array<Shadowed<GLuint>, kUsedStages> UnitTextures;
    Shadowed<GLuint> VertexArray;
};

void Enable(GLenum capability, bool on) {
    if (on)
        glEnable(capability);
    else
        glDisable(capability);
}

} // namespace

// A linked fixed-function program with its uniform locations. A location of -1 means the generated
// source has no such uniform; GL ignores glUniform calls at -1, so UploadUniforms can call most of
// them unconditionally. Name 0 marks a key whose compile or link failed.
struct Program {
    GLuint Name = 0;
    GLint WorldView = -1, Projection = -1, NormalMatrix = -1, Screen = -1, PixelOffset = -1;
    GLint MatDiffuse = -1, MatAmbient = -1, MatEmissive = -1, Ambient = -1;
    GLint LightDiffuse = -1, LightAmbient = -1, LightPosition = -1, LightDirection = -1,
          LightAttenuation = -1, LightSpot = -1;
    GLint TexMatrix = -1, FogParams = -1, FogColour = -1, TFactor = -1, AlphaRef = -1;
    // The pixel shader constants the linked program really uses, each paired with its location,
    // found by name when the program is built.
    std::vector<std::pair<GLint, PixelShaderConstant>> Constants;
    // The versions of each uniform group this program last received.
    std::uint64_t WorldViewSeen = 0, ProjectionSeen = 0, TexMatricesSeen = 0, MaterialSeen = 0,
                  LightsSeen = 0, MiscSeen = 0, ViewportSeen = 0, ConstantsSeen = 0;
};

// The vertices and indices of the …UP calls are streamed into a ring: each draw appends behind
// the previous one and a full ring is orphaned and begun again. llvmpipe reads vertices while
// the draw call runs, so appending never waits for the rasteriser, and the ring is allocated
// once instead of once per draw.
struct StreamRing {
    GLenum Target;
    // Byte size of the GL buffer's store. It only grows, doubling until a single append fits.
    std::size_t Capacity;
    GLuint Name = 0;
    // Identifies the ring to SetVertexPointers and BindIndices, which cache by serial rather than
    // by GL name.
    std::uint64_t Serial = NewBufferSerial();
    // End offset of the last append; RemakeGlObjects resets it to 0 for the new context.
    std::size_t Used = 0;

    // Writes size bytes at the next multiple of align and answers their offset.
    std::size_t Append(const void* data, std::size_t size, std::size_t align) {
        // Rounds Used up to a multiple of align. For example, Used 100 and align 24 give offset
        // 120, so that 120 / 24 = 5 is a whole vertex index.
        std::size_t offset = (Used + align - 1) / align * align;
        // When the data does not fit behind the last draw, glBufferData with null gives a fresh
        // store and writing starts again at 0; draws already issued keep reading the old store.
        // The ring's buffer must be bound to Target beforehand, which both memory draws do.
        if (offset + size > Capacity) {
            while (Capacity < size)
                Capacity *= 2;
            glBufferData(Target, static_cast<GLsizeiptr>(Capacity), nullptr, GL_STREAM_DRAW);
            offset = 0;
        }
        glBufferSubData(Target, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(size), data);
        Used = offset + size;
        return offset;
    }
};

struct Pipeline::Impl {
    explicit Impl(Device& device) : Dev(device) {}

    Device& Dev;
    // Starts as DirtyAll, so the first draw applies every group.
    unsigned DirtyFlags = DirtyAll;
    // Versions of each uniform group: a program sends a group only when it has not seen its
    // current version. Lights are sent in view space, so the view matrix versions them too.
    std::uint64_t WorldViewVersion = 1, ProjectionVersion = 1, TexMatricesVersion = 1, MaterialVersion = 1,
                  LightsVersion = 1, MiscVersion = 1, ViewportVersion = 1, ConstantsVersion = 1;
    // World × view and its normal matrix, computed once per version whatever the programs.
    std::uint64_t WorldViewComputed = 0;
    D3DMATRIX WorldView{};
    float Normal[9] = {};
    GlShadow Shadow;
    std::unordered_map<FixedFunctionKey, Program, FixedFunctionKeyHash> Programs;
    // The program last passed to glUseProgram. It is nulled whenever the binding may have changed,
    // which makes Prepare bind again.
    Program* Current = nullptr;
    FixedFunctionKey CurrentKey{};
    Program* KeyProgram = nullptr; // the program of CurrentKey, found again only when the key changes
    GLuint VertexArray = 0;
    // Initial sizes are 256 KiB of vertices and 64 KiB of indices; each ring doubles when one draw
    // needs more.
    StreamRing UploadVertices{GL_ARRAY_BUFFER, 256 * 1024};
    StreamRing UploadIndices{GL_ELEMENT_ARRAY_BUFFER, 64 * 1024};
    // One sampler object per sampler index, bound to unit i for good by Build.
    GLuint Samplers[kMaxSamplers] = {};
    // Bit i asks ApplySamplers to resend sampler i's parameters. 0xFFFF marks the first 16, so
    // every sampler is set on the first draw and after RemakeGlObjects.
    unsigned SamplerDirty = 0xFFFF;
    // The vertex pointers last set: buffer, byte offset of vertex 0, stride, format.
    // Buffers are told apart by serial: GL names of deleted buffers come back.
    std::uint64_t BoundBuffer = 0;
    // All-ones values that no real base or FVF equals, so the first SetVertexPointers call sets
    // the pointers.
    std::size_t BoundBase = ~std::size_t{0};
    UINT BoundStride = 0;
    DWORD BoundFVF = ~DWORD{0};
    // Serial of the element buffer last bound in the pipeline's vertex array; 0 means unknown.
    std::uint64_t BoundIndices = 0;

    void Build();
    FixedFunctionKey MakeKey(const VertexLayout& layout) const;
    Program* ProgramFor(const FixedFunctionKey& key);
    void ApplyFixedState();
    void ApplySamplers();
    void ApplyTextures();
    void UploadUniforms(Program& p, const FixedFunctionKey& key);
    void SetVertexPointers(const VertexLayout& layout, GLuint buffer, std::uint64_t serial, std::size_t base,
                           UINT stride);
    void BindIndices(GLuint buffer, std::uint64_t serial);
    void ActiveUnit(GLuint unit);
    HRESULT Prepare(VertexLayout& layout);
};

// Build creates GL objects, so the device's context must be current when the pipeline is made.
Pipeline::Pipeline(Device& device) : Self(std::make_unique<Impl>(device)) {
    Self->Build();
}

// Deletes every GL object the pipeline owns, each cached program included. Entries of failed keys
// hold name 0, which glDeleteProgram ignores.
Pipeline::~Pipeline() {
    for (auto& [key, program] : Self->Programs)
        glDeleteProgram(program.Name);
    glDeleteVertexArrays(1, &Self->VertexArray);
    glDeleteBuffers(1, &Self->UploadVertices.Name);
    glDeleteBuffers(1, &Self->UploadIndices.Name);
    glDeleteSamplers(static_cast<GLsizei>(kMaxSamplers), Self->Samplers);
}

void Pipeline::Impl::Build() {
    // The element array binding is vertex-array state in GL, so binding UploadIndices after the
    // vertex array records it in that array.
    glGenVertexArrays(1, &VertexArray);
    glBindVertexArray(VertexArray);
    glGenBuffers(1, &UploadVertices.Name);
    glBindBuffer(GL_ARRAY_BUFFER, UploadVertices.Name);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(UploadVertices.Capacity), nullptr, GL_STREAM_DRAW);
    glGenBuffers(1, &UploadIndices.Name);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, UploadIndices.Name);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(UploadIndices.Capacity), nullptr,
                 GL_STREAM_DRAW);
    glGenSamplers(static_cast<GLsizei>(kMaxSamplers), Samplers);
    // Each unit keeps its own sampler object for good; only the objects' parameters change.
    for (GLuint i = 0; i < kMaxSamplers; ++i)
        glBindSampler(i, Samplers[i]);
}

// Marks the state's dirty group and, for states carried only by uniforms, bumps that group's
// version. D3DRS_AMBIENT is sent together with the lights, so it versions the lights group.
void Pipeline::RenderStateChanged(DWORD state) {
    Self->DirtyFlags |= GroupOf(state);
    switch (state) {
    case D3DRS_AMBIENT:
        ++Self->LightsVersion;
        break;
    case D3DRS_FOGCOLOR:
    case D3DRS_FOGSTART:
    case D3DRS_FOGEND:
    case D3DRS_FOGDENSITY:
    case D3DRS_TEXTUREFACTOR:
    case D3DRS_ALPHAREF:
        ++Self->MiscVersion;
        break;
    default:
        break;
    }
}
// Any transform other than world, view and projection is taken as a texture matrix. All texture
// matrices share one version and are sent together.
void Pipeline::TransformChanged(D3DTRANSFORMSTATETYPE which) {
    switch (which) {
    case D3DTS_WORLD:
        ++Self->WorldViewVersion;
        break;
    case D3DTS_VIEW:
        ++Self->WorldViewVersion;
        ++Self->LightsVersion; // lights are sent in view space
        break;
    case D3DTS_PROJECTION:
        ++Self->ProjectionVersion;
        break;
    default:
        ++Self->TexMatricesVersion;
        break;
    }
}
// A light change can enable or disable lights or change their types, which are part of the key, so
// the key is rebuilt as well as the light uniforms resent.
void Pipeline::LightingChanged() {
    ++Self->LightsVersion;
    Self->DirtyFlags |= DirtyKey;
}
// The material reaches only lit programs; UploadUniforms sends it to them when this version is
// newer.
void Pipeline::MaterialChanged() {
    ++Self->MaterialVersion;
}
void Pipeline::StagesChanged() {
    Self->DirtyFlags |= DirtyKey;
}
// Only bits below kMaxSamplers are read, by ApplySamplers.
void Pipeline::SamplerChanged(DWORD sampler) {
    Self->SamplerDirty |= 1u << sampler;
}
// presenceChanged means a stage gained or lost a texture, which changes the key's Textured flag.
// Swapping one texture for another only needs the rebind.
void Pipeline::TexturesChanged(bool presenceChanged) {
    Self->DirtyFlags |= DirtyTextures | (presenceChanged ? DirtyKey : 0u);
}
// The vertex format decides key fields (pretransformed, normals, colours, coordinate sizes), so a
// stream change rebuilds the key as well as the pointers.
void Pipeline::StreamChanged() {
    Self->DirtyFlags |= DirtyStream | DirtyKey;
}
// The viewport feeds both glViewport and the uScreen and uPixelOffset uniforms, hence both the
// dirty bit and the version.
void Pipeline::ViewportChanged() {
    ++Self->ViewportVersion;
    Self->DirtyFlags |= DirtyViewport;
}
// The scissor rectangle is sent with the raster group.
void Pipeline::ScissorChanged() {
    Self->DirtyFlags |= DirtyRaster;
}
// A new pixel shader changes the key and the set of constants. Bumping ConstantsVersion makes each
// program resend the constants on its next draw.
void Pipeline::PixelShaderChanged() {
    ++Self->ConstantsVersion;
    Self->DirtyFlags |= DirtyKey;
}
// For texture bindings changed outside the pipeline: every unit's shadowed name and the active
// unit become unknown, so ApplyTextures binds every unit again on the next draw.
void Pipeline::TextureBindingsLost() {
    Self->DirtyFlags |= DirtyTextures;
    Self->Shadow.ActiveUnit.Known = false;
    for (auto& unit : Self->Shadow.UnitTextures)
        unit.Known = false;
}
// Forgets what the pipeline believes GL holds: every group becomes dirty, every shadow entry
// unknown, and the vertex and index bindings unknown. Sampler bits and uniform versions are left
// as they are.
void Pipeline::InvalidateAll() {
    Self->DirtyFlags = DirtyAll;
    Self->Shadow = GlShadow{};
    Self->BoundBuffer = 0;
    Self->BoundBase = ~std::size_t{0};
    Self->BoundIndices = 0;
}
// The lost context's names are dropped, not deleted: they name nothing in the restored one.
void Pipeline::RemakeGlObjects() {
    Self->Programs.clear();
    Self->Current = nullptr;
    Self->KeyProgram = nullptr;
    Self->UploadVertices.Used = 0;
    Self->UploadIndices.Used = 0;
    // Build makes a new vertex array, rings and sampler objects in the restored context;
    // SamplerDirty then sends every sampler's parameters into the new objects.
    Self->Build();
    Self->SamplerDirty = 0xFFFF;
    InvalidateAll();
}

// Counts every key seen, including those whose program failed to build.
std::size_t Pipeline::CachedPrograms() const {
    return Self->Programs.size();
}

// Reduces the device state that decides the generated program's source to a FixedFunctionKey.
// Values sent only as uniforms (colours, matrices, fog distances) stay out of it, so one program
// serves all of them.
FixedFunctionKey Pipeline::Impl::MakeKey(const VertexLayout& layout) const {
    const DeviceState& s = Dev.State;
    const auto& rs = s.RenderStates;
    FixedFunctionKey key;
    // Zeroes the whole key first, so every field not set below, including the skipped stages, is
    // 0, and equal state gives equal keys.
    std::memset(&key, 0, sizeof key);
    auto* shader = static_cast<PixelShader*>(Dev.BoundPixelShader.Get());
    key.PixelShader = shader ? shader->Id() : 0;
    key.Pretransformed = layout.Pretransformed;
    key.HasNormal = layout.Normal >= 0;
    key.HasDiffuse = layout.Diffuse >= 0;
    key.HasSpecular = layout.Specular >= 0;
    // Pretransformed vertices are never lit, whatever D3DRS_LIGHTING says.
    key.Lighting = rs[D3DRS_LIGHTING] != 0 && !layout.Pretransformed;
    if (key.Lighting) {
        key.NormalizeNormals = rs[D3DRS_NORMALIZENORMALS] != 0;
        key.ColorVertex = rs[D3DRS_COLORVERTEX] != 0;
        key.DiffuseSource = static_cast<std::uint8_t>(rs[D3DRS_DIFFUSEMATERIALSOURCE] & 3);
        key.AmbientSource = static_cast<std::uint8_t>(rs[D3DRS_AMBIENTMATERIALSOURCE] & 3);
        key.EmissiveSource = static_cast<std::uint8_t>(rs[D3DRS_EMISSIVEMATERIALSOURCE] & 3);
        // Takes the first kMaxActiveLights enabled lights in the map's order. UploadUniforms walks
        // the same order with the same cap, so uniform light n is the light typed in
        // LightTypes[n].
        int n = 0;
        for (const auto& [index, slot] : s.Lights)
            if (slot.Enabled && n < static_cast<int>(kMaxActiveLights))
                key.LightTypes[n++] = static_cast<std::uint8_t>(slot.Light.Type);
    } else {
        key.NormalizeNormals = rs[D3DRS_NORMALIZENORMALS] != 0 && !layout.Pretransformed;
    }
    key.FlatShading = rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
    // 0 means no alpha test; otherwise the field holds the D3DCMP function from the low four bits,
    // which is never 0 for a defined function.
    key.AlphaTest = rs[D3DRS_ALPHATESTENABLE] ? static_cast<std::uint8_t>(rs[D3DRS_ALPHAFUNC] & 0xF) : 0;
    key.FogEnable = rs[D3DRS_FOGENABLE] != 0;
    if (key.FogEnable) {
        key.VertexFog = static_cast<std::uint8_t>(rs[D3DRS_FOGVERTEXMODE] & 3);
        key.TableFog = static_cast<std::uint8_t>(rs[D3DRS_FOGTABLEMODE] & 3);
        key.RangeFog = rs[D3DRS_RANGEFOGENABLE] != 0;
    }
    // Direct3D stops at the first disabled stage. For example, with stage 0 MODULATE, stage 1
    // DISABLE and stage 2 MODULATE, stage 2's operations stay zero in the key.
    bool stagesOn = true;
    for (DWORD i = 0; i < kUsedStages; ++i) {
        const auto& st = s.StageStates[i];
        StageKey& k = key.Stages[i];
        // A pixel shader replaces the stage operations; it still reads the stage coordinates.
        const bool opsLive = stagesOn && !shader && st[D3DTSS_COLOROP] != D3DTOP_DISABLE;
        if (!shader && st[D3DTSS_COLOROP] == D3DTOP_DISABLE) stagesOn = false;
        if (opsLive) {
            k.ColorOp = static_cast<std::uint8_t>(st[D3DTSS_COLOROP]);
            k.ColorArg0 = static_cast<std::uint8_t>(st[D3DTSS_COLORARG0]);
            k.ColorArg1 = static_cast<std::uint8_t>(st[D3DTSS_COLORARG1]);
            k.ColorArg2 = static_cast<std::uint8_t>(st[D3DTSS_COLORARG2]);
            k.AlphaOp = static_cast<std::uint8_t>(st[D3DTSS_ALPHAOP]);
            k.AlphaArg0 = static_cast<std::uint8_t>(st[D3DTSS_ALPHAARG0]);
            k.AlphaArg1 = static_cast<std::uint8_t>(st[D3DTSS_ALPHAARG1]);
            k.AlphaArg2 = static_cast<std::uint8_t>(st[D3DTSS_ALPHAARG2]);
            k.Textured = Dev.Textures[i] ? 1 : 0;
        }
        // Stages without live operations carry no coordinates either. The one exception is stage 0
        // under a pixel shader, whose coordinate setup is kept for the shader.
        if (!opsLive && !(shader && i == 0)) continue;
        const DWORD index = st[D3DTSS_TEXCOORDINDEX];
        // TEXCOORDINDEX holds the coordinate set in its low bits and the generation mode from bit
        // 16. For example, 0x00010002 gives TexGen 1 and source 2.
        k.TexGen = static_cast<std::uint8_t>((index >> 16) & 7);
        k.TexCoordSource = static_cast<std::uint8_t>(index & 7);
        // A source set beyond those the vertex format holds gives CoordSize 0.
        k.CoordSize = static_cast<int>(k.TexCoordSource) < layout.TexCoordSets
                          ? static_cast<std::uint8_t>(layout.TexCoordSize[k.TexCoordSource])
                          : 0;
        const DWORD flags = st[D3DTSS_TEXTURETRANSFORMFLAGS];
        // The low three bits count the matrix output components; D3DTTFF_PROJECTED asks for
        // division by the last of them.
        k.TransformCount = static_cast<std::uint8_t>(flags & 7);
        k.Projected = (flags & D3DTTFF_PROJECTED) ? 1 : 0;
    }
    return key;
}

// Finds or builds the program for key. Every key gets a map entry before compiling, so a key that
// fails is remembered with Name 0 and answered with null on later draws, without compiling again.
Program* Pipeline::Impl::ProgramFor(const FixedFunctionKey& key) {
    auto found = Programs.find(key);
    if (found != Programs.end()) return found->second.Name ? &found->second : nullptr;
    auto* shader = static_cast<PixelShader*>(Dev.BoundPixelShader.Get());
    // The generator gets the bound pixel shader's source, if there is one; the key holds only its
    // Id.
    const GeneratedProgram source = GenerateProgram(key, shader ? &shader->Source() : nullptr);
    Program& p = Programs[key];
    std::string log;
    GLuint vs = CompileShader(GL_VERTEX_SHADER, source.Vertex, &log);
    GLuint fs = vs ? CompileShader(GL_FRAGMENT_SHADER, source.Fragment, &log) : 0;
    // A context lost meanwhile compiles nothing and has no log to give; the device is lost from
    // its next Present and forgets the programs when reset.
    const auto report = [&](const char* text) {
        // Failures are logged only while the context is not lost.
        if (Dev.Core->Context->State() != ContextState::Lost) win32::Log("fixed-function program: %s", text);
    };
    if (!vs || !fs) {
        report(log.c_str());
        // Here fs failed, so only vs exists to delete; when vs failed, fs was never compiled.
        if (vs) glDeleteShader(vs);
        return nullptr;
    }
    p.Name = glCreateProgram();
    glAttachShader(p.Name, vs);
    glAttachShader(p.Name, fs);
    glLinkProgram(p.Name);
    // Once attached and linked, the shaders can be deleted: the program keeps what it needs.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint linked = GL_FALSE;
    glGetProgramiv(p.Name, GL_LINK_STATUS, &linked);
    if (!linked) {
        char buffer[2048] = {};
        glGetProgramInfoLog(p.Name, sizeof buffer, nullptr, buffer);
        report(buffer);
        glDeleteProgram(p.Name);
        p.Name = 0;
        return nullptr;
    }
    auto loc = [&](const char* name) { return glGetUniformLocation(p.Name, name); };
    p.WorldView = loc("uWorldView");
    p.Projection = loc("uProjection");
    p.NormalMatrix = loc("uNormalMatrix");
    p.Screen = loc("uScreen");
    p.PixelOffset = loc("uPixelOffset");
    p.MatDiffuse = loc("uMatDiffuse");
    p.MatAmbient = loc("uMatAmbient");
    p.MatEmissive = loc("uMatEmissive");
    p.Ambient = loc("uAmbient");
    p.LightDiffuse = loc("uLightDiffuse");
    p.LightAmbient = loc("uLightAmbient");
    p.LightPosition = loc("uLightPosition");
    p.LightDirection = loc("uLightDirection");
    p.LightAttenuation = loc("uLightAttenuation");
    p.LightSpot = loc("uLightSpot");
    p.TexMatrix = loc("uTexMatrix");
    p.FogParams = loc("uFogParams");
    p.FogColour = loc("uFogColor");
    p.TFactor = loc("uTFactor");
    p.AlphaRef = loc("uAlphaRef");
    // The program is bound here to set its sampler units. That changes GL's current program, which
    // is why Current is cleared before returning.
    glUseProgram(p.Name);
    // Fixed-function samplers uTexture0, uTexture1… read units 0, 1…; names the program does not
    // use answer -1 and are skipped.
    for (int s = 0; s < static_cast<int>(kUsedStages); ++s) {
        const std::string name = "uTexture" + std::to_string(s);
        const GLint l = loc(name.c_str());
        if (l >= 0) glUniform1i(l, s);
    }
    if (shader) {
        // A pixel shader's samplers read the stage their name ends with (stage 0 otherwise).
        GLint count = 0;
        glGetProgramiv(p.Name, GL_ACTIVE_UNIFORMS, &count);
        for (GLint i = 0; i < count; ++i) {
            char name[256] = {};
            GLint size = 0;
            GLenum type = 0;
            glGetActiveUniform(p.Name, static_cast<GLuint>(i), sizeof name, nullptr, &size, &type, name);
            if (type != GL_SAMPLER_2D) continue;
            const std::size_t length = std::strlen(name);
            // Only the last character counts: tex3 reads unit 3, sampler reads unit 0, and s12
            // reads unit 2.
            const int unit =
                length > 0 && name[length - 1] >= '0' && name[length - 1] <= '9' ? name[length - 1] - '0' : 0;
            glUniform1i(loc(name), unit);
        }
        // Constants the compiler dropped answer -1 and are left out, so UploadUniforms sends only
        // the ones the program reads.
        for (const PixelShaderConstant& c : shader->Source().Constants) {
            const GLint l = loc(c.Name.c_str());
            if (l >= 0) p.Constants.emplace_back(l, c);
        }
    }
    Current = nullptr; // the program binding changed
    return &p;
}

// Sends each uniform group whose version differs from the one p last saw, then records that
// version. A program that sat unused while others drew catches up only on the groups that changed
// meanwhile.
void Pipeline::Impl::UploadUniforms(Program& p, const FixedFunctionKey& key) {
    const DeviceState& s = Dev.State;
    const auto& rs = s.RenderStates;
    if (p.ViewportSeen != ViewportVersion) {
        p.ViewportSeen = ViewportVersion;
        const D3DVIEWPORT9& v = Dev.Viewport;
        const float w = static_cast<float>(v.Width), h = static_cast<float>(v.Height);
        // uScreen carries the scale 2 / size and the viewport's origin. For example, an 800 × 600
        // viewport at 0, 0 gives (0.0025, 0.00333, 0, 0).
        glUniform4f(p.Screen, 2.0f / w, 2.0f / h, static_cast<float>(v.X), static_cast<float>(v.Y));
        // uPixelOffset is kPixelCentreShift (0.4921875 pixels) in clip units for x and y, about
        // 0.00123 for 800 wide, with the shift in pixels in z.
        glUniform4f(p.PixelOffset, 2.0f * kPixelCentreShift / w, 2.0f * kPixelCentreShift / h,
                    kPixelCentreShift, 0);
    }
    // Direct3D's row-major matrices go in as they are: GLSL reads them transposed, and
    // M^T * v is Direct3D's v × M.
    if (p.WorldViewSeen != WorldViewVersion) {
        p.WorldViewSeen = WorldViewVersion;
        // World × view and its normal matrix are computed at most once per version, however many
        // programs receive them afterwards.
        if (WorldViewComputed != WorldViewVersion) {
            WorldViewComputed = WorldViewVersion;
            WorldView = Multiply(s.World, s.View);
            NormalMatrix(WorldView, Normal);
        }
        glUniformMatrix4fv(p.WorldView, 1, GL_FALSE, &WorldView._11);
        if (p.NormalMatrix >= 0) glUniformMatrix3fv(p.NormalMatrix, 1, GL_FALSE, Normal);
    }
    if (p.ProjectionSeen != ProjectionVersion) {
        p.ProjectionSeen = ProjectionVersion;
        glUniformMatrix4fv(p.Projection, 1, GL_FALSE, &s.Projection._11);
    }
    if (p.TexMatricesSeen != TexMatricesVersion) {
        p.TexMatricesSeen = TexMatricesVersion;
        // All kUsedStages matrices go in one array call, read from TextureMatrices starting at
        // stage 0.
        if (p.TexMatrix >= 0)
            glUniformMatrix4fv(p.TexMatrix, kUsedStages, GL_FALSE, &s.TextureMatrices[0]._11);
    }
    // Lighting is part of the key, so an unlit program never needs the material or lights, and its
    // seen versions simply stay behind.
    if (key.Lighting && p.MaterialSeen != MaterialVersion) {
        p.MaterialSeen = MaterialVersion;
        const D3DMATERIAL9& m = s.Material;
        glUniform4fv(p.MatDiffuse, 1, &m.Diffuse.r);
        glUniform4fv(p.MatAmbient, 1, &m.Ambient.r);
        glUniform4fv(p.MatEmissive, 1, &m.Emissive.r);
    }
    if (key.Lighting && p.LightsSeen != LightsVersion) {
        p.LightsSeen = LightsVersion;
        float ambient[4];
        Colour(rs[D3DRS_AMBIENT], ambient);
        glUniform4fv(p.Ambient, 1, ambient);
        float diffuse[kMaxActiveLights * 4] = {}, amb[kMaxActiveLights * 4] = {},
                                         pos[kMaxActiveLights * 4] = {}, dir[kMaxActiveLights * 4] = {},
                                         att[kMaxActiveLights * 4] = {}, spot[kMaxActiveLights * 4] = {};
        // n counts the enabled lights up to kMaxActiveLights, in the same order and with the same
        // cap as MakeKey.
        int n = 0;
        for (const auto& [index, slot] : s.Lights) {
            if (!slot.Enabled || n >= static_cast<int>(kMaxActiveLights)) continue;
            const D3DLIGHT9& l = slot.Light;
            std::memcpy(diffuse + n * 4, &l.Diffuse, sizeof(float) * 4);
            std::memcpy(amb + n * 4, &l.Ambient, sizeof(float) * 4);
            // Lights are given in world space; the program works in view space.
            const Vec3 d = Normalised(TransformDirection(l.Direction, s.View));
            // A directional light's direction points away from the light, and the program gets its
            // negation, towards the light. Other types keep the direction as given.
            if (l.Type == D3DLIGHT_DIRECTIONAL) {
                dir[n * 4 + 0] = -d.x; // towards the light
                dir[n * 4 + 1] = -d.y;
                dir[n * 4 + 2] = -d.z;
            } else {
                dir[n * 4 + 0] = d.x;
                dir[n * 4 + 1] = d.y;
                dir[n * 4 + 2] = d.z;
            }
            // The position is treated as a point: rotated by the view's 3 × 3, then moved by its
            // translation row _41…_43.
            const Vec3 p3 = TransformDirection(l.Position, s.View);
            pos[n * 4 + 0] = p3.x + s.View._41;
            pos[n * 4 + 1] = p3.y + s.View._42;
            pos[n * 4 + 2] = p3.z + s.View._43;
            att[n * 4 + 0] = l.Attenuation0;
            att[n * 4 + 1] = l.Attenuation1;
            att[n * 4 + 2] = l.Attenuation2;
            // The fourth attenuation component carries the light's range.
            att[n * 4 + 3] = l.Range;
            // Theta and Phi are full cone angles, so their half-angle cosines are sent. For
            // example, Theta π / 2 gives cos(π / 4) ≈ 0.707.
            spot[n * 4 + 0] = std::cos(l.Theta / 2.0f);
            spot[n * 4 + 1] = std::cos(l.Phi / 2.0f);
            spot[n * 4 + 2] = l.Falloff;
            ++n;
        }
        // With no enabled light, none of the per-light arrays is sent.
        if (n > 0) {
            glUniform4fv(p.LightDiffuse, n, diffuse);
            glUniform4fv(p.LightAmbient, n, amb);
            glUniform4fv(p.LightPosition, n, pos);
            glUniform4fv(p.LightDirection, n, dir);
            glUniform4fv(p.LightAttenuation, n, att);
            glUniform4fv(p.LightSpot, n, spot);
        }
    }
    if (p.MiscSeen != MiscVersion) {
        p.MiscSeen = MiscVersion;
        // Fog start, end and density are floats stored bit for bit in the DWORD states.
        const float start = FloatFromBits(rs[D3DRS_FOGSTART]);
        const float end = FloatFromBits(rs[D3DRS_FOGEND]);
        const float density = FloatFromBits(rs[D3DRS_FOGDENSITY]);
        // The fourth component is the linear fog scale. For example, start 10 and end 50 give 1 /
        // 40 = 0.025, while equal start and end give 0 instead of a division by zero.
        glUniform4f(p.FogParams, start, end, density, end != start ? 1.0f / (end - start) : 0.0f);
        float c[4];
        Colour(rs[D3DRS_FOGCOLOR], c);
        glUniform4fv(p.FogColour, 1, c);
        Colour(rs[D3DRS_TEXTUREFACTOR], c);
        glUniform4fv(p.TFactor, 1, c);
        // The reference is sent as 0…255, the low byte of D3DRS_ALPHAREF, not scaled to 0…1.
        glUniform1f(p.AlphaRef, static_cast<float>(rs[D3DRS_ALPHAREF] & 0xFF));
    }
    if (!p.Constants.empty() && p.ConstantsSeen != ConstantsVersion) {
        p.ConstantsSeen = ConstantsVersion;
        for (const auto& [location, c] : p.Constants) {
            // Each register holds four floats, so register 2 starts at float 8; Components decides
            // how many of them the uniform takes.
            const float* v = Dev.PixelShaderConstants.data() + c.Register * 4;
            switch (c.Components) {
            case 1:
                glUniform1fv(location, 1, v);
                break;
            case 2:
                glUniform2fv(location, 1, v);
                break;
            case 3:
                glUniform3fv(location, 1, v);
                break;
            default:
                glUniform4fv(location, 1, v);
                break;
            }
        }
    }
}

// Sends the fixed GL state of each dirty group, every value through its shadow so that unchanged
// values cost no GL call, then clears those groups' bits. DirtyKey and DirtyTextures are left for
// Prepare and ApplyTextures.
void Pipeline::Impl::ApplyFixedState() {
    const auto& rs = Dev.State.RenderStates;
    GlShadow& gl = Shadow;
    if (DirtyFlags & DirtyBlend) {
        // A blend that keeps the destination as it is (source times zero plus destination
        // times one: the stencil passes of shadow volumes) writes no colour: the software
        // rasteriser then neither reads nor writes the colour buffer for those fragments, and
        // the pixels come out the same.
        const bool keepsDestination = rs[D3DRS_ALPHABLENDENABLE] != 0 && KeepsDestination(rs);
        const bool blend = rs[D3DRS_ALPHABLENDENABLE] != 0 && !keepsDestination;
        if (gl.Blend.Update(blend)) Enable(GL_BLEND, blend);
        if (blend) {
            DWORD src = rs[D3DRS_SRCBLEND], dst = rs[D3DRS_DESTBLEND];
            // BOTHSRCALPHA sets both factors at once, source alpha and inverse source alpha, and
            // BOTHINVSRCALPHA the reverse; the destination state is then ignored.
            if (src == D3DBLEND_BOTHSRCALPHA) {
                src = D3DBLEND_SRCALPHA;
                dst = D3DBLEND_INVSRCALPHA;
            } else if (src == D3DBLEND_BOTHINVSRCALPHA) {
                src = D3DBLEND_INVSRCALPHA;
                dst = D3DBLEND_SRCALPHA;
            }
            // Without separate alpha blending alpha blends as the colour does.
            const bool separate = rs[D3DRS_SEPARATEALPHABLENDENABLE] != 0;
            const std::array<GLenum, 4> func = {BlendFactor(src), BlendFactor(dst),
                                                BlendFactor(separate ? rs[D3DRS_SRCBLENDALPHA] : src),
                                                BlendFactor(separate ? rs[D3DRS_DESTBLENDALPHA] : dst)};
            // The function, equation and colour are sent only while blending is on. When it is off
            // their shadows keep the last values, compared again once blending returns.
            if (gl.BlendFunc.Update(func)) glBlendFuncSeparate(func[0], func[1], func[2], func[3]);
            const std::array<GLenum, 2> equation = {
                BlendEquation(rs[D3DRS_BLENDOP]),
                BlendEquation(separate ? rs[D3DRS_BLENDOPALPHA] : rs[D3DRS_BLENDOP])};
            if (gl.BlendEquation.Update(equation)) glBlendEquationSeparate(equation[0], equation[1]);
            if (gl.BlendColour.Update(rs[D3DRS_BLENDFACTOR])) {
                float f[4];
                Colour(rs[D3DRS_BLENDFACTOR], f);
                glBlendColor(f[0], f[1], f[2], f[3]);
            }
        }
        // COLORWRITEENABLE's bits 0…3 are red, green, blue and alpha, in glColorMask's order: 0x7
        // writes colour but not alpha. A blend that keeps the destination writes nothing.
        const DWORD mask = keepsDestination ? 0 : rs[D3DRS_COLORWRITEENABLE] & 0xF;
        if (gl.ColourMask.Update(mask))
            glColorMask(mask & 1 ? GL_TRUE : GL_FALSE, mask & 2 ? GL_TRUE : GL_FALSE,
                        mask & 4 ? GL_TRUE : GL_FALSE, mask & 8 ? GL_TRUE : GL_FALSE);
    }
    if (DirtyFlags & DirtyDepth) {
        // Without a depth buffer GL's depth test passes everything, as Direct3D's does.
        const bool test = rs[D3DRS_ZENABLE] != 0;
        if (gl.DepthTest.Update(test)) Enable(GL_DEPTH_TEST, test);
        // The depth function is sent only while testing; its shadow is checked again when the test
        // comes back on.
        if (test && gl.DepthFunc.Update(CompareFunc(rs[D3DRS_ZFUNC]))) glDepthFunc(gl.DepthFunc.Value);
        const bool write = rs[D3DRS_ZWRITEENABLE] != 0;
        if (gl.DepthMask.Update(write)) glDepthMask(write ? GL_TRUE : GL_FALSE);
        // Both are floats stored as DWORD bits. For example, a DEPTHBIAS of 0.0001 is sent below
        // as 0.0001 × 16777215 ≈ 1677.7 GL units.
        const float bias = FloatFromBits(rs[D3DRS_DEPTHBIAS]);
        const float slope = FloatFromBits(rs[D3DRS_SLOPESCALEDEPTHBIAS]);
        const bool offset = bias != 0.0f || slope != 0.0f;
        if (gl.PolygonOffset.Update(offset)) {
            Enable(GL_POLYGON_OFFSET_FILL, offset);
            // Desktop GL also offsets line-filled polygons; ES has no such switch, nor line fill.
            if (!GlIsEs()) gldesktop::EnableLineOffset(offset);
        }
        // Direct3D's bias is in depth units; GL's units are steps of the 24-bit buffer.
        if (offset && gl.Offset.Update({rs[D3DRS_SLOPESCALEDEPTHBIAS], rs[D3DRS_DEPTHBIAS]}))
            glPolygonOffset(slope, bias * 16777215.0f);
    }
    if (DirtyFlags & DirtyStencil) {
        const bool test = rs[D3DRS_STENCILENABLE] != 0;
        if (gl.StencilTest.Update(test)) Enable(GL_STENCIL_TEST, test);
        if (test) {
            // Stencil values are 8-bit, so only the low byte of the reference counts.
            const GLint ref = static_cast<GLint>(rs[D3DRS_STENCILREF] & 0xFF);
            const GLuint mask = rs[D3DRS_STENCILMASK];
            // Direct3D's test is (ref & mask) FUNC (stencil & mask), GL's is the same.
            const StencilFace front = {CompareFunc(rs[D3DRS_STENCILFUNC]),
                                       StencilOp(rs[D3DRS_STENCILFAIL]),
                                       StencilOp(rs[D3DRS_STENCILZFAIL]),
                                       StencilOp(rs[D3DRS_STENCILPASS]),
                                       ref,
                                       mask};
            // GL's back faces are Direct3D's counter-clockwise ones, which the CCW_ states
            // govern in two-sided mode.
            const StencilFace back = rs[D3DRS_TWOSIDEDSTENCILMODE]
                                         ? StencilFace{CompareFunc(rs[D3DRS_CCW_STENCILFUNC]),
                                                       StencilOp(rs[D3DRS_CCW_STENCILFAIL]),
                                                       StencilOp(rs[D3DRS_CCW_STENCILZFAIL]),
                                                       StencilOp(rs[D3DRS_CCW_STENCILPASS]),
                                                       ref,
                                                       mask}
                                         : front;
            if (gl.StencilFront.Update(front)) {
                glStencilFuncSeparate(GL_FRONT, front.Func, front.Ref, front.Mask);
                glStencilOpSeparate(GL_FRONT, front.Fail, front.ZFail, front.Pass);
            }
            if (gl.StencilBack.Update(back)) {
                glStencilFuncSeparate(GL_BACK, back.Func, back.Ref, back.Mask);
                glStencilOpSeparate(GL_BACK, back.Fail, back.ZFail, back.Pass);
            }
            // The write mask is shared by both faces, so one glStencilMask sets it.
            if (gl.StencilWriteMask.Update(rs[D3DRS_STENCILWRITEMASK]))
                glStencilMask(rs[D3DRS_STENCILWRITEMASK]);
        }
    }
    if (DirtyFlags & DirtyRaster) {
        // Rows are kept top-down (Device.h), so the rectangle goes to GL as it stands.
        const bool scissor = rs[D3DRS_SCISSORTESTENABLE] != 0;
        if (gl.Scissor.Update(scissor)) Enable(GL_SCISSOR_TEST, scissor);
        if (scissor) {
            const RECT& r = Dev.ScissorRect;
            // Direct3D's RECT becomes x, y, width, height. For example, left 10, top 20, right 110
            // and bottom 70 give 10, 20, 100, 50.
            const std::array<GLint, 4> box = {static_cast<GLint>(r.left), static_cast<GLint>(r.top),
                                              static_cast<GLint>(r.right - r.left),
                                              static_cast<GLint>(r.bottom - r.top)};
            if (gl.ScissorBox.Update(box)) glScissor(box[0], box[1], box[2], box[3]);
        }
        const DWORD cull = rs[D3DRS_CULLMODE];
        // D3DCULL_NONE turns culling off; the side is sent only while culling is on.
        if (gl.CullFace.Update(cull != D3DCULL_NONE)) Enable(GL_CULL_FACE, cull != D3DCULL_NONE);
        // Direct3D's clockwise faces are GL's front faces here.
        if (cull != D3DCULL_NONE && gl.CullSide.Update(cull == D3DCULL_CW ? GL_FRONT : GL_BACK))
            glCullFace(gl.CullSide.Value);
        // Any fill value besides point and wireframe, unknown ones included, is drawn solid.
        const DWORD fill = rs[D3DRS_FILLMODE] == D3DFILL_POINT || rs[D3DRS_FILLMODE] == D3DFILL_WIREFRAME
                               ? rs[D3DRS_FILLMODE]
                               : DWORD{D3DFILL_SOLID};
        // The show draws every polygon solid: ES (WebGL), which has no polygon mode, fills them all.
        if (gl.FillMode.Update(fill)) {
            if (!GlIsEs())
                gldesktop::FillMode(fill);
            else if (fill != D3DFILL_SOLID)
                WarnMissingOnEs("point and wireframe fill");
        }
    }
    if (DirtyFlags & DirtyViewport) {
        const D3DVIEWPORT9& v = Dev.Viewport;
        glBindFramebuffer(GL_FRAMEBUFFER, Dev.DrawFramebuffer);
        const std::array<GLint, 4> rect = {static_cast<GLint>(v.X), static_cast<GLint>(v.Y),
                                           static_cast<GLint>(v.Width), static_cast<GLint>(v.Height)};
        if (gl.Viewport.Update(rect)) glViewport(rect[0], rect[1], rect[2], rect[3]);
        // ES offers only the float form glDepthRangef; desktop GL goes through gldesktop.
        if (gl.DepthRange.Update({v.MinZ, v.MaxZ})) {
            if (GlIsEs())
                glDepthRangef(v.MinZ, v.MaxZ);
            else
                gldesktop::DepthRange(v.MinZ, v.MaxZ);
        }
    }
    // DirtyKey and DirtyTextures stay set for Prepare and ApplyTextures.
    DirtyFlags &= ~(DirtyBlend | DirtyDepth | DirtyStencil | DirtyRaster | DirtyViewport);
}

// Resends every parameter of each sampler whose bit is set, straight into its sampler object, with
// no shadowing: SamplerChanged already narrows the work to the samplers that changed.
void Pipeline::Impl::ApplySamplers() {
    if (!SamplerDirty) return;
    for (DWORD i = 0; i < kMaxSamplers; ++i) {
        if (!(SamplerDirty & (1u << i))) continue;
        const auto& s = Dev.State.SamplerStates[i];
        const GLuint sampler = Samplers[i];
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, static_cast<GLint>(AddressMode(s[D3DSAMP_ADDRESSU])));
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, static_cast<GLint>(AddressMode(s[D3DSAMP_ADDRESSV])));
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, static_cast<GLint>(AddressMode(s[D3DSAMP_ADDRESSW])));
        // Any filter from LINEAR upwards, anisotropic included, is taken as linear.
        const bool magLinear = s[D3DSAMP_MAGFILTER] >= D3DTEXF_LINEAR;
        const bool minLinear = s[D3DSAMP_MINFILTER] >= D3DTEXF_LINEAR;
        glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
        GLint minFilter;
        // D3DTEXF_NONE samples the top level only; POINT picks the nearest level; LINEAR and
        // anything above it blend two levels.
        switch (s[D3DSAMP_MIPFILTER]) {
        case D3DTEXF_NONE:
            minFilter = minLinear ? GL_LINEAR : GL_NEAREST;
            break; // top level only
        case D3DTEXF_POINT:
            minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
            break;
        default:
            minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
            break;
        }
        glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, minFilter);
        // The show sets no bias and samples no border: ES (WebGL) samplers have neither.
        const float bias = FloatFromBits(s[D3DSAMP_MIPMAPLODBIAS]);
        if (!GlIsEs())
            gldesktop::SamplerLodBias(sampler, bias);
        else if (bias != 0.0f)
            WarnMissingOnEs("mip level bias");
        // MAXMIPLEVEL is the most detailed level that may be used.
        glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, static_cast<float>(s[D3DSAMP_MAXMIPLEVEL]));
        if (!GlIsEs()) {
            float border[4];
            Colour(s[D3DSAMP_BORDERCOLOR], border);
            gldesktop::SamplerBorderColour(sampler, border);
        }
    }
    SamplerDirty = 0;
    DirtyFlags |= DirtyTextures; // a mip filter reaches levels the texture may not have made yet
}

// Brings each stage's unit binding in line with the device's textures, defining the levels each
// texture will be sampled from first.
void Pipeline::Impl::ApplyTextures() {
    if (!(DirtyFlags & DirtyTextures)) return;
    // Only the kUsedStages units that the programs sample are bound.
    for (GLuint i = 0; i < kUsedStages; ++i) {
        auto* texture = static_cast<Texture*>(static_cast<IDirect3DTexture9*>(Dev.Textures[i].Get()));
        // Before the name test: a new texture may reuse a deleted one's name still bound here.
        // Defining binds on the active unit and puts its binding back, so the shadow holds.
        if (texture)
            texture->MakeSampledDefined(Dev.State.SamplerStates[i][D3DSAMP_MIPFILTER] != D3DTEXF_NONE);
        // An unchanged name skips both the unit switch and the bind.
        if (!Shadow.UnitTextures[i].Update(texture ? texture->GlName() : 0)) continue;
        ActiveUnit(i);
        glBindTexture(GL_TEXTURE_2D, Shadow.UnitTextures[i].Value);
    }
    // Texture creation and uploads bind on the active unit: unit 0, whose binding the pipeline
    // is told of when it is disturbed.
    ActiveUnit(0);
    DirtyFlags &= ~DirtyTextures;
}

// glActiveTexture is called only when the shadowed unit differs or is unknown.
void Pipeline::Impl::ActiveUnit(GLuint unit) {
    if (Shadow.ActiveUnit.Update(unit)) glActiveTexture(GL_TEXTURE0 + unit);
}

// Binds only when the serial differs. The binding lands in the pipeline's vertex array, which
// Prepare keeps bound.
void Pipeline::Impl::BindIndices(GLuint buffer, std::uint64_t serial) {
    if (BoundIndices == serial) return;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
    BoundIndices = serial;
}

// Serial 0 never hits the cache. The FVF is compared too, because the layout comes from it: the
// same buffer and stride with another format sets the pointers again.
void Pipeline::Impl::SetVertexPointers(const VertexLayout& layout, GLuint buffer, std::uint64_t serial,
                                       std::size_t base, UINT stride) {
    if (serial != 0 && serial == BoundBuffer && base == BoundBase && stride == BoundStride &&
        Dev.State.FVF == BoundFVF)
        return;
    BoundBuffer = serial;
    BoundBase = base;
    BoundStride = stride;
    BoundFVF = Dev.State.FVF;
    // The buffer is bound to GL_ARRAY_BUFFER because glVertexAttribPointer records whichever
    // buffer is bound there.
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    const GLsizei s = static_cast<GLsizei>(stride);
    auto at = [base](int offset) {
        return reinterpret_cast<const void*>(base + static_cast<std::size_t>(offset));
    };
    // The position always comes from the buffer: four floats (x, y, z, rhw) for pretransformed
    // vertices, three otherwise.
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, layout.Pretransformed ? 4 : 3, GL_FLOAT, GL_FALSE, s, at(layout.Position));
    // An attribute the format lacks is disabled and given a constant: diffuse 1 (opaque white),
    // while specular, normals and coordinates get 0.
    auto optional = [&](GLuint index, int offset, GLint size, GLenum type, GLboolean normalised,
                        float fallback) {
        if (offset >= 0) {
            glEnableVertexAttribArray(index);
            glVertexAttribPointer(index, size, type, normalised, s, at(offset));
        } else {
            glDisableVertexAttribArray(index);
            glVertexAttrib4f(index, fallback, fallback, fallback, fallback);
        }
    };
    optional(1, layout.Normal, 3, GL_FLOAT, GL_FALSE, 0.0f);
    // D3DCOLOR is bytes B, G, R, A in memory: read as RGBA, the vertex program swaps red and blue.
    optional(2, layout.Diffuse, 4, GL_UNSIGNED_BYTE, GL_TRUE, 1.0f);
    optional(3, layout.Specular, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0.0f);
    // All eight coordinate attributes, 4…11, are set each time, so sets the format lacks are
    // disabled rather than left over from an earlier format.
    for (int i = 0; i < 8; ++i)
        optional(static_cast<GLuint>(4 + i), i < layout.TexCoordSets ? layout.TexCoord[i] : -1,
                 layout.TexCoordSize[i], GL_FLOAT, GL_FALSE, 0.0f);
}

// Readies GL for a draw, in order: layout, vertex array, fixed state, samplers, texture bindings,
// key and program, uniforms. Samplers come before textures because ApplySamplers marks textures
// dirty; fixed state is done whether or not a program is found.
HRESULT Pipeline::Impl::Prepare(VertexLayout& layout) {
    profile::Scope state(profile::Zone::State);
    layout = LayoutOf(Dev.State.FVF);
    if (!layout.Valid) return D3DERR_INVALIDCALL;
    // Binds the pipeline's own vertex array; InvalidateAll clears its shadow, so the array is
    // bound again after outside GL work.
    if (Shadow.VertexArray.Update(VertexArray)) glBindVertexArray(VertexArray);
    // DirtyViewport can also come from InvalidateAll, which bumps no version. Bumping it here
    // makes every program resend uScreen and uPixelOffset in that case as well.
    if (DirtyFlags & DirtyViewport) ++ViewportVersion;
    ApplyFixedState();
    ApplySamplers();
    ApplyTextures();
    if (DirtyFlags & DirtyKey) {
        CurrentKey = MakeKey(layout);
        // KeyProgram is null after a failed build, and every draw then fails with
        // D3DERR_INVALIDCALL until the key changes.
        KeyProgram = ProgramFor(CurrentKey);
        DirtyFlags &= ~DirtyKey;
    }
    Program* p = KeyProgram;
    if (!p) return D3DERR_INVALIDCALL;
    // ES shades flat from the last vertex; the show's flat draws write no colour.
    if (CurrentKey.FlatShading && Shadow.ColourMask.Value != 0 && GlIsEs())
        WarnMissingOnEs("flat shading from the first vertex");
    if (p != Current) {
        glUseProgram(p->Name);
        Current = p;
    }
    UploadUniforms(*p, CurrentKey);
    return D3D_OK;
}

namespace {

struct PrimitiveShape {
    GLenum Mode;
    GLsizei Vertices;
};

// Converts a primitive count into GL's vertex count. For example, 10 triangles are 30 list
// vertices but 12 strip or fan vertices, and 5 line-strip segments take 6 vertices. Unknown types
// fail.
bool ShapeOf(D3DPRIMITIVETYPE type, UINT primitives, PrimitiveShape& shape) {
    const auto n = static_cast<GLsizei>(primitives);
    switch (type) {
    case D3DPT_POINTLIST:
        shape = {GL_POINTS, n};
        return true;
    case D3DPT_LINELIST:
        shape = {GL_LINES, n * 2};
        return true;
    case D3DPT_LINESTRIP:
        shape = {GL_LINE_STRIP, n + 1};
        return true;
    case D3DPT_TRIANGLELIST:
        shape = {GL_TRIANGLES, n * 3};
        return true;
    case D3DPT_TRIANGLESTRIP:
        shape = {GL_TRIANGLE_STRIP, n + 2};
        return true;
    case D3DPT_TRIANGLEFAN:
        shape = {GL_TRIANGLE_FAN, n + 2};
        return true;
    default:
        return false;
    }
}

// A draw-less device answers a draw as a drawing one would, without preparing or sending it.
bool Drawless() {
    return platform::GetDrawMode() == platform::DrawMode::Drawless;
}
// Only the vertex format is checked, the same test Prepare begins with.
HRESULT AnswerWithoutDrawing(const DeviceState& state) {
    return LayoutOf(state.FVF).Valid ? D3D_OK : D3DERR_INVALIDCALL;
}

} // namespace

// Type is checked before the zero count, so an unknown type fails even with nothing to draw. The
// buffer check also comes before the draw-less answer, so both devices refuse a missing stream
// alike.
HRESULT Pipeline::DrawArrays(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
    PrimitiveShape shape;
    if (!ShapeOf(type, primitiveCount, shape)) return D3DERR_INVALIDCALL;
    if (primitiveCount == 0) return D3D_OK;
    auto* buffer = static_cast<VertexBuffer*>(Self->Dev.Stream.Get());
    if (!buffer) return D3DERR_INVALIDCALL;
    if (Drawless()) return AnswerWithoutDrawing(Self->Dev.State);
    VertexLayout layout;
    if (HRESULT hr = Self->Prepare(layout); FAILED(hr)) return hr;
    profile::Scope driver(profile::Zone::Driver);
    // A stream stride of 0 means tightly packed: the FVF's own vertex size.
    const UINT stride = Self->Dev.StreamStride ? Self->Dev.StreamStride : static_cast<UINT>(layout.Size);
    Self->SetVertexPointers(layout, buffer->GlName(), buffer->Serial(), Self->Dev.StreamOffset, stride);
    // startVertex counts vertices from the stream offset where the pointers start.
    glDrawArrays(shape.Mode, static_cast<GLint>(startVertex), shape.Vertices);
    return D3D_OK;
}

// Draws with the device's index buffer. The indices' byte offset is startIndex times 2 or 4, and
// the base vertex is added to every index, natively by GL on desktop and on ES by moving the
// vertex pointers.
HRESULT Pipeline::DrawIndexed(D3DPRIMITIVETYPE type, INT baseVertex, UINT startIndex, UINT primitiveCount) {
    PrimitiveShape shape;
    if (!ShapeOf(type, primitiveCount, shape)) return D3DERR_INVALIDCALL;
    if (primitiveCount == 0) return D3D_OK;
    auto* buffer = static_cast<VertexBuffer*>(Self->Dev.Stream.Get());
    auto* indices = static_cast<IndexBuffer*>(Self->Dev.Indices.Get());
    if (!buffer || !indices) return D3DERR_INVALIDCALL;
    if (Drawless()) return AnswerWithoutDrawing(Self->Dev.State);
    VertexLayout layout;
    if (HRESULT hr = Self->Prepare(layout); FAILED(hr)) return hr;
    profile::Scope driver(profile::Zone::Driver);
    const UINT stride = Self->Dev.StreamStride ? Self->Dev.StreamStride : static_cast<UINT>(layout.Size);
    const bool wide = indices->Format() == D3DFMT_INDEX32;
    // For example, startIndex 6 of 16-bit indices starts 12 bytes into the buffer.
    const std::size_t offset = static_cast<std::size_t>(startIndex) * (wide ? 4 : 2);
    const GLenum indexType = wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    if (GlIsEs()) {
        // ES has no base vertex: the vertex pointers start at the base vertex instead.
        const auto base =
            static_cast<std::int64_t>(Self->Dev.StreamOffset) + std::int64_t{baseVertex} * stride;
        if (base < 0) { // the show's base vertices are all 0
            WarnMissingOnEs("a base vertex before the stream's start");
            return D3DERR_INVALIDCALL;
        }
        Self->SetVertexPointers(layout, buffer->GlName(), buffer->Serial(), static_cast<std::size_t>(base),
                                stride);
        Self->BindIndices(indices->GlName(), indices->Serial());
        glDrawElements(shape.Mode, shape.Vertices, indexType, reinterpret_cast<const void*>(offset));
        return D3D_OK;
    }
    // Desktop keeps the pointers at the stream offset, so they stay cached across draws that only
    // change the base vertex.
    Self->SetVertexPointers(layout, buffer->GlName(), buffer->Serial(), Self->Dev.StreamOffset, stride);
    Self->BindIndices(indices->GlName(), indices->Serial());
    gldesktop::DrawElementsBaseVertex(shape.Mode, shape.Vertices, indexType, offset, baseVertex);
    return D3D_OK;
}

// Draws vertices from memory through the vertex ring; stride must be non-zero and gives both the
// upload size and the pointer stride.
HRESULT Pipeline::DrawArraysFromMemory(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices,
                                       UINT stride) {
    PrimitiveShape shape;
    if (!vertices || stride == 0 || !ShapeOf(type, primitiveCount, shape)) return D3DERR_INVALIDCALL;
    if (primitiveCount == 0) return D3D_OK;
    if (Drawless()) return AnswerWithoutDrawing(Self->Dev.State);
    VertexLayout layout;
    if (HRESULT hr = Self->Prepare(layout); FAILED(hr)) return hr;
    profile::Scope driver(profile::Zone::Driver);
    // Vertices start at a whole vertex of the ring, so the pointers (set for vertex 0 of the
    // ring) stay as they are from one draw of the same layout to the next.
    StreamRing& ring = Self->UploadVertices;
    // The ring is bound explicitly because SetVertexPointers may skip its bind when cached, and
    // Append writes into whatever is bound to GL_ARRAY_BUFFER.
    glBindBuffer(GL_ARRAY_BUFFER, ring.Name);
    const std::size_t offset =
        ring.Append(vertices, static_cast<std::size_t>(shape.Vertices) * stride, stride);
    Self->SetVertexPointers(layout, ring.Name, ring.Serial, 0, stride);
    // The ring offset divided by stride is the first vertex. For example, offset 120 and stride 24
    // start the draw at vertex 5.
    glDrawArrays(shape.Mode, static_cast<GLint>(offset / stride), shape.Vertices);
    return D3D_OK;
}

// Uploads numVertices vertices and the indices into the two rings; the indices count from the
// first uploaded vertex.
HRESULT Pipeline::DrawIndexedFromMemory(D3DPRIMITIVETYPE type, UINT numVertices, UINT primitiveCount,
                                        const void* indices, D3DFORMAT indexFormat, const void* vertices,
                                        UINT stride) {
    PrimitiveShape shape;
    if (!vertices || !indices || stride == 0 || !ShapeOf(type, primitiveCount, shape) ||
        (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32))
        return D3DERR_INVALIDCALL;
    if (primitiveCount == 0) return D3D_OK;
    if (Drawless()) return AnswerWithoutDrawing(Self->Dev.State);
    VertexLayout layout;
    if (HRESULT hr = Self->Prepare(layout); FAILED(hr)) return hr;
    profile::Scope driver(profile::Zone::Driver);
    StreamRing& vertexRing = Self->UploadVertices;
    glBindBuffer(GL_ARRAY_BUFFER, vertexRing.Name);
    const std::size_t vertexOffset =
        vertexRing.Append(vertices, static_cast<std::size_t>(numVertices) * stride, stride);
    const bool es = GlIsEs();
    // ES has no base vertex: there the pointers start at this draw's vertices.
    Self->SetVertexPointers(layout, vertexRing.Name, vertexRing.Serial, es ? vertexOffset : 0, stride);
    const bool wide = indexFormat == D3DFMT_INDEX32;
    const std::size_t indexSize = wide ? 4 : 2;
    StreamRing& indexRing = Self->UploadIndices;
    // Binding before Append is needed because Append writes through GL_ELEMENT_ARRAY_BUFFER, and
    // the binding is also what the draw reads.
    Self->BindIndices(indexRing.Name, indexRing.Serial);
    const std::size_t indexOffset =
        indexRing.Append(indices, static_cast<std::size_t>(shape.Vertices) * indexSize, indexSize);
    const GLenum indexType = wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    if (es)
        glDrawElements(shape.Mode, shape.Vertices, indexType, reinterpret_cast<const void*>(indexOffset));
    else
        gldesktop::DrawElementsBaseVertex(shape.Mode, shape.Vertices, indexType, indexOffset,
                                          static_cast<GLint>(vertexOffset / stride));
    return D3D_OK;
}

// Checks that a pixel shader's fragment source compiles alone, logging GL's message on failure;
// the test shader is deleted either way.
bool Pipeline::FragmentCompiles(const PixelShaderCode& code) {
    std::string log;
    GLuint shader = CompileShader(GL_FRAGMENT_SHADER, PixelShaderFragment(code), &log);
    if (!shader) {
        win32::Log("pixel shader: %s", log.c_str());
        return false;
    }
    glDeleteShader(shader);
    return true;
}

} // namespace d3d9
