#pragma once
// A named registry of JSON classes: class objects by name, the visible ones
// among them, and other stores registered under component names. The
// process keeps one store, named "ostra", with three root classes:
// "Object" (the class of every object made without one), "Class" (the
// class of every class object, which carries "new") and "Function" (the
// class of every native function object, which carries "apply" and
// "call"). Wrapped in a VJSONObject, a store shows its classes and
// component stores as read-only properties.
//
// Lock order: a store's lock is taken before a class's.

#include <atomic>
#include <map>
#include <unordered_map>
#include <vector>

#include "toolbox/foundation/VCriticalSection.h"
#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/json/VJSONClass.h"

namespace vemo {

class VJSONClassStore : public VObject, public IJSONObject {
public:
    using ClassMap = std::unordered_map<VString, VRefPtr<VJSONObject>, hasher_VString, hasher_VString>;
    using StoreMap = std::unordered_map<VString, VRefPtr<VJSONClassStore>, hasher_VString, hasher_VString>;
    static constexpr uint32 kHidden = 0x1;

    // Empty, with one reference for the creator.
    explicit VJSONClassStore(const VString& name);

    // The process store, the class store of the registered process object
    // (VProcess::GetClassStore): objects made without class get its
    // "Object", and new classes its "Object" as default superclass and
    // "Class" as class. Null without process object or before its start-up
    // made the store.
    static VJSONClassStore* GetProcessClassStore() noexcept;
    // The process start-up's step: a store named "ostra" becomes the class
    // store of the registered process object (the previous one released),
    // then gets its root classes. Nothing without process object.
    static void MakeProcessClassStore();

    void AddRootClasses();
    void AddClass(VJSONObject* classObject, uint32 flags);
    VRefPtr<VJSONObject> AddClass(const VString& name, const std::vector<VJSONClass::FunctionDescriptor>& descriptors,
                                  VJSONObject* superclassObject, JSONNativeFunction constructor,
                                  JSONInstantiator instantiator, uint32 flags);
    // A name in use keeps its first store.
    void AddComponentClassStore(const VString& name, VJSONClassStore* store);

    VRefPtr<VJSONObject> GetClassObject(const VString& name, bool ignoreCase);
    VRefPtr<VJSONObject> GetVisibleClassObject(const VString& name, bool ignoreCase);
    VRefPtr<VJSONClassStore> GetComponentClassStore(const VString& name);
    // "Name", or "component.Name".
    VRefPtr<VJSONObject> GetClassObjectFromIdentifier(const VString& identifier);
    VRefPtr<VJSONObject> GetSingletonObjectFromIdentifier(const VString& identifier,
                                                          VDBLanguageContext* languageContext);
    static bool EqualClassName(const VString& a, const VString& b, bool ignoreCase);

    void GetClasses(ClassMap& out);
    void GetVisibleClasses(ClassMap& out);
    void GetComponentClassStores(StoreMap& out);
    size_t GetCount();
    void RemoveComponentClassStores();
    // Removes the classes whose defining file changed or went, and those a
    // file now defines; the names of removed file classes are appended.
    void RemoveObsoleteClasses(const std::unordered_map<VString, VRefPtr<IFile>, hasher_VString, hasher_VString>& files,
                               std::vector<VString>& removedNames);
    void GetPublicSharedSingletonIdentifiers(std::vector<VString>& identifiers, const VString& prefix);
    void ReleaseSingletons();

    const VString& GetName() const noexcept { return fName; }
    // The root classes' objects (not retained), null before AddRootClasses.
    VJSONObject* GetRootObjectClass() const noexcept { return fRootObject.load(std::memory_order_acquire); }
    VJSONObject* GetRootClassClass() const noexcept { return fRootClass.load(std::memory_order_acquire); }
    VJSONObject* GetRootFunctionClass() const noexcept { return fRootFunction.load(std::memory_order_acquire); }

    EJSONStatus IJSON_GetProperty(const VJSONObject* object, const VString& name, VJSONValue& out,
                                  VDBLanguageContext* context) const override;
    EJSONStatus IJSON_SetProperty(VJSONObject* object, const VString& name, const VJSONValue& value,
                                  VDBLanguageContext* context) override;
    bool IJSON_Clear(VJSONObject* object) override;
    bool IJSON_IsEmpty(const VJSONObject* object) const override;
    EJSONStatus IJSON_Stringify(const VJSONObject* object, VJSONWriter& writer, VString& out,
                                VError& error) const override;
    EJSONStatus IJSON_GetPropertyNames(std::vector<VString>& names) const override;
    EJSONStatus IJSON_GetDescription(const VJSONObject* object, VString& out) const override;

private:
    ~VJSONClassStore() override;

    VRefPtr<VJSONObject> _Lookup(const ClassMap& map, const VString& name, bool ignoreCase) const;

    mutable VCriticalSection fLock;
    VString fName;
    ClassMap fClasses;
    ClassMap fVisible;
    StoreMap fComponents;
    std::atomic<VJSONObject*> fRootObject{nullptr};  // not held: the classes map holds them
    std::atomic<VJSONObject*> fRootClass{nullptr};
    std::atomic<VJSONObject*> fRootFunction{nullptr};
};

}  // namespace vemo
