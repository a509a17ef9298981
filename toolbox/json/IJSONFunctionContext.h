#pragma once
// What a native function of the class model sees of its call: the object or
// array it is called on, its parameters (numbered from 1), a slot for its
// result with the host's legacy value kind, the host's database and
// language contexts (opaque here, handed through) and the scope of the
// running function. The typed readers check a parameter's type; a rejected
// parameter pushes an OSRT error, clears the parameters-valid flag and
// still answers the stated fallback.

#include <vector>

#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/foundation/VTypes.h"

namespace vemo {

class VDBLanguageContext;
class VJSONArray;
class VJSONClass;
class VJSONObject;
class VJSONValue;

class IJSONFunctionContext {
public:
    struct BlobParam {
        bool fFound = false;
        const void* fData = nullptr;
        uint64 fSize = 0;
    };

    virtual VJSONObject* GetThisObject() const = 0;
    virtual VJSONArray* GetThisArray() const = 0;
    virtual void SetResult(const VJSONValue& value, uint8 legacyValueKind) = 0;
    virtual void GetResult(VJSONValue& out) const = 0;
    virtual uint8 GetResultLegacyValueKind() const = 0;
    virtual bool GetResultIsExpected() const = 0;
    // The parameter vector itself (may be null).
    virtual VError GetParametersAsJSONValues(std::vector<VJSONValue>** out) const = 0;
    // The host's own form of the parameters: 1, not available.
    virtual int32 GetParameterList(void** list, int* count, void** extra, bool* flag);
    virtual void* GetBaseContext() const = 0;
    virtual VDBLanguageContext* GetLanguageContext() const = 0;
    virtual int32 GetParamCount() const = 0;
    // Counted from 1; undefined when there is none.
    virtual VJSONValue GetParam(int32 index) const = 0;
    // The bytes of a parameter that is a blob object (see VJSONBlob); any
    // other parameter gives none, and OSRT 54 unless optional.
    virtual BlobParam GetBlobParam(int32 index, bool optional) const;
    virtual VJSONObject* GetScopeThisObject() const = 0;
    virtual VJSONObject* GetScopeFunctionObject() const = 0;
    virtual ~IJSONFunctionContext() = default;

    double GetNumberParam(int32 index) const;
    int32 GetLongParam(int32 index) const;
    // Undefined (left out): false, flag cleared, no error.
    bool GetNumberOptParam(int32 index, double* out) const;
    bool GetBoolParam(int32 index) const;
    VString GetStringParam(int32 index) const;
    VRefPtr<VJSONObject> GetObjectParam(int32 index) const;
    VRefPtr<VJSONArray> GetArrayParam(int32 index) const;
    // The owner class of the running function, or null.
    VJSONClass* GetScopeClass() const;

    bool AreParametersValid() const noexcept { return fParametersValid; }

protected:
    IJSONFunctionContext() = default;
    IJSONFunctionContext(const IJSONFunctionContext&) = default;
    IJSONFunctionContext& operator=(const IJSONFunctionContext&) = default;

    // Clears the flag and pushes the error (when not 0).
    void _Reject(VError error) const;

    mutable bool fParametersValid = true;
};

}  // namespace vemo
