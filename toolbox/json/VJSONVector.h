#pragma once
// The data of a JSON vector object: a VVectorData held by reference, so that
// clones share the values. What a vector object answers as a JSON object is
// here: its "length", its elements by index, its description and
// stringified text, the refusal of every change, its payload in the binary
// JSON form (signature 'JVec': an int64 byte count, then the doubles), its
// making from an array of numbers, "toCollection" and the similarities.
//
// A vector is read-only, so it may be read from several tasks.

#include <vector>

#include "toolbox/foundation/IRefCountable.h"
#include "toolbox/foundation/VMemoryBuffer.h"
#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VString.h"

namespace vemo {

class VJSONArray;
class VJSONValue;
class VVectorData;

class VJSONVector : public VObject, public IRefCountable {
public:
    static constexpr uint32 kSignature = 0x4A566563;  // 'JVec'

    // Over new data that takes the values over; one reference for the
    // creator.
    explicit VJSONVector(std::vector<double>&& values);
    // Holds the data (one more reference; none for null, an empty vector).
    explicit VJSONVector(VVectorData* data);
    VJSONVector(const VJSONVector&) = delete;
    VJSONVector& operator=(const VJSONVector&) = delete;

    // Sizes the values to `count` (new ones 0); vemo 100 pushed and answered
    // when the memory cannot be had.
    static VError Allocate(size_t count, std::vector<double>& values);
    // The values of an array of numbers; vemo 3 pushed and answered at the
    // first element that is not a number, or for a null array.
    static VError ValuesFromArray(const VJSONArray* array, std::vector<double>& values);
    // The vector of a binary payload (the bytes after the byte count):
    // vemo 3 for a length that is not a multiple of 8, vemo 100 when the
    // memory cannot be had, pushed and stored in `outError`; null then.
    static VJSONVector* CreateFromPayload(const void* payload, size_t length, VError* outError);

    VVectorData* GetData() const noexcept { return fData; }
    size_t GetLength() const noexcept;

    // "length".
    static const VString& KeyLength();
    // "length" (compared exactly) gives the element count and true; any
    // other name false.
    bool GetNamedProperty(const VString& name, VJSONValue& out) const;
    // Appends "length".
    void GetPropertyNames(std::vector<VString>& names) const;
    // The element as a number; OSRT -10713 pushed and answered past the end.
    VError GetElementAt(uint64 index, VJSONValue& out) const;
    // Vectors never change: OSRT -10702, pushed.
    static VError RefuseChange();
    // A vector sharing these values; one reference for the caller.
    VJSONVector* CloneData() const;
    // "\"[object Vector]\"": a JSON string.
    static void GetStringifiedText(VString& out);
    // "Vector, length: " and the element count.
    void GetDescription(VString& out) const;
    // Appends the int64 byte count and the doubles; vemo 100 pushed when the
    // buffer cannot grow (a byte count already appended stays).
    VError WritePayload(VMemoryBuffer<>& buffer) const;
    // A new array of the elements as numbers; vemo 100 pushed when it cannot
    // be sized.
    VError ToArray(VJSONValue& out) const;

    // The similarities with another vector: vemo 3 pushed and answered for
    // a null one or one of another length, `result` then 0.
    VError EuclideanDistance(const VJSONVector* other, double& result) const;
    VError DotSimilarity(const VJSONVector* other, double& result) const;
    VError CosineSimilarity(const VJSONVector* other, double& result) const;

protected:
    ~VJSONVector() override;

private:
    VVectorData* fData;  // one reference, or null
};

}  // namespace vemo
