#pragma once
// The interface of a native implementation: an object that a VJSONObject
// carries and asks first for most of its operations. An implementation may
// answer (0), fail (2, with an error pushed) or pass the request on (1) to
// the object's own handling. Class objects, class stores, member functions
// and "super" objects are objects of this kind.

#include <vector>

#include "toolbox/foundation/IRefCountable.h"
#include "toolbox/foundation/VMemoryBuffer.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/foundation/VTypes.h"

namespace vemo {

class IJSONFunctionContext;
class VDBLanguageContext;
class VJSONClass;
class VJSONCloner;
class VJSONObject;
class VJSONStamp;
class VJSONValue;
class VJSONWriter;
class VValue;

// The answer of native functions and of IJSONObject operations.
enum EJSONStatus : int32 {
    eJSONStatusDone = 0,
    eJSONStatusNotHandled = 1,
    eJSONStatusFailed = 2,
};

// A native iterator: produces values while Next answers true.
class IJSONNativeIterator : public IRefCountable {
public:
    virtual bool Next(VJSONValue& out) = 0;
};

class IJSONObject : public IRefCountable {
public:
    using Buffer = VMemoryBuffer<1024, 2, 1048576>;

    virtual EJSONStatus IJSON_GetProperty(const VJSONObject* object, const VString& name, VJSONValue& out,
                                          VDBLanguageContext* context) const;
    virtual EJSONStatus IJSON_BeginChangeProperties();
    virtual EJSONStatus IJSON_EndChangeProperties();
    virtual EJSONStatus IJSON_SetProperty(VJSONObject* object, const VString& name, const VJSONValue& value,
                                          VDBLanguageContext* context);
    virtual EJSONStatus IJSON_RemoveProperty(VJSONObject* object, const VString& name);
    // True; nothing cleared.
    virtual bool IJSON_Clear(VJSONObject* object);
    // Whether IJSON_GetPropertyNames leaves an empty list empty.
    virtual bool IJSON_IsEmpty(const VJSONObject* object) const;
    virtual EJSONStatus IJSON_Stringify(const VJSONObject* object, VJSONWriter& writer, VString& out,
                                        VError& error) const;
    // A new implementation for a clone (one reference for the caller) and
    // whether the clone is to be shared.
    virtual EJSONStatus IJSON_CloneImpl(const VJSONObject* object, VJSONCloner& cloner, IJSONObject*& outImpl,
                                        bool& outShared, VError& error) const;
    virtual EJSONStatus IJSON_Clone(const VJSONObject* object, VJSONCloner& cloner, VJSONValue& out,
                                    VError& error) const;
    // 0: no binary form.
    virtual uint32 IJSON_GetBinarySignature() const;
    virtual void IJSON_GetValueToWriteToBuffer(VJSONValue& value) const;
    // Pushes vemo 915, stores it in `error`, answers 2.
    virtual EJSONStatus IJSON_WriteToBuffer(Buffer& buffer, VError& error) const;
    virtual EJSONStatus IJSON_GetPropertyNames(std::vector<VString>& names) const;
    virtual VValue* IJSON_CreateVValue() const;
    virtual EJSONStatus IJSON_GetPropertyStamp(const VString& name, uint32& stamp) const;
    virtual EJSONStatus IJSON_TouchPropertyStamp(const VString& name);
    virtual EJSONStatus IJSON_GetDescription(const VJSONObject* object, VString& out) const;
    virtual EJSONStatus IJSON_GetPropertyByIndex(const VJSONObject* object, size_t index, VJSONValue& out) const;
    virtual EJSONStatus IJSON_GetCountPropertiesByIndex(const VJSONObject* object, uint64& count) const;
    virtual IJSONNativeIterator* IJSON_MakeIterator(const VJSONObject* object, uint64 start, uint64 end,
                                                    bool flag) const;
    virtual EJSONStatus IJSON_GetClassName(const VJSONObject* object, VString& out) const;
    virtual EJSONStatus IJSON_DeepEqualTo(const VJSONObject* object, const VJSONObject* other, bool& equal) const;
    // Whether the object counts as shared without a storage locker; `flag`
    // set makes a shared container refuse to store it.
    virtual bool IJSON_IsSharable(const VJSONObject* object, bool& flag) const;
    virtual EJSONStatus IJSON_CallAsFunction(const VJSONObject* object, IJSONFunctionContext* context);
    virtual VJSONClass* IJSON_GetFunctionClassOwner(const VJSONObject* object) const;
    virtual EJSONStatus IJSON_SetJSONStamp(VJSONStamp* stamp);
    virtual void IJSON_DoConnectDependencies(VJSONObject* object);
    virtual void IJSON_DoDisconnectDependencies(VJSONObject* object);
};

}  // namespace vemo
