/*
 * Turns a FixedFunctionKey into GLSL source for one vertex and one fragment program, and decodes
 * an FVF code into byte offsets for vertex attributes. GenerateProgram always uses VertexSource,
 * paired with either the texture-stage fragment program (FragmentSource) or a pixel shader's code
 * wrapped by PixelShaderBody. Both fragment kinds are built from FragmentHeader and Epilogue, so
 * their inputs match the vertex outputs (vDiffuse, vSpecular, vTexN, vFog, vEyeDepth) and they
 * share the same fog and alpha test. The hash and the key's byte-wise equality let a cache look up
 * generated programs by key.
 */
#include "d3d9/FixedFunction.h"

#include "d3d9/GlProfile.h"

#include <sstream>

namespace d3d9 {

// Walks the FVF parts in Direct3D's vertex order: position, normal, point size, diffuse, specular,
// then texture sets. Each present part records its offset and advances at. Example: XYZ | NORMAL |
// DIFFUSE | TEX1 with a 2D set puts position at 0 (12 bytes), normal at 12, diffuse at 24 and tex0
// at 28, giving Size 36.
VertexLayout LayoutOf(DWORD fvf) {
    VertexLayout layout;
    int at = 0;
    switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ:
        at = 12;
        break;
    case D3DFVF_XYZRHW:
        layout.Pretransformed = true;
        at = 16;
        break;
    case D3DFVF_XYZW:
        at = 16;
        break;
    case D3DFVF_XYZB1:
        at = 16;
        break; // blend weights are carried but not used
    case D3DFVF_XYZB2:
        at = 20;
        break;
    case D3DFVF_XYZB3:
        at = 24;
        break;
    case D3DFVF_XYZB4:
        at = 28;
        break;
    case D3DFVF_XYZB5:
        at = 32;
        break;
    default:
        return layout; // no position: nothing to draw
    }
    if (fvf & D3DFVF_NORMAL) {
        layout.Normal = at;
        at += 12;
    }
    // The point size takes 4 bytes but records no offset, so later parts still land at the right
    // place.
    if (fvf & D3DFVF_PSIZE) at += 4;
    if (fvf & D3DFVF_DIFFUSE) {
        layout.Diffuse = at;
        at += 4;
    }
    if (fvf & D3DFVF_SPECULAR) {
        layout.Specular = at;
        at += 4;
    }
    layout.TexCoordSets = static_cast<int>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
    // Eight is the size of the TexCoord arrays; more sets return early with Valid still false.
    if (layout.TexCoordSets > 8) return layout;
    for (int i = 0; i < layout.TexCoordSets; ++i) {
        // Each set's size code takes two bits, starting at bit 16. Codes 0, 1, 2 and 3 mean 2, 3,
        // 4 and 1 floats, which this table holds in that order.
        static const int kSizes[4] = {2, 3, 4, 1};
        const int size = kSizes[(fvf >> (16 + 2 * i)) & 3];
        layout.TexCoord[i] = at;
        layout.TexCoordSize[i] = size;
        at += size * 4;
    }
    layout.Size = at;
    layout.Valid = true;
    return layout;
}

// Padding bytes are hashed too, so a key must be zero-filled before its fields are set; operator==
// also compares raw bytes, so equal keys hash alike.
std::size_t FixedFunctionKeyHash::operator()(const FixedFunctionKey& key) const {
    // FNV-1a over the key's bytes.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&key);
    std::uint64_t hash = 1469598103934665603ull; // 64 bits also where size_t has 32 (WebAssembly)
    for (std::size_t i = 0; i < sizeof key; ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    return static_cast<std::size_t>(hash);
}

namespace {

// Declared identically in both stages, because the vertex fog and the table fog in Epilogue both
// read uFogParams.
const char* kCommonUniforms = R"(
uniform vec4 uFogParams;   // start, end, density, 1 / (end - start)
)";

// The language line of every program: GLSL 3.30 on desktop GL, GLSL ES 3.00 on OpenGL ES (WebGL 2),
// whose fragment stage has no default float precision; full precision everywhere, as on desktop.
const char* VersionLine() {
    return GlIsEs()
               ? "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2D;\n"
               : "#version 330 core\n";
}

std::string StageCoord(int s) {
    return "vTex" + std::to_string(s);
}

// The vertex program: transform (or screen pixels for pre-transformed vertices), lighting,
// texture coordinates and the vertex fog factor.
std::string VertexSource(const FixedFunctionKey& key) {
    // flat applies to both colour outputs; FragmentHeader writes the same qualifier on the
    // matching inputs, because both stages take it from the same key.
    std::ostringstream o;
    const char* flat = key.FlatShading ? "flat " : "";
    o << VersionLine();
    // The colours arrive as D3DCOLOR's bytes B, G, R, A read in RGBA order (see main).
    o << "layout(location = 0) in vec4 aPosition;\n"
         "layout(location = 1) in vec3 aNormal;\n"
         "layout(location = 2) in vec4 aDiffuseBgra;\n"
         "layout(location = 3) in vec4 aSpecularBgra;\n";
    // All eight texture sets are always declared at locations 4 to 11, whatever the layout, so
    // attribute locations never depend on the FVF.
    for (int i = 0; i < 8; ++i)
        o << "layout(location = " << 4 + i << ") in vec4 aTex" << i << ";\n";
    o << "uniform mat4 uWorldView;\n"
         "uniform mat4 uProjection;\n"
         "uniform mat3 uNormalMatrix;\n"
         "uniform vec4 uScreen;      // 2 / width, 2 / height, viewport x, viewport y\n"
         "uniform vec4 uPixelOffset; // the pixel-centre shift in NDC (x, y) and in pixels (z)\n"
         "uniform vec4 uMatDiffuse, uMatAmbient, uMatEmissive, uAmbient;\n"
         "uniform vec4 uLightDiffuse[8], uLightAmbient[8], uLightPosition[8], uLightDirection[8];\n"
         "uniform vec4 uLightAttenuation[8], uLightSpot[8];\n"
         "uniform mat4 uTexMatrix[4];\n";
    o << kCommonUniforms;
    o << flat << "out vec4 vDiffuse;\n" << flat << "out vec4 vSpecular;\n";
    for (int s = 0; s < static_cast<int>(kUsedStages); ++s)
        o << "out vec4 " << StageCoord(s) << ";\n";
    o << "out float vFog;\nout float vEyeDepth;\n";
    o << "void main() {\n";
    o << "    vec4 aDiffuse = aDiffuseBgra.bgra;\n    vec4 aSpecular = aSpecularBgra.bgra;\n";
    // Defaults keep N and eye defined on the pre-transformed and unlit paths, which texture
    // generation and fog still read.
    o << "    vec3 N = vec3(0.0);\n    vec4 eye = vec4(0.0, 0.0, 0.0, 1.0);\n";
    if (key.Pretransformed) {
        // Screen pixels with Direct3D's pixel centres on integers (uPixelOffset.z shifts them
        // onto GL's half-integer centres), z already in [0, 1], and 1/w for perspective.
        o << "    float w = aPosition.w != 0.0 ? 1.0 / aPosition.w : 1.0;\n"
             "    vec2 ndc = (aPosition.xy + uPixelOffset.z - uScreen.zw) * uScreen.xy - 1.0;\n"
             "    gl_Position = vec4(ndc, aPosition.z * 2.0 - 1.0, 1.0) * w;\n"
             "    eye = vec4(0.0, 0.0, w, 1.0);\n";
    } else {
        // Direct3D's clip space: y up, z in [0, w]. Rows are kept top-down, so y is negated;
        // the half-pixel shift puts Direct3D's integer pixel centres on GL's.
        o << "    eye = uWorldView * vec4(aPosition.xyz, 1.0);\n"
             "    vec4 clip = uProjection * eye;\n"
             "    gl_Position = vec4(clip.x + clip.w * uPixelOffset.x, -clip.y + clip.w * uPixelOffset.y,\n"
             "                       2.0 * clip.z - clip.w, clip.w);\n";
        // Only untransformed vertices with a normal set N; otherwise it stays zero and diffuse
        // lighting adds nothing.
        if (key.HasNormal) {
            o << "    N = uNormalMatrix * aNormal;\n";
            if (key.NormalizeNormals) o << "    N = length(N) > 0.0 ? normalize(N) : N;\n";
        }
    }
    // Kept for table fog, which Epilogue computes per pixel from this depth.
    o << "    vEyeDepth = eye.z;\n";
    const bool useVertexColour = key.HasDiffuse;
    if (!key.Pretransformed && key.Lighting) {
        // With COLORVERTEX off, every material colour comes from the material uniforms.
        // D3DMCS_MATERIAL, or any other source value, also keeps the uniform.
        auto source = [&](int mcs, const char* material) -> std::string {
            if (!key.ColorVertex) return material;
            if (mcs == D3DMCS_COLOR1 && key.HasDiffuse) return "aDiffuse";
            if (mcs == D3DMCS_COLOR2 && key.HasSpecular) return "aSpecular";
            return material; // a colour the vertex lacks falls back to the material
        };
        o << "    vec4 matDiffuse = " << source(key.DiffuseSource, "uMatDiffuse") << ";\n";
        o << "    vec4 matAmbient = " << source(key.AmbientSource, "uMatAmbient") << ";\n";
        o << "    vec4 matEmissive = " << source(key.EmissiveSource, "uMatEmissive") << ";\n";
        o << "    vec3 ambient = uAmbient.rgb;\n    vec3 diffuse = vec3(0.0);\n";
        // LightTypes holds enabled lights first, so the first zero ends the loop; at most
        // kMaxActiveLights blocks are emitted.
        for (int i = 0; i < static_cast<int>(kMaxActiveLights) && key.LightTypes[i]; ++i) {
            const std::string n = std::to_string(i);
            o << "    {\n";
            // The light's ambient is added in full here. For point and spot lights the second line
            // below takes away (1 − att) of it, so the net is att × ambient; directional lights
            // keep att 1.
            o << "        ambient += uLightAmbient[" << n << "].rgb;\n";
            if (key.LightTypes[i] == D3DLIGHT_DIRECTIONAL) {
                o << "        vec3 L = uLightDirection[" << n << "].xyz;\n        float att = 1.0;\n";
            } else {
                // Example: attenuation (1, 0.1, 0, range 100) at d = 10 gives att = 1 / (1 + 1) =
                // 0.5. Beyond the range att is 0, and the 1e-6 floor keeps the divisor positive.
                o << "        vec3 toLight = uLightPosition[" << n
                  << "].xyz - eye.xyz;\n"
                     "        float d = length(toLight);\n"
                     "        vec3 L = d > 0.0 ? toLight / d : vec3(0.0);\n"
                     "        vec4 a = uLightAttenuation["
                  << n
                  << "];\n"
                     "        float att = d > a.w ? 0.0 : 1.0 / max(a.x + a.y * d + a.z * d * d, 1e-6);\n";
                // rho above spot.x gives full light and rho at or below spot.y gives none. In
                // between, the fraction of the way from spot.y to spot.x is raised to the power
                // spot.z.
                if (key.LightTypes[i] == D3DLIGHT_SPOT) {
                    o << "        vec4 spot = uLightSpot[" << n << "];\n"
                      << "        float rho = dot(-L, uLightDirection[" << n << "].xyz);\n"
                      << "        att *= rho > spot.x ? 1.0 : (rho <= spot.y ? 0.0 : "
                         "pow((rho - spot.y) / max(spot.x - spot.y, 1e-6), spot.z));\n";
                }
                o << "        ambient += (att - 1.0) * uLightAmbient[" << n << "].rgb;\n";
            }
            // N is not normalised unless NORMALIZENORMALS asks: non-unit normals light
            // brighter or darker, as Direct3D computes them.
            o << "        diffuse += att * uLightDiffuse[" << n << "].rgb * max(0.0, dot(N, L));\n";
            o << "    }\n";
        }
        // The colour's alpha is the diffuse material's alpha; the sum is clamped to [0, 1] per
        // channel.
        o << "    vDiffuse = clamp(vec4(matEmissive.rgb + matAmbient.rgb * ambient + matDiffuse.rgb * "
             "diffuse,\n"
             "                          matDiffuse.a), 0.0, 1.0);\n";
        // The lit path writes no specular term, so vSpecular is zero whenever lighting is on.
        o << "    vSpecular = vec4(0.0);\n";
    } else {
        // Unlit: the vertex colours as given, opaque white without a diffuse colour.
        o << "    vDiffuse = " << (useVertexColour ? "aDiffuse" : "vec4(1.0)") << ";\n";
        o << "    vSpecular = " << (key.HasSpecular ? "aSpecular" : "vec4(0.0)") << ";\n";
    }
    // Each used stage gets a coordinate, including stages the fragment program never reaches, so
    // all vTexN outputs are written.
    for (int s = 0; s < static_cast<int>(kUsedStages); ++s) {
        const StageKey& st = key.Stages[s];
        std::string coord;
        // TexGen values 1 to 3 generate a coordinate from eye-space data. Any other value passes a
        // vertex texture set through, chosen by TexCoordSource.
        switch (st.TexGen) {
        case 1:
            coord = "vec4(N, 1.0)";
            break; // D3DTSS_TCI_CAMERASPACENORMAL
        case 2:
            coord = "vec4(eye.xyz, 1.0)";
            break; // CAMERASPACEPOSITION
        case 3:
            coord = "vec4(reflect(normalize(eye.xyz), N), 1.0)";
            break; // CAMERASPACEREFLECTIONVECTOR
        default: {
            const std::string a = "aTex" + std::to_string(st.TexCoordSource);
            // Missing components: a 2D set transforms as (u, v, 1, 0), as in Direct3D where a
            // 2D set's translation lives in the matrix's third row.
            switch (st.CoordSize) {
            // CoordSize 0 means the vertex lacks the set, so a constant stands in for it.
            case 0:
                coord = "vec4(0.0, 0.0, 1.0, 0.0)";
                break;
            case 1:
                coord = "vec4(" + a + ".x, 1.0, 0.0, 0.0)";
                break;
            case 2:
                coord = "vec4(" + a + ".xy, 1.0, 0.0)";
                break;
            case 3:
                coord = "vec4(" + a + ".xyz, 1.0)";
                break;
            default:
                coord = a;
                break;
            }
        }
        }
        // Pre-transformed vertices skip the texture matrix even when a transform count is set.
        if (st.TransformCount > 0 && !key.Pretransformed)
            o << "    " << StageCoord(s) << " = uTexMatrix[" << s << "] * " << coord << ";\n";
        else
            o << "    " << StageCoord(s) << " = " << coord << ";\n";
    }
    // Vertex fog: the factor is computed here and interpolated.
    if (key.FogEnable && !key.TableFog && key.VertexFog && !key.Pretransformed) {
        // Fog factor 1 means no fog. Linear example: start 10 and end 50 give uFogParams.w = 1/40,
        // so at d = 30 the factor is (50 − 30)/40 = 0.5. The default case is EXP2.
        o << "    float d = " << (key.RangeFog ? "length(eye.xyz)" : "abs(eye.z)") << ";\n";
        switch (key.VertexFog) {
        case D3DFOG_LINEAR:
            o << "    vFog = clamp((uFogParams.y - d) * uFogParams.w, 0.0, 1.0);\n";
            break;
        case D3DFOG_EXP:
            o << "    vFog = clamp(exp(-uFogParams.z * d), 0.0, 1.0);\n";
            break;
        default:
            o << "    vFog = clamp(exp(-pow(uFogParams.z * d, 2.0)), 0.0, 1.0);\n";
            break;
        }
    } else {
        // The factor is 1 whenever vertex fog does not apply; Epilogue reads vFog only when vertex
        // fog is in force.
        o << "    vFog = 1.0;\n";
    }
    o << "}\n";
    return o.str();
}

// Maps a D3DTA_ argument to a GLSL vec4 expression; tex names this stage's sampled colour. An
// unknown select reads as zero.
std::string Arg(DWORD code, const char* tex) {
    std::string base;
    switch (code & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE:
        base = "diffuse";
        break;
    case D3DTA_CURRENT:
        base = "current";
        break;
    case D3DTA_TEXTURE:
        base = tex;
        break;
    case D3DTA_TFACTOR:
        base = "uTFactor";
        break;
    case D3DTA_SPECULAR:
        base = "specular";
        break;
    case D3DTA_TEMP:
        base = "temp";
        break;
    default:
        base = "vec4(0.0)";
        break;
    }
    // Alpha replicate is applied before complement, so ALPHAREPLICATE | COMPLEMENT gives 1 − a in
    // every channel.
    if (code & D3DTA_ALPHAREPLICATE) base = "vec4(" + base + ".a)";
    if (code & D3DTA_COMPLEMENT) base = "(vec4(1.0) - " + base + ")";
    return base;
}

// One texture operation on swizzled arguments (".rgb" or ".a").
std::string Operation(DWORD op, const std::string& a0, const std::string& a1, const std::string& a2,
                      const std::string& sw, const char* tex) {
    // Each argument carries the swizzle, so one operation serves both the colour (.rgb) and the
    // alpha (.a) line of a stage.
    const std::string x1 = a1 + sw, x2 = a2 + sw, x0 = a0 + sw;
    const std::string texA = std::string(tex) + ".a";
    switch (op) {
    case D3DTOP_SELECTARG1:
        return x1;
    case D3DTOP_SELECTARG2:
        return x2;
    case D3DTOP_MODULATE:
        return x1 + " * " + x2;
    case D3DTOP_MODULATE2X:
        return "2.0 * " + x1 + " * " + x2;
    case D3DTOP_MODULATE4X:
        return "4.0 * " + x1 + " * " + x2;
    case D3DTOP_ADD:
        return x1 + " + " + x2;
    case D3DTOP_ADDSIGNED:
        return x1 + " + " + x2 + " - 0.5";
    case D3DTOP_ADDSIGNED2X:
        return "2.0 * (" + x1 + " + " + x2 + " - 0.5)";
    case D3DTOP_SUBTRACT:
        return x1 + " - " + x2;
    case D3DTOP_ADDSMOOTH:
        return x1 + " + " + x2 + " - " + x1 + " * " + x2;
    case D3DTOP_BLENDDIFFUSEALPHA:
        // mix(x2, x1, f) is x1·f + x2·(1 − f), which weights arg1 by the blend factor.
        return "mix(" + x2 + ", " + x1 + ", diffuse.a)";
    case D3DTOP_BLENDTEXTUREALPHA:
        return "mix(" + x2 + ", " + x1 + ", " + texA + ")";
    case D3DTOP_BLENDFACTORALPHA:
        return "mix(" + x2 + ", " + x1 + ", uTFactor.a)";
    case D3DTOP_BLENDTEXTUREALPHAPM:
        return x1 + " + " + x2 + " * (1.0 - " + texA + ")";
    case D3DTOP_BLENDCURRENTALPHA:
        return "mix(" + x2 + ", " + x1 + ", current.a)";
    case D3DTOP_MODULATEALPHA_ADDCOLOR:
        return x1 + " + " + a1 + ".a * " + x2;
    case D3DTOP_MODULATECOLOR_ADDALPHA:
        return x1 + " * " + x2 + " + " + a1 + ".a";
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR:
        return "(1.0 - " + a1 + ".a) * " + x2 + " + " + x1;
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA:
        return "(1.0 - " + x1 + ") * " + x2 + " + " + a1 + ".a";
    case D3DTOP_DOTPRODUCT3:
        // The dot product is spread over all four channels before the swizzle, so its colour and
        // alpha results are the same.
        return "vec4(dot(" + a1 + ".rgb - 0.5, " + a2 + ".rgb - 0.5) * 4.0)" + sw;
    case D3DTOP_MULTIPLYADD:
        return x0 + " + " + x1 + " * " + x2;
    case D3DTOP_LERP:
        return "mix(" + x2 + ", " + x1 + ", " + x0 + ")";
    default:
        return x1; // bump mapping and pre-modulation are not used here
    }
}

// Returns a GLSL condition on the names alpha and ref, which Epilogue declares before using it.
// D3DCMP_ALWAYS and any unknown value pass every pixel.
const char* CompareOp(int func) {
    switch (func) {
    case D3DCMP_NEVER:
        return "false";
    case D3DCMP_LESS:
        return "alpha < ref";
    case D3DCMP_EQUAL:
        return "alpha == ref";
    case D3DCMP_LESSEQUAL:
        return "alpha <= ref";
    case D3DCMP_GREATER:
        return "alpha > ref";
    case D3DCMP_NOTEQUAL:
        return "alpha != ref";
    case D3DCMP_GREATEREQUAL:
        return "alpha >= ref";
    default:
        return "true";
    }
}

std::string FragmentHeader(const FixedFunctionKey& key) {
    std::ostringstream o;
    const char* flat = key.FlatShading ? "flat " : "";
    o << VersionLine();
    o << flat << "in vec4 vDiffuse;\n" << flat << "in vec4 vSpecular;\n";
    for (int s = 0; s < static_cast<int>(kUsedStages); ++s)
        o << "in vec4 " << StageCoord(s) << ";\n";
    o << "in float vFog;\nin float vEyeDepth;\n";
    // uTFactor backs D3DTA_TFACTOR, and uAlphaRef is the raw ALPHAREF value that Epilogue compares
    // against.
    o << "uniform vec4 uTFactor;\nuniform vec4 uFogColor;\nuniform float uAlphaRef;\n";
    o << kCommonUniforms;
    o << "out vec4 fragColour;\n";
    return o.str();
}

// What follows the colour computation in every program, a pixel shader's too: fog, then the
// alpha test against ALPHAREF in 0 … 255.
std::string Epilogue(const FixedFunctionKey& key) {
    std::ostringstream o;
    // When table fog and vertex fog are both set, only table fog is applied, from the interpolated
    // eye depth.
    if (key.FogEnable && key.TableFog) {
        o << "    float d = abs(vEyeDepth);\n";
        switch (key.TableFog) {
        case D3DFOG_LINEAR:
            o << "    float f = clamp((uFogParams.y - d) * uFogParams.w, 0.0, 1.0);\n";
            break;
        case D3DFOG_EXP:
            o << "    float f = clamp(exp(-uFogParams.z * d), 0.0, 1.0);\n";
            break;
        default:
            o << "    float f = clamp(exp(-pow(uFogParams.z * d, 2.0)), 0.0, 1.0);\n";
            break;
        }
        o << "    current.rgb = mix(uFogColor.rgb, current.rgb, f);\n";
    } else if (key.FogEnable && key.VertexFog && !key.Pretransformed) {
        o << "    current.rgb = mix(uFogColor.rgb, current.rgb, vFog);\n";
    }
    if (key.AlphaTest) {
        // Alpha is rounded onto the 0 to 255 scale of uAlphaRef. Example: current.a 0.5 gives
        // floor(127.5 + 0.5) = 128, so ALPHAREF 128 with EQUAL keeps the pixel.
        o << "    float alpha = floor(clamp(current.a, 0.0, 1.0) * 255.0 + 0.5);\n"
             "    float ref = uAlphaRef;\n"
          << "    if (!(" << CompareOp(key.AlphaTest) << ")) discard;\n";
    }
    o << "    fragColour = current;\n}\n";
    return o.str();
}

// The program starts from the interpolated diffuse colour as current, with temp at zero. Each
// enabled stage then replaces current with its clamped colour and alpha results.
std::string FragmentSource(const FixedFunctionKey& key) {
    std::ostringstream o;
    o << FragmentHeader(key);
    for (int s = 0; s < static_cast<int>(kUsedStages); ++s)
        o << "uniform sampler2D uTexture" << s << ";\n";
    o << "void main() {\n";
    o << "    vec4 diffuse = vDiffuse;\n    vec4 specular = vSpecular;\n"
         "    vec4 current = diffuse;\n    vec4 temp = vec4(0.0);\n";
    for (int s = 0; s < static_cast<int>(kUsedStages); ++s) {
        const StageKey& st = key.Stages[s];
        // The first stage whose colour operation is zero or DISABLE ends the cascade; later stages
        // are ignored even if set.
        if (st.ColorOp == 0 || st.ColorOp == D3DTOP_DISABLE) break;
        const std::string tex = "tex" + std::to_string(s);
        o << "    {\n";
        if (st.Textured) {
            const std::string c = StageCoord(s);
            // A projected lookup divides by the third component when three are transformed,
            // otherwise by the fourth.
            if (st.Projected)
                o << "        vec4 " << tex << " = texture(uTexture" << s << ", " << c << ".xy / " << c
                  << (st.TransformCount == 3 ? ".z" : ".w") << ");\n";
            else
                o << "        vec4 " << tex << " = texture(uTexture" << s << ", " << c << ".xy);\n";
        } else {
            o << "        vec4 " << tex << " = vec4(1.0); // no texture reads as opaque white\n";
        }
        const std::string c0 = Arg(st.ColorArg0, tex.c_str()), c1 = Arg(st.ColorArg1, tex.c_str()),
                          c2 = Arg(st.ColorArg2, tex.c_str());
        o << "        vec3 rgb = clamp(" << Operation(st.ColorOp, c0, c1, c2, ".rgb", tex.c_str())
          << ", 0.0, 1.0);\n";
        // With the alpha operation off, the stage keeps the previous alpha; its colour still
        // changes.
        if (st.AlphaOp == 0 || st.AlphaOp == D3DTOP_DISABLE) {
            o << "        float a = current.a;\n";
        } else {
            const std::string a0 = Arg(st.AlphaArg0, tex.c_str()), a1 = Arg(st.AlphaArg1, tex.c_str()),
                              a2 = Arg(st.AlphaArg2, tex.c_str());
            o << "        float a = clamp(" << Operation(st.AlphaOp, a0, a1, a2, ".a", tex.c_str())
              << ", 0.0, 1.0);\n";
        }
        o << "        current = vec4(rgb, a);\n    }\n";
    }
    o << Epilogue(key);
    return o.str();
}

// The pixel shader's code is pasted after the header, so it can read the header's inputs and
// uniforms. Its entry function gets the first stage's coordinate, and its result goes through the
// same fog and alpha test as the stage pipeline.
std::string PixelShaderBody(const FixedFunctionKey& key, const PixelShaderCode& code) {
    std::ostringstream o;
    o << FragmentHeader(key);
    // Resets line numbering so that compile messages point into the pixel shader's own source.
    o << "#line 1\n" << code.Source << "\n";
    o << "void main() {\n";
    o << "    vec4 current = " << code.Entry << "(" << StageCoord(0) << ".xy);\n";
    o << Epilogue(key);
    return o.str();
}

} // namespace

// A null pixelShader selects the texture-stage fragment program built from key.Stages.
GeneratedProgram GenerateProgram(const FixedFunctionKey& key, const PixelShaderCode* pixelShader) {
    GeneratedProgram program;
    program.Vertex = VertexSource(key);
    program.Fragment = pixelShader ? PixelShaderBody(key, *pixelShader) : FragmentSource(key);
    return program;
}

std::string PixelShaderFragment(const PixelShaderCode& code) {
    // An all-zero key turns off fog, the alpha test and flat shading, so only the pixel shader's
    // own code and the fixed header go into the compile check.
    FixedFunctionKey key;
    std::memset(&key, 0, sizeof key);
    return PixelShaderBody(key, code);
}

} // namespace d3d9
