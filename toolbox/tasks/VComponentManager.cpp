#include "toolbox/tasks/VComponentManager.h"

#include <cstring>
#include <vector>

#include "platform/Locale.h"
#include "toolbox/files/VFileError.h"
#include "toolbox/files/VFilePath.h"
#include "toolbox/files/VFolder.h"
#include "toolbox/files/VFolderIterator.h"
#include "toolbox/foundation/VCriticalSection.h"
#include "toolbox/foundation/VIntlMgr.h"
#include "toolbox/foundation/VMemory.h"
#include "toolbox/tasks/VLibrary.h"
#include "toolbox/tasks/mac/XTaskMgrMutexImpl.h"

namespace vemo {

namespace {

constexpr uint32 kNoDialect = 0xFFFFFFFEu;
constexpr uint32 kEnglish = 1033;

constexpr VError kNullComponent = MakeVError(kSIGNATURE_VEMO, 3);
constexpr VError kCannotLoadLibrary = MakeVError(kSIGNATURE_VEMO, 100);
constexpr VError kNotInitialised = MakeVError(kSIGNATURE_VEMO, 1000);
constexpr VError kNotRegistered = MakeVError(kSIGNATURE_VEMO, 1001);
constexpr VError kAlreadyRegistered = MakeVError(kSIGNATURE_VEMO, 1002);
constexpr VError kUnknown = MakeVError(kSIGNATURE_VEMO, 1003);
constexpr VError kMissingEntryPoint = MakeVError(kSIGNATURE_VEMO, 1004);
constexpr VError kLibraryCodeNotLoaded = MakeVError(kSIGNATURE_VEMO, 1008);

using Lock = StLocker<VCriticalSection>;

// The registry, between Init and DeInit.
struct Registry {
    // One position per component type, alike in the three lists.
    VArrayOf<uint32>* types = nullptr;
    VArrayOf<VComponentCreator>* creators = nullptr;
    VArrayOf<VLibrary*>* libraries = nullptr;
    // Shared instances, each with a reference the list holds.
    VArrayOf<CComponent*>* instances = nullptr;
    // Verdicts of the requirement checks, alike in the three lists.
    VArrayOf<uint32>* checkedTypes = nullptr;
    VArrayOf<unsigned char>* availability = nullptr;
    VArrayOf<unsigned char>* hasRequirements = nullptr;
    // Types whose check is under way, against cycles.
    VArrayOf<uint32>* checking = nullptr;
    VCriticalSection* typesLock = nullptr;
    VCriticalSection* instancesLock = nullptr;
    VCriticalSection* checkedLock = nullptr;
    VCriticalSection* checkingLock = nullptr;
    bool initialised = false;
};

Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

template <class T>
void Dispose(T*& object)
{
    delete object;
    object = nullptr;
}

// Removes one position from the three lists of types.
void RemoveTypeAt(Registry& r, int32 pos)
{
    r.types->DeleteNth(pos);
    r.creators->DeleteNth(pos);
    r.libraries->DeleteNth(pos);
}

// What a requirements record says, read within its stated size.
struct Requirements {
    uint32 version = 0;
    std::vector<std::pair<uint32, uint32>> needs;  // type, minimum version
};

bool ReadRequirements(const void* record, Requirements& out)
{
    if (record == nullptr)
        return false;
    const unsigned char* bytes = static_cast<const unsigned char*>(record);
    int32 mark = 0;
    uint32 size = 0;
    std::memcpy(&mark, bytes, 4);
    std::memcpy(&size, bytes + 4, 4);
    if (mark < 0x10000 || size < 52)
        return false;
    int32 count = 0;
    std::memcpy(&out.version, bytes + 20, 4);
    std::memcpy(&count, bytes + 40, 4);
    // Requirements past the record's own size are not read.
    const int64 fitting = (static_cast<int64>(size) - 44) / 8;
    const int64 n = count < 0 ? 0 : (count > fitting ? fitting : count);
    for (int64 i = 0; i < n; ++i) {
        uint32 type = 0, minimum = 0;
        std::memcpy(&type, bytes + 44 + 8 * i, 4);
        std::memcpy(&minimum, bytes + 48 + 8 * i, 4);
        out.needs.emplace_back(type, minimum);
    }
    return true;
}

void FreeRecord(void* record)
{
    if (record != nullptr)
        VMemory::DisposePtr(record);
}

}  // namespace

uint32 VComponentManager::GetLocalizationLanguage(VFolder* folder, bool inContentsResources, uint32 wanted)
{
    if (folder == nullptr || !folder->Exists())
        return kNoDialect;
    VFolder* searched = nullptr;
    if (inContentsResources) {
        VFilePath path = folder->GetPath();
        path.ToSubFolder(VString("Contents")).ToSubFolder(VString("Resources"));
        searched = new VFolder(path);
    } else {
        searched = folder;
        searched->Retain();
    }
    uint32 last = kNoDialect, matched = kNoDialect;
    bool english = false;
    if (wanted == 0) {
        wanted = kEnglish;
        if (const auto name = platform::MainBundlePreferredLocalization()) {
            VString text;
            text.FromBlock(name->data(), name->size(), VTC_UTF_8);
            uint32 code = kNoDialect;
            if (VIntlMgr::GetDialectCodeWithISOLanguageName(text, code) ||
                VIntlMgr::GetDialectCodeWithRFC3066BisLanguageCode(text, code, true, true))
                wanted = last = code;
            else
                wanted = last = kEnglish;
        }
    }
    if (wanted != last) {
        for (VFolderIterator it(searched, kIterateFolders | kIterateResolveLinks); it.IsValid() && wanted != last;
             ++it) {
            VString name;
            it->GetPath().GetName(name);
            const int32 pos = name.Find(VString(".lproj"), 1, false);
            if (pos <= 0)
                continue;
            name.Truncate(pos - 1);
            bool found = VIntlMgr::GetDialectCodeWithRFC3066BisLanguageCode(name, last, true, true);
            if (!found)
                found = VIntlMgr::GetDialectCodeWithISOLanguageName(name, last);
            if (found) {
                if (last == kEnglish)
                    english = true;
                if (last == wanted)
                    matched = last;
            }
        }
    }
    searched->Release();
    if (matched != kNoDialect)
        return matched;
    return english ? kEnglish : last;
}

bool VComponentManager::Init()
{
    Registry& r = TheRegistry();
    if (r.initialised)
        return true;
    r.types = new VArrayOf<uint32>();
    r.creators = new VArrayOf<VComponentCreator>();
    r.libraries = new VArrayOf<VLibrary*>();
    r.instances = new VArrayOf<CComponent*>();
    r.checkedTypes = new VArrayOf<uint32>();
    r.availability = new VArrayOf<unsigned char>();
    r.hasRequirements = new VArrayOf<unsigned char>();
    r.checking = new VArrayOf<uint32>();
    r.typesLock = new VCriticalSection();
    r.instancesLock = new VCriticalSection();
    r.checkedLock = new VCriticalSection();
    r.checkingLock = new VCriticalSection();
    r.initialised = true;
    return true;
}

void VComponentManager::DeInit()
{
    Registry& r = TheRegistry();
    if (!r.initialised)
        return;
    r.initialised = false;
    // The instance list gives back the references it holds; components
    // and libraries otherwise stay as they are.
    for (int32 pos = 1; pos <= r.instances->GetCount(); ++pos)
        r.instances->GetNth(pos)->Release();
    Dispose(r.types);
    Dispose(r.creators);
    Dispose(r.libraries);
    Dispose(r.instances);
    Dispose(r.checkedTypes);
    Dispose(r.availability);
    Dispose(r.hasRequirements);
    Dispose(r.checking);
    Dispose(r.typesLock);
    Dispose(r.instancesLock);
    Dispose(r.checkedLock);
    Dispose(r.checkingLock);
}

VError VComponentManager::RegisterComponentCreator(uint32 type, VComponentCreator creator, bool overwrite)
{
    Registry& r = TheRegistry();
    if (!r.initialised)
        return kNotInitialised;
    Lock types(*r.typesLock);
    Lock checked(*r.checkedLock);
    const int32 pos = r.types->FindPos(type);
    if (pos == 0) {
        r.types->AddTail(type);
        r.creators->AddTail(creator);
        r.libraries->AddTail(nullptr);
        ResetComponentRequirements(type, false);
        return VE_OK;
    }
    if (!overwrite && r.creators->GetNth(pos) == creator)
        return kAlreadyRegistered;
    r.creators->SetNth(creator, pos);
    return VE_OK;
}

VError VComponentManager::UnRegisterComponentCreator(uint32 type, VComponentCreator creator)
{
    Registry& r = TheRegistry();
    if (!r.initialised)
        return kNotInitialised;
    Lock types(*r.typesLock);
    Lock checked(*r.checkedLock);
    const int32 pos = r.types->FindPos(type);
    if (pos == 0 || r.creators->GetNth(pos) != creator)
        return kNotRegistered;
    if (VLibrary* library = r.libraries->GetNth(pos)) {
        library->Release();
        r.creators->SetNth(nullptr, pos);
        r.libraries->SetNth(nullptr, pos);
    } else {
        RemoveTypeAt(r, pos);
        ResetComponentRequirements(type, true);
    }
    return VE_OK;
}

VError VComponentManager::UnRegisterComponentType(uint32 type)
{
    Registry& r = TheRegistry();
    if (!r.initialised)
        return kNotInitialised;
    Lock types(*r.typesLock);
    const int32 pos = r.types->FindPos(type);
    if (pos == 0)
        return kUnknown;
    if (VLibrary* library = r.libraries->GetNth(pos))
        library->Release();
    RemoveTypeAt(r, pos);
    return VE_OK;
}

VError VComponentManager::RegisterComponentLibrary(const VFilePath& path)
{
    Registry& r = TheRegistry();
    if (!r.initialised) {
        _ThrowError(kNotInitialised);
        return kNotInitialised;
    }
    {
        Lock types(*r.typesLock);
        for (int32 pos = 1; pos <= r.libraries->GetCount(); ++pos) {
            VLibrary* known = r.libraries->GetNth(pos);
            if (known != nullptr && known->IsSameFile(path)) {
                _ThrowError(kAlreadyRegistered);
                return kAlreadyRegistered;
            }
        }
    }
    VLibrary* library = new VLibrary(path);
    if (!library->Load()) {
        _PushRetainedError(new VFileError(path, kLibraryCodeNotLoaded));
        library->Release();
        return kCannotLoadLibrary;
    }
    const auto main = reinterpret_cast<VComponentLibraryMain>(library->GetProcAddress(VString("Main")));
    const auto nth =
        reinterpret_cast<VComponentLibraryGetNthType>(library->GetProcAddress(VString("GetNthComponentType")));
    const auto create = reinterpret_cast<VComponentLibraryCreate>(library->GetProcAddress(VString("CreateComponent")));
    VError result = VE_OK;
    if (main == nullptr || nth == nullptr || create == nullptr) {
        result = kMissingEntryPoint;
    } else {
        Lock types(*r.typesLock);
        Lock checked(*r.checkedLock);
        main(kRegisterSelector, library);
        uint32 type = 0;
        for (int32 n = 1; nth(n, type); ++n) {
            const int32 pos = r.types->FindPos(type);
            if (pos == 0) {
                r.types->AddTail(type);
                r.creators->AddTail(nullptr);
                r.libraries->AddTail(library);
            } else {
                if (VLibrary* previous = r.libraries->GetNth(pos))
                    previous->Release();
                r.libraries->SetNth(library, pos);
            }
            library->Retain();
            ResetComponentRequirements(type, false);
        }
    }
    library->Release();
    return result;
}

VError VComponentManager::UnRegisterComponentLibrary(const VFilePath& path)
{
    Registry& r = TheRegistry();
    if (!r.initialised)
        return kNotInitialised;
    Lock types(*r.typesLock);
    Lock checked(*r.checkedLock);
    bool any = false;
    for (int32 pos = r.libraries->GetCount(); pos >= 1; --pos) {
        VLibrary* library = r.libraries->GetNth(pos);
        if (library == nullptr || !library->IsSameFile(path))
            continue;
        const uint32 type = r.types->GetNth(pos);
        if (r.creators->GetNth(pos) != nullptr) {
            r.libraries->SetNth(nullptr, pos);
        } else {
            RemoveTypeAt(r, pos);
            ResetComponentRequirements(type, true);
        }
        if (!any) {
            if (const auto main = reinterpret_cast<VComponentLibraryMain>(library->GetProcAddress(VString("Main"))))
                main(kUnregisterSelector, nullptr);
        }
        any = true;
        library->Release();
    }
    return any ? VE_OK : kNotRegistered;
}

VError VComponentManager::RegisterComponentInstance(CComponent* component)
{
    Registry& r = TheRegistry();
    if (!r.initialised)
        return kNotInitialised;
    if (component == nullptr)
        return kNullComponent;
    Lock instances(*r.instancesLock);
    if (r.instances->FindPos(component) != 0)
        return kAlreadyRegistered;
    if (!r.instances->AddTail(component))
        return kCannotLoadLibrary;
    component->Retain();
    return VE_OK;
}

VError VComponentManager::UnRegisterComponentInstance(CComponent* component)
{
    Registry& r = TheRegistry();
    if (!r.initialised)
        return kNotInitialised;
    if (component == nullptr)
        return kNullComponent;
    Lock instances(*r.instancesLock);
    const int32 pos = r.instances->FindPos(component);
    if (pos == 0)
        return kUnknown;
    r.instances->DeleteNth(pos);
    component->Release();
    return VE_OK;
}

CComponent* VComponentManager::RetainComponent(uint32 type, uint32 family)
{
    Registry& r = TheRegistry();
    if (!r.initialised)
        return nullptr;
    {
        Lock instances(*r.instancesLock);
        for (int32 pos = 1; pos <= r.instances->GetCount(); ++pos) {
            CComponent* component = r.instances->GetNth(pos);
            if (component->GetComponentType() == type &&
                (family == kAnyFamily || component->GetComponentFamily() == family)) {
                component->Retain();
                return component;
            }
        }
    }
    CComponent* created = RetainUniqueComponent(type, family, false);
    if (created != nullptr) {
        Lock instances(*r.instancesLock);
        if (r.instances->FindPos(created) == 0 && r.instances->AddTail(created))
            created->Retain();
    }
    return created;
}

CComponent* VComponentManager::RetainUniqueComponent(uint32 type, uint32 family, bool skipRequirements)
{
    Registry& r = TheRegistry();
    if (!r.initialised)
        return nullptr;
    CComponent* component = nullptr;
    {
        Lock types(*r.typesLock);
        const int32 pos = r.types->FindPos(type);
        if (pos == 0)
            return nullptr;
        if (VComponentCreator creator = r.creators->GetNth(pos)) {
            component = creator(type, family);
        } else if (VLibrary* library = r.libraries->GetNth(pos)) {
            if (const auto create =
                    reinterpret_cast<VComponentLibraryCreate>(library->GetProcAddress(VString("CreateComponent"))))
                component = create(type, family);
        }
    }
    if (component != nullptr && !skipRequirements && !CheckComponentRequirements(component, false)) {
        component->Release();
        return nullptr;
    }
    return component;
}

bool VComponentManager::RetainComponentsOfFamily(uint32 family, VArrayOf<CComponent*>* components)
{
    if (components == nullptr)
        return false;
    Registry& r = TheRegistry();
    if (!r.initialised)
        return false;
    std::vector<uint32> types;
    {
        Lock lock(*r.typesLock);
        for (int32 pos = 1; pos <= r.types->GetCount(); ++pos)
            types.push_back(r.types->GetNth(pos));
    }
    for (const uint32 type : types) {
        if (CComponent* component = RetainComponent(type, family)) {
            if (!components->AddTail(component))
                component->Release();
        }
    }
    return true;
}

bool VComponentManager::IsComponentAvailable(uint32 type)
{
    Registry& r = TheRegistry();
    return r.initialised && r.types->FindPos(type) != 0;
}

bool VComponentManager::CheckComponentRequirements(CComponent* component, bool keepRequired)
{
    Registry& r = TheRegistry();
    if (component == nullptr || !r.initialised)
        return false;
    const uint32 type = component->GetComponentType();
    {
        Lock checked(*r.checkedLock);
        if (const int32 pos = r.checkedTypes->FindPos(type))
            return r.availability->GetNth(pos) != 0;
    }
    Lock checking(*r.checkingLock);
    r.checking->AddTail(type);
    const auto finish = [&](bool available) {
        if (const int32 pos = r.checking->FindPos(type))
            r.checking->DeleteNth(pos);
        return available;
    };
    void* record = component->GetRequirements();
    Requirements requirements;
    if (!ReadRequirements(record, requirements)) {
        FreeRecord(record);
        return finish(false);
    }
    bool available = true;
    const bool hasRequirements = !requirements.needs.empty();
    std::vector<CComponent*> kept;
    for (const auto& [required, minimum] : requirements.needs) {
        if (!available)
            break;
        if (required == type)
            continue;
        bool known;
        {
            Lock checked(*r.checkedLock);
            known = r.checkedTypes->FindPos(required) != 0 || r.checking->FindPos(required) != 0;
        }
        if (known && minimum == 0xFFFFFFFFu)
            continue;  // met, or being checked further up
        CComponent* created = RetainUniqueComponent(required, kAnyFamily, known);
        if (created == nullptr) {
            available = false;
            break;
        }
        if (minimum != 0xFFFFFFFFu) {
            void* theirs = created->GetRequirements();
            Requirements their;
            if (ReadRequirements(theirs, their))
                available = their.version >= minimum;
            FreeRecord(theirs);
        }
        if (keepRequired)
            kept.push_back(created);
        else
            created->Release();
    }
    if (!keepRequired || !available) {
        for (CComponent* one : kept)
            one->Release();
    }
    FreeRecord(record);
    {
        Lock checked(*r.checkedLock);
        if (r.checkedTypes->FindPos(type) == 0) {
            r.checkedTypes->AddTail(type);
            r.availability->AddTail(available ? 1 : 0);
            r.hasRequirements->AddTail(hasRequirements ? 1 : 0);
        }
    }
    return finish(available);
}

bool VComponentManager::ResetComponentRequirements(uint32 type, bool unavailableOnes)
{
    Registry& r = TheRegistry();
    if (!r.initialised)
        return false;
    const int32 pos = r.checkedTypes->FindPos(type);
    if (pos == 0)
        return false;
    const bool available = r.availability->GetNth(pos) != 0;
    const bool hasRequirements = r.hasRequirements->GetNth(pos) != 0;
    if (unavailableOnes ? available : !(available && hasRequirements))
        return false;
    r.checkedTypes->DeleteNth(pos);
    r.availability->DeleteNth(pos);
    r.hasRequirements->DeleteNth(pos);
    return true;
}

}  // namespace vemo
