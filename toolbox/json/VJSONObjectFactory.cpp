/*
 * Keeps one process-wide map from payload signature to creator function and rebuilds native
 * objects through it. The constructor enters the blob and vector creators; later changes and
 * lookups take fLock through StSectionLock, so the map is not read while another thread changes
 * it. CreateForSignature copies the function pointer out and releases the lock before the call.
 */
#include "toolbox/json/VJSONObjectFactory.h"

#include "toolbox/json/VJSONBlob.h"
#include "toolbox/json/VJSONVector.h"

namespace vemo {

namespace {

class StSectionLock {
public:
    explicit StSectionLock(VCriticalSection& section) : fSection(section) { fSection.Lock(); }
    ~StSectionLock() { fSection.Unlock(); }
    StSectionLock(const StSectionLock&) = delete;
    StSectionLock& operator=(const StSectionLock&) = delete;

private:
    VCriticalSection& fSection;
};

}  // namespace

VJSONObjectFactory::VJSONObjectFactory()
{
    fCreators[VJSONBlob::kSignature] = VJSONBlob::CreateIJSONObject;
    fCreators[VJSONVector::kSignature] = VJSONVector::CreateIJSONObject;
}

VJSONObjectFactory* VJSONObjectFactory::Get()
{
    // Thread-safe one-time construction; destroyed with the other statics.
    static VJSONObjectFactory sFactory;
    return &sFactory;
}

void VJSONObjectFactory::RegisterSignature(uint32 signature, Creator creator)
{
    StSectionLock hold(fLock);
    fCreators[signature] = creator;
}

void VJSONObjectFactory::UnRegisterSignature(uint32 signature)
{
    StSectionLock hold(fLock);
    fCreators.erase(signature);
}

bool VJSONObjectFactory::IsSignatureSupported(uint32 signature)
{
    StSectionLock hold(fLock);
    return fCreators.find(signature) != fCreators.end();
}

IJSONObject* VJSONObjectFactory::CreateForSignature(VJSONObject* object, uint32 signature, const void* payload,
                                                    size_t length, VRefPtr<VJSONObject>& outClassObject,
                                                    VError* outError)
{
    // The pointer is copied out so that the creator runs unlocked and can use the factory itself.
    // An UnRegisterSignature that comes after the inner block does not stop this call, so a
    // creator's code must stay valid beyond its removal.
    Creator creator = nullptr;
    {
        StSectionLock hold(fLock);
        const auto found = fCreators.find(signature);
        if (found != fCreators.end())
            creator = found->second;
    }
    return creator != nullptr ? creator(object, signature, payload, length, outClassObject, outError) : nullptr;
}

}  // namespace vemo
