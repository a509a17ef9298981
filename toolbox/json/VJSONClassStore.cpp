/*
 * Keeps classes by name in two maps, one with all registered classes and one with those open to
 * listing, plus component stores reached by a name of their own. Lookups hand out counted
 * references taken under the store's section, so a class found stays alive after the section is
 * given back. The process store is installed first and then filled with the root classes, whose
 * mutual references must be cut by hand when the store ends. Towards the object model the store
 * acts as a read-only object whose properties are its classes and component stores.
 */
#include "toolbox/json/VJSONClassStore.h"

#include "toolbox/files/IFile.h"
#include "toolbox/json/JSONClassErrors.h"
#include "toolbox/json/VJSONMemberFunction.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/tasks/VProcess.h"

namespace vemo {

namespace {

// Holds a store's section for a scope.
class StStoreLock {
public:
    explicit StStoreLock(VCriticalSection& section) : fSection(section) { fSection.Lock(); }
    ~StStoreLock() { fSection.Unlock(); }
    // A copy would unlock the same section a second time, so copying is ruled out.
    StStoreLock(const StStoreLock&) = delete;
    StStoreLock& operator=(const StStoreLock&) = delete;

private:
    VCriticalSection& fSection;
};

}  // namespace

// The new store is empty; the root classes need a separate AddRootClasses call, made once the
// store is installed.
VJSONClassStore::VJSONClassStore(const VString& name) : fName(name) {}

VJSONClassStore::~VJSONClassStore()
{
    // Must come before the maps are cleared, because it finds the classes by walking fClasses.
    ReleaseSingletons();
    // The root classes hold one another through their classes and their
    // functions' class: those links go first, or the roots would outlive
    // the store.
    std::vector<VRefPtr<VJSONObject>> roots;
    // These references keep the roots alive while the maps are emptied, so that their prototypes
    // and class links can still be reached afterwards.
    for (VJSONObject* root : {GetRootFunctionClass(), GetRootClassClass(), GetRootObjectClass()}) {
        if (root != nullptr) {
            VRefPtr<VJSONObject> held;
            held.Set(root);
            roots.push_back(std::move(held));
        }
    }
    fComponents.clear();
    fVisible.clear();
    fClasses.clear();
    for (const VRefPtr<VJSONObject>& root : roots) {
        if (VJSONClass* jsonClass = VJSONClass::FromClassObject(root.Get()))
            jsonClass->_ClearPrototype();
    }
    // A separate pass: every root still has its class while the prototypes of the others are being
    // cleared. The last references held here go when the vector is destroyed, at the end of the
    // body.
    for (const VRefPtr<VJSONObject>& root : roots)
        root->_DropClass();
}

VJSONClassStore* VJSONClassStore::GetProcessClassStore() noexcept
{
    const VProcess* process = VProcess::Get();
    return process != nullptr ? process->GetClassStore() : nullptr;
}

void VJSONClassStore::MakeProcessClassStore()
{
    VProcess* process = VProcess::Get();
    if (process == nullptr)
        return;
    auto* store = new VJSONClassStore(VString("ostra"));
    // The store is the process's before its root classes are made, so that
    // their own objects find these roots and no other store's.
    process->SetClassStore(store);
    // Gives up the creation reference; from here on the process's own reference keeps the store
    // alive, including for the next call.
    store->Release();
    store->AddRootClasses();
}

void VJSONClassStore::AddRootClasses()
{
    // AddClass enters the same section again below, so the section has to be re-entrant for the
    // task that holds it.
    StStoreLock lock(fLock);
    auto* objectClass = new VJSONClass(VString("Object"), nullptr, nullptr, nullptr, fName, 0);
    // No class object can be given yet, since "Class" does not exist; the same holds for "Class"
    // itself two lines down.
    VJSONObject* objectObject = objectClass->_MakeClassObject(nullptr);
    auto* classClass = new VJSONClass(VString("Class"), objectClass, objectObject, nullptr, fName, 0);
    VJSONObject* classObject = classClass->_MakeClassObject(nullptr);
    // Closes the circle: "Object" and "Class" both become instances of "Class", which makes
    // "Class" its own class. The destructor undoes these links.
    objectObject->_SetClass(classClass);
    classObject->_SetClass(classClass);
    AddClass(objectObject, 0);
    AddClass(classObject, 0);
    // The root fields take plain pointers and add no reference; the map entries made just above
    // keep the objects alive. Release order makes the finished object visible to a reader that
    // loads the pointer with acquire.
    fRootObject.store(objectObject, std::memory_order_release);
    fRootClass.store(classObject, std::memory_order_release);
    auto* functionClass = new VJSONClass(VString("Function"), objectClass, objectObject, nullptr, fName, 0);
    VJSONObject* functionObject = functionClass->_MakeClassObject(classObject);
    AddClass(functionObject, 0);
    fRootFunction.store(functionObject, std::memory_order_release);
    // Functions are set only now, when all three roots are published, because function objects
    // need the "Function" class. "Object" goes first, since the other two copy its tables when
    // theirs are set.
    objectClass->SetFunctions(std::vector<VJSONClass::FunctionDescriptor>{}, nullptr, nullptr);
    classClass->SetFunctions({{VString("new"), VJSONClass::do_new, 0}}, nullptr, nullptr);
    functionClass->SetFunctions(
        {{VString("apply"), VJSONMemberFunction::do_apply, 0}, {VString("call"), VJSONMemberFunction::do_call, 0}},
        nullptr, nullptr);
    // Drops the creation references; the maps now own the three class objects.
    objectObject->Release();
    classObject->Release();
    functionObject->Release();
}

// An object that is not a class is ignored without an error. A class of the same name is replaced,
// and with kHidden the new class goes into fClasses only: it can be found by name but is not
// listed.
void VJSONClassStore::AddClass(VJSONObject* classObject, uint32 flags)
{
    VJSONClass* jsonClass = VJSONClass::FromClassObject(classObject);
    if (jsonClass == nullptr)
        return;
    StStoreLock lock(fLock);
    VRefPtr<VJSONObject> held;
    held.Set(classObject);
    fClasses[jsonClass->GetName()] = held;
    if ((flags & kHidden) == 0)
        fVisible[jsonClass->GetName()] = held;
}

VRefPtr<VJSONObject> VJSONClassStore::AddClass(const VString& name,
                                               const std::vector<VJSONClass::FunctionDescriptor>& descriptors,
                                               VJSONObject* superclassObject, JSONNativeFunction constructor,
                                               JSONInstantiator instantiator, uint32 flags)
{
    // The flags here are class flags and go to Create. Registration gets 0, so a class made this
    // way is always visible. The reference from Create passes to the smart pointer, and a failed
    // Create registers nothing and returns an empty one.
    VRefPtr<VJSONObject> classObject(
        VJSONClass::Create(name, descriptors, superclassObject, constructor, instantiator, fName, flags));
    if (classObject)
        AddClass(classObject.Get(), 0);
    return classObject;
}

void VJSONClassStore::AddComponentClassStore(const VString& name, VJSONClassStore* store)
{
    if (store == nullptr)
        return;
    StStoreLock lock(fLock);
    // The first store registered under a name stays, unlike AddClass, where the latest wins.
    if (fComponents.find(name) != fComponents.end())
        return;
    VRefPtr<VJSONClassStore> held;
    held.Set(store);
    fComponents.emplace(name, held);
}

VRefPtr<VJSONObject> VJSONClassStore::_Lookup(const ClassMap& map, const VString& name, bool ignoreCase) const
{
    // The result is copied, and so counted, before the section is given back; another task may
    // then remove the entry without harm to the caller.
    StStoreLock lock(fLock);
    if (!ignoreCase) {
        const auto found = map.find(name);
        return found != map.end() ? found->second : VRefPtr<VJSONObject>();
    }
    // Ignoring case means a walk through the whole map instead of a keyed search. If names differ
    // only in case, the first one met is returned.
    for (const auto& [key, object] : map) {
        if (key.CompareToStringRawCase(name) == CR_EQUAL)
            return object;
    }
    return {};
}

VRefPtr<VJSONObject> VJSONClassStore::GetClassObject(const VString& name, bool ignoreCase)
{
    return _Lookup(fClasses, name, ignoreCase);
}

VRefPtr<VJSONObject> VJSONClassStore::GetVisibleClassObject(const VString& name, bool ignoreCase)
{
    return _Lookup(fVisible, name, ignoreCase);
}

VRefPtr<VJSONClassStore> VJSONClassStore::GetComponentClassStore(const VString& name)
{
    StStoreLock lock(fLock);
    const auto found = fComponents.find(name);
    return found != fComponents.end() ? found->second : VRefPtr<VJSONClassStore>();
}

VRefPtr<VJSONObject> VJSONClassStore::GetClassObjectFromIdentifier(const VString& identifier)
{
    // Positions count from 1, so a result below 1 means no dot and a class of this store. For
    // "cs.Person" the dot is at 3: the component is 2 characters from 1, "cs", and the name is 9 -
    // 3 = 6 characters from 4, "Person". Only the first dot splits, so "a.b.c" looks for "b.c" in
    // "a".
    const int32 dot = identifier.FindUniChar(u'.');
    if (dot < 1)
        return GetClassObject(identifier, false);
    VString component;
    VString name;
    identifier.GetSubString(1, dot - 1, component);
    identifier.GetSubString(dot + 1, identifier.GetLength() - dot, name);
    VRefPtr<VJSONClassStore> store = GetComponentClassStore(component);
    return store ? store->GetClassObject(name, false) : VRefPtr<VJSONObject>();
}

VRefPtr<VJSONObject> VJSONClassStore::GetSingletonObjectFromIdentifier(const VString& identifier,
                                                                       VDBLanguageContext* languageContext)
{
    VRefPtr<VJSONObject> classObject = GetClassObjectFromIdentifier(identifier);
    VJSONClass* jsonClass = VJSONClass::FromClassObject(classObject.Get());
    // Runs without this store's section, which the lookup has already given back, while
    // classObject keeps the class alive during the call.
    return jsonClass != nullptr ? jsonClass->GetSingleton(languageContext, nullptr) : VRefPtr<VJSONObject>();
}

bool VJSONClassStore::EqualClassName(const VString& a, const VString& b, bool ignoreCase)
{
    return ignoreCase ? a.CompareToStringRawCase(b) == CR_EQUAL : a.EqualToStringRaw(b);
}

void VJSONClassStore::GetClasses(ClassMap& out)
{
    StStoreLock lock(fLock);
    // A snapshot with its own references: later changes to the store do not show in it, and its
    // classes live as long as it does.
    out = fClasses;
}

void VJSONClassStore::GetVisibleClasses(ClassMap& out)
{
    StStoreLock lock(fLock);
    out = fVisible;
}

void VJSONClassStore::GetComponentClassStores(StoreMap& out)
{
    StStoreLock lock(fLock);
    out = fComponents;
}

size_t VJSONClassStore::GetCount()
{
    StStoreLock lock(fLock);
    return fClasses.size();
}

void VJSONClassStore::RemoveComponentClassStores()
{
    // Declared before the lock and so destroyed after it: component stores whose last reference
    // goes here are torn down outside the section.
    StoreMap removed;
    StStoreLock lock(fLock);
    removed.swap(fComponents);
}

void VJSONClassStore::RemoveObsoleteClasses(
    const std::unordered_map<VString, VRefPtr<IFile>, hasher_VString, hasher_VString>& files,
    std::vector<VString>& removedNames)
{
    std::vector<VRefPtr<VJSONObject>> removed;  // dropped once the lock is given back
    StStoreLock lock(fLock);
    for (auto it = fClasses.begin(); it != fClasses.end();) {
        const VJSONClass* jsonClass = VJSONClass::FromClassObject(it->second.Get());
        const bool hasFile = jsonClass != nullptr && jsonClass->fFile != nullptr;
        const bool named = files.find(it->first) != files.end();
        // A class goes when it came from a file no longer named, when it has no file but its name
        // is now taken by one, or when it is obsolete. With files holding only "Person", a file
        // class "Invoice" is removed and reported, while a fileless "Person" is removed without
        // being reported.
        if ((hasFile && !named) || (!hasFile && named) || (jsonClass != nullptr && jsonClass->IsObsolete())) {
            if (hasFile)
                removedNames.push_back(it->first);
            // Uses the key, so it has to run before the entry is erased from fClasses.
            fVisible.erase(it->first);
            removed.push_back(std::move(it->second));
            it = fClasses.erase(it);
        } else {
            ++it;
        }
    }
}

void VJSONClassStore::GetPublicSharedSingletonIdentifiers(std::vector<VString>& identifiers, const VString& prefix)
{
    constexpr uint32 kSharedSingleton = VJSONClass::kShared | VJSONClass::kSingleton;
    StStoreLock lock(fLock);
    for (const auto& [name, object] : fVisible) {
        const VJSONClass* jsonClass = VJSONClass::FromClassObject(object.Get());
        // Both bits are required: flags 0x20 & 0x60 give 0x20 and fail, while 0xE0 & 0x60 give
        // 0x60 and pass.
        if (jsonClass != nullptr && (jsonClass->GetFlags() & kSharedSingleton) == kSharedSingleton) {
            VString identifier(prefix);
            // The prefix is joined as it is, so any separator must already be part of it.
            identifier.AppendString(name);
            identifiers.push_back(identifier);
        }
    }
    for (const auto& [component, store] : fComponents) {
        VRefPtr<VJSONClassStore> held = store;
        for (const auto& [name, object] : held->fVisible) {
            const VJSONClass* jsonClass = VJSONClass::FromClassObject(object.Get());
            if (jsonClass != nullptr && (jsonClass->GetFlags() & kSharedSingleton) == kSharedSingleton) {
                VString identifier(component);
                identifier.AppendUniChar(u'.');
                identifier.AppendString(name);
                identifiers.push_back(identifier);
            }
        }
    }
}

void VJSONClassStore::ReleaseSingletons()
{
    StStoreLock lock(fLock);
    // Covers this store's own classes, hidden ones included, but not those of component stores.
    for (const auto& [name, object] : fClasses) {
        if (VJSONClass* jsonClass = VJSONClass::FromClassObject(object.Get()))
            jsonClass->ReleaseSingleton();
    }
}

EJSONStatus VJSONClassStore::IJSON_GetProperty(const VJSONObject*, const VString& name, VJSONValue& out,
                                               VDBLanguageContext*) const
{
    StStoreLock lock(fLock);
    // Classes come before component stores of the same name, and hidden classes are found too. An
    // unknown name leaves out untouched and still reports done.
    if (const auto found = fClasses.find(name); found != fClasses.end()) {
        out.SetObject(found->second.Get());
    } else if (const auto component = fComponents.find(name); component != fComponents.end()) {
        // Each read makes a new wrapper around the same store, so two reads give different
        // objects. The creation reference is released once out holds the wrapper.
        auto* wrapper = new VJSONObject(nullptr, component->second.Get(), false);
        out.SetObject(wrapper);
        wrapper->Release();
    }
    return eJSONStatusDone;
}

EJSONStatus VJSONClassStore::IJSON_SetProperty(VJSONObject*, const VString&, const VJSONValue&, VDBLanguageContext*)
{
    _ThrowError(VE_JSON_READ_ONLY_OBJECT);
    return eJSONStatusFailed;
}

bool VJSONClassStore::IJSON_Clear(VJSONObject*)
{
    return false;
}

bool VJSONClassStore::IJSON_IsEmpty(const VJSONObject*) const
{
    return false;
}

EJSONStatus VJSONClassStore::IJSON_Stringify(const VJSONObject* object, VJSONWriter&, VString& out, VError& error) const
{
    // Gives the fixed description text instead of the contents; the writer is not used.
    IJSON_GetDescription(object, out);
    error = VE_OK;
    return eJSONStatusDone;
}

EJSONStatus VJSONClassStore::IJSON_GetPropertyNames(std::vector<VString>& names) const
{
    StStoreLock lock(fLock);
    // Lists visible classes only; hidden classes and component stores can be read by name but do
    // not appear here.
    for (const auto& entry : fVisible)
        names.push_back(entry.first);
    return eJSONStatusDone;
}

EJSONStatus VJSONClassStore::IJSON_GetDescription(const VJSONObject*, VString& out) const
{
    out.FromCString("<<Class Store>>");
    return eJSONStatusDone;
}

}  // namespace vemo
