#pragma once
// A JSON class: a name, an optional superclass, member functions, computed
// properties (getters and setters), properties initialised at construction,
// a constructor, a way to make instances and an optional singleton. A class
// lives as the native implementation of its class object, a shared
// VJSONObject of the root class "Class"; every VJSONObject points to the
// class of its class object and consults its tables on reads and writes.
//
// The function, getter and setter tables are flat: a class copies its
// superclass's tables when its functions are set, so a lookup is one hash
// search whatever the depth. They hold no references (the prototype and
// the getters, setters and init objects do).
//
// Class flags: 0x02 member functions are final; 0x20 shared instances
// ("isShared"); 0x40 one instance ("isSingleton", through "new" and "me");
// 0x80 a session singleton of the process singleton provider (sets 0x60).

#include <atomic>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "toolbox/foundation/VCriticalSection.h"
#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/json/IJSONObject.h"
#include "toolbox/values/VTime.h"

namespace vemo {

class IFile;
class IJSONFunctionContext;
class VJSONClassStore;

using JSONNativeFunction = EJSONStatus (*)(const VJSONObject* object, IJSONFunctionContext* context);
using JSONInstantiator = VJSONObject* (*)(VJSONObject* classObject, IJSONFunctionContext* context);

// Makes or keeps session and unshared singletons for the class model; none
// is installed by the toolbox itself.
class IJSONSingletonProvider {
public:
    virtual ~IJSONSingletonProvider() = default;
    // One reference for the caller, or null.
    virtual VJSONObject* RetainSingleton(VJSONClass* jsonClass, VDBLanguageContext* languageContext,
                                         IJSONFunctionContext* context) = 0;
};

class VJSONClass : public VObject, public IJSONObject {
public:
    static constexpr uint32 kFinalFunctions = 0x02;
    static constexpr uint32 kShared = 0x20;
    static constexpr uint32 kSingleton = 0x40;
    static constexpr uint32 kSessionSingleton = 0x80;

    struct FunctionDescriptor {
        VString fName;
        JSONNativeFunction fFunction = nullptr;
        uint32 fFlags = 0;  // 0x1 final, 0x2 hidden
    };
    using FunctionPairs = std::vector<std::pair<VString, VRefPtr<VJSONObject>>>;
    using Table = std::unordered_map<VString, VJSONObject*, hasher_VString, hasher_VString>;

    // The new class object with one reference, or null (OSRT -10747 for a
    // superclass object that is not a class). Without superclass object the
    // process store's "Object" is the superclass when there is one.
    static VJSONObject* Create(const VString& name, VJSONObject* superclassObject, IFile* file,
                               const VString& ownerStoreName, uint32 flags);
    static VJSONObject* Create(const VString& name, const std::vector<FunctionDescriptor>& descriptors,
                               VJSONObject* superclassObject, JSONNativeFunction constructor,
                               JSONInstantiator instantiator, const VString& ownerStoreName, uint32 flags);

    // Once per class: later calls change nothing.
    void SetFunctions(const std::vector<FunctionDescriptor>& descriptors, JSONNativeFunction constructor,
                      JSONInstantiator instantiator);
    void SetFunctions(const FunctionPairs& pairs, VJSONObject* constructorObject, JSONInstantiator instantiator);
    void GetGetterNames(std::vector<VString>& names) const;
    static bool IsFunctionHidden(const VJSONObject* functionObject);

    // Instances.
    VRefPtr<VJSONObject> CreateInstance(VJSONObject* classObject, IJSONFunctionContext* context);
    void ConstructInstance(VJSONObject* instance, IJSONFunctionContext* context);
    EJSONStatus CallConstructor(VJSONObject* instance, IJSONFunctionContext* context);
    virtual EJSONStatus _InitProperties(VJSONObject* instance, IJSONFunctionContext* context);
    virtual EJSONStatus _CallProperties(VJSONObject* instance, IJSONFunctionContext* context);
    static VRefPtr<VJSONObject> CreateInstanceFromClassObject(VJSONObject* classObject,
                                                              VDBLanguageContext* languageContext,
                                                              const std::vector<VJSONValue>& values);
    static EJSONStatus CallSuperConstructor(IJSONFunctionContext* context);
    static VError FinalizeInstance(VJSONObject* instance);
    static VError FinalizeInstanceAllowingConstructor(VJSONObject* instance);
    // "new" of the root class "Class".
    static EJSONStatus do_new(const VJSONObject* object, IJSONFunctionContext* context);
    static VJSONObject* GenericInstantiator(VJSONObject* classObject, IJSONFunctionContext* context);
    static VJSONObject* SharedObjectInstantiator(VJSONObject* classObject, IJSONFunctionContext* context);
    static VJSONObject* ErrorSharedObjectInstantiator(VJSONObject* classObject, IJSONFunctionContext* context);

    // Singletons.
    VRefPtr<VJSONObject> GetSingleton(VDBLanguageContext* languageContext, IJSONFunctionContext* context);
    VRefPtr<VJSONObject> GetInternalSingleton(VDBLanguageContext* languageContext, IJSONFunctionContext* context);
    void ReleaseSingleton();
    static void SetSingletonProvider(IJSONSingletonProvider* provider) noexcept;

    // Life and identity.
    void UseClassObject();
    void UnuseClassObject();
    bool IsObsolete() const;
    bool _MatchClassID(const VString& storeName, const VString& className) const;
    bool MatchClassID(VJSONClassStore* store, const VString& identifier) const;
    static VRefPtr<VJSONObject> GetClassObjectFromID(VJSONClassStore* store, const VString& identifier);

    // Error functions.
    static EJSONStatus do_errorReadOnlyAttribute(const VJSONObject* object, IJSONFunctionContext* context);
    static EJSONStatus do_errorWriteOnlyAttribute(const VJSONObject* object, IJSONFunctionContext* context);
    static EJSONStatus do_errorOverridingFinalFunction(const VJSONObject* object, IJSONFunctionContext* context);

    // The class of an object's implementation, or null.
    static VJSONClass* FromClassObject(const VJSONObject* object) noexcept;

    // Reads of the object model.
    const VString& GetName() const noexcept { return fName; }
    const VString& GetOwnerStoreName() const noexcept { return fOwnerStoreName; }
    VJSONObject* GetClassObject() const noexcept { return fClassObject; }
    VJSONClass* GetSuperclass() const noexcept { return fSuperclass; }
    VJSONObject* GetPrototype() const noexcept { return fPrototype; }
    VJSONObject* GetConstructor() const noexcept { return fConstructor; }
    int32 GetDepth() const noexcept { return fDepth; }
    int32 GetIdentifier() const noexcept { return fIdentifier; }
    uint32 GetFlags() const noexcept { return fFlags; }
    bool HasGetters() const noexcept { return !fGetters.empty(); }
    VJSONObject* FindFunction(const VString& name) const;
    VJSONObject* FindGetter(const VString& name) const;
    VJSONObject* FindSetter(const VString& name) const;
    const Table& GetInitTable() const noexcept { return fInits; }
    int32 GetInstanceCount() const noexcept { return fInstanceCount.load(std::memory_order_relaxed); }
    VCriticalSection& GetLock() noexcept { return fLock; }

    // The class object's own answers.
    EJSONStatus IJSON_GetProperty(const VJSONObject* object, const VString& name, VJSONValue& out,
                                  VDBLanguageContext* context) const override;
    EJSONStatus IJSON_GetPropertyNames(std::vector<VString>& names) const override;
    EJSONStatus IJSON_GetDescription(const VJSONObject* object, VString& out) const override;
    EJSONStatus IJSON_SetProperty(VJSONObject* object, const VString& name, const VJSONValue& value,
                                  VDBLanguageContext* context) override;
    EJSONStatus IJSON_RemoveProperty(VJSONObject* object, const VString& name) override;
    EJSONStatus IJSON_Clone(const VJSONObject* object, VJSONCloner& cloner, VJSONValue& out,
                            VError& error) const override;

    // Property names of class objects and functions.
    static const VString sFunctionProperty_local;
    static const VString sFunctionProperty_exposed;
    static const VString sFunctionProperty_onHTTPGet;
    static const VString sFunctionProperty_eventName;
    static const VString sFunctionProperty_resultType;
    static const VString sFunctionProperty_resultTypeCode;
    static const VString sFunctionProperty_resultClass;
    static const VString sFunctionProperty_shared;
    static const VString sClassProperty_singleton;
    static const VString sClassProperty_session;
    static const VString sClassProperty_aliases;
    static const VString sAliasProperty_name;
    static const VString sAliasProperty_path;
    static const VString sClassProperty_properties;
    static const VString sClassProperty_property_value;
    static const VString sClassProperty_property_type;
    static const VString sClassProperty_property_content;
    static const VString sFunctionType_init;
    static const VString sFunctionType_init_withSpace;

private:
    friend class VJSONClassStore;

    VJSONClass(const VString& name, VJSONClass* superclass, VJSONObject* superclassObject, IFile* file,
               const VString& ownerStoreName, uint32 flags);
    ~VJSONClass() override;

    // Makes the shared class object (class "Class" when given or in the
    // process store), which takes over the creation reference.
    VJSONObject* _MakeClassObject(VJSONObject* classClassObject);
    VJSONObject* _Instantiate(VJSONObject* classObject, IJSONFunctionContext* context);
    // The store's end: drops the prototype's functions, which may hold
    // this class's object through their own class.
    void _ClearPrototype();
    static void _SetMarked(VJSONObject*& holder, const VString& name, VJSONObject* function, Table& table);

    VString fName;
    VString fOwnerStoreName;
    VJSONObject* fClassObject = nullptr;       // not held: it holds the class
    VJSONClass* fSuperclass = nullptr;         // not held
    VJSONObject* fSuperclassObject = nullptr;  // held
    VJSONObject* fPrototype = nullptr;         // held
    VJSONObject* fGettersObject = nullptr;     // held, or null
    VJSONObject* fSettersObject = nullptr;     // held, or null
    VJSONObject* fConstructor = nullptr;       // held, or null
    VJSONObject* fSingleton = nullptr;         // held, or null
    mutable VCriticalSection fLock;
    JSONInstantiator fInstantiator = nullptr;
    Table fFunctions;
    Table fGetters;
    Table fSetters;
    VJSONObject* fInitObject = nullptr;  // held, or null
    Table fInits;
    VJSONObject* fReadOnlyError = nullptr;   // held, or null
    VJSONObject* fWriteOnlyError = nullptr;  // held, or null
    int32 fDepth = 0;
    int32 fIdentifier = 0;
    IFile* fFile = nullptr;  // held, or null
    VTime fFileTime;
    uint8 fFunctionsSet = 0;
    uint8 fObsolete = 0;
    uint32 fFlags = 0;
    std::atomic<int32> fInstanceCount{0};
    std::atomic<VJSONObject*> fSingletonRead{nullptr};  // fSingleton, for the readers that do not lock
};

}  // namespace vemo
