// The reference count every platform object carries, as the Direct3D interfaces define it: a
// new object holds one reference, and the last Release frees it.
#pragma once

#include "d3d9/d3d9.h"

namespace d3d9 {

template <typename Interface>
class RefCounted : public Interface {
public:
    ULONG AddRef() override { return ++Count; }
    ULONG Release() override {
        const ULONG left = --Count;
        // The one place a platform object frees itself: its owners are reference holders, and
        // the interface contract is that the last Release ends the object.
        if (left == 0) delete this;
        return left;
    }
    ULONG References() const { return Count; }

private:
    ULONG Count = 1;
};

} // namespace d3d9
