#pragma once
// Smart pointer holding one reference on an IRefCountable object.

#include <utility>

namespace vemo {

template <class T>
class VRefPtr {
public:
    VRefPtr() noexcept = default;
    // Takes over the reference the caller holds (typically from a Retain...
    // function or a fresh object).
    explicit VRefPtr(T* retained) noexcept : fPtr(retained) {}
    VRefPtr(const VRefPtr& other) noexcept : fPtr(other.fPtr)
    {
        if (fPtr != nullptr)
            fPtr->Retain();
    }
    VRefPtr(VRefPtr&& other) noexcept : fPtr(std::exchange(other.fPtr, nullptr)) {}
    ~VRefPtr() { Clear(); }

    VRefPtr& operator=(const VRefPtr& other) noexcept
    {
        VRefPtr(other).Swap(*this);
        return *this;
    }
    VRefPtr& operator=(VRefPtr&& other) noexcept
    {
        VRefPtr(std::move(other)).Swap(*this);
        return *this;
    }

    // Drops the held reference and takes over `retained`.
    void Adopt(T* retained) noexcept { VRefPtr(retained).Swap(*this); }
    // Retains `object` and holds it.
    void Set(T* object) noexcept
    {
        if (object != nullptr)
            object->Retain();
        Adopt(object);
    }
    void Clear() noexcept
    {
        if (T* old = std::exchange(fPtr, nullptr))
            old->Release();
    }
    // Hands the held reference over to the caller.
    [[nodiscard]] T* Forget() noexcept { return std::exchange(fPtr, nullptr); }
    void Swap(VRefPtr& other) noexcept { std::swap(fPtr, other.fPtr); }

    T* Get() const noexcept { return fPtr; }
    T* operator->() const noexcept { return fPtr; }
    T& operator*() const noexcept { return *fPtr; }
    explicit operator bool() const noexcept { return fPtr != nullptr; }

    friend bool operator==(const VRefPtr& a, const VRefPtr& b) noexcept { return a.fPtr == b.fPtr; }
    friend bool operator==(const VRefPtr& a, const T* b) noexcept { return a.fPtr == b; }

private:
    T* fPtr = nullptr;
};

}  // namespace vemo
