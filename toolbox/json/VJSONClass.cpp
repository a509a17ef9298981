/*
 * Implements a JSON class as the native part of a class object, from its definition to its
 * instances. Create builds the class and its class object, then SetFunctions fills the prototype
 * and the lookup tables, once; until that has happened _Instantiate gives no instance. Making an
 * instance runs the instantiator, then the property initialisers and the nearest constructor, and
 * a construction level kept on the instance records how far up the superclass chain the
 * constructors have been dealt with. Singletons come either from the class itself, under fLock, or
 * from an installed provider. The rest decides whether a class is out of date, resolves dotted
 * class identifiers and answers the built-in properties of the class object.
 */
#include "toolbox/json/VJSONClass.h"

#include "toolbox/files/IFile.h"
#include "toolbox/foundation/StErrorContextInstaller.h"
#include "toolbox/json/IJSONFunctionContext.h"
#include "toolbox/json/JSONClassErrors.h"
#include "toolbox/json/VJSONClassStore.h"
#include "toolbox/json/VJSONFunctionContext.h"
#include "toolbox/json/VJSONMemberFunction.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/json/VJSONUser.h"
#include "toolbox/json/VStorageLocker.h"

namespace vemo {

const VString VJSONClass::sFunctionProperty_local("local");
const VString VJSONClass::sFunctionProperty_exposed("exposed");
const VString VJSONClass::sFunctionProperty_onHTTPGet("onHTTPGet");
const VString VJSONClass::sFunctionProperty_eventName("eventName");
const VString VJSONClass::sFunctionProperty_resultType("resultType");
const VString VJSONClass::sFunctionProperty_resultTypeCode("resultTypeCode");
const VString VJSONClass::sFunctionProperty_resultClass("resultClass");
const VString VJSONClass::sFunctionProperty_shared("shared");
const VString VJSONClass::sClassProperty_singleton("singleton");
const VString VJSONClass::sClassProperty_session("session");
const VString VJSONClass::sClassProperty_aliases("aliases");
const VString VJSONClass::sAliasProperty_name("name");
const VString VJSONClass::sAliasProperty_path("path");
const VString VJSONClass::sClassProperty_properties("properties");
const VString VJSONClass::sClassProperty_property_value("value");
const VString VJSONClass::sClassProperty_property_type("type");
const VString VJSONClass::sClassProperty_property_content("content");
const VString VJSONClass::sFunctionType_init("init");
const VString VJSONClass::sFunctionType_init_withSpace("init ");

namespace {

const VString kName("name");
const VString kSuperclass("superclass");
const VString kPrototype("__prototype");
const VString kFile("__file");
const VString kNew("new");
const VString kFinal("final");
const VString kId("_id");
const VString kHidden("__hidden");
const VString kProperties("__properties");
const VString kMe("me");
const VString kIsSingleton("isSingleton");
const VString kIsShared("isShared");
const VString kIsSessionSingleton("isSessionSingleton");
const VString kConstant("constant");
const VString kDescription("_description");
const VString kGet("get");
const VString kSet("set");

std::atomic<int32> sClassCounter{0};  // raised at each class construction
// Serves the singletons that GetSingleton does not keep in the class itself. While it is null,
// those singletons are simply not available.
std::atomic<IJSONSingletonProvider*> sSingletonProvider{nullptr};

bool Is(const VString& name, const VString& constant)
{
    return name.EqualToStringRaw(constant);
}

// Takes the store's getter as a member pointer, so that one null check on the process store covers
// each kind of root. Without a store the result is null, and the objects made with it have no
// class.
VJSONObject* ProcessRoot(VJSONObject* (VJSONClassStore::*root)() const)
{
    VJSONClassStore* store = VJSONClassStore::GetProcessClassStore();
    return store != nullptr ? (store->*root)() : nullptr;
}

// ASCII letters compared without case.
bool EqualRawCase(const VString& a, const char* b)
{
    return a.CompareToStringRawCase(VString(b)) == CR_EQUAL;
}

// The text before and after the first ".", or false without one.
bool SplitAtDot(const VString& text, VString& before, VString& after)
{
    // Positions count from 1. In "cs.Foo" the dot is at 3, so `before` takes 2 characters from 1
    // and `after` takes 6 - 3 = 3 characters from 4. A leading dot still counts as a split, with
    // an empty `before`.
    const int32 dot = text.FindUniChar(u'.');
    if (dot < 1)
        return false;
    text.GetSubString(1, dot - 1, before);
    text.GetSubString(dot + 1, text.GetLength() - dot, after);
    return true;
}

}  // namespace

// The pointer is borrowed: the class lives as long as its class object, so the caller must keep
// that object. Objects whose implementation is something else give null, as does a null object.
VJSONClass* VJSONClass::FromClassObject(const VJSONObject* object) noexcept
{
    if (object == nullptr)
        return nullptr;
    return dynamic_cast<VJSONClass*>(object->GetImplementation());
}

VJSONClass::VJSONClass(const VString& name, VJSONClass* superclass, VJSONObject* superclassObject, IFile* file,
                       const VString& ownerStoreName, uint32 flags)
    : fName(name), fOwnerStoreName(ownerStoreName), fSuperclass(superclass)
{
    // fSuperclass is a bare pointer; retaining the superclass's object is what keeps it valid for
    // the life of this class.
    if (superclassObject != nullptr) {
        superclassObject->Retain();
        fSuperclassObject = superclassObject;
    }
    // A class without superclass has depth 0, its subclass 1, and so on. Construction levels are
    // compared with these depths.
    fDepth = superclass != nullptr ? superclass->fDepth + 1 : 0;
    fPrototype = new VJSONObject(ProcessRoot(&VJSONClassStore::GetRootObjectClass), nullptr, true);
    // The raw `flags` are tested here because fFlags is set only further down; a session singleton
    // must be named explicitly, since it has not yet been given kShared.
    fInstantiator = (flags & (kShared | kSessionSingleton)) != 0 ? SharedObjectInstantiator : GenericInstantiator;
    // fetch_add returns the old value, so the first class gets 1. Only uniqueness matters, which
    // is why relaxed ordering is enough.
    fIdentifier = sClassCounter.fetch_add(1, std::memory_order_relaxed) + 1;
    if (file != nullptr) {
        file->Retain();
        fFile = file;
    }
    // A session singleton is made to carry kShared and kSingleton too, so later code can test
    // those flags alone. Code that must tell it from an ordinary shared singleton has to look at
    // kSessionSingleton as well, as GetSingleton does.
    fFlags = (flags & kSessionSingleton) != 0 ? flags | kShared | kSingleton : flags;
    if (fFile != nullptr) {
        StErrorContextInstaller quiet(false, true);
        VTime modified;
        // The time is the baseline that IsObsolete compares with. When it cannot be read,
        // fFileTime keeps its default value and construction goes on.
        if (fFile->GetTimeAttributes(&modified, nullptr, nullptr) == VE_OK)
            fFileTime = modified;
    } else {
        VTime::Now(fFileTime);
    }
}

VJSONClass::~VJSONClass()
{
    // Each member is set to null before its object is released, so that code run by the release
    // finds null and not a pointer to a dying object. fClassObject is not in the list because the
    // class does not own it.
    for (VJSONObject** held : {&fReadOnlyError, &fWriteOnlyError, &fInitObject, &fSuperclassObject, &fPrototype,
                               &fGettersObject, &fSettersObject, &fConstructor, &fSingleton}) {
        if (VJSONObject* object = std::exchange(*held, nullptr))
            object->Release();
    }
    if (IFile* file = std::exchange(fFile, nullptr))
        file->Release();
}

VJSONObject* VJSONClass::_MakeClassObject(VJSONObject* classClassObject)
{
    if (classClassObject == nullptr)
        classClassObject = ProcessRoot(&VJSONClassStore::GetRootClassClass);
    auto* object = new VJSONObject(classClassObject, this, true);
    // A bare back pointer: the class object already holds the class, and a counted reference in
    // the other direction would be a cycle that keeps both alive. Instances add a reference
    // through UseClassObject while they need it.
    fClassObject = object;
    Release();  // the class object holds the class
    return object;
}

VJSONObject* VJSONClass::Create(const VString& name, VJSONObject* superclassObject, IFile* file,
                                const VString& ownerStoreName, uint32 flags)
{
    // A class created without a superclass derives from the process store's root object class. If
    // there is no store it stays without one, at depth 0.
    if (superclassObject == nullptr)
        superclassObject = ProcessRoot(&VJSONClassStore::GetRootObjectClass);
    VJSONClass* superclass = nullptr;
    if (superclassObject != nullptr) {
        superclass = FromClassObject(superclassObject);
        // Any object may be passed as superclass, so one that is not a class object is refused
        // before anything is allocated.
        if (superclass == nullptr) {
            _ThrowError(VE_JSON_SUPERCLASS_NOT_A_CLASS);
            return nullptr;
        }
    }
    auto* jsonClass = new VJSONClass(name, superclass, superclassObject, file, ownerStoreName, flags);
    return jsonClass->_MakeClassObject(nullptr);
}

VJSONObject* VJSONClass::Create(const VString& name, const std::vector<FunctionDescriptor>& descriptors,
                                VJSONObject* superclassObject, JSONNativeFunction constructor,
                                JSONInstantiator instantiator, const VString& ownerStoreName, uint32 flags)
{
    VJSONObject* classObject = Create(name, superclassObject, nullptr, ownerStoreName, flags);
    // The class object returned by Create carries the caller's reference; when creation failed,
    // the error is already pushed and null is returned as it is.
    if (classObject != nullptr)
        FromClassObject(classObject)->SetFunctions(descriptors, constructor, instantiator);
    return classObject;
}

void VJSONClass::SetFunctions(const std::vector<FunctionDescriptor>& descriptors, JSONNativeFunction constructor,
                              JSONInstantiator instantiator)
{
    FunctionPairs pairs;
    for (const FunctionDescriptor& descriptor : descriptors) {
        // kFinalFunctions on the class makes each of its native functions final, whatever the
        // descriptor says.
        const uint32 flags = descriptor.fFlags | ((fFlags & kFinalFunctions) != 0 ? VJSONMemberFunction::kFinal : 0);
        VJSONObject* function = VJSONMemberFunction::Create(descriptor.fFunction, descriptor.fName, this, flags);
        // A function that could not be made is left out and the others are still installed.
        if (function != nullptr)
            pairs.emplace_back(descriptor.fName, VRefPtr<VJSONObject>(function));
    }
    VRefPtr<VJSONObject> constructorObject;
    if (constructor != nullptr) {
        auto* implementation = new VJSONMemberFunction(constructor, VString("constructor"), this);
        // Adopt takes over the new object's first reference, and the Release below gives up the
        // one on the implementation, which the function object now holds. SetFunctions retains the
        // constructor object itself, so the local pointer may go at the end.
        constructorObject.Adopt(
            new VJSONObject(ProcessRoot(&VJSONClassStore::GetRootFunctionClass), implementation, true));
        implementation->Release();
    }
    SetFunctions(pairs, constructorObject.Get(), instantiator);
}

// Stores a function in a holder object, made on first need, and mirrors it in a table for lookup
// by name. The table keeps a bare pointer and the holder's property keeps the function alive, so
// an entry is written only when SetProperty succeeded. The holder is a shared object, hence the
// VJSONUser around the write.
void VJSONClass::_SetMarked(VJSONObject*& holder, const VString& name, VJSONObject* function, Table& table)
{
    if (holder == nullptr)
        holder = new VJSONObject(ProcessRoot(&VJSONClassStore::GetRootObjectClass), nullptr, true);
    VJSONUser user(holder, false);
    if (holder->SetProperty(name, VJSONValue(function)))
        table[name] = function;
}

void VJSONClass::SetFunctions(const FunctionPairs& pairs, VJSONObject* constructorObject, JSONInstantiator instantiator)
{
    // Only the first call has an effect. The test stands before the Retain below, so a repeated
    // call leaves no reference behind.
    if (fFunctionsSet != 0)
        return;
    // The new constructor is retained before the old one is released, which stays correct even if
    // both are the same object.
    if (constructorObject != nullptr)
        constructorObject->Retain();
    if (VJSONObject* old = std::exchange(fConstructor, constructorObject))
        old->Release();
    // This replaces the instantiator chosen at construction, even when the argument is null;
    // _Instantiate then pushes VE_JSON_NO_INSTANTIATOR.
    fInstantiator = instantiator;
    // The superclass's tables are copied, so a lookup never has to climb the chain, and entries of
    // this class overwrite inherited ones below. The superclass must therefore have its functions
    // set first. The copied pointers stay valid because fSuperclassObject keeps the superclass
    // alive. fInits is not copied: inherited initialisers run class by class during construction.
    if (fSuperclass != nullptr && fSuperclass != this) {
        fFunctions = fSuperclass->fFunctions;
        fGetters = fSuperclass->fGetters;
        fSetters = fSuperclass->fSetters;
    }
    for (const auto& [name, function] : pairs) {
        {
            VJSONUser user(fPrototype, false);
            // The function is kept under its full name, even one with a space: "get total" is
            // found as that by FindFunction and as "total" by FindGetter.
            if (fPrototype->SetProperty(name, VJSONValue(function.Get())))
                fFunctions[name] = function.Get();
        }
        // For "get total" the space is at 4, so the kind is the 3 characters "get" and the member
        // the 9 - 4 = 5 characters "total". Names without a space are plain functions and are
        // finished here.
        const int32 space = name.FindUniChar(u' ');
        if (space < 1)
            continue;
        VString kind;
        VString member;
        name.GetSubString(1, space - 1, kind);
        name.GetSubString(space + 1, name.GetLength() - space, member);
        {
            VJSONUser user(function.Get(), false);
            // The kind is recorded for any name with a space. A kind other than get, set or init
            // gets this property and nothing more.
            function->SetOwnProperty(sFunctionProperty_eventName, VJSONValue(kind));
        }
        if (Is(kind, kGet))
            _SetMarked(fGettersObject, member, function.Get(), fGetters);
        else if (Is(kind, kSet))
            _SetMarked(fSettersObject, member, function.Get(), fSetters);
        else if (Is(kind, sFunctionType_init))
            _SetMarked(fInitObject, member, function.Get(), fInits);
    }
    // Getters without a setter receive an error function as setter, so that an assignment reports
    // a read-only property. One function object, named after the first such property, serves all
    // of them in this class. Inherited properties already come with both entries, and a setter
    // defined in this class has by now replaced an inherited error function.
    for (const auto& [name, getter] : fGetters) {
        if (fSetters.find(name) != fSetters.end())
            continue;
        if (fReadOnlyError == nullptr) {
            VString full("set ");
            full.AppendString(name);
            fReadOnlyError = VJSONMemberFunction::Create(do_errorReadOnlyAttribute, full, this, 0x1);
        }
        fSetters[name] = fReadOnlyError;
    }
    // The reverse case: a setter alone gets a getter that answers undefined. The entries added by
    // the loop above have their getter and are skipped here.
    for (const auto& [name, setter] : fSetters) {
        if (fGetters.find(name) != fGetters.end())
            continue;
        if (fWriteOnlyError == nullptr) {
            VString full("get ");
            full.AppendString(name);
            fWriteOnlyError = VJSONMemberFunction::Create(do_errorWriteOnlyAttribute, full, this, 0x1);
        }
        fGetters[name] = fWriteOnlyError;
    }
    // Set last, since _Instantiate takes it to mean that the tables are complete.
    fFunctionsSet = 1;
}

// Inherited names are included, and so are write-only properties, because SetFunctions gives those
// a getter entry too.
void VJSONClass::GetGetterNames(std::vector<VString>& names) const
{
    for (const auto& entry : fGetters)
        names.push_back(entry.first);
}

bool VJSONClass::IsFunctionHidden(const VJSONObject* functionObject)
{
    if (functionObject == nullptr)
        return false;
    // Only the function's own property counts; a function without it is visible.
    const VJSONValue hidden = functionObject->GetOwnProperty(kHidden);
    return !hidden.IsUndefined() && hidden.GetBool();
}

// Inherited functions are found as well, since SetFunctions copied them in. The pointer is
// borrowed: a caller that keeps it must retain it. The two lookups below follow the same rule.
VJSONObject* VJSONClass::FindFunction(const VString& name) const
{
    const auto found = fFunctions.find(name);
    return found != fFunctions.end() ? found->second : nullptr;
}

VJSONObject* VJSONClass::FindGetter(const VString& name) const
{
    const auto found = fGetters.find(name);
    return found != fGetters.end() ? found->second : nullptr;
}

// A read-only property gives the error function, not null; null means that the property has
// neither getter nor setter.
VJSONObject* VJSONClass::FindSetter(const VString& name) const
{
    const auto found = fSetters.find(name);
    return found != fSetters.end() ? found->second : nullptr;
}

// ---------------------------------------------------------------------------
// Instances

VJSONObject* VJSONClass::_Instantiate(VJSONObject* classObject, IJSONFunctionContext* context)
{
    // Without functions set there is no instance and no error pushed either, so callers have to
    // check for null.
    if (fFunctionsSet == 0)
        return nullptr;
    if (fInstantiator == nullptr) {
        _ThrowError(VE_JSON_NO_INSTANTIATOR);
        return nullptr;
    }
    VJSONObject* instance = fInstantiator(classObject, context);
    if (instance != nullptr)
        ConstructInstance(instance, context);
    return instance;
}

VRefPtr<VJSONObject> VJSONClass::CreateInstance(VJSONObject* classObject, IJSONFunctionContext* context)
{
    return VRefPtr<VJSONObject>(_Instantiate(classObject, context));
}

VRefPtr<VJSONObject> VJSONClass::CreateInstanceFromClassObject(VJSONObject* classObject,
                                                               VDBLanguageContext* languageContext,
                                                               const std::vector<VJSONValue>& /*values*/)
{
    VJSONClass* jsonClass = FromClassObject(classObject);
    if (jsonClass == nullptr)
        return {};
    // The temporary context carries the language context and no parameters; it has to live only
    // for the duration of the construction.
    VJSONFunctionContext context(nullptr, nullptr, nullptr, nullptr, languageContext);
    return VRefPtr<VJSONObject>(jsonClass->_Instantiate(classObject, &context));
}

EJSONStatus VJSONClass::do_new(const VJSONObject* /*object*/, IJSONFunctionContext* context)
{
    VJSONObject* classObject = context->GetThisObject();
    VJSONClass* jsonClass = FromClassObject(classObject);
    VRefPtr<VJSONObject> instance;
    if (jsonClass != nullptr) {
        // For a singleton class "new" hands out the existing instance and constructs one only if
        // there is none yet.
        if ((jsonClass->fFlags & kSingleton) != 0)
            instance = jsonClass->GetSingleton(context->GetLanguageContext(), context);
        else
            instance.Adopt(jsonClass->_Instantiate(classObject, context));
    }
    if (instance)
        context->SetResult(VJSONValue(instance.Get()), 5);
    else
        context->SetResult(VJSONValue::sNull, 5);
    return eJSONStatusDone;
}

// The last argument is what separates this from SharedObjectInstantiator: false makes an ordinary
// object, true a shared one.
VJSONObject* VJSONClass::GenericInstantiator(VJSONObject* classObject, IJSONFunctionContext*)
{
    return new VJSONObject(classObject, nullptr, false);
}

VJSONObject* VJSONClass::SharedObjectInstantiator(VJSONObject* classObject, IJSONFunctionContext*)
{
    return new VJSONObject(classObject, nullptr, true);
}

// Returning null makes _Instantiate skip ConstructInstance, so no initialiser or constructor runs.
VJSONObject* VJSONClass::ErrorSharedObjectInstantiator(VJSONObject*, IJSONFunctionContext*)
{
    _ThrowError(VE_JSON_NO_SHARED_INSTANCE);
    return nullptr;
}

void VJSONClass::ConstructInstance(VJSONObject* instance, IJSONFunctionContext* context)
{
    // The level: the classes at the root end of the chain without a
    // constructor, up to the first that has one.
    std::vector<VJSONClass*> chain;
    for (VJSONClass* current = this; current != nullptr; current = current->fSuperclass)
        chain.push_back(current);
    int32 level = 0;
    // Take Object (depth 0, no constructor), A (1, with one) and B (2, none). Walking from the
    // root counts Object and stops at A, so the level is 1: there is nothing left to run below
    // depth 1.
    for (auto it = chain.rbegin(); it != chain.rend() && (*it)->fConstructor == nullptr; ++it)
        ++level;
    instance->SetInConstruction(true);
    instance->SetConstructionLevel(level);
    // The initialisers of this class run before its constructor, so the constructor finds the
    // properties in place. Those of the superclasses are run by CallSuperConstructor.
    _InitProperties(instance, context);
    // Only the constructor nearest to this class is called here. The ones further up are reached
    // when that constructor calls its super constructor.
    for (VJSONClass* current : chain) {
        if (current->fConstructor != nullptr) {
            current->CallConstructor(instance, context);
            break;
        }
    }
    // A level equal to the class's depth marks a finished instance. Together with the cleared flag
    // it makes a later CallSuperConstructor on the instance an error.
    instance->SetConstructionLevel(fDepth);
    instance->SetInConstruction(false);
}

EJSONStatus VJSONClass::_InitProperties(VJSONObject* instance, IJSONFunctionContext* context)
{
    if ((fFlags & kShared) != 0) {
        // Writing the properties of a shared instance needs the VJSONUser for the whole run of
        // initialisers; ordinary instances do without.
        VJSONUser user(instance, false);
        return _CallProperties(instance, context);
    }
    return _CallProperties(instance, context);
}

EJSONStatus VJSONClass::_CallProperties(VJSONObject* instance, IJSONFunctionContext* context)
{
    for (const auto& [name, function] : fInits) {
        // An initialiser is either a function to call, whose result becomes the property, or an
        // object without implementation whose "constant" property is copied.
        if (function == nullptr)
            continue;
        if (IJSONObject* implementation = function->GetImplementation()) {
            std::vector<VJSONValue> parameters;
            VJSONFunctionContext call(nullptr, nullptr, &parameters,
                                      context != nullptr ? context->GetBaseContext() : nullptr,
                                      context != nullptr ? context->GetLanguageContext() : nullptr);
            const EJSONStatus status = implementation->IJSON_CallAsFunction(instance, &call);
            // The first initialiser that fails ends the run; properties set before it stay on the
            // instance.
            if (status != eJSONStatusDone)
                return status;
            VJSONValue result;
            call.GetResult(result);
            // The conversion has to come before the store, because a shared instance may only hold
            // values that can be shared.
            instance->MakeValueSharedIfNecessary(result);
            instance->SetProperty(name, result, call.GetLanguageContext());
        } else {
            instance->SetProperty(name, function->GetProperty(kConstant));
        }
    }
    return eJSONStatusDone;
}

// eJSONStatusNotHandled means that this class has no constructor to run; CallSuperConstructor
// relies on it to go on to the next superclass.
EJSONStatus VJSONClass::CallConstructor(VJSONObject* instance, IJSONFunctionContext* context)
{
    if (fConstructor == nullptr || fConstructor->GetImplementation() == nullptr)
        return eJSONStatusNotHandled;
    // Without a caller's context (an instance made by the toolbox itself)
    // the constructor gets a context of its own, without parameters.
    VJSONFunctionContext own(instance, nullptr, nullptr, nullptr, nullptr);
    VJSONFunctionContext call(instance, nullptr, context != nullptr ? context : &own);
    call.SetResultIsExpected(false);
    const EJSONStatus status = fConstructor->GetImplementation()->IJSON_CallAsFunction(fConstructor, &call);
    if (status != eJSONStatusDone)
        return status;
    // The level is read after the call because a super call inside the constructor raises it. Say
    // A (depth 1) and B (depth 2) both have constructors, so construction starts at level 1. If
    // B's constructor called super, the level is now 2 and the loop does not run; if not, 1 < 2
    // and A's constructor is found unrun, which is an error.
    const int32 level = instance->GetConstructionLevel();
    for (VJSONClass* current = this; current != nullptr && level < current->fDepth; current = current->fSuperclass) {
        VJSONClass* next = current->fSuperclass;
        if (next != nullptr && next->fConstructor != nullptr) {
            _ThrowError(VE_JSON_SUPER_CONSTRUCTOR_NOT_CALLED);
            return eJSONStatusFailed;
        }
    }
    return eJSONStatusDone;
}

// Serves the super call of a constructor, with the scope class telling whose constructor is
// running. There are three outcomes: superclass constructors still to be run are run, a superclass
// chain without any has just its properties initialised, and a call after construction is refused.
EJSONStatus VJSONClass::CallSuperConstructor(IJSONFunctionContext* context)
{
    VJSONObject* instance = context->GetThisObject();
    VJSONClass* scope = context->GetScopeClass();
    // Depth 0 is refused because such a class has no superclass to construct.
    if (scope == nullptr || scope->fDepth <= 0 || instance == nullptr) {
        _ThrowError(VE_JSON_SUPER_CONSTRUCTOR);
        return eJSONStatusFailed;
    }
    const int32 depth = scope->fDepth;
    if (depth > instance->GetConstructionLevel()) {
        EJSONStatus status = eJSONStatusNotHandled;
        // Each superclass passed gets its initialisers run, and the climb ends at the first with a
        // constructor, which must call its own super constructor in turn. With A (1, constructor),
        // B (2, none) and C (3, constructor) the level starts at 1: from C the loop initialises B,
        // finds no constructor there, then initialises A and runs its constructor.
        for (VJSONClass* current = scope; current != nullptr && current->fDepth > instance->GetConstructionLevel();
             current = current->fSuperclass) {
            VJSONClass* next = current->fSuperclass;
            if (next == nullptr)
                break;
            next->_InitProperties(instance, context);
            status = next->CallConstructor(instance, context);
            if (status != eJSONStatusNotHandled)
                break;
        }
        // Raised whatever the status, so that the check in CallConstructor regards the super call
        // as made.
        instance->SetConstructionLevel(depth);
        return status;
    }
    const VJSONClass* instanceClass = instance->GetClass();
    // Reached when nothing above the scope class has a constructor, for example from A at depth 1
    // with level 1. The superclass's initialisers still have to run, and the call is valid as long
    // as the instance is under construction.
    if ((instanceClass != nullptr && instance->GetConstructionLevel() != instanceClass->fDepth) ||
        instance->IsInConstruction()) {
        if (scope->fSuperclass != nullptr)
            scope->fSuperclass->_InitProperties(instance, context);
        return eJSONStatusDone;
    }
    _ThrowError(VE_JSON_SUPER_CONSTRUCTOR);
    return eJSONStatusFailed;
}

// Completes an instance whose constructor was not run. A constructor anywhere in its chain makes
// that an error, pushed once with the name of the nearest such class, but the level is raised all
// the same.
VError VJSONClass::FinalizeInstance(VJSONObject* instance)
{
    if (instance == nullptr || instance->GetClass() == nullptr)
        return VE_OK;
    VJSONClass* jsonClass = instance->GetClass();
    VError result = VE_OK;
    for (VJSONClass* current = jsonClass; current != nullptr; current = current->fSuperclass) {
        if (current->fConstructor != nullptr) {
            _ThrowError(VE_JSON_CONSTRUCTOR_NOT_RUN, &current->fName);
            result = VE_JSON_CONSTRUCTOR_NOT_RUN;
            break;
        }
    }
    instance->SetConstructionLevel(jsonClass->fDepth);
    return result;
}

// Marks the instance as complete like FinalizeInstance, yet accepts that a constructor was
// skipped.
VError VJSONClass::FinalizeInstanceAllowingConstructor(VJSONObject* instance)
{
    if (instance != nullptr && instance->GetClass() != nullptr)
        instance->SetConstructionLevel(instance->GetClass()->fDepth);
    return VE_OK;
}

// ---------------------------------------------------------------------------
// Singletons

void VJSONClass::SetSingletonProvider(IJSONSingletonProvider* provider) noexcept
{
    // No reference is taken, so the provider must stay alive as long as it is installed. The
    // release store pairs with the acquire load in GetSingleton.
    sSingletonProvider.store(provider, std::memory_order_release);
}

VRefPtr<VJSONObject> VJSONClass::GetSingleton(VDBLanguageContext* languageContext, IJSONFunctionContext* context)
{
    if ((fFlags & kSingleton) == 0)
        return {};
    // kShared alone among these two flags means one instance kept in the class. A session
    // singleton has both bits set, so the comparison fails and it goes to the provider, as does a
    // singleton that is not shared.
    if ((fFlags & (kShared | kSessionSingleton)) == kShared)
        return GetInternalSingleton(languageContext, context);
    IJSONSingletonProvider* provider = sSingletonProvider.load(std::memory_order_acquire);
    if (provider == nullptr)
        return {};
    return VRefPtr<VJSONObject>(provider->RetainSingleton(this, languageContext, context));
}

VRefPtr<VJSONObject> VJSONClass::GetInternalSingleton(VDBLanguageContext* languageContext,
                                                      IJSONFunctionContext* context)
{
    // Readers that find it set do not lock; the singleton is read and
    // retained under the lock, so that a concurrent release cannot free it
    // in between.
    VRefPtr<VJSONObject> result;
    fLock.Lock();
    if (fSingleton == nullptr) {
        VJSONObject* made = nullptr;
        if (context != nullptr) {
            made = _Instantiate(fClassObject, context);
        } else {
            // Without a caller's context one is made here, so that the constructor still receives
            // the language context.
            VJSONFunctionContext own(fClassObject, nullptr, nullptr, nullptr, languageContext);
            made = _Instantiate(fClassObject, &own);
        }
        // The reference returned by _Instantiate becomes the class's own. If creation failed, null
        // is stored and the next call tries again.
        fSingleton = made;
        fSingletonRead.store(made, std::memory_order_release);
    }
    result.Set(fSingleton);
    fLock.Unlock();
    return result;
}

void VJSONClass::ReleaseSingleton()
{
    fLock.Lock();
    VJSONObject* old = std::exchange(fSingleton, nullptr);
    fSingletonRead.store(nullptr, std::memory_order_release);
    fLock.Unlock();
    // Released after the unlock, so that code run by the object's destruction does not run under
    // fLock. Callers that still hold the instance keep it alive, while the next
    // GetInternalSingleton makes a new one.
    if (old != nullptr)
        old->Release();
}

// ---------------------------------------------------------------------------
// Life and identity

void VJSONClass::UseClassObject()
{
    // fetch_add returns the count before the change, so only the step from 0 to 1 retains. Any
    // number of instances together hold a single reference on the class object.
    if (fInstanceCount.fetch_add(1, std::memory_order_acq_rel) == 0 && fClassObject != nullptr)
        fClassObject->Retain();
}

void VJSONClass::UnuseClassObject()
{
    // The step from 1 to 0 gives that reference back. This may destroy the class object and with
    // it this class, so nothing may touch a member after the call.
    if (fInstanceCount.fetch_sub(1, std::memory_order_acq_rel) == 1 && fClassObject != nullptr)
        fClassObject->Release();
}

bool VJSONClass::IsObsolete() const
{
    if (fObsolete != 0)
        return true;
    if (fFile != nullptr) {
        StErrorContextInstaller quiet(false, true);
        VTime modified;
        if (fFile->GetTimeAttributes(&modified, nullptr, nullptr) != VE_OK) {
            // A failed query is not enough to call the class obsolete; the file must really be
            // gone.
            if (!fFile->Exists())
                return true;
        } else if (fFileTime < modified) {
            return true;
        }
    }
    // A change in a superclass reaches down to this class, whose tables were copied from it and
    // would otherwise stay out of date.
    return fSuperclass != nullptr && fSuperclass->IsObsolete();
}

bool VJSONClass::_MatchClassID(const VString& storeName, const VString& className) const
{
    // The superclasses are tried too, so a class matches the identifier of any of its ancestors.
    // Store name and class name must both agree exactly, in the same class.
    for (const VJSONClass* current = this; current != nullptr; current = current->fSuperclass) {
        if (current->fOwnerStoreName.EqualToStringRaw(storeName) && current->fName.EqualToStringRaw(className))
            return true;
    }
    return false;
}

bool VJSONClass::MatchClassID(VJSONClassStore* store, const VString& identifier) const
{
    // An absent identifier is no restriction, so any class matches it.
    if (identifier.IsEmpty() || identifier.IsNull())
        return true;
    VString prefix;
    VString rest;
    if (!SplitAtDot(identifier, prefix, rest))
        return store != nullptr && _MatchClassID(store->GetName(), identifier);
    // Tested before the null check on `store`, because names with this prefix do not depend on the
    // caller's store.
    if (EqualRawCase(prefix, "Ostra"))
        return _MatchClassID(VString("ostra"), rest);
    if (store == nullptr)
        return false;
    // "cs.Foo" names a class of the given store itself, and "cs.Comp.Foo" one of its component
    // Comp.
    if (EqualRawCase(prefix, "cs")) {
        VString component;
        VString name;
        if (SplitAtDot(rest, component, name)) {
            VRefPtr<VJSONClassStore> inner = store->GetComponentClassStore(component);
            return inner && _MatchClassID(inner->GetName(), name);
        }
        return _MatchClassID(store->GetName(), rest);
    }
    // Any other prefix is taken as the component, so "Comp.Foo" means the same as "cs.Comp.Foo".
    // An unknown component matches nothing.
    VRefPtr<VJSONClassStore> inner = store->GetComponentClassStore(prefix);
    return inner && _MatchClassID(inner->GetName(), rest);
}

// Resolves identifiers by the same forms as MatchClassID, and the two have to be kept in step.
// They differ in the edge cases: here an empty identifier gives no class, and a null store gives
// none even for the "Ostra" prefix.
VRefPtr<VJSONObject> VJSONClass::GetClassObjectFromID(VJSONClassStore* store, const VString& identifier)
{
    if (store == nullptr || identifier.IsEmpty() || identifier.IsNull())
        return {};
    VString prefix;
    VString rest;
    if (!SplitAtDot(identifier, prefix, rest))
        return store->GetClassObject(identifier, false);
    if (EqualRawCase(prefix, "Ostra")) {
        VJSONClassStore* process = VJSONClassStore::GetProcessClassStore();
        // These classes are looked up in the process store and not in the caller's.
        return process != nullptr ? process->GetClassObject(rest, false) : VRefPtr<VJSONObject>();
    }
    if (EqualRawCase(prefix, "cs")) {
        VString component;
        VString name;
        if (!SplitAtDot(rest, component, name))
            return store->GetClassObject(rest, false);
        VRefPtr<VJSONClassStore> inner = store->GetComponentClassStore(component);
        return inner ? inner->GetClassObject(name, false) : VRefPtr<VJSONObject>();
    }
    VRefPtr<VJSONClassStore> inner = store->GetComponentClassStore(prefix);
    return inner ? inner->GetClassObject(rest, false) : VRefPtr<VJSONObject>();
}

// Empties the prototype and the holder objects but keeps the objects themselves. The tables must
// be cleared along with them, since their bare pointers were kept valid by the properties removed
// here.
void VJSONClass::_ClearPrototype()
{
    for (VJSONObject* held : {fPrototype, fGettersObject, fSettersObject, fInitObject}) {
        if (held != nullptr) {
            VJSONUser user(held, false);
            held->ClearInternalProperties();
        }
    }
    fFunctions.clear();
    fGetters.clear();
    fSetters.clear();
    fInits.clear();
    for (VJSONObject** held : {&fReadOnlyError, &fWriteOnlyError, &fConstructor}) {
        if (VJSONObject* object = std::exchange(*held, nullptr))
            object->Release();
    }
}

// ---------------------------------------------------------------------------
// Error functions

EJSONStatus VJSONClass::do_errorReadOnlyAttribute(const VJSONObject*, IJSONFunctionContext*)
{
    _ThrowError(VE_JSON_READ_ONLY_PROPERTY);
    return eJSONStatusFailed;
}

// Reading a write-only property is not an error: the result is undefined and the call is done,
// unlike the assignment to a read-only one above.
EJSONStatus VJSONClass::do_errorWriteOnlyAttribute(const VJSONObject*, IJSONFunctionContext* context)
{
    context->SetResult(VJSONValue(), 5);
    return eJSONStatusDone;
}

EJSONStatus VJSONClass::do_errorOverridingFinalFunction(const VJSONObject*, IJSONFunctionContext* context)
{
    const VJSONObject* object = context->GetThisObject();
    if (object != nullptr && object->GetImplementation() != nullptr) {
        // The function's description goes into the error when it is a string; otherwise the same
        // error is pushed without a text.
        const VJSONValue description = object->GetProperty(kDescription);
        if (description.IsString()) {
            VString text;
            description.GetString(text);
            _ThrowError(VE_JSON_FINAL_FUNCTION, &text);
            return eJSONStatusFailed;
        }
    }
    _ThrowError(VE_JSON_FINAL_FUNCTION);
    return eJSONStatusFailed;
}

// ---------------------------------------------------------------------------
// The class object's own answers

EJSONStatus VJSONClass::IJSON_GetProperty(const VJSONObject*, const VString& name, VJSONValue& out,
                                          VDBLanguageContext* context) const
{
    if (Is(name, kPrototype)) {
        out.SetObject(fPrototype);
    } else if (Is(name, kMe)) {
        // For other classes "me" is left unhandled, with no error.
        if ((fFlags & kSingleton) == 0)
            return eJSONStatusNotHandled;
        // Reading "me" can construct the singleton on first use, which is why the const has to be
        // cast away in a method that otherwise only reads.
        VRefPtr<VJSONObject> singleton = const_cast<VJSONClass*>(this)->GetSingleton(context, nullptr);
        out.SetObject(singleton.Get());
    } else if (Is(name, kIsSingleton)) {
        out.SetBool((fFlags & kSingleton) != 0);
    } else if (Is(name, kIsSessionSingleton)) {
        out.SetBool((fFlags & kSessionSingleton) != 0);
    } else if (Is(name, kIsShared)) {
        out.SetBool((fFlags & kShared) != 0);
    } else if (Is(name, kName)) {
        out.SetString(fName);
    } else if (Is(name, kSuperclass)) {
        out.SetObject(fSuperclassObject);
    } else if (Is(name, kFile)) {
        // For a class without file `out` is left as it came in, and the property still counts as
        // answered.
        if (fFile != nullptr)
            out.SetString(fFile->GetPathWithFileSystem());
    } else if (Is(name, kId)) {
        out.SetNumber(fIdentifier);
    } else {
        return eJSONStatusNotHandled;
    }
    return eJSONStatusDone;
}

EJSONStatus VJSONClass::IJSON_GetPropertyNames(std::vector<VString>& names) const
{
    // Not everything that IJSON_GetProperty answers is listed: "__prototype", "__file", "_id" and
    // "me" can be read but are not enumerated.
    for (const VString* name : {&kName, &kSuperclass, &kIsSingleton, &kIsShared, &kIsSessionSingleton})
        names.push_back(*name);
    return eJSONStatusDone;
}

EJSONStatus VJSONClass::IJSON_GetDescription(const VJSONObject*, VString& out) const
{
    out.FromCString("Class: ");
    out.AppendString(fName);
    return eJSONStatusDone;
}

EJSONStatus VJSONClass::IJSON_SetProperty(VJSONObject*, const VString& name, const VJSONValue&, VDBLanguageContext*)
{
    // The names are compared exactly, so a different case is not reserved. A name outside the list
    // is left unhandled, with no error pushed.
    for (const VString* reserved : {&kPrototype, &kName, &kSuperclass, &kFile, &kProperties, &kIsSingleton, &kMe,
                                    &kIsShared, &kIsSessionSingleton}) {
        if (Is(name, *reserved)) {
            _ThrowError(VE_JSON_READ_ONLY_PROPERTY);
            return eJSONStatusFailed;
        }
    }
    return eJSONStatusNotHandled;
}

EJSONStatus VJSONClass::IJSON_RemoveProperty(VJSONObject*, const VString& name)
{
    for (const VString* reserved :
         {&kPrototype, &kName, &kSuperclass, &kFile, &kProperties, &kIsSingleton, &kMe, &kIsShared}) {
        if (Is(name, *reserved)) {
            _ThrowError(VE_JSON_READ_ONLY_PROPERTY);
            return eJSONStatusFailed;
        }
    }
    return eJSONStatusNotHandled;
}

EJSONStatus VJSONClass::IJSON_Clone(const VJSONObject*, VJSONCloner&, VJSONValue&, VError&) const
{
    return eJSONStatusFailed;  // a class object is not cloned
}

}  // namespace vemo
