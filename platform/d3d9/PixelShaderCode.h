// The "compiled code" CreatePixelShader takes. Our shader compiler (D3DXCompileShader) turns
// GLSL source into this DWORD stream; the device links it in place of the fixed-function
// fragment stage, keeping the fog, alpha test and blending that follow it.
//
// The source is GLSL declarations (no #version line) that read the same as GLSL 3.30 and as
// GLSL ES 3.00, since the device puts either version line first (float literals with a point, no
// implicit conversions): sampler2D uniforms, float, vec2, vec3 or vec4 uniforms, helper
// functions, and the entry function
//     vec4 <Entry>(vec2 TexCoord0)
// which receives texture coordinate set 0 and returns the pixel colour. A sampler named with a
// trailing digit N reads texture stage N; any other sampler reads stage 0. Each uniform listed
// in Constants takes its value from pixel-shader constant register Register (the first
// Components floats of it), as SetPixelShaderConstantF sets them.
//
// Layout (DWORDs): magic 'QPS1', total DWORD count, constant count, then the strings entry and
// source, then per constant its register, components and name. A string is its byte length
// followed by its bytes, zero-padded to a DWORD boundary.
#pragma once

#include "d3d9/d3d9types.h"

#include <cstring>
#include <string>
#include <vector>

struct PixelShaderConstant {
    std::string Name;
    DWORD Register = 0;
    DWORD Components = 1; // 1 to 4
};

struct PixelShaderCode {
    std::string Entry;
    std::string Source;
    std::vector<PixelShaderConstant> Constants;
};

constexpr DWORD kPixelShaderCodeMagic = 0x31535051; // "QPS1"

namespace pixelshadercode_detail {

inline void PutString(std::vector<DWORD>& out, const std::string& text) {
    out.push_back(static_cast<DWORD>(text.size()));
    const std::size_t words = (text.size() + 3) / 4;
    const std::size_t start = out.size();
    out.resize(start + words, 0);
    if (!text.empty()) std::memcpy(out.data() + start, text.data(), text.size());
}

inline bool GetString(const DWORD* data, std::size_t count, std::size_t& at, std::string& text) {
    if (at >= count) return false;
    const std::size_t length = data[at++];
    const std::size_t words = (length + 3) / 4;
    if (words > count - at) return false;
    text.assign(reinterpret_cast<const char*>(data + at), length);
    at += words;
    return true;
}

} // namespace pixelshadercode_detail

inline std::vector<DWORD> EncodePixelShaderCode(const PixelShaderCode& code) {
    using namespace pixelshadercode_detail;
    std::vector<DWORD> out{kPixelShaderCodeMagic, 0, static_cast<DWORD>(code.Constants.size())};
    PutString(out, code.Entry);
    PutString(out, code.Source);
    for (const PixelShaderConstant& c : code.Constants) {
        out.push_back(c.Register);
        out.push_back(c.Components);
        PutString(out, c.Name);
    }
    out[1] = static_cast<DWORD>(out.size());
    return out;
}

// False for anything that is not a well-formed stream of this layout.
inline bool DecodePixelShaderCode(const DWORD* data, PixelShaderCode& code) {
    using namespace pixelshadercode_detail;
    if (!data || data[0] != kPixelShaderCodeMagic) return false;
    const std::size_t count = data[1];
    if (count < 3 || count > (1u << 24)) return false;
    std::size_t at = 3;
    const DWORD constants = data[2];
    if (!GetString(data, count, at, code.Entry) || !GetString(data, count, at, code.Source)) return false;
    if (code.Entry.empty()) return false;
    code.Constants.clear();
    for (DWORD i = 0; i < constants; ++i) {
        PixelShaderConstant c;
        if (count - at < 2) return false;
        c.Register = data[at++];
        c.Components = data[at++];
        if (c.Components < 1 || c.Components > 4 || c.Register >= 224) return false;
        if (!GetString(data, count, at, c.Name)) return false;
        code.Constants.push_back(std::move(c));
    }
    return at == count;
}
