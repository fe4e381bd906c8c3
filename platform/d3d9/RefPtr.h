// RefPtr: the one way the system holds reference-counted platform objects (Direct3D and D3DX
// interfaces). It releases what it holds exactly once, so no code calls Release by hand.
#pragma once

#include <utility>

template <typename T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(std::nullptr_t) {}
    // Takes over a reference the caller already owns (what a Create… call hands out).
    explicit RefPtr(T* owned) : Ptr(owned) {}
    RefPtr(const RefPtr& other) : Ptr(other.Ptr) {
        if (Ptr) Ptr->AddRef();
    }
    RefPtr(RefPtr&& other) noexcept : Ptr(std::exchange(other.Ptr, nullptr)) {}
    ~RefPtr() { Reset(); }

    RefPtr& operator=(const RefPtr& other) {
        RefPtr copy(other);
        std::swap(Ptr, copy.Ptr);
        return *this;
    }
    RefPtr& operator=(RefPtr&& other) noexcept {
        if (this != &other) {
            Reset();
            Ptr = std::exchange(other.Ptr, nullptr);
        }
        return *this;
    }
    RefPtr& operator=(std::nullptr_t) {
        Reset();
        return *this;
    }

    void Reset() {
        if (T* p = std::exchange(Ptr, nullptr)) p->Release();
    }
    // For out-parameters of Create… calls: releases what is held and hands out the slot.
    T** ReleaseAndGetAddressOf() {
        Reset();
        return &Ptr;
    }

    T* Get() const { return Ptr; }
    T* operator->() const { return Ptr; }
    T& operator*() const { return *Ptr; }
    explicit operator bool() const { return Ptr != nullptr; }
    bool operator==(std::nullptr_t) const { return Ptr == nullptr; }

private:
    T* Ptr = nullptr;
};
