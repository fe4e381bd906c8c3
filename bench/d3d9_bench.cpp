// The Direct3D stand-in against raw GL: 1,000 small lit, textured models a frame at 800 × 600
// headless, each with the scenes' pattern of state changes (texture, material, three render
// states, world transform, one draw). Prints frames per second of both and their ratio.
//
//   build/bench/d3d9_bench [frames]
#include "d3d9/FaultInjection.h"
#include "d3d9/GlContext.h"
#include "d3d9/RefPtr.h"
#include "d3d9/d3d9.h"
#include "d3dx/d3dx9math.h"
#include "win32/Platform.h"

#include <epoxy/gl.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Used for the device's back buffer, the raw path's renderbuffers and both read-back buffers, so
// the two pixel counts cover the same area.
constexpr int kWidth = 800, kHeight = 600;
// Each model is one draw call with its own set of state changes.
constexpr int kModels = 1000;
// (kGrid + 1)² = 49 vertices and 216 indices, well inside 16-bit indices.
constexpr int kGrid = 6; // 6 × 6 quads: 72 triangles a model
constexpr int kTextures = 4;

// Eight floats, 32 bytes: the raw path's attribute offsets of 12 and 24 bytes and both paths'
// strides depend on this order.
struct Vertex {
    float x, y, z, nx, ny, nz, u, v;
};

struct Mesh {
    std::vector<Vertex> Vertices;
    std::vector<std::uint16_t> Indices;
};

// A small dome: a grid bent over, with normals, as the procedural models are.
Mesh MakeMesh() {
    Mesh mesh;
    for (int j = 0; j <= kGrid; ++j)
        for (int i = 0; i <= kGrid; ++i) {
            const float u = static_cast<float>(i) / kGrid, v = static_cast<float>(j) / kGrid;
            // The edges lie at z = 0 and the centre bulges to z = -0.5.
            const float x = u * 2 - 1, y = v * 2 - 1, z = -0.5f * (1 - x * x) * (1 - y * y);
            // The normal tilts outward with x and y and points mostly along -z; it is normalised
            // so the light's dot product gives a cosine.
            D3DXVECTOR3 n(x * 0.5f, y * 0.5f, -1.0f);
            D3DXVec3Normalize(&n, &n);
            mesh.Vertices.push_back({x, y, z, n.x, n.y, n.z, u, v});
        }
    for (int j = 0; j < kGrid; ++j)
        for (int i = 0; i < kGrid; ++i) {
            // a is the quad's corner at column i, row j; b is to its right, c on the next row and
            // d diagonal: for i = j = 0 they are 0, 1, 7 and 8.
            const auto a = static_cast<std::uint16_t>(j * (kGrid + 1) + i);
            const auto b = static_cast<std::uint16_t>(a + 1), c = static_cast<std::uint16_t>(a + kGrid + 1),
                       d = static_cast<std::uint16_t>(c + 1);
            mesh.Indices.insert(mesh.Indices.end(), {a, c, b, b, c, d});
        }
    return mesh;
}

// Where model i stands, and what it looks like: the same for both paths.
// With Behind set the models stand behind the camera: clipped whole, so the figures measure
// what each path costs per draw rather than llvmpipe's rasterisation.
bool Behind = false;

// Scale by 0.35, then rotate, then translate, since D3DX multiplies row vectors; the yaw advances
// 0.01 a frame and 0.1 a model.
D3DXMATRIX WorldOf(int i, int frame) {
    D3DXMATRIX s, r, t, m;
    D3DXMatrixScaling(&s, 0.35f, 0.35f, 0.35f);
    D3DXMatrixRotationYawPitchRoll(&r, 0.01f * frame + i * 0.1f, 0.3f, 0.0f);
    // 40 models a row, 25 rows: model 41 stands at x -18.5, y -10.1 and z 36, or -24 when Behind.
    D3DXMatrixTranslation(&t, static_cast<float>(i % 40) - 19.5f, static_cast<float>(i / 40) * 0.9f - 11.0f,
                          (Behind ? -30.0f : 30.0f) + static_cast<float>(i % 7));
    m = s * r * t;
    return m;
}

D3DMATERIAL9 MaterialOf(int i) {
    D3DMATERIAL9 m{};
    // Red steps 0.5, 0.75, 1.0 with i % 3 and blue 0.4 to 0.8 with i % 5: model 7 gets red 0.75,
    // blue 0.6.
    m.Diffuse = {0.5f + 0.5f * ((i % 3) / 2.0f), 0.6f, 0.4f + 0.1f * (i % 5), 1.0f};
    m.Ambient = {0.3f, 0.3f, 0.3f, 1.0f};
    return m;
}

std::vector<DWORD> TexelsOf(int t) {
    // 64 × 64 texels in 8 × 8 squares; the texture index shifts the checker's phase, so odd
    // textures start on white.
    std::vector<DWORD> texels(64 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            texels[y * 64 + x] = ((x / 8 + y / 8 + t) % 2) ? 0xFFFFFFFF : 0xFF000000 | (0x40 << (t * 4));
    return texels;
}

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// The stand-in path.
double RunDevice(int frames) {
    RefPtr<IDirect3D9> d3d(Direct3DCreate9(D3D_SDK_VERSION));
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = kWidth;
    pp.BackBufferHeight = kHeight;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.Windowed = TRUE;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    RefPtr<IDirect3DDevice9> device;
    // A missing factory or a failed device creation ends the program with status 1.
    if (!d3d || FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                                         device.ReleaseAndGetAddressOf()))) {
        std::fprintf(stderr, "no device\n");
        std::exit(1);
    }
    const Mesh mesh = MakeMesh();
    RefPtr<IDirect3DVertexBuffer9> vb;
    RefPtr<IDirect3DIndexBuffer9> ib;
    // 49 vertices of 32 bytes give 1,568 bytes; 216 16-bit indices give 432.
    const UINT vbSize = static_cast<UINT>(mesh.Vertices.size() * sizeof(Vertex));
    const UINT ibSize = static_cast<UINT>(mesh.Indices.size() * 2);
    // The format code passed here is the same one SetFVF receives below, so buffer and draws agree
    // on the vertex layout.
    device->CreateVertexBuffer(vbSize, 0, 274, D3DPOOL_MANAGED, vb.ReleaseAndGetAddressOf(), nullptr);
    device->CreateIndexBuffer(ibSize, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, ib.ReleaseAndGetAddressOf(),
                              nullptr);
    void* data = nullptr;
    // Offset and size 0 lock the whole buffer, as in Direct3D 9; the mesh is copied once and never
    // changes.
    vb->Lock(0, 0, &data, 0);
    std::memcpy(data, mesh.Vertices.data(), vbSize);
    vb->Unlock();
    ib->Lock(0, 0, &data, 0);
    std::memcpy(data, mesh.Indices.data(), ibSize);
    ib->Unlock();
    std::vector<RefPtr<IDirect3DTexture9>> textures(kTextures);
    for (int t = 0; t < kTextures; ++t) {
        device->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                              textures[t].ReleaseAndGetAddressOf(), nullptr);
        D3DLOCKED_RECT locked{};
        textures[t]->LockRect(0, &locked, nullptr, 0);
        const std::vector<DWORD> texels = TexelsOf(t);
        std::memcpy(locked.pBits, texels.data(), texels.size() * 4);
        textures[t]->UnlockRect(0);
    }
    // The camera sits at the origin looking along +z with depth range 0.1 to 100, so models at z
    // 30 to 36 stand in front of it and those at -30 to -24 behind it.
    D3DXMATRIX view, projection;
    const D3DXVECTOR3 eye(0, 0, 0), at(0, 0, 1), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 4, 4.0f / 3.0f, 0.1f, 100.0f);
    device->SetTransform(D3DTS_VIEW, &view);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 1, 1, 1};
    light.Direction = {0.3f, -0.5f, 1.0f};
    device->SetLight(0, &light);
    device->LightEnable(0, TRUE);
    // Ambient colour and blend factors are set once; per model only the enable flags change.
    device->SetRenderState(D3DRS_AMBIENT, 0xFF404040);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetFVF(274);
    device->SetStreamSource(0, vb.Get(), 0, sizeof(Vertex));
    device->SetIndices(ib.Get());

    // Clears, then sets each model's states before its draw; glFinish after Present makes the
    // timed frame include the finished GL work.
    auto frame = [&](int f) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF203040, 1.0f, 0);
        device->BeginScene();
        for (int i = 0; i < kModels; ++i) {
            device->SetTexture(0, textures[i % kTextures].Get());
            const D3DMATERIAL9 material = MaterialOf(i);
            device->SetMaterial(&material);
            // Odd models cull counter-clockwise faces, even ones nothing; every third model blends
            // and writes no depth, so model 3 does all three.
            device->SetRenderState(D3DRS_CULLMODE, i % 2 ? D3DCULL_CCW : D3DCULL_NONE);
            device->SetRenderState(D3DRS_ALPHABLENDENABLE, i % 3 == 0);
            device->SetRenderState(D3DRS_ZWRITEENABLE, i % 3 != 0);
            const D3DXMATRIX world = WorldOf(i, f);
            device->SetTransform(D3DTS_WORLD, &world);
            // 49 vertices from index base 0 and 216 / 3 = 72 triangles; a failed draw ends the
            // program with status 1.
            if (FAILED(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0,
                                                    static_cast<UINT>(mesh.Vertices.size()), 0,
                                                    static_cast<UINT>(mesh.Indices.size() / 3)))) {
                std::fprintf(stderr, "draw failed\n");
                std::exit(1);
            }
        }
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
        glFinish();
    };
    frame(0); // programs generated outside the measurement
    // Both paths must draw the same picture: count the pixels the models cover.
    {
        RefPtr<IDirect3DSurface9> back;
        device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, back.ReleaseAndGetAddressOf());
        std::vector<std::uint8_t> pixels(kWidth * kHeight * 4);
        // Byte 0 of each RGBA pixel is red, which the clear 0xFF203040 sets to 0x20; any other red
        // counts as covered, and a model pixel with red 0x20 would not.
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        int covered = 0;
        for (std::size_t p = 0; p < pixels.size(); p += 4)
            covered += pixels[p] != 0x20 ? 1 : 0;
        std::printf("stand-in: %d pixels covered\n", covered);
    }
    const auto start = Clock::now();
    for (int f = 1; f <= frames; ++f)
        frame(f);
    // Frames over elapsed seconds: 60 frames in 1.5 s give 40.
    const double fps = frames / Seconds(start, Clock::now());
    for (auto& t : textures)
        t = nullptr;
    return fps;
}

GLuint Compile(GLenum type, const char* source) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    return s;
}

// The same frames with hand-written GL: one program, the same buffers, textures and states.
double RunRawGl(int frames) {
    std::string error;
    // A GL context with no window; drawing goes to the framebuffer built below.
    auto context = d3d9::GlContext::CreateSurfaceless(error);
    if (!context) {
        std::fprintf(stderr, "no GL context: %s\n", error.c_str());
        std::exit(1);
    }
    // Colour as RGBA8 and depth-stencil as 24 and 8 bits, like the device's X8R8G8B8 back buffer
    // and D24S8 depth, at the same size.
    GLuint colour = 0, depth = 0, fbo = 0;
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kWidth, kHeight);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    glViewport(0, 0, kWidth, kHeight);

    // D3DX's projection leaves clip z between 0 and w, and 2z - w maps that to GL's -w to w (z = 0
    // gives -w, z = w gives w); clip y is negated. Colour is ambient times ambient light plus
    // diffuse times the clamped cosine to the light.
    const char* vs = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 4) in vec2 aTex;
uniform mat4 uWorldView, uProjection;
uniform mat3 uNormalMatrix;
uniform vec4 uDiffuse, uAmbient, uLightDir, uAmbientLight;
out vec4 vColour;
out vec2 vTex;
void main() {
    vec4 eye = uWorldView * vec4(aPosition, 1.0);
    vec4 clip = uProjection * eye;
    gl_Position = vec4(clip.x, -clip.y, 2.0 * clip.z - clip.w, clip.w);
    vec3 n = uNormalMatrix * aNormal;
    vColour = clamp(vec4(uAmbient.rgb * uAmbientLight.rgb + uDiffuse.rgb * max(0.0, dot(n, uLightDir.xyz)),
                         uDiffuse.a), 0.0, 1.0);
    vTex = aTex;
})";
    // Texture colour times the lit colour, always written with alpha 1.
    const char* fs = R"(#version 330 core
in vec4 vColour;
in vec2 vTex;
uniform sampler2D uTexture;
out vec4 colour;
void main() { colour = vec4(texture(uTexture, vTex).rgb * vColour.rgb, 1.0); })";
    GLuint program = glCreateProgram();
    glAttachShader(program, Compile(GL_VERTEX_SHADER, vs));
    glAttachShader(program, Compile(GL_FRAGMENT_SHADER, fs));
    glLinkProgram(program);
    glUseProgram(program);
    // Locations are looked up once here; the loop only uploads values.
    const GLint worldView = glGetUniformLocation(program, "uWorldView");
    const GLint normalMatrix = glGetUniformLocation(program, "uNormalMatrix");
    const GLint diffuse = glGetUniformLocation(program, "uDiffuse");
    const GLint ambient = glGetUniformLocation(program, "uAmbient");

    const Mesh mesh = MakeMesh();
    GLuint vao = 0, buffers[2] = {};
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(2, buffers);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.Vertices.size() * sizeof(Vertex)),
                 mesh.Vertices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.Indices.size() * 2),
                 mesh.Indices.data(), GL_STATIC_DRAW);
    // Locations 0, 1 and 4 match the vertex shader's layout qualifiers; offsets 12 and 24 skip the
    // three position floats, then the three normal floats.
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(12));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(24));

    GLuint textures[kTextures];
    glGenTextures(kTextures, textures);
    for (int t = 0; t < kTextures; ++t) {
        glBindTexture(GL_TEXTURE_2D, textures[t]);
        const std::vector<DWORD> texels = TexelsOf(t);
        // GL_BGRA with GL_UNSIGNED_INT_8_8_8_8_REV reads each 0xAARRGGBB word as the same colour
        // D3DFMT_A8R8G8B8 gives it.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                     texels.data());
        // The texture has one level and GL's default minifying filter uses mipmaps, which would
        // leave it incomplete; nearest filtering keeps it sampleable.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    D3DXMATRIX view, projection;
    const D3DXVECTOR3 eye(0, 0, 0), at(0, 0, 1), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 4, 4.0f / 3.0f, 0.1f, 100.0f);
    // GL reads D3DX's row-major matrix column by column, i.e. transposed, which is what the
    // shader's matrix-times-column-vector product needs.
    glUniformMatrix4fv(glGetUniformLocation(program, "uProjection"), 1, GL_FALSE, &projection.m[0][0]);
    // The opposite of the device light's Direction, normalised, as the shader's dot product needs
    // the direction toward the light.
    D3DXVECTOR3 l(-0.3f, 0.5f, -1.0f);
    D3DXVec3Normalize(&l, &l);
    glUniform4f(glGetUniformLocation(program, "uLightDir"), l.x, l.y, l.z, 0);
    // 0.25 matches the device's ambient 0x40: 64 / 255 is about 0.251.
    glUniform4f(glGetUniformLocation(program, "uAmbientLight"), 0.25f, 0.25f, 0.25f, 1);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glFrontFace(GL_CCW);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    auto frame = [&](int f) {
        // The last model, 999, is a multiple of 3 and turns depth writes off; glClear leaves depth
        // alone while the mask is off, so the mask is restored first.
        glDepthMask(GL_TRUE);
        // Red 0.125 is stored as 32, i.e. 0x20, the red the device path clears to, so the coverage
        // counts compare.
        glClearColor(0.125f, 0.19f, 0.25f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (int i = 0; i < kModels; ++i) {
            glBindTexture(GL_TEXTURE_2D, textures[i % kTextures]);
            const D3DMATERIAL9 material = MaterialOf(i);
            glUniform4fv(diffuse, 1, &material.Diffuse.r);
            glUniform4fv(ambient, 1, &material.Ambient.r);
            if (i % 2) {
                glEnable(GL_CULL_FACE);
            } else {
                glDisable(GL_CULL_FACE);
            }
            if (i % 3 == 0) {
                glEnable(GL_BLEND);
            } else {
                glDisable(GL_BLEND);
            }
            glDepthMask(i % 3 != 0);
            const D3DXMATRIX world = WorldOf(i, f);
            const D3DXMATRIX wv = world * view;
            glUniformMatrix4fv(worldView, 1, GL_FALSE, &wv.m[0][0]);
            // The upper-left 3 × 3 of world-view, read by GL in the same transposed order as the 4
            // × 4.
            const float n[9] = {wv._11, wv._12, wv._13, wv._21, wv._22, wv._23, wv._31, wv._32, wv._33};
            glUniformMatrix3fv(normalMatrix, 1, GL_FALSE, n);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(mesh.Indices.size()), GL_UNSIGNED_SHORT,
                           nullptr);
        }
        glFinish();
    };
    frame(0);
    {
        std::vector<std::uint8_t> pixels(kWidth * kHeight * 4);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        int covered = 0;
        for (std::size_t p = 0; p < pixels.size(); p += 4)
            covered += pixels[p] != 0x20 ? 1 : 0;
        std::printf("raw GL:   %d pixels covered\n", covered);
    }
    const auto start = Clock::now();
    for (int f = 1; f <= frames; ++f)
        frame(f);
    const double fps = frames / Seconds(start, Clock::now());
    glDeleteTextures(kTextures, textures);
    glDeleteBuffers(2, buffers);
    glDeleteVertexArrays(1, &vao);
    glDeleteProgram(program);
    glDeleteFramebuffers(1, &fbo);
    glDeleteRenderbuffers(1, &colour);
    glDeleteRenderbuffers(1, &depth);
    return fps;
}

} // namespace

int main(int argc, char** argv) {
    // Default 60 frames; a count below 1 or a non-number becomes 1.
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    platform::SetDisplayBackend(platform::DisplayBackend::Headless);
    // First with the models in front of the camera, then with all of them behind it.
    for (bool behind : {false, true}) {
        Behind = behind;
        const double device = RunDevice(frames);
        const double raw = RunRawGl(frames);
        std::printf("%d models a frame, %d x %d headless, %d frames%s\n", kModels, kWidth, kHeight, frames,
                    behind ? ", models behind the camera (per-draw cost only)" : "");
        std::printf("stand-in: %8.1f frames per second\n", device);
        std::printf("raw GL:   %8.1f frames per second\n", raw);
        std::printf("stand-in time / raw GL time: %.2f (goal: at most 1.5)\n\n", raw / device);
    }
    return 0;
}
