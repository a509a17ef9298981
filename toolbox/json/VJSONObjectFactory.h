#pragma once
// The process-wide table that maps the four-character signature of a native
// payload in the binary JSON form (see VJSONBinaryImporter.h) to the function
// that rebuilds the object's native implementation from the payload bytes.
//
// A creator gets the object being read, the signature, the payload and its
// length, a reference to fill with the class object the native part belongs
// to, and an error to set; it answers the new native implementation (one
// reference for the caller) or null. The factory starts with the creators
// of blobs ('JBlb', VJSONBlob::CreateIJSONObject) and vectors ('JVec',
// VJSONVector::CreateIJSONObject).

#include <map>

#include "toolbox/foundation/VCriticalSection.h"
#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VRefPtr.h"

namespace vemo {

class IJSONObject;
class VJSONObject;

class VJSONObjectFactory : public VObject {
public:
    using Creator = IJSONObject* (*)(VJSONObject* object, uint32 signature, const void* payload, size_t length,
                                     VRefPtr<VJSONObject>& outClassObject, VError* outError);

    // The factory, made on first use and destroyed at exit.
    static VJSONObjectFactory* Get();

    // Adds or replaces the creator of the signature.
    void RegisterSignature(uint32 signature, Creator creator);
    // Removes it when present.
    void UnRegisterSignature(uint32 signature);
    bool IsSignatureSupported(uint32 signature);

    // Looks the creator up under the lock and calls it outside; null when
    // none is registered (the error is left alone then).
    IJSONObject* CreateForSignature(VJSONObject* object, uint32 signature, const void* payload, size_t length,
                                    VRefPtr<VJSONObject>& outClassObject, VError* outError);

    VJSONObjectFactory(const VJSONObjectFactory&) = delete;
    VJSONObjectFactory& operator=(const VJSONObjectFactory&) = delete;

private:
    VJSONObjectFactory();
    ~VJSONObjectFactory() override = default;

    VCriticalSection fLock;
    std::map<uint32, Creator> fCreators;
};

}  // namespace vemo
