#pragma once
// The description of one value kind: makes empty values of the kind and
// handles its packed data without an object. Each info registers itself
// under its kind when constructed and removes itself when destroyed.

#include "toolbox/values/VValue.h"

namespace vemo {

class VValueInfo : public VObject {
public:
    explicit VValueInfo(ValueKind kind);
    VValueInfo(ValueKind kind, ValueKind registeredKind);
    ~VValueInfo() override;

    VValueInfo(const VValueInfo&) = delete;
    VValueInfo& operator=(const VValueInfo&) = delete;

    ValueKind GetKind() const { return fKind; }
    ValueKind GetRegisteredKind() const { return fRegisteredKind; }

    // A new empty value of the kind, owned by the caller.
    virtual VValue* Generate() const = 0;
    virtual VValue* Generate(VBlob* blob) const = 0;
    // A new value loaded from packed data.
    virtual VValue* LoadFromPtr(const void* data, bool reserved) const = 0;
    // Reverses the byte order of packed data in place; answers the address
    // just after it.
    virtual void* ByteSwapPtr(void* data, bool fromNative) const = 0;

    // Comparisons of two packed data; the base compares everything equal.
    virtual CompareResult CompareTwoPtrToData(const void* a, const void* b, bool diacritical) const;
    virtual CompareResult CompareTwoPtrToDataBegining(const void* a, const void* b, bool diacritical) const;
    virtual CompareResult CompareTwoPtrToData_Like(const void* a, const void* b, bool diacritical) const;
    virtual CompareResult CompareTwoPtrToDataBegining_Like(const void* a, const void* b, bool diacritical) const;
    virtual CompareResult CompareTwoPtrToDataWithOptions(const void* a, const void* b,
                                                         const VCompareOptions& options) const;
    // Byte size of the packed data at `data`.
    virtual size_t GetSizeOfValueDataPtr(const void* data) const;
    // Typical packed size of one value.
    virtual size_t GetAvgSpace() const;

private:
    ValueKind fKind;
    ValueKind fRegisteredKind;
};

// The info of a kind whose values are T: makes default-constructed T and
// loads packed data through T itself; packed data is not swapped.
template <class T, ValueKind Kind>
class VValueInfo_default : public VValueInfo {
public:
    VValueInfo_default() : VValueInfo(Kind) {}

    VValue* Generate() const override { return new T; }
    VValue* Generate(VBlob* /*blob*/) const override { return new T; }
    VValue* LoadFromPtr(const void* data, bool reserved) const override
    {
        T* value = new T;
        value->LoadFromPtr(data, reserved);
        return value;
    }
    void* ByteSwapPtr(void* data, bool /*fromNative*/) const override { return data; }
};

}  // namespace vemo
