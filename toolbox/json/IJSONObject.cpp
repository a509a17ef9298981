/*
 * Supplies the default for every operation that a native implementation can take over, so a
 * derived class overrides just those it wants to answer. Most defaults return
 * eJSONStatusNotHandled and leave their out parameters untouched, which hands the request back to
 * the object carrying the implementation. Two do more: the emptiness test is worked out from the
 * property names, and writing to a buffer fails with an error. Operations that have no status to
 * return answer null, 0, true or false, or do nothing.
 */
#include "toolbox/json/IJSONObject.h"

#include "toolbox/foundation/VErrorBase.h"

namespace vemo {

EJSONStatus IJSONObject::IJSON_GetProperty(const VJSONObject*, const VString&, VJSONValue&, VDBLanguageContext*) const
{
    return eJSONStatusNotHandled;
}

EJSONStatus IJSONObject::IJSON_BeginChangeProperties()
{
    return eJSONStatusNotHandled;
}

EJSONStatus IJSONObject::IJSON_EndChangeProperties()
{
    return eJSONStatusNotHandled;
}

EJSONStatus IJSONObject::IJSON_SetProperty(VJSONObject*, const VString&, const VJSONValue&, VDBLanguageContext*)
{
    return eJSONStatusNotHandled;
}

EJSONStatus IJSONObject::IJSON_RemoveProperty(VJSONObject*, const VString&)
{
    return eJSONStatusNotHandled;
}

bool IJSONObject::IJSON_Clear(VJSONObject*)
{
    return true;
}

bool IJSONObject::IJSON_IsEmpty(const VJSONObject*) const
{
    // The call is virtual and its status is ignored, just the list counts. An implementation that
    // overrides neither method therefore counts as empty, while one that lists a single name "a"
    // answers false. Overriding IJSON_GetPropertyNames is enough to keep this answer right, at the
    // cost of building the whole list for each test.
    std::vector<VString> names;
    IJSON_GetPropertyNames(names);
    return names.empty();
}

EJSONStatus IJSONObject::IJSON_Stringify(const VJSONObject*, VJSONWriter&, VString&, VError&) const
{
    return eJSONStatusNotHandled;
}

// outImpl, outShared and error keep whatever the caller put in them, so the status has to be
// checked before they are read.
EJSONStatus IJSONObject::IJSON_CloneImpl(const VJSONObject*, VJSONCloner&, IJSONObject*&, bool&, VError&) const
{
    return eJSONStatusNotHandled;
}

EJSONStatus IJSONObject::IJSON_Clone(const VJSONObject*, VJSONCloner&, VJSONValue&, VError&) const
{
    return eJSONStatusNotHandled;
}

uint32 IJSONObject::IJSON_GetBinarySignature() const
{
    return 0;
}

void IJSONObject::IJSON_GetValueToWriteToBuffer(VJSONValue&) const {}

// Fails instead of passing the request on, in line with the default signature of 0. The buffer
// stays unwritten.
EJSONStatus IJSONObject::IJSON_WriteToBuffer(Buffer&, VError& error) const
{
    error = MakeVError(kSIGNATURE_VEMO, 915);
    _ThrowError(error);
    return eJSONStatusFailed;
}

EJSONStatus IJSONObject::IJSON_GetPropertyNames(std::vector<VString>&) const
{
    return eJSONStatusNotHandled;
}

VValue* IJSONObject::IJSON_CreateVValue() const
{
    return nullptr;
}

EJSONStatus IJSONObject::IJSON_GetPropertyStamp(const VString&, uint32&) const
{
    return eJSONStatusNotHandled;
}

EJSONStatus IJSONObject::IJSON_TouchPropertyStamp(const VString&)
{
    return eJSONStatusNotHandled;
}

EJSONStatus IJSONObject::IJSON_GetDescription(const VJSONObject*, VString&) const
{
    return eJSONStatusNotHandled;
}

EJSONStatus IJSONObject::IJSON_GetPropertyByIndex(const VJSONObject*, size_t, VJSONValue&) const
{
    return eJSONStatusNotHandled;
}

EJSONStatus IJSONObject::IJSON_GetCountPropertiesByIndex(const VJSONObject*, uint64&) const
{
    return eJSONStatusNotHandled;
}

// With no status to return, null stands for "no native iterator".
IJSONNativeIterator* IJSONObject::IJSON_MakeIterator(const VJSONObject*, uint64, uint64, bool) const
{
    return nullptr;
}

EJSONStatus IJSONObject::IJSON_GetClassName(const VJSONObject*, VString&) const
{
    return eJSONStatusNotHandled;
}

EJSONStatus IJSONObject::IJSON_DeepEqualTo(const VJSONObject*, const VJSONObject*, bool&) const
{
    return eJSONStatusNotHandled;
}

bool IJSONObject::IJSON_IsSharable(const VJSONObject*, bool& flag) const
{
    // Set even though the answer is false, so the caller does not read an unset flag.
    flag = false;
    return false;
}

EJSONStatus IJSONObject::IJSON_CallAsFunction(const VJSONObject*, IJSONFunctionContext*)
{
    return eJSONStatusNotHandled;
}

VJSONClass* IJSONObject::IJSON_GetFunctionClassOwner(const VJSONObject*) const
{
    return nullptr;
}

EJSONStatus IJSONObject::IJSON_SetJSONStamp(VJSONStamp*)
{
    return eJSONStatusNotHandled;
}

void IJSONObject::IJSON_DoConnectDependencies(VJSONObject*) {}

void IJSONObject::IJSON_DoDisconnectDependencies(VJSONObject*) {}

}  // namespace vemo
