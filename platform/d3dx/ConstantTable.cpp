/*
 * Implements ID3DXConstantTable over a fixed list of pixel shader constants, where each constant
 * takes exactly one float4 register. The handles it gives out are the c_str pointers of the stored
 * names, so they stay valid for the table's lifetime because Constants never changes after
 * construction. Every lookup goes through Find, which accepts either one of those pointers or any
 * string equal to a name. The setters always write a whole register, with zeros in the components
 * the constant does not use.
 */
#include "d3dx/ConstantTable.h"
#include "d3d9/PixelShaderCode.h"
#include "d3d9/RefCounted.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace d3dx {

namespace {

class ConstantTable final : public d3d9::RefCounted<ID3DXConstantTable> {
public:
    explicit ConstantTable(const std::vector<PixelShaderConstant>& constants) : Constants(constants) {}

    // The raw buffer is the constants array itself; an empty table gives null rather than a
    // dangling data pointer.
    void* GetBufferPointer() override { return Constants.empty() ? nullptr : Constants.data(); }
    DWORD GetBufferSize() override {
        return static_cast<DWORD>(Constants.size() * sizeof(PixelShaderConstant));
    }

    HRESULT GetDesc(D3DXCONSTANTTABLE_DESC* desc) override {
        if (!desc) return D3DERR_INVALIDCALL;
        *desc = {"Quenmere GLSL pixel shader compiler", 0xFFFF0200, static_cast<UINT>(Constants.size())};
        return D3D_OK;
    }

    HRESULT GetConstantDesc(D3DXHANDLE handle, D3DXCONSTANT_DESC* desc, UINT* count) override {
        const PixelShaderConstant* constant = Find(handle);
        if (!constant || !count) return D3DERR_INVALIDCALL;
        // The description is written only when the caller has room for at least one element. The
        // count always comes back as 1, because no constant is an array or a structure.
        if (desc && *count >= 1) {
            *desc = {constant->Name.c_str(),
                     D3DXRS_FLOAT4,
                     constant->Register,
                     1,
                     constant->Components == 1 ? D3DXPC_SCALAR : D3DXPC_VECTOR,
                     D3DXPT_FLOAT,
                     1,
                     constant->Components,
                     1,
                     0,
                     constant->Components * 4,
                     nullptr};
        }
        *count = 1;
        return D3D_OK;
    }

    D3DXHANDLE GetConstant(D3DXHANDLE parent, UINT index) override {
        // Only top-level constants are indexed; any non-null parent yields null.
        if (parent || index >= Constants.size()) return nullptr;
        return Constants[index].Name.c_str();
    }

    D3DXHANDLE GetConstantByName(D3DXHANDLE parent, const char* name) override {
        if (parent) return nullptr; // no structures
        const PixelShaderConstant* constant = Find(name);
        return constant ? constant->Name.c_str() : nullptr;
    }

    HRESULT SetDefaults(IDirect3DDevice9* device) override {
        if (!device) return D3DERR_INVALIDCALL;
        const float zero[4] = {};
        // Each register is zeroed in turn. If a write fails, the loop stops and returns that
        // error, and registers earlier in the list stay zeroed.
        for (const PixelShaderConstant& constant : Constants)
            if (HRESULT hr = device->SetPixelShaderConstantF(constant.Register, zero, 1); FAILED(hr))
                return hr;
        return D3D_OK;
    }

    HRESULT SetFloat(IDirect3DDevice9* device, D3DXHANDLE handle, float value) override {
        // A single float goes through the array path with a count of 1, so it lands in component x
        // and the other components are zeroed.
        return SetFloatArray(device, handle, &value, 1);
    }

    HRESULT SetFloatArray(IDirect3DDevice9* device, D3DXHANDLE handle, const float* values,
                          UINT count) override {
        const PixelShaderConstant* constant = Find(handle);
        if (!device || !constant || (!values && count > 0)) return D3DERR_INVALIDCALL;
        float registerValue[4] = {};
        // At most Components floats are copied. For example, a count of 3 into a 2-component
        // constant copies 2 values, and z and w stay zero.
        std::memcpy(registerValue, values, std::min<UINT>(count, constant->Components) * sizeof(float));
        return device->SetPixelShaderConstantF(constant->Register, registerValue, 1);
    }

private:
    // A handle is either one this table handed out (the stored name itself) or a name.
    const PixelShaderConstant* Find(D3DXHANDLE handle) const {
        // The pointer match runs first, so a handle from this table resolves to its own entry
        // without comparing strings.
        if (!handle) return nullptr;
        for (const PixelShaderConstant& constant : Constants)
            if (constant.Name.c_str() == handle) return &constant;
        // Otherwise the handle is read as a name string.
        for (const PixelShaderConstant& constant : Constants)
            if (constant.Name == handle) return &constant;
        return nullptr;
    }

    std::vector<PixelShaderConstant> Constants; // fixed at creation
};

} // namespace

HRESULT CreateConstantTable(const std::vector<PixelShaderConstant>& constants, ID3DXConstantTable** table) {
    if (!table) return D3DERR_INVALIDCALL;
    *table = std::make_unique<ConstantTable>(constants).release(); // the caller's reference
    return D3D_OK;
}

} // namespace d3dx
