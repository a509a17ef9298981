// Classes, member functions, super calls, the class store and function
// contexts.

#include <gtest/gtest.h>

#include "tests/json/JSONClassFixture.h"
#include <algorithm>
#include <chrono>
#include <filesystem>

#include "tests/support/TempFolder.h"
#include "toolbox/files/IFile.h"
#include "toolbox/files/VFile.h"
#include "toolbox/foundation/StErrorContextInstaller.h"
#include "toolbox/foundation/VErrorContext.h"
#include "toolbox/json/JSONClassErrors.h"
#include "toolbox/json/JSONClassTools.h"
#include "toolbox/json/VJSONAlter.h"
#include "toolbox/json/VJSONArray.h"
#include "toolbox/json/VJSONClass.h"
#include "toolbox/json/VJSONClassStore.h"
#include "toolbox/json/VJSONCloner.h"
#include "toolbox/json/VJSONFunctionContext.h"
#include "toolbox/json/VJSONMemberFunction.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/json/VJSONSuper.h"
#include "toolbox/json/VJSONSuperMember.h"
#include "toolbox/json/VJSONUser.h"
#include "toolbox/json/VJSONWriter.h"

namespace vemo {
namespace {

using test::JSONClassTest;
using Descriptors = std::vector<VJSONClass::FunctionDescriptor>;

// Turns a VString into a std::string, so that gtest can compare it with a plain literal and print
// it when a check fails.
std::string Text(const VString& text)
{
    return to_string(text);
}

// Goes from the class object, the JSON side of a class, to the VJSONClass behind it. The raw
// pointer it returns holds no reference, so callers keep the class object in a VRefPtr while they
// use the result.
VJSONClass* ClassOf(const VRefPtr<VJSONObject>& classObject)
{
    return VJSONClass::FromClassObject(classObject.Get());
}

// Native functions of the test classes.
EJSONStatus GetSize(const VJSONObject*, IJSONFunctionContext* context)
{
    VJSONObject* self = context->GetThisObject();
    // Adding 100 makes a read through the getter differ from the stored number: with 5 in "_size"
    // the getter gives 105, while a direct read of "_size" still gives 5.
    context->SetResult(VJSONValue(self->GetOwnProperty("_size").GetNumber() + 100), 5);
    return eJSONStatusDone;
}

EJSONStatus SetSize(const VJSONObject*, IJSONFunctionContext* context)
{
    VJSONObject* self = context->GetThisObject();
    // Parameters count from 1, and a setter finds the assigned value in the first. The value goes
    // under "_size" and not "size", so storing it does not lead back into this setter.
    self->SetOwnProperty("_size", context->GetParam(1));
    return eJSONStatusDone;
}

EJSONStatus InitCount(const VJSONObject*, IJSONFunctionContext* context)
{
    // A fixed 7 that no test assigns itself, so a "count" of 7 on an instance proves that the init
    // function ran, and an undefined one that it did not.
    context->SetResult(VJSONValue(7.0), 5);
    return eJSONStatusDone;
}

EJSONStatus WhoAmI(const VJSONObject*, IJSONFunctionContext* context)
{
    VJSONObject* self = context->GetThisObject();
    // Reports which object served as this by returning its "tag". Without a this the result is
    // null, so a string result in the tests below proves both that this function ran and that it
    // was given the tagged instance.
    context->SetResult(VJSONValue(self != nullptr ? self->GetOwnProperty("tag") : VJSONValue::sNull), 5);
    return eJSONStatusDone;
}

EJSONStatus SumParams(const VJSONObject*, IJSONFunctionContext* context)
{
    double sum = 0;
    // The index runs from 1 up to and including GetParamCount. A call without parameters skips the
    // loop and gives 0, which the apply test uses to recognise an ignored argument.
    for (int32 i = 1; i <= context->GetParamCount(); ++i)
        sum += context->GetParam(i).GetNumber();
    context->SetResult(VJSONValue(sum), 5);
    return eJSONStatusDone;
}

EJSONStatus NotHandled(const VJSONObject*, IJSONFunctionContext*)
{
    // Sets no result. The status alone tells the caller that the call was not taken, which the
    // apply test checks further down.
    return eJSONStatusNotHandled;
}

// Constructors: the base counts its runs; the derived one calls super or not.
int gBaseRuns = 0;
EJSONStatus BaseConstructor(const VJSONObject*, IJSONFunctionContext* context)
{
    // The counter tells one run from two, which the "base" property could not show, since setting
    // it twice leaves the same value.
    ++gBaseRuns;
    context->GetThisObject()->SetOwnProperty("base", VJSONValue::sTrue);
    return eJSONStatusDone;
}

// A scope for super calls: the running function object and the this.
class ScopeContext : public VJSONFunctionContext {
public:
    // Hands self to the base context as its this and leaves the other four arguments null. Both
    // pointers are kept raw, so the instance and the function object must outlive the scope.
    ScopeContext(VJSONObject* self, VJSONObject* function)
        : VJSONFunctionContext(self, nullptr, nullptr, nullptr, nullptr), fSelf(self), fFunction(function)
    {
    }
    // These two overrides supply what a super call starts from: the instance to work on, and the
    // running function, whose class marks where the search up the chain begins. A plain context
    // built without a this answers null here, as the parameter test shows.
    VJSONObject* GetScopeThisObject() const override { return fSelf; }
    VJSONObject* GetScopeFunctionObject() const override { return fFunction; }

private:
    VJSONObject* fSelf;
    VJSONObject* fFunction;
};

EJSONStatus DerivedCallingSuper(const VJSONObject* function, IJSONFunctionContext* context)
{
    // The function argument is the constructor object now running, so the super call can tell
    // which class it stands in. The const_cast is needed because the scope hands out non-const
    // pointers.
    ScopeContext scope(context->GetThisObject(), const_cast<VJSONObject*>(function));
    // The status of the super constructor becomes the status of this constructor, so a failure
    // further up is passed on.
    return VJSONClass::CallSuperConstructor(&scope);
}

EJSONStatus DerivedNotCallingSuper(const VJSONObject*, IJSONFunctionContext*)
{
    // Reports success although no super constructor ran, so the error expected for "Bad" must come
    // from the class code that checks the construction afterwards.
    return eJSONStatusDone;
}

TEST_F(JSONClassTest, TheProcessStoreHoldsTheThreeRootClasses)
{
    EXPECT_EQ(fStore->GetCount(), 3u);
    VJSONClassStore::ClassMap visible;
    fStore->GetVisibleClasses(visible);
    EXPECT_EQ(visible.size(), 3u);
    for (const char* name : {"Object", "Class", "Function"}) {
        SCOPED_TRACE(name);
        // The second argument chooses how names are compared: false matches the exact case, true
        // ignores case. That is why "object" is not found with false below but gives the root
        // class with true.
        VRefPtr<VJSONObject> classObject = fStore->GetClassObject(name, false);
        ASSERT_TRUE(classObject);
        VString className;
        classObject->GetClassName(className);
        EXPECT_EQ(Text(className), "Class");
    }
    EXPECT_FALSE(fStore->GetClassObject("object", false));
    EXPECT_EQ(fStore->GetClassObject("object", true).Get(), fStore->GetRootObjectClass());
    // Depth counts the steps up to "Object": "Object" itself is 0 and "Class", directly beneath
    // it, is 1.
    EXPECT_EQ(ClassOf(fStore->GetClassObject("Class", false))->GetDepth(), 1);
    EXPECT_EQ(ClassOf(fStore->GetClassObject("Object", false))->GetDepth(), 0);

    // A plain object gets "Object" and stays generic.
    VRefPtr<VJSONObject> plain(new VJSONObject());
    EXPECT_EQ(plain->GetClassObject(), fStore->GetRootObjectClass());
    EXPECT_TRUE(plain->IsGenericObject());
    // "new" on a root class fails for want of an instantiator.
    StErrorContextInstaller errors(false, true);
    VJSONValue result;
    VJSONObject* root = fStore->GetRootObjectClass();
    VJSONValue newFunction = root->GetProperty("new");
    ASSERT_TRUE(newFunction.IsObject());
    // The class object is passed as this, which tells "new" what to instantiate. A failure shows
    // in two places: the result stays null and the error context holds the reason.
    newFunction.GetObject()->CallAsFunction(root, nullptr, nullptr, result, nullptr, nullptr);
    EXPECT_TRUE(result.IsNull());
    EXPECT_EQ(errors.GetLastError(), VE_JSON_NO_INSTANTIATOR);
}

TEST_F(JSONClassTest, GettersSettersAndInitFunctions)
{
    // The word before the space in a descriptor name selects the role: "get", "set" or "init". The
    // prototype keeps each function under its full name, while the getter, setter and init lookups
    // use the bare name, "size" or "count".
    VRefPtr<VJSONObject> sized = fStore->AddClass(
        "Sized", Descriptors{{"get size", GetSize, 0}, {"set size", SetSize, 0}, {"init count", InitCount, 0}}, nullptr,
        nullptr, VJSONClass::GenericInstantiator, 0);
    ASSERT_TRUE(sized);
    VJSONClass* jsonClass = ClassOf(sized);
    VJSONObject* prototype = jsonClass->GetPrototype();
    for (const char* name : {"get size", "set size", "init count"})
        EXPECT_TRUE(prototype->HasOwnProperty(name)) << name;
    EXPECT_NE(jsonClass->FindGetter("size"), nullptr);
    EXPECT_NE(jsonClass->FindSetter("size"), nullptr);
    EXPECT_EQ(jsonClass->GetInitTable().count("count"), 1u);
    EXPECT_EQ(
        Text(jsonClass->FindGetter("size")->GetOwnProperty("eventName").GetInlineString().fLength == 3 ? VString("get")
                                                                                                       : VString("?")),
        "get");

    VRefPtr<VJSONObject> instance = jsonClass->CreateInstance(sized.Get(), nullptr);
    ASSERT_TRUE(instance);
    EXPECT_EQ(instance->GetProperty("count").GetNumber(), 7.0);  // init ran
    // The assignment goes through the setter: 5 lands in "_size", and reading "size" then runs the
    // getter, 5 + 100 = 105. Reading "_size" directly bypasses both and shows the 5.
    EXPECT_TRUE(instance->SetProperty("size", VJSONValue(5.0)));
    EXPECT_EQ(instance->GetOwnProperty("_size").GetNumber(), 5.0);
    EXPECT_EQ(instance->GetProperty("size").GetNumber(), 105.0);
    // Class functions live on the prototype, so the instance reaches "get size" by inheritance and
    // has no property of its own by that name.
    EXPECT_FALSE(instance->HasOwnProperty("get size"));
    EXPECT_TRUE(instance->HasProperty("get size"));
    EXPECT_TRUE(instance->GetProperty("get size").IsObject());  // the function object itself
    EXPECT_TRUE(instance->IsInstanceOf(sized.Get()));
    EXPECT_FALSE(instance->IsGenericObject());
    // The writer refuses it under 0x8000 only.
    VString text;
    StErrorContextInstaller errors(false, true);
    // The instance belongs to a class other than "Object", so it is not generic, and with 0x8000
    // the writer returns an error for it. With 0 the same object is written.
    EXPECT_NE(VJSONWriter(0x8000).StringifyObject(instance.Get(), text), VE_OK);
    EXPECT_EQ(VJSONWriter(0).StringifyObject(instance.Get(), text), VE_OK);
    // The text holds 105 and not 5, so the writer lists the accessor property and gets its value
    // by running the getter.
    EXPECT_NE(Text(text).find("size:105"), std::string::npos) << Text(text);

    // A second SetFunctions changes nothing.
    jsonClass->SetFunctions(Descriptors{{"other", WhoAmI, 0}}, nullptr, nullptr);
    // The new descriptor was dropped as a whole: the functions of a class are fixed by the first
    // call.
    EXPECT_EQ(jsonClass->FindFunction("other"), nullptr);
}

TEST_F(JSONClassTest, OnlyAGetterIsReadOnlyAndOnlyASetterReadsUndefined)
{
    VRefPtr<VJSONObject> readOnly = fStore->AddClass("ReadOnly", Descriptors{{"get size", GetSize, 0}}, nullptr,
                                                     nullptr, VJSONClass::GenericInstantiator, 0);
    VRefPtr<VJSONObject> instance = ClassOf(readOnly)->CreateInstance(readOnly.Get(), nullptr);
    StErrorContextInstaller errors(false, true);
    // The failure is reported twice, by the false return and by the error in the context; the
    // stored value is not touched by a setter, as the class declares none.
    EXPECT_FALSE(instance->SetProperty("size", VJSONValue(1.0)));
    EXPECT_EQ(errors.GetLastError(), VE_JSON_READ_ONLY_PROPERTY);
    // FindSetter gives a function object even though the class declared just a getter, and that
    // object has a description of its own. Code that finds a setter must therefore not conclude
    // that the property can be written.
    EXPECT_EQ(Text(ClassOf(readOnly)->FindSetter("size")->GetProperty("_description").GetInlineString().fLength > 0
                       ? VString("named")
                       : VString()),
              "named");

    VRefPtr<VJSONObject> writeOnly = fStore->AddClass("WriteOnly", Descriptors{{"set size", SetSize, 0}}, nullptr,
                                                      nullptr, VJSONClass::GenericInstantiator, 0);
    VRefPtr<VJSONObject> other = ClassOf(writeOnly)->CreateInstance(writeOnly.Get(), nullptr);
    // The read-only error from above is still in the context. Without the flush the VE_OK check
    // below would see that old error and fail.
    errors.GetContext()->Flush();
    // The opposite case is milder: reading a property that has a setter but no getter gives
    // undefined and records no error.
    EXPECT_TRUE(other->GetProperty("size").IsUndefined());
    EXPECT_EQ(errors.GetLastError(), VE_OK);
}

TEST_F(JSONClassTest, SubclassesInheritFunctionsAndAccessorsButNotInits)
{
    VRefPtr<VJSONObject> base = fStore->AddClass(
        "Base", Descriptors{{"get size", GetSize, 0}, {"who", WhoAmI, 0}, {"init count", InitCount, 0}}, nullptr,
        nullptr, VJSONClass::GenericInstantiator, 0);
    VRefPtr<VJSONObject> derived = fStore->AddClass("Derived", Descriptors{{"sum", SumParams, 0}}, base.Get(), nullptr,
                                                    VJSONClass::GenericInstantiator, 0);
    VJSONClass* derivedClass = ClassOf(derived);
    // Object is 0, Base is 1, Derived is 2.
    EXPECT_EQ(derivedClass->GetDepth(), 2);
    // Derived declares just "sum", so both lookups succeed by going up to Base. The init table is
    // different: it holds the class's own init functions, and here it is empty.
    EXPECT_NE(derivedClass->FindFunction("who"), nullptr);
    EXPECT_NE(derivedClass->FindGetter("size"), nullptr);
    EXPECT_TRUE(derivedClass->GetInitTable().empty());
    VRefPtr<VJSONObject> instance = derivedClass->CreateInstance(derived.Get(), nullptr);
    EXPECT_TRUE(instance->IsInstanceOf(base.Get()));
    // Derived was given no constructor, and creating the instance does not run Base's init
    // function, so "count" was never set. Compare the constructor test below, where a super call
    // does run it.
    EXPECT_TRUE(instance->GetProperty("count").IsUndefined());
    // A member function called through the object model.
    instance->SetProperty("tag", VJSONValue(VString("me")));
    VJSONValue result;
    // Reading "who" gives the function object but does not bind it to the instance, so the
    // instance is passed again as the this of the call.
    instance->GetProperty("who").GetObject()->CallAsFunction(instance.Get(), nullptr, nullptr, result, nullptr,
                                                             nullptr);
    // GetString fills an output parameter, so the lambda wraps it into an expression that can be
    // compared directly.
    EXPECT_EQ(Text([&] {
                  VString text;
                  result.GetString(text);
                  return text;
              }()),
              "me");
    StErrorContextInstaller errors(false, true);
    // The argument has to be a class object. An ordinary instance gives false and also an error,
    // so this false differs from a plain "not an instance of that class".
    EXPECT_FALSE(instance->IsInstanceOf(instance.Get()));
    EXPECT_EQ(errors.GetLastError(), VE_JSON_NOT_A_CLASS);
}

TEST_F(JSONClassTest, ConstructorsMustCallTheSuperConstructor)
{
    VRefPtr<VJSONObject> base = fStore->AddClass("Base", Descriptors{{"init count", InitCount, 0}}, nullptr,
                                                 BaseConstructor, VJSONClass::GenericInstantiator, 0);
    VRefPtr<VJSONObject> good =
        fStore->AddClass("Good", Descriptors{}, base.Get(), DerivedCallingSuper, VJSONClass::GenericInstantiator, 0);
    VRefPtr<VJSONObject> bad =
        fStore->AddClass("Bad", Descriptors{}, base.Get(), DerivedNotCallingSuper, VJSONClass::GenericInstantiator, 0);
    // The counter is global and keeps its value between runs in one process, so it is reset just
    // before the instances are made.
    gBaseRuns = 0;
    {
        // Each block installs its own error context, so the error expected from Bad cannot mix
        // with the clean result expected from Good.
        StErrorContextInstaller errors(false, true);
        // CreateInstance runs DerivedCallingSuper, which reaches BaseConstructor through the
        // scope. The init function of Base runs on the way, although Good has no init function
        // itself.
        VRefPtr<VJSONObject> instance = ClassOf(good)->CreateInstance(good.Get(), nullptr);
        ASSERT_TRUE(instance);
        EXPECT_EQ(gBaseRuns, 1);
        EXPECT_EQ(instance->GetProperty("count").GetNumber(), 7.0);  // the base's init ran once
        EXPECT_TRUE(instance->GetProperty("base").GetBool());
        // The level matches the depth of the class once construction is complete: Object 0, Base
        // 1, Good 2.
        EXPECT_EQ(instance->GetConstructionLevel(), 2);
        EXPECT_EQ(errors.GetLastError(), VE_OK);
    }
    {
        StErrorContextInstaller errors(false, true);
        VRefPtr<VJSONObject> instance = ClassOf(bad)->CreateInstance(bad.Get(), nullptr);
        // The constructor itself returned success; the error comes from the missing super call.
        // The test makes no claim about the returned instance.
        EXPECT_EQ(errors.GetLastError(), VE_JSON_SUPER_CONSTRUCTOR_NOT_CALLED);
    }
    // An instance made without its constructor.
    VRefPtr<VJSONObject> bare(VJSONClass::GenericInstantiator(good.Get(), nullptr));
    StErrorContextInstaller errors(false, true);
    // FinalizeInstance reports that the constructor never ran, yet it still raises the level to 2,
    // the depth of Good. The level alone therefore does not prove that the constructors ran.
    EXPECT_EQ(VJSONClass::FinalizeInstance(bare.Get()), VE_JSON_CONSTRUCTOR_NOT_RUN);
    EXPECT_EQ(bare->GetConstructionLevel(), 2);
}

TEST_F(JSONClassTest, SingletonsAndClassFlags)
{
    // 0x60 together with the shared instantiator makes a shared singleton: the first "new" creates
    // the object and the second returns the same one.
    VRefPtr<VJSONObject> single =
        fStore->AddClass("Single", Descriptors{}, nullptr, nullptr, VJSONClass::SharedObjectInstantiator, 0x60);
    VJSONValue first;
    VJSONValue second;
    VJSONObject* newFunction = single->GetProperty("new").GetObject();
    ASSERT_NE(newFunction, nullptr);
    newFunction->CallAsFunction(single.Get(), nullptr, nullptr, first, nullptr, nullptr);
    newFunction->CallAsFunction(single.Get(), nullptr, nullptr, second, nullptr, nullptr);
    ASSERT_TRUE(first.IsObject());
    EXPECT_EQ(first.GetObject(), second.GetObject());
    EXPECT_TRUE(first.GetObject()->IsShared());
    // The class object also offers the instance as "me", without another call to "new".
    EXPECT_EQ(single->GetProperty("me").GetObject(), first.GetObject());
    std::vector<VString> identifiers;
    // The prefix is put before each class name, "cs." + "Single". The three root classes are not
    // singletons, so the list has one entry.
    fStore->GetPublicSharedSingletonIdentifiers(identifiers, "cs.");
    ASSERT_EQ(identifiers.size(), 1u);
    EXPECT_EQ(Text(identifiers[0]), "cs.Single");
    fStore->ReleaseSingletons();

    // 0x40 alone goes to the singleton provider, and there is none.
    VRefPtr<VJSONObject> session =
        fStore->AddClass("Alone", Descriptors{}, nullptr, nullptr, VJSONClass::GenericInstantiator, 0x40);
    VJSONValue none;
    session->GetProperty("new").GetObject()->CallAsFunction(session.Get(), nullptr, nullptr, none, nullptr, nullptr);
    EXPECT_TRUE(none.IsNull());

    // The single flag 0x80 turns on all three properties, so a session singleton also counts as a
    // singleton and as shared.
    VRefPtr<VJSONObject> flagged(VJSONClass::Create("Flagged", nullptr, nullptr, "ostra", 0x80));
    for (const char* name : {"isSingleton", "isShared", "isSessionSingleton"})
        EXPECT_TRUE(flagged->GetProperty(name).GetBool()) << name;
    StErrorContextInstaller errors(false, true);
    VJSONUser user(flagged.Get(), false);  // class objects are shared
    // Of the flags, "isSessionSingleton" can be removed while "isShared" is refused. The permitted
    // removal comes first, because once the refused one has left its error the VE_OK check could
    // not pass.
    flagged->RemoveProperty("isSessionSingleton");
    EXPECT_EQ(errors.GetLastError(), VE_OK);
    flagged->RemoveProperty("isShared");
    EXPECT_EQ(errors.GetLastError(), VE_JSON_READ_ONLY_PROPERTY);
    EXPECT_FALSE(flagged->SetProperty("name", VJSONValue(VString("x"))));
}

TEST_F(JSONClassTest, CreateRefusesASuperclassThatIsNoClass)
{
    StErrorContextInstaller errors(false, true);
    VRefPtr<VJSONObject> plain(new VJSONObject());
    // The superclass is checked before anything is registered: AddClass returns null, and the
    // lookup below finds no "Orphan" left in the store.
    EXPECT_FALSE(fStore->AddClass("Orphan", Descriptors{}, plain.Get(), nullptr, nullptr, 0));
    EXPECT_EQ(errors.GetLastError(), VE_JSON_SUPERCLASS_NOT_A_CLASS);
    EXPECT_FALSE(fStore->GetClassObject("Orphan", false));
}

TEST_F(JSONClassTest, MemberFunctionsDescribeApplyAndCall)
{
    // The third field of a descriptor holds the function's flags; 0x1 shows up below as a true
    // "final" property on the function object.
    VRefPtr<VJSONObject> vector =
        fStore->AddClass("Vector", Descriptors{{"euclideanDistance", SumParams, 0x1}, {"who", WhoAmI, 0}}, nullptr,
                         nullptr, VJSONClass::GenericInstantiator, 0);
    VJSONObject* function = ClassOf(vector)->FindFunction("euclideanDistance");
    ASSERT_NE(function, nullptr);
    VString description;
    // The description joins the owner's name and the function's name, and "_description" gives the
    // same pair without the surrounding text.
    function->GetDescription(description, false);
    EXPECT_EQ(Text(description), "<<Native Function: Vector.euclideanDistance >>");
    VString named;
    function->GetProperty("_description").GetString(named);
    EXPECT_EQ(Text(named), "Vector.euclideanDistance");
    EXPECT_TRUE(function->GetOwnProperty("final").GetBool());
    EXPECT_TRUE(IsObjectAFormula(function));
    EXPECT_FALSE(IsObjectAFormula(VJSONValue(1.0)));
    StErrorContextInstaller errors(false, true);
    EXPECT_FALSE(function->SetProperty("x", VJSONValue(1.0)));
    EXPECT_EQ(errors.GetLastError(), VE_JSON_READ_ONLY_PROPERTY);

    // apply: a this argument, then an argument array; anything else is no
    // parameter.
    VJSONObject* apply = function->GetProperty("apply").GetObject();
    ASSERT_NE(apply, nullptr);
    VJSONValue list(JSON_array);
    list.GetArray()->Push(VJSONValue(2.0));
    list.GetArray()->Push(VJSONValue(3.0));
    std::vector<VJSONValue> parameters{VJSONValue::sNull, list};
    VJSONValue result;
    // The function to run is passed as the this of apply. The parameters are null for the inner
    // this and the array [2, 3] for its arguments, so SumParams returns 2 + 3 = 5.
    EXPECT_EQ(apply->CallAsFunction(function, nullptr, &parameters, result, nullptr, nullptr), eJSONStatusDone);
    EXPECT_EQ(result.GetNumber(), 5.0);
    // A bare 4 is not an array, so it is not passed on as a single argument. SumParams runs
    // without parameters and gives 0, which also overwrites the earlier 5.
    parameters[1] = VJSONValue(4.0);
    apply->CallAsFunction(function, nullptr, &parameters, result, nullptr, nullptr);
    EXPECT_EQ(result.GetNumber(), 0.0);

    // call: the first parameter is the this.
    VRefPtr<VJSONObject> instance = ClassOf(vector)->CreateInstance(vector.Get(), nullptr);
    instance->SetProperty("tag", VJSONValue(VString("t")));
    VJSONObject* who = ClassOf(vector)->FindFunction("who");
    VJSONObject* call = who->GetProperty("call").GetObject();
    std::vector<VJSONValue> callParameters{VJSONValue(instance.Get())};
    // Here too the function is the this of call, and the instance travels as first parameter.
    // WhoAmI returns the tag, a string; had the instance not become the this, the result would be
    // null.
    call->CallAsFunction(who, nullptr, &callParameters, result, nullptr, nullptr);
    EXPECT_TRUE(result.IsString());

    // A function that does not handle the call.
    VRefPtr<VJSONObject> lazy(VJSONMemberFunction::Create(NotHandled, "lazy", ClassOf(vector), 0));
    // The function is made directly with Create and not added to the class's functions. apply
    // passes its "not handled" status on unchanged and records an error as well.
    EXPECT_EQ(apply->CallAsFunction(lazy.Get(), nullptr, &parameters, result, nullptr, nullptr), eJSONStatusNotHandled);
    EXPECT_EQ(errors.GetLastError(), VE_JSON_MEMBER_NOT_FOUND);

    // A clone is a shared function object without owner class.
    VJSONCloner cloner;
    VJSONValue copy;
    // The clone is a different object that keeps the full description, "Vector." included,
    // although it no longer has an owner class. The name in the description must therefore not be
    // used to find the owner.
    ASSERT_EQ(cloner.CloneObject(function, copy), VE_OK);
    ASSERT_TRUE(copy.IsObject());
    EXPECT_NE(copy.GetObject(), function);
    EXPECT_TRUE(copy.GetObject()->IsShared());
    copy.GetObject()->GetDescription(description, false);
    EXPECT_EQ(Text(description), "<<Native Function: Vector.euclideanDistance >>");
    EXPECT_EQ(copy.GetObject()->GetImplementation()->IJSON_GetFunctionClassOwner(copy.GetObject()), nullptr);
}

TEST_F(JSONClassTest, SuperMembersFindTheNameUpTheChain)
{
    // "who" exists at both ends of the chain with different functions: WhoAmI in Top, SumParams in
    // Bottom. Middle has none, so a super call from Bottom has to pass over a class to find it.
    VRefPtr<VJSONObject> top =
        fStore->AddClass("Top", Descriptors{{"who", WhoAmI, 0}}, nullptr, nullptr, VJSONClass::GenericInstantiator, 0);
    VRefPtr<VJSONObject> middle = fStore->AddClass("Middle", Descriptors{{"sum", SumParams, 0}}, top.Get(), nullptr,
                                                   VJSONClass::GenericInstantiator, 0);
    VRefPtr<VJSONObject> bottom = fStore->AddClass("Bottom", Descriptors{{"who", SumParams, 0}}, middle.Get(), nullptr,
                                                   VJSONClass::GenericInstantiator, 0);
    VRefPtr<VJSONObject> instance = ClassOf(bottom)->CreateInstance(bottom.Get(), nullptr);
    instance->SetProperty("tag", VJSONValue(VString("bottom")));
    VRefPtr<VJSONObject> super(VJSONSuper::CreateObject());
    // Reading a name from super looks nothing up; it gives an object that remembers the name. The
    // search happens when that object is called, which is why "nowhere" below also gives an object
    // and fails later.
    VJSONValue member = super->GetProperty("who");
    ASSERT_TRUE(member.IsObject());
    VString description;
    member.GetObject()->GetDescription(description, false);
    EXPECT_EQ(Text(description), "<<Super member: who>>");
    // The scope says that Bottom's "who" is running, so the search starts above Bottom, tries
    // Middle and ends at Top.
    ScopeContext scope(instance.Get(), ClassOf(bottom)->FindFunction("who"));
    ASSERT_EQ(member.GetObject()->GetImplementation()->IJSON_CallAsFunction(member.GetObject(), &scope),
              eJSONStatusDone);
    VJSONValue result;
    scope.GetResult(result);
    // The type of the result tells the two functions apart: SumParams would have given a number.
    EXPECT_TRUE(result.IsString());  // Top's who, on the scope's this

    StErrorContextInstaller errors(false, true);
    VJSONValue nowhere = super->GetProperty("nowhere");
    ASSERT_TRUE(nowhere.IsObject());
    EXPECT_EQ(nowhere.GetObject()->GetImplementation()->IJSON_CallAsFunction(nowhere.GetObject(), &scope),
              eJSONStatusFailed);
    EXPECT_EQ(errors.GetLastError(), VE_JSON_MEMBER_NOT_FOUND);
    // Without a running function there is no class to start from, so even a name that exists in
    // the chain gives an error.
    ScopeContext outside(instance.Get(), nullptr);
    member.GetObject()->GetImplementation()->IJSON_CallAsFunction(member.GetObject(), &outside);
    EXPECT_EQ(errors.GetLastError(), VE_JSON_SUPER_OUTSIDE_METHOD);
    EXPECT_FALSE(super->SetProperty("x", VJSONValue(1.0)));
    EXPECT_EQ(errors.GetLastError(), VE_JSON_READ_ONLY_OBJECT);
}

TEST_F(JSONClassTest, StoreRegistrationLookupsAndItsJSONView)
{
    VRefPtr<VJSONObject> first(VJSONClass::Create("Name", nullptr, nullptr, "ostra", 0));
    VRefPtr<VJSONObject> second(VJSONClass::Create("Name", nullptr, nullptr, "ostra", 0));
    fStore->AddClass(first.Get(), 0);
    // The hidden class takes the same name without replacing the visible one. GetClassObject then
    // prefers the hidden class, while GetVisibleClassObject still gives the first.
    fStore->AddClass(second.Get(), VJSONClassStore::kHidden);
    EXPECT_EQ(fStore->GetClassObject("Name", false).Get(), second.Get());
    EXPECT_EQ(fStore->GetVisibleClassObject("Name", false).Get(), first.Get());
    fStore->AddClass(VRefPtr<VJSONObject>(new VJSONObject()).Get(), 0);  // not a class: ignored
    // Three root classes plus one "Name": neither the hidden class nor the plain object raises the
    // count.
    EXPECT_EQ(fStore->GetCount(), 4u);

    VRefPtr<VJSONClassStore> component(new VJSONClassStore("comp"));
    VRefPtr<VJSONObject> inner(VJSONClass::Create("Inner", nullptr, nullptr, "comp", 0));
    component->AddClass(inner.Get(), 0);
    fStore->AddComponentClassStore("comp", component.Get());
    VRefPtr<VJSONClassStore> ignored(new VJSONClassStore("other"));
    // The first store registered under a component name stays; a second one under the same name is
    // dropped without replacing it.
    fStore->AddComponentClassStore("comp", ignored.Get());
    EXPECT_EQ(fStore->GetComponentClassStore("comp").Get(), component.Get());
    // The part before the dot selects the component store and the rest names the class in it. An
    // unknown component gives null and does not fall back to the main store.
    EXPECT_EQ(fStore->GetClassObjectFromIdentifier("comp.Inner").Get(), inner.Get());
    EXPECT_FALSE(fStore->GetClassObjectFromIdentifier("none.Inner"));

    // Identifiers of the class model.
    VJSONClass* name = ClassOf(first);
    // An empty identifier matches. The "ostra" and "cs" prefixes match in either case, the former
    // even without a store, while for a component class the component name may follow "cs." or
    // stand alone.
    EXPECT_TRUE(name->MatchClassID(fStore, ""));
    EXPECT_TRUE(name->MatchClassID(fStore, "Name"));
    EXPECT_TRUE(name->MatchClassID(nullptr, "OSTRA.Name"));
    EXPECT_TRUE(name->MatchClassID(nullptr, "ostra.Name"));
    EXPECT_TRUE(name->MatchClassID(fStore, "CS.Name"));
    EXPECT_TRUE(ClassOf(inner)->MatchClassID(fStore, "cs.comp.Inner"));
    EXPECT_TRUE(ClassOf(inner)->MatchClassID(fStore, "comp.Inner"));
    EXPECT_FALSE(name->MatchClassID(fStore, "cs.none.Name"));
    // Without a prefix the lookup prefers the hidden class, like GetClassObject, and the class
    // name itself must match in case.
    EXPECT_EQ(VJSONClass::GetClassObjectFromID(fStore, "Name").Get(), second.Get());
    EXPECT_FALSE(VJSONClass::GetClassObjectFromID(fStore, "name"));
    EXPECT_EQ(VJSONClass::GetClassObjectFromID(fStore, "cs.comp.Inner").Get(), inner.Get());

    // The store as an object: visible names, hidden ones readable, a new
    // wrapper at each read of a component.
    VRefPtr<VJSONObject> view(new VJSONObject(nullptr, fStore, false));
    std::vector<VString> names;
    fStore->IJSON_GetPropertyNames(names);
    // The three roots and "Name". The component can be read as "comp" but is not listed among the
    // names.
    EXPECT_EQ(names.size(), 4u);
    EXPECT_EQ(view->GetProperty("Name").GetObject(), second.Get());
    VJSONValue a = view->GetProperty("comp");
    VJSONValue b = view->GetProperty("comp");
    ASSERT_TRUE(a.IsObject());
    EXPECT_NE(a.GetObject(), b.GetObject());
    VString text;
    // The writer puts out a fixed description in place of the store's classes.
    VJSONWriter(0).StringifyObject(view.Get(), text);
    EXPECT_EQ(Text(text), "<<Class Store>>");
    StErrorContextInstaller errors(false, true);
    EXPECT_FALSE(view->SetProperty("x", VJSONValue(1.0)));
    EXPECT_EQ(errors.GetLastError(), VE_JSON_READ_ONLY_OBJECT);

    // No file map: native classes stay.
    std::vector<VString> removed;
    fStore->RemoveObsoleteClasses({}, removed);
    EXPECT_TRUE(removed.empty());
    EXPECT_EQ(fStore->GetCount(), 4u);
}

TEST(VJSONFunctionContext, ParametersAndTypedReaders)
{
    StErrorContextInstaller errors(false, true);
    std::vector<VJSONValue> parameters{VJSONValue(VString("12")), VJSONValue(2.0)};
    VJSONFunctionContext context(nullptr, nullptr, &parameters, nullptr, nullptr);
    // Valid positions here are 1 and 2. Both 0 and 3 lie outside and read as undefined, without an
    // out-of-range access.
    EXPECT_TRUE(context.GetParam(0).IsUndefined());
    EXPECT_TRUE(context.GetParam(3).IsUndefined());
    EXPECT_TRUE(context.GetParam(1).IsString());
    // The string "12" is converted to 12, but the type mismatch is still recorded and marks the
    // context as invalid. A usable number therefore does not mean that the parameter had the right
    // type.
    EXPECT_EQ(context.GetNumberParam(1), 12.0);
    EXPECT_EQ(errors.GetLastError(), VE_JSON_PARAM_NOT_NUMBER);
    EXPECT_FALSE(context.AreParametersValid());

    // A new context and a flush are both needed: validity belongs to the context, while the
    // recorded error belongs to the error context.
    VJSONFunctionContext fresh(nullptr, nullptr, &parameters, nullptr, nullptr);
    errors.GetContext()->Flush();
    double x = -1;
    // The absent optional parameter gives false, leaves x at -1 and records no error, yet the
    // context still counts as invalid. Silence in the error context and validity are separate
    // answers.
    EXPECT_FALSE(fresh.GetNumberOptParam(3, &x));
    EXPECT_EQ(x, -1);
    EXPECT_EQ(errors.GetLastError(), VE_OK);
    EXPECT_FALSE(fresh.AreParametersValid());
    // The number 2 converts to true, with an error for the wrong type, as in the string case
    // above.
    EXPECT_TRUE(fresh.GetBoolParam(2));
    EXPECT_EQ(errors.GetLastError(), VE_JSON_PARAM_NOT_BOOL);
    EXPECT_EQ(fresh.GetLongParam(2), 2);

    std::vector<VJSONValue> objects{VJSONValue(JSON_object)};
    VJSONFunctionContext third(nullptr, nullptr, &objects, nullptr, nullptr);
    // An object is not turned into text here: the result is empty and an error is recorded.
    EXPECT_TRUE(third.GetStringParam(1).IsEmpty());
    EXPECT_EQ(errors.GetLastError(), VE_JSON_PARAM_NOT_STRING);
    errors.GetContext()->Flush();
    // With true a missing blob is reported by fFound alone; with false the same miss also records
    // an error.
    EXPECT_FALSE(third.GetBlobParam(1, true).fFound);
    EXPECT_EQ(errors.GetLastError(), VE_OK);
    EXPECT_FALSE(third.GetBlobParam(1, false).fFound);
    EXPECT_EQ(errors.GetLastError(), VE_JSON_PARAM_NOT_OBJECT);
    EXPECT_TRUE(third.GetObjectParam(1));
    EXPECT_EQ(third.GetScopeThisObject(), nullptr);

    // A child hands its result to its parent, with the kind 5.
    VJSONFunctionContext child(nullptr, nullptr, &third);
    // The kind passed here is 2, but both child and parent report 5 afterwards.
    child.SetResult(VJSONValue(3.0), 2);
    EXPECT_EQ(child.GetResultLegacyValueKind(), 5);
    VJSONValue result;
    third.GetResult(result);
    EXPECT_EQ(result.GetNumber(), 3.0);
    EXPECT_EQ(third.GetResultLegacyValueKind(), 5);
    // The child was given no parameters of its own; the 1 comes from its parent's list.
    EXPECT_EQ(child.GetParamCount(), 1);
}

TEST_F(JSONClassTest, SingletonMapKeepsOneInstancePerClass)
{
    // The class has no singleton flag, so it is the map that keeps the instance: the first call
    // creates and stores it, the second finds it by its class.
    VRefPtr<VJSONObject> kept =
        fStore->AddClass("Kept", Descriptors{}, nullptr, nullptr, VJSONClass::GenericInstantiator, 0);
    JSONSingletonMap map;
    VRefPtr<VJSONObject> first = GetSingletonFromMap(map, ClassOf(kept), nullptr);
    VRefPtr<VJSONObject> second = GetSingletonFromMap(map, ClassOf(kept), nullptr);
    ASSERT_TRUE(first);
    EXPECT_EQ(first.Get(), second.Get());
    EXPECT_EQ(map.size(), 1u);
}

TEST_F(JSONClassTest, ClassesOfChangedOrGoneFilesAreRemoved)
{
    test::TempFolder folder;
    // Writes the file first, so that it exists when the class is created from it. The path is
    // returned for changes on disk, the VFile for the file map built later.
    const auto makeClass = [&](const char* name) {
        const std::filesystem::path path = folder.Write(std::string(name) + ".js", "class");
        VRefPtr<VFile> file(new VFile(VString(path.string().c_str()), FPS_POSIX));
        VRefPtr<VJSONObject> classObject(VJSONClass::Create(name, nullptr, file.Get(), "ostra", 0));
        fStore->AddClass(classObject.Get(), 0);
        return std::make_pair(path, file);
    };
    const auto [keptPath, keptFile] = makeClass("Kept");
    const auto [changedPath, changedFile] = makeClass("Changed");
    const auto [gonePath, goneFile] = makeClass("Gone");
    // The time is moved relative to the file's own time, and by a whole hour, so the change is
    // visible even where the file system stores times coarsely.
    std::filesystem::last_write_time(changedPath,
                                     std::filesystem::last_write_time(changedPath) + std::chrono::hours(1));
    std::filesystem::remove(gonePath);
    EXPECT_FALSE(ClassOf(fStore->GetClassObject("Kept", false))->IsObsolete());
    EXPECT_TRUE(ClassOf(fStore->GetClassObject("Changed", false))->IsObsolete());
    EXPECT_TRUE(ClassOf(fStore->GetClassObject("Gone", false))->IsObsolete());

    // The file map names the classes files define: "Object" is now one of
    // them, and every file class not named goes.
    std::unordered_map<VString, VRefPtr<IFile>, hasher_VString, hasher_VString> files;
    // The map holds IFile references while makeClass returns VFile ones, so this converts a raw
    // VFile pointer into the type needed.
    const auto held = [](VFile* file) {
        VRefPtr<IFile> ref;
        ref.Set(file);
        return ref;
    };
    // Being named is not enough to stay: "Kept" is named and unchanged, "Changed" is named but
    // obsolete, and "Gone" is not named at all. The last two are removed.
    files.emplace(VString("Kept"), held(keptFile.Get()));
    files.emplace(VString("Changed"), held(changedFile.Get()));
    files.emplace(VString("Object"), held(keptFile.Get()));
    std::vector<VString> removed;
    fStore->RemoveObsoleteClasses(files, removed);
    std::vector<std::string> names;
    for (const VString& name : removed)
        names.push_back(Text(name));
    // Sorted so that the check does not depend on the order in which the store removes classes.
    std::sort(names.begin(), names.end());
    // The native "Object" also leaves the store, as the lookup below shows, but it is not reported
    // here: the list holds just the two file classes.
    EXPECT_EQ(names, (std::vector<std::string>{"Changed", "Gone"}));
    EXPECT_TRUE(fStore->GetClassObject("Kept", false));
    EXPECT_FALSE(fStore->GetClassObject("Object", false));  // a file now defines it
    // "Class" is native and no file defines it, so its absence from the map does not remove it.
    EXPECT_TRUE(fStore->GetClassObject("Class", false));
}

TEST_F(JSONClassTest, AlterMakesObjectsOfTheRootObjectClass)
{
    VJSONValue target(VString("text"));
    // The string cannot hold a path, so it is replaced by an object, and the missing "a" is
    // created on the way to "b". The change is done by the end of this statement.
    VJSONAlter(target, "a.b", 1.0);
    ASSERT_TRUE(target.IsObject());
    // Objects created this way get the same class as those made with new VJSONObject, compared
    // here by pointer and then by name.
    EXPECT_EQ(target.GetObject()->GetClassObject(), fStore->GetRootObjectClass());
    EXPECT_EQ(target.GetObject()->GetPropertyWithPath("a.b").GetNumber(), 1.0);
    VString name;
    target.GetObject()->GetClassName(name);
    EXPECT_EQ(Text(name), "Object");
}

}  // namespace
}  // namespace vemo
