// D3DXCompileShader for our GLSL pixel shaders. Without a device the source is only checked
// (ShaderSource.h); when a GL context is current, as it is whenever a device exists, the device's
// own fragment compiler is run as well, so a syntax error fails here, where the caller expects
// it, and not later in CreatePixelShader.
#include "d3d9/GlContext.h"
#include "d3d9/Pipeline.h"
#include "d3d9/PixelShaderCode.h"
#include "d3d9/RefPtr.h"
#include "d3dx/ConstantTable.h"
#include "d3dx/ShaderSource.h"

#include <cstring>
#include <string>

namespace {

bool IsPixelShaderProfile(const char* profile) {
    for (const char* known : {"ps_1_1", "ps_1_2", "ps_1_3", "ps_1_4", "ps_2_0", "ps_2_a", "ps_2_b", "ps_3_0"})
        if (std::strcmp(profile, known) == 0) return true;
    return false;
}

// Macros become #define lines ahead of the source; "#line 1" keeps the messages' line numbers.
std::string WithDefines(const D3DXMACRO* defines, const std::string& source) {
    std::string text;
    for (const D3DXMACRO* macro = defines; macro && macro->Name; ++macro)
        text +=
            std::string("#define ") + macro->Name + " " + (macro->Definition ? macro->Definition : "") + "\n";
    if (!text.empty()) text += "#line 1\n";
    return text + source;
}

HRESULT HandOutMessages(const std::string& messages, LPD3DXBUFFER* errorMsgs) {
    if (!errorMsgs || messages.empty()) return D3D_OK;
    if (HRESULT hr = D3DXCreateBuffer(static_cast<DWORD>(messages.size() + 1), errorMsgs); FAILED(hr))
        return hr;
    std::memcpy((*errorMsgs)->GetBufferPointer(), messages.c_str(), messages.size() + 1);
    return D3D_OK;
}

} // namespace

HRESULT D3DXCompileShader(const char* srcData, UINT srcDataLen, const D3DXMACRO* defines, LPD3DXINCLUDE,
                          const char* functionName, const char* profile, DWORD, LPD3DXBUFFER* shader,
                          LPD3DXBUFFER* errorMsgs, LPD3DXCONSTANTTABLE* constantTable) {
    if (shader) *shader = nullptr;
    if (errorMsgs) *errorMsgs = nullptr;
    if (constantTable) *constantTable = nullptr;
    if (!srcData || !functionName || !profile) return D3DERR_INVALIDCALL;

    std::string messages;
    if (!IsPixelShaderProfile(profile)) {
        messages =
            std::string("error: profile '") + profile + "' is not supported (pixel-shader profiles only)\n";
        HandOutMessages(messages, errorMsgs);
        return D3DERR_INVALIDCALL;
    }

    // The length counts bytes; a terminating zero inside it ends the text.
    std::string source(srcData, srcDataLen);
    source.resize(std::strlen(source.c_str()));

    PixelShaderCode code;
    code.Entry = functionName;
    code.Source = WithDefines(defines, source);
    if (!d3dx::AnalyseShaderSource(code.Source, code.Entry, code.Constants, messages) ||
        (d3d9::HasCurrentGlContext() && !d3d9::Pipeline::FragmentCompiles(code))) {
        if (messages.empty()) messages = "error: the shader does not compile\n";
        HandOutMessages(messages, errorMsgs);
        return E_FAIL;
    }

    const std::vector<DWORD> words = EncodePixelShaderCode(code);
    RefPtr<ID3DXBuffer> compiled;
    RefPtr<ID3DXConstantTable> table;
    const auto bytes = static_cast<DWORD>(words.size() * sizeof(DWORD));
    if (HRESULT hr = D3DXCreateBuffer(bytes, compiled.ReleaseAndGetAddressOf()); FAILED(hr)) return hr;
    std::memcpy(compiled->GetBufferPointer(), words.data(), bytes);
    if (HRESULT hr = d3dx::CreateConstantTable(code.Constants, table.ReleaseAndGetAddressOf()); FAILED(hr))
        return hr;

    if (shader) {
        *shader = compiled.Get();
        (*shader)->AddRef();
    }
    if (constantTable) {
        *constantTable = table.Get();
        (*constantTable)->AddRef();
    }
    return D3D_OK;
}
