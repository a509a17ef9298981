/*
 * Exercises the component registry: creators, shared instances, families, requirements, libraries
 * and the choice of a localization language. A test states what a component type needs in a
 * recipe, and the registered creator turns that recipe into a TestComponent, which hands it back
 * as a binary requirements record. The recipes, the living components and the registry itself are
 * state of the whole process, so the fixture resets the registry and the recipes around each of
 * its tests. Reference counts are checked through the number of living components. The language
 * tests stand apart and work on folders made on disk.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/TempFolder.h"
#include "toolbox/files/VFilePath.h"
#include "toolbox/files/VFolder.h"
#include "toolbox/foundation/StErrorContextInstaller.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VMemory.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/tasks/VComponentManager.h"
#include "toolbox/tasks/VLibrary.h"

namespace vemo {
namespace {

namespace fs = std::filesystem;

// The parameter type admits just four characters and the closing zero, so a code of another length
// does not compile.
constexpr uint32 Code(const char (&text)[5])
{
    return static_cast<uint32>(MakeOsType(text));
}

VError Vemo(int32 number)
{
    return MakeVError(kSIGNATURE_VEMO, number);
}

// Builds the path from UTF-8 bytes. A folder needs the trailing slash added here, since the file
// system path comes without one.
VFilePath PathOf(const fs::path& path, bool folder = false)
{
    std::string text = path.string();
    if (folder)
        text += "/";
    VString posix;
    posix.FromBlock(text.data(), text.size(), VTC_UTF_8);
    return VFilePath(posix, FPS_POSIX);
}

// A component of the process whose requirements the test chooses.
struct Recipe {
    // Goes into the record at offset 20, where it is compared with the version that another
    // component asks for.
    uint32 version = 1;
    // Pairs of a required type and the version wanted of it; 0xFFFFFFFF accepts whatever version
    // is found.
    std::vector<std::pair<uint32, uint32>> needs;
    // False writes the mark 0x100 in place of 0x10000, which makes the registry reject the record.
    bool validRecord = true;
};
// Searched from the front by CreateTestComponent, so the first recipe of a type wins over one
// added later.
std::vector<std::pair<uint32, Recipe>>& Recipes()
{
    static std::vector<std::pair<uint32, Recipe>> recipes;
    return recipes;
}
// Tests compare this with an earlier reading, to see whether a component was destroyed or kept.
std::atomic<int> gLiving{0};
class TestComponent;
// Every living test component, so that a test can give back a reference it
// was not handed.
std::vector<TestComponent*>& Living()
{
    static std::vector<TestComponent*> living;
    return living;
}

// Counts its own references and deletes itself when the last one is given back. The private
// destructor keeps tests from deleting it directly or putting it on the stack.
class TestComponent : public CComponent {
public:
    TestComponent(uint32 type, uint32 family, Recipe recipe) : fType(type), fFamily(family), fRecipe(std::move(recipe))
    {
        ++gLiving;
        Living().push_back(this);
    }
    int32 Retain(const char*) override { return ++fCount; }
    int32 Release(const char*) override
    {
        // The new count goes into a local because the member is gone once the object has deleted
        // itself.
        const int32 left = --fCount;
        if (left == 0)
            delete this;
        return left;
    }
    int32 GetRefCount() const override { return fCount; }
    // Writes the record from the recipe: mark at 0, stated size at 4, version at 20, number of
    // needs at 40, then eight bytes per need from 44 on. The block comes from VMemory, and the
    // caller receives it.
    void* GetRequirements() override
    {
        // No needs give 44 bytes, one gives 52 and two give 60.
        const uint32 size = 44 + 8 * static_cast<uint32>(fRecipe.needs.size());
        unsigned char* record = static_cast<unsigned char*>(VMemory::NewPtrClear(size, 0));
        const int32 mark = fRecipe.validRecord ? 0x10000 : 0x100;
        const int32 count = static_cast<int32>(fRecipe.needs.size());
        // At least 52 is stated, so a record without needs claims more than its 44 bytes and is
        // moved to a larger block below.
        const uint32 stated = size < 52 ? 52 : size;
        std::memcpy(record, &mark, 4);
        std::memcpy(record + 4, &stated, 4);
        std::memcpy(record + 20, &fRecipe.version, 4);
        std::memcpy(record + 40, &count, 4);
        for (size_t i = 0; i < fRecipe.needs.size(); ++i) {
            std::memcpy(record + 44 + 8 * i, &fRecipe.needs[i].first, 4);
            std::memcpy(record + 48 + 8 * i, &fRecipe.needs[i].second, 4);
        }
        // Runs just for a recipe without needs. The new block is cleared, so the eight added bytes
        // are zero, and the first one must be disposed of here because its pointer is overwritten.
        if (size < 52) {
            // The stated size must cover the header: give the record room.
            unsigned char* larger = static_cast<unsigned char*>(VMemory::NewPtrClear(52, 0));
            std::memcpy(larger, record, size);
            VMemory::DisposePtr(record);
            record = larger;
        }
        return record;
    }
    uint32 GetComponentType() const override { return fType; }
    uint32 GetComponentFamily() const override { return fFamily; }

private:
    ~TestComponent() override
    {
        --gLiving;
        // Without this a later test would find a dangling pointer in the list.
        std::erase(Living(), this);
    }
    // Starts at 1: whoever creates the component owns that reference and must release it.
    std::atomic<int32> fCount{1};
    uint32 fType, fFamily;
    Recipe fRecipe;
};

CComponent* CreateTestComponent(uint32 type, uint32 family)
{
    for (const auto& [known, recipe] : Recipes()) {
        // The any-family value is a wildcard for searching, so a component made for it gets the
        // real family FAMX. The recipe is copied, so clearing the list later does not touch living
        // components.
        if (known == type)
            return new TestComponent(type, family == VComponentManager::kAnyFamily ? Code("FAMX") : family, recipe);
    }
    // A type without a recipe cannot be made, even when this creator is registered for it.
    return nullptr;
}
// Behaves like CreateTestComponent but has another address, which is what unregistering must tell
// apart.
CComponent* OtherCreator(uint32 type, uint32 family)
{
    return CreateTestComponent(type, family);
}

class ComponentRegistry : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An earlier test may have left the registry open, so it is closed first and Init starts
        // afresh.
        VComponentManager::DeInit();
        Recipes().clear();
        ASSERT_TRUE(VComponentManager::Init());
    }
    void TearDown() override
    {
        VComponentManager::DeInit();
        Recipes().clear();
    }
    // Adds the recipe and then registers the creator, so the creator finds a recipe from its first
    // call on. A failed assertion here ends this helper and not the calling test.
    static void Make(const char (&type)[5], Recipe recipe = {})
    {
        Recipes().emplace_back(Code(type), std::move(recipe));
        ASSERT_EQ(VComponentManager::RegisterComponentCreator(Code(type), CreateTestComponent), VE_OK);
    }
    // Asks for a unique component because that runs the requirements check without leaving a
    // shared instance behind. The pointer is compared with null after the release but not
    // followed.
    static bool Available(uint32 type)
    {
        CComponent* component = VComponentManager::RetainUniqueComponent(type);
        if (component != nullptr)
            component->Release();
        return component != nullptr;
    }
};

// Uses no fixture, because SetUp would open the registry. Calls with an error result must give
// 1000, and the others null or false.
TEST(ComponentRegistryClosed, EveryCallBeforeInitSaysSo)
{
    VComponentManager::DeInit();
    const VError notInitialised = Vemo(1000);
    EXPECT_EQ(VComponentManager::RegisterComponentCreator(Code("AAAA"), CreateTestComponent), notInitialised);
    EXPECT_EQ(VComponentManager::UnRegisterComponentCreator(Code("AAAA"), CreateTestComponent), notInitialised);
    EXPECT_EQ(VComponentManager::UnRegisterComponentType(Code("AAAA")), notInitialised);
    EXPECT_EQ(VComponentManager::UnRegisterComponentLibrary(PathOf("/x.so")), notInitialised);
    EXPECT_EQ(VComponentManager::RegisterComponentInstance(nullptr), notInitialised);
    EXPECT_EQ(VComponentManager::UnRegisterComponentInstance(nullptr), notInitialised);
    EXPECT_EQ(VComponentManager::RetainComponent(Code("AAAA")), nullptr);
    EXPECT_EQ(VComponentManager::RetainUniqueComponent(Code("AAAA")), nullptr);
    VArrayOf<CComponent*> list;
    EXPECT_FALSE(VComponentManager::RetainComponentsOfFamily(Code("FAMX"), &list));
    EXPECT_FALSE(VComponentManager::IsComponentAvailable(Code("AAAA")));
    EXPECT_FALSE(VComponentManager::ResetComponentRequirements(Code("AAAA"), true));
    // Collects the errors raised from here on, since the library call must report the failure
    // there as well as in its result.
    StErrorContextInstaller errors(true, true);
    EXPECT_EQ(VComponentManager::RegisterComponentLibrary(PathOf("/x.so")), notInitialised);
    EXPECT_EQ(errors.GetLastError(), notInitialised);
}

TEST_F(ComponentRegistry, CreatorsRegisteredAndFound)
{
    Make("AAAA");
    EXPECT_TRUE(VComponentManager::IsComponentAvailable(Code("AAAA")));
    EXPECT_EQ(VComponentManager::RegisterComponentCreator(Code("AAAA"), CreateTestComponent), Vemo(1002));
    // The same registration was refused with 1002 just above; the third argument lets it replace
    // the existing entry.
    EXPECT_EQ(VComponentManager::RegisterComponentCreator(Code("AAAA"), CreateTestComponent, true), VE_OK);

    CComponent* first = VComponentManager::RetainComponent(Code("AAAA"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetComponentType(), Code("AAAA"));
    // The created one is listed as a shared instance: found again.
    CComponent* second = VComponentManager::RetainComponent(Code("AAAA"));
    EXPECT_EQ(second, first);
    // A unique one is always new.
    CComponent* unique = VComponentManager::RetainUniqueComponent(Code("AAAA"));
    ASSERT_NE(unique, nullptr);
    EXPECT_NE(unique, first);
    unique->Release();
    second->Release();
    // Both references of the test are back now, yet the shared instance lives on through the
    // registry's own.
    first->Release();

    EXPECT_EQ(VComponentManager::RetainComponent(Code("NONE")), nullptr);
    // Type and function must both match. The right type with another creator fails just like an
    // unknown type.
    EXPECT_EQ(VComponentManager::UnRegisterComponentCreator(Code("AAAA"), OtherCreator), Vemo(1001));
    EXPECT_EQ(VComponentManager::UnRegisterComponentCreator(Code("NONE"), CreateTestComponent), Vemo(1001));
    EXPECT_EQ(VComponentManager::UnRegisterComponentCreator(Code("AAAA"), CreateTestComponent), VE_OK);
    EXPECT_FALSE(VComponentManager::IsComponentAvailable(Code("AAAA")));
    EXPECT_EQ(VComponentManager::UnRegisterComponentType(Code("AAAA")), Vemo(1003));
}

TEST_F(ComponentRegistry, TheInstanceListHoldsAReference)
{
    Make("INST");
    const int before = gLiving;
    CComponent* component = new TestComponent(Code("INST"), Code("FAMI"), Recipe());
    EXPECT_EQ(VComponentManager::RegisterComponentInstance(component), VE_OK);
    EXPECT_EQ(VComponentManager::RegisterComponentInstance(component), Vemo(1002));
    EXPECT_EQ(VComponentManager::RegisterComponentInstance(nullptr), Vemo(3));
    // One reference belongs to the test and one to the instance list. The refused second
    // registration added none.
    EXPECT_EQ(component->GetRefCount(), 2);
    component->Release();  // the list's reference keeps it
    CComponent* found = VComponentManager::RetainComponent(Code("INST"), Code("FAMI"));
    EXPECT_EQ(found, component);
    found->Release();
    // Since the test gave its reference back above, this call destroys the component and brings
    // the count back to its start.
    EXPECT_EQ(VComponentManager::UnRegisterComponentInstance(component), VE_OK);  // the last reference
    EXPECT_EQ(gLiving, before);
    EXPECT_EQ(VComponentManager::UnRegisterComponentInstance(component), Vemo(1003));
    // Created instances are given back by DeInit.
    CComponent* created = VComponentManager::RetainComponent(Code("INST"));
    ASSERT_NE(created, nullptr);
    // The registry's reference remains after this, hence one component more than before until
    // DeInit.
    created->Release();
    EXPECT_EQ(gLiving, before + 1);
    VComponentManager::DeInit();
    EXPECT_EQ(gLiving, before);
}

TEST_F(ComponentRegistry, ComponentsOfAFamily)
{
    Make("ONE_");
    Make("TWO_");
    VArrayOf<CComponent*> list;
    // Without a list to fill the call answers false.
    EXPECT_FALSE(VComponentManager::RetainComponentsOfFamily(Code("FAMY"), nullptr));
    ASSERT_TRUE(VComponentManager::RetainComponentsOfFamily(Code("FAMY"), &list));
    ASSERT_EQ(list.GetCount(), 2);
    // Positions start at 1, and the components come in the order their creators were registered.
    EXPECT_EQ(list[1]->GetComponentType(), Code("ONE_"));
    EXPECT_EQ(list[2]->GetComponentType(), Code("TWO_"));
    // The family asked for reaches the creator, which stamps it on the components it makes.
    EXPECT_EQ(list[2]->GetComponentFamily(), Code("FAMY"));
    // The list holds retained components, and these references are the test's to give back.
    for (int32 pos = 1; pos <= list.GetCount(); ++pos)
        list[pos]->Release();
}

TEST_F(ComponentRegistry, Requirements)
{
    const uint32 any = 0xFFFFFFFFu;
    Make("SELF", Recipe{1, {{Code("SELF"), any}}});
    // PING and PONG need each other, so the check must end on a cycle and accept it.
    Make("PING", Recipe{1, {{Code("PONG"), any}}});
    Make("PONG", Recipe{1, {{Code("PING"), any}}});
    Make("LOST", Recipe{1, {{Code("NONE"), any}}});
    Make("VER2", Recipe{2, {}});
    // VER2 states version 2, so asking for 3 fails, while OLD2, asking for 2, passes.
    Make("NEW3", Recipe{1, {{Code("VER2"), 3}}});
    Make("OLD2", Recipe{1, {{Code("VER2"), 2}}});
    Make("BAD_", Recipe{1, {}, false});
    // Checks a chain: DEEP needs OLD2, which needs VER2, and also SELF, which needs itself.
    Make("DEEP", Recipe{1, {{Code("OLD2"), any}, {Code("SELF"), any}}});
    const struct {
        const char* text;
        uint32 type;
        bool available;
    } rows[] = {
        {"requires itself only", Code("SELF"), true},
        {"requires PONG, which requires it", Code("PING"), true},
        {"requires PING, which requires it", Code("PONG"), true},
        {"requires an unknown type", Code("LOST"), false},
        {"requires nothing", Code("VER2"), true},
        {"requires version 3 of a version 2", Code("NEW3"), false},
        {"requires version 2 of a version 2", Code("OLD2"), true},
        {"invalid record", Code("BAD_"), false},
        {"requires a chain", Code("DEEP"), true},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(Available(row.type), row.available) << row.text;
        // The verdict is kept: asked again, the same answer.
        EXPECT_EQ(Available(row.type), row.available) << row.text << ", again";
    }
    // Skipping the check creates even an unavailable one.
    CComponent* lost = VComponentManager::RetainUniqueComponent(Code("LOST"), VComponentManager::kAnyFamily, true);
    ASSERT_NE(lost, nullptr);
    // The same verdict applies to a component that already exists: NONE is still missing, so LOST
    // fails.
    EXPECT_FALSE(VComponentManager::CheckComponentRequirements(lost, false));
    EXPECT_FALSE(VComponentManager::CheckComponentRequirements(nullptr, false));
    lost->Release();
    // Registering what was missing does not forget an unavailable verdict;
    // unregistering its creator does.
    Make("NONE");
    // NONE can be made by now, but LOST was judged before that and keeps its verdict.
    EXPECT_FALSE(Available(Code("LOST")));
    EXPECT_EQ(VComponentManager::UnRegisterComponentCreator(Code("LOST"), CreateTestComponent), VE_OK);
    // The earlier recipe of LOST is still first in the list and has the same content, so the new
    // answer comes from the fresh check alone.
    Make("LOST", Recipe{1, {{Code("NONE"), any}}});
    EXPECT_TRUE(Available(Code("LOST")));
}

TEST_F(ComponentRegistry, KeptRequiredComponentsStayAlive)
{
    Make("BASE");
    Make("USER", Recipe{1, {{Code("BASE"), 1}}});
    // The check is skipped here so that BASE is not created yet, and the count taken next covers
    // USER without it.
    CComponent* user = VComponentManager::RetainUniqueComponent(Code("USER"), VComponentManager::kAnyFamily, true);
    ASSERT_NE(user, nullptr);
    const int before = gLiving;
    // With true the check holds on to the components it finds, so the required BASE outlives the
    // call.
    EXPECT_TRUE(VComponentManager::CheckComponentRequirements(user, true));
    EXPECT_EQ(gLiving, before + 1);  // the required BASE is kept
    user->Release();
    ASSERT_EQ(Living().size(), 1u);
    EXPECT_EQ(Living().front()->GetComponentType(), Code("BASE"));
    // No pointer to BASE was handed out, so its kept reference is given back through the list of
    // living components. The argument is spelled out because this override declares no default.
    Living().front()->Release(nullptr);
}

TEST_F(ComponentRegistry, LibrariesRegisterTheirTypes)
{
    using Calls = int (*)();
    // The path comes from a macro set by the build.
    const VFilePath path = PathOf(VEMO_TEST_COMPONENT_LIBRARY);
    ASSERT_EQ(VComponentManager::RegisterComponentLibrary(path), VE_OK);
    EXPECT_TRUE(VComponentManager::IsComponentAvailable(Code("LIBA")));
    EXPECT_TRUE(VComponentManager::IsComponentAvailable(Code("LIBB")));
    {
        StErrorContextInstaller errors(true, true);
        // A second registration of the same file is refused, and the error appears both as result
        // and in the context.
        EXPECT_EQ(VComponentManager::RegisterComponentLibrary(path), Vemo(1002));
        EXPECT_EQ(errors.GetLastError(), Vemo(1002));
    }
    // (Not a shared instance: the library's components must be gone before
    // its code.)
    CComponent* b = VComponentManager::RetainUniqueComponent(Code("LIBB"), Code("FAML"));
    ASSERT_NE(b, nullptr);  // its requirement LIBA comes from the library too
    EXPECT_EQ(b->GetComponentFamily(), Code("FAML"));
    b->Release();
    // A creator for one of its types stays when the library leaves.
    Recipes().emplace_back(Code("LIBA"), Recipe());
    // LIBA now has two sources, the library and this creator, while LIBB has the library alone.
    EXPECT_EQ(VComponentManager::RegisterComponentCreator(Code("LIBA"), CreateTestComponent), VE_OK);

    // The counters live inside the library, so the test loads it on its own account. This hold
    // lets it call left() after the registry has let the library go.
    VLibrary* probe = new VLibrary(path);
    ASSERT_TRUE(probe->Load());
    const auto registered = reinterpret_cast<Calls>(probe->GetProcAddress(VString("TestRegisteredCalls")));
    const auto left = reinterpret_cast<Calls>(probe->GetProcAddress(VString("TestLeftCalls")));
    ASSERT_NE(registered, nullptr);
    ASSERT_NE(left, nullptr);
    // The counter runs for as long as the library is loaded, so the test compares a difference and
    // not a total.
    const int leftBefore = left();
    EXPECT_GE(registered(), 1);
    EXPECT_EQ(VComponentManager::UnRegisterComponentLibrary(path), VE_OK);
    EXPECT_EQ(left(), leftBefore + 1);  // told once
    EXPECT_TRUE(VComponentManager::IsComponentAvailable(Code("LIBA")));
    // LIBA is still served by the creator registered above, but nothing else can make LIBB.
    EXPECT_FALSE(VComponentManager::IsComponentAvailable(Code("LIBB")));
    EXPECT_EQ(VComponentManager::UnRegisterComponentLibrary(path), Vemo(1001));
    // Must come after the last call through registered or left, since the code behind both
    // pointers belongs to the library.
    probe->Release();
}

TEST_F(ComponentRegistry, LibrariesThatCannotServe)
{
    test::TempFolder temp;
    StErrorContextInstaller errors(true, true);
    // This is a real shared library that loads, but it exports none of the entry points of a
    // component library.
    EXPECT_EQ(VComponentManager::RegisterComponentLibrary(PathOf(VEMO_TEST_PLAIN_LIBRARY)), Vemo(1004));
    // A text file cannot be loaded at all. The call returns 100, while the last error in the
    // context is 1008.
    EXPECT_EQ(VComponentManager::RegisterComponentLibrary(PathOf(temp.Write("junk.so", "junk"))), Vemo(100));
    EXPECT_EQ(errors.GetLastError(), Vemo(1008));
}

// One case: the folders to create under Contents/Resources, the language asked for and the one
// that must be chosen.
struct LanguageRow {
    const char* text;
    std::vector<std::string> folders;
    uint32 wanted;
    uint32 expected;
};

TEST(LocalizationLanguage, ChoosesAmongLprojFolders)
{
    // Windows language identifiers; kNone is the answer when no folder names a language.
    constexpr uint32 kFrench = 1036, kGerman = 1031, kEnglish = 1033, kNone = 0xFFFFFFFEu, kItalian = 1040;
    // The wanted language wins wherever it is listed. Failing that, English is taken if present,
    // as with Italian among en and de, or else the language that is there, as with German alone.
    const LanguageRow rows[] = {
        {"wanted French among en and fr", {"en.lproj", "fr.lproj"}, kFrench, kFrench},
        {"wanted French among fr and en", {"fr.lproj", "en.lproj"}, kFrench, kFrench},
        {"by ISO name", {"French.lproj", "English.lproj"}, kFrench, kFrench},
        {"none gives it: English", {"en.lproj", "de.lproj"}, kItalian, kEnglish},
        {"German only", {"de.lproj"}, kItalian, kGerman},
        {"no lproj at all", {"Images", "fr"}, kFrench, kNone},
        {"empty", {}, kFrench, kNone},
        {"a name without .lproj is ignored", {"fr", "de.lproj"}, kFrench, kGerman},
        {"wanted 0 is English here", {"de.lproj", "en.lproj"}, 0, kEnglish},
    };
    for (const LanguageRow& row : rows) {
        // A fresh folder for each row, so that the languages of one case do not leak into the
        // next.
        test::TempFolder temp;
        for (const std::string& folder : row.folders)
            fs::create_directories(temp.Path() / "Contents" / "Resources" / folder);
        VFolder* bundle = new VFolder(PathOf(temp.Path(), true));
        // The flag true makes the search start from a bundle, whose languages lie in
        // Contents/Resources. The test below passes false and puts them directly in the folder.
        EXPECT_EQ(VComponentManager::GetLocalizationLanguage(bundle, true, row.wanted), row.expected) << row.text;
        // The folder object is reference counted, so it is released and not deleted.
        bundle->Release();
    }
}

TEST(LocalizationLanguage, BaseLookedAtLastIsNoLanguage)
{
    // The listing order decides: the folder looked at last gives the answer.
    test::TempFolder temp;
    fs::create_directories(temp.Path() / "de.lproj");
    fs::create_directories(temp.Path() / "Base.lproj");
    std::string lastListed;
    // The order of a directory listing is unspecified, so the test lists the folder itself to
    // learn which name comes last.
    for (const auto& entry : fs::directory_iterator(temp.Path()))
        lastListed = entry.path().filename().string();
    VFolder* folder = new VFolder(PathOf(temp.Path(), true));
    // Italian is in neither folder, so the fallback decides: German if de.lproj was listed last,
    // no language if it was Base.lproj.
    EXPECT_EQ(VComponentManager::GetLocalizationLanguage(folder, false, 1040),
              lastListed == "Base.lproj" ? 0xFFFFFFFEu : 1031u)
        << "looked at last: " << lastListed;
    folder->Release();
}

TEST(LocalizationLanguage, MissingFolder)
{
    // A null folder and one that does not exist both give the no-language value, whichever way the
    // bundle flag is set here.
    EXPECT_EQ(VComponentManager::GetLocalizationLanguage(nullptr, true, 1036), 0xFFFFFFFEu);
    VFolder* missing = new VFolder(PathOf("/no/such/folder", true));
    EXPECT_EQ(VComponentManager::GetLocalizationLanguage(missing, false, 1036), 0xFFFFFFFEu);
    missing->Release();
}

}  // namespace
}  // namespace vemo
