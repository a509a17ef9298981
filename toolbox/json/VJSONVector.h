#pragma once
// The native class "Vector": a fixed vector of doubles exposed as a JSON
// object of the class "Vector" whose native implementation is a
// VJSONVector over a VVectorData held by reference, so that clones share
// the values. A vector object answers its "length" and its elements by
// index, refuses every change, stringifies as the JSON string
// "[object Vector]", describes itself as "Vector, length: <n>", and travels
// in the binary JSON form under the signature 'JVec' (an int64 byte count,
// then the doubles).
//
// The class registers itself in the process class store on first use, with
// the instantiator do_instantiate ("new" with one array of numbers) and the
// member functions "euclideanDistance", "dotSimilarity",
// "cosineSimilarity" (one vector of the same length) and "toCollection".
// Without a class store vector objects have no class: their native part
// still answers, the member functions are not there.
//
// A vector is read-only, so it may be read from several tasks.

#include <vector>

#include "toolbox/foundation/VMemoryBuffer.h"
#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/json/IJSONObject.h"

namespace vemo {

class VJSONArray;
class VJSONValue;
class VVectorData;

class VJSONVector : public VObject, public IJSONObject {
public:
    static constexpr uint32 kSignature = 0x4A566563;  // 'JVec'

    // ---- Vector objects ----------------------------------------------------
    // A new object of the class "Vector" over the values (taken over), one
    // reference for the caller.
    static VJSONObject* Create(std::vector<double>&& values);
    // The object's native implementation when it is a vector, else null.
    static VJSONVector* CastJSONObject(const VJSONObject* object);
    // The this object of the call as a vector, or null.
    static VJSONVector* GetThis(const IJSONFunctionContext* context);
    // The class object of "Vector", registered in the process class store
    // on first use; null without class store.
    static VRefPtr<VJSONObject> GetClass();
    // The creator of 'JVec' payloads for VJSONObjectFactory
    // (CreateFromPayload), with the class "Vector" in `outClassObject`.
    static IJSONObject* CreateIJSONObject(VJSONObject* object, uint32 signature, const void* payload, size_t length,
                                          VRefPtr<VJSONObject>& outClassObject, VError* outError);
    // The instantiator: exactly one array of numbers (else vemo 3, null).
    static VJSONObject* do_instantiate(VJSONObject* classObject, IJSONFunctionContext* context);
    // The member functions, on a this object that is a vector: the three
    // take one vector of the same length, "toCollection" none; vemo 3 and
    // status 2 otherwise.
    static EJSONStatus do_euclideanDistance(const VJSONObject* object, IJSONFunctionContext* context);
    static EJSONStatus do_dotSimilarity(const VJSONObject* object, IJSONFunctionContext* context);
    static EJSONStatus do_cosineSimilarity(const VJSONObject* object, IJSONFunctionContext* context);
    static EJSONStatus do_toCollection(const VJSONObject* object, IJSONFunctionContext* context);

    // ---- The data ----------------------------------------------------------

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

    // ---- As the native implementation of its object ------------------------
    EJSONStatus IJSON_GetProperty(const VJSONObject* object, const VString& name, VJSONValue& out,
                                  VDBLanguageContext* context) const override;
    EJSONStatus IJSON_SetProperty(VJSONObject* object, const VString& name, const VJSONValue& value,
                                  VDBLanguageContext* context) override;
    EJSONStatus IJSON_RemoveProperty(VJSONObject* object, const VString& name) override;
    EJSONStatus IJSON_GetPropertyNames(std::vector<VString>& names) const override;
    EJSONStatus IJSON_GetPropertyByIndex(const VJSONObject* object, size_t index, VJSONValue& out) const override;
    EJSONStatus IJSON_GetCountPropertiesByIndex(const VJSONObject* object, uint64& count) const override;
    EJSONStatus IJSON_WriteToBuffer(Buffer& buffer, VError& error) const override;
    // A new vector sharing the values; the clone is not shared.
    EJSONStatus IJSON_CloneImpl(const VJSONObject* object, VJSONCloner& cloner, IJSONObject*& outImpl, bool& outShared,
                                VError& error) const override;
    EJSONStatus IJSON_Stringify(const VJSONObject* object, VJSONWriter& writer, VString& out,
                                VError& error) const override;
    EJSONStatus IJSON_GetDescription(const VJSONObject* object, VString& out) const override;
    uint32 IJSON_GetBinarySignature() const override;
    bool IJSON_IsSharable(const VJSONObject* object, bool& flag) const override;

protected:
    ~VJSONVector() override;

private:
    VVectorData* fData;  // one reference, or null
};

}  // namespace vemo
