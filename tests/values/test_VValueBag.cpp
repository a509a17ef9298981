/*
 * Checks a bag that holds named attributes and, under other names, child bags in lists, and
 * follows who owns them. Bags and lists are reference counted: NewBag adopts the first reference,
 * adding a child takes another, and the tests read GetRefCount to see that removing, replacing or
 * destroying gives it back. Pointers from GetElements and GetNth are borrowed, while results of
 * Clone and the Retain methods must be adopted or released. The last tests use the same attributes
 * and elements through IBaggable, VBagLoader and StBagKey.
 */
#include "toolbox/values/VValueBag.h"

#include <gtest/gtest.h>

#include <string>

#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/values/IBaggable.h"
#include "toolbox/values/StBagKey.h"
#include "toolbox/values/VBagArray.h"
#include "toolbox/values/VBagLoader.h"
#include "toolbox/values/VBoolean.h"
#include "toolbox/values/VLong.h"
#include "toolbox/values/VLong8.h"
#include "toolbox/values/VReal.h"
#include "toolbox/values/VUUID.h"

namespace vemo {
namespace {

// A new bag starts with a count of 1, and Adopt takes that reference over without adding one.
// Counts in the tests therefore start at 1 for the local pointer.
VRefPtr<VValueBag> NewBag()
{
    VRefPtr<VValueBag> bag;
    bag.Adopt(new VValueBag());
    return bag;
}

TEST(VValueBag, AttributesKeepTheirPlaceAndConvert)
{
    VRefPtr<VValueBag> bag = NewBag();
    // 2^40 does not fit in 32 bits, so a read that passes through a long would lose it.
    bag->SetLong8("code", 1LL << 40);
    bag->SetLong("id", -2);
    bag->SetString("name", "n");
    bag->SetLong("id", 7);  // replaced in place
    EXPECT_EQ(bag->GetAttributesCount(), 3u);
    int64 code = 0;
    EXPECT_TRUE(bag->GetLong8("code", code));
    EXPECT_EQ(code, 1LL << 40);
    int32 id = 0;
    EXPECT_TRUE(bag->GetLong("id", id));
    EXPECT_EQ(id, 7);
    VString text;
    EXPECT_TRUE(bag->GetString("id", text));
    EXPECT_EQ(to_string(text), "7");
    EXPECT_FALSE(bag->GetString("absent", text));
    // A failed read leaves the caller's variable alone, so the 7 from the read before is still
    // there.
    EXPECT_EQ(to_string(text), "7");
    VString name;
    // Positions count from 1. The attribute id is still second although it was set again after
    // name.
    const VValueSingle* second = bag->GetNthAttribute(2, &name);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(to_string(name), "id");
    EXPECT_EQ(second->GetLong(), 7);
    bag->RemoveAttribute("id");
    EXPECT_FALSE(bag->AttributeExists("id"));
    // Removal closes the gap: name moves up from the third place to the second.
    EXPECT_EQ(bag->GetNthAttribute(2, &name)->GetValueInfo()->GetKind(), VK_STRING);
}

TEST(VValueBag, IsEmptyAndTheJSONMarkers)
{
    VRefPtr<VValueBag> bag = NewBag();
    EXPECT_TRUE(bag->IsEmpty(false));
    bag->SetBool("____objectunic", true);
    EXPECT_FALSE(bag->IsEmpty(false));
    // With true the bag ignores this marker attribute and counts as empty; with false it is an
    // attribute like others.
    EXPECT_TRUE(bag->IsEmpty(true));
    // Empties the bag, marker included, so that the checks below depend on the element alone.
    bag->Destroy();
    VRefPtr<VValueBag> child = NewBag();
    bag->AddElement("e", child.Get());
    EXPECT_FALSE(bag->IsEmpty(false));
    EXPECT_FALSE(bag->IsEmpty(true));
}

TEST(VValueBag, AppendToCData)
{
    VRefPtr<VValueBag> bag = NewBag();
    // There is no text yet, so the first call has to create the attribute; the second extends it.
    bag->AppendToCData("ab");
    bag->AppendToCData("c");
    VString text;
    EXPECT_TRUE(bag->GetString(VValueBag::CDataAttributeName(), text));
    EXPECT_EQ(to_string(text), "abc");

    VRefPtr<VValueBag> number = NewBag();
    // This is the name under which AppendToCData keeps its text, so the number 5 is already there
    // when text is appended. It is turned into a string, 5x, and the attribute changes its kind.
    number->SetLong("<>", 5);
    number->AppendToCData("x");
    EXPECT_TRUE(number->GetString("<>", text));
    EXPECT_EQ(to_string(text), "5x");
    EXPECT_EQ(number->GetNthAttribute(1, nullptr)->GetValueInfo()->GetKind(), VK_STRING);
}

TEST(VValueBag, ElementsAddReplaceAndRemove)
{
    VRefPtr<VValueBag> bag = NewBag();
    VRefPtr<VValueBag> a = NewBag();
    VRefPtr<VValueBag> b = NewBag();
    EXPECT_FALSE(bag->AddElement("x", nullptr));
    EXPECT_TRUE(bag->AddElement("x", a.Get()));
    EXPECT_TRUE(bag->AddElement("x", b.Get()));
    // One reference is the local pointer's and one the bag's.
    EXPECT_EQ(a->GetRefCount(), 2);
    ASSERT_NE(bag->GetElements("x"), nullptr);
    EXPECT_EQ(bag->GetElements("x")->GetCount(), 2);

    // Replacing drops what the name held, here a and b, and leaves a alone. The result tells
    // whether something changed, so the same call again returns false.
    EXPECT_TRUE(bag->ReplaceElement("x", a.Get()));
    EXPECT_FALSE(bag->ReplaceElement("x", a.Get()));  // already the only one
    EXPECT_EQ(bag->GetElements("x")->GetCount(), 1);
    EXPECT_EQ(b->GetRefCount(), 1);

    VString name;
    EXPECT_EQ(bag->GetUniqueElementAnyKind(name), a.Get());
    EXPECT_EQ(to_string(name), "x");
    EXPECT_EQ(bag->GetNthElementName(1, &name), bag->GetElements("x"));
    // Past the last name the result is nullptr and the name is cleared, so no old name is left in
    // the variable.
    EXPECT_EQ(bag->GetNthElementName(2, &name), nullptr);
    EXPECT_TRUE(name.IsEmpty());

    // Replacing by nullptr removes the name and its bags, yet returns false. The count of a below
    // proves the release.
    EXPECT_FALSE(bag->ReplaceElement("x", nullptr));
    EXPECT_EQ(bag->GetElementNamesCount(), 0u);
    EXPECT_EQ(a->GetRefCount(), 1);
}

TEST(VValueBag, NameWithoutListStaysListedAndIsReused)
{
    VRefPtr<VValueBag> bag = NewBag();
    // Enters the name without a list. Such a name counts in GetElementNamesCount and makes the bag
    // not empty, although GetElements answers nullptr for it.
    bag->SetElements("x", nullptr);
    EXPECT_EQ(bag->GetElementNamesCount(), 1u);
    EXPECT_FALSE(bag->IsEmpty(false));
    EXPECT_EQ(bag->GetElements("x"), nullptr);
    VString name;
    EXPECT_EQ(bag->GetUniqueElementAnyKind(name), nullptr);
    VRefPtr<VValueBag> child = NewBag();
    // Must fill the existing entry; a second entry for x would make the count of names 2.
    bag->AddElement("x", child.Get());
    EXPECT_EQ(bag->GetElementNamesCount(), 1u);
    ASSERT_NE(bag->GetElements("x"), nullptr);
    EXPECT_EQ(bag->GetElements("x")->GetCount(), 1);
}

// A name that never had a second bag keeps its bag without a list until one
// is asked for; the references and the order are those of a list throughout.
TEST(VValueBag, OneBagUnderANameCountsAsAListOfOne)
{
    VRefPtr<VValueBag> bag = NewBag();
    VRefPtr<VValueBag> first = NewBag();
    VRefPtr<VValueBag> second = NewBag();
    ASSERT_TRUE(bag->AddElement("x", first.Get()));
    EXPECT_EQ(first->GetRefCount(), 2);
    VString name;
    EXPECT_EQ(bag->GetUniqueElementAnyKind(name), first.Get());

    // Copies, the XML form and the stream form read the bag in place.
    VRefPtr<VValueBag> copy;
    // The copy holds a copy of the child, so the count of first stays at 2.
    copy.Adopt(bag->Clone());
    ASSERT_NE(copy.Get(), nullptr);
    EXPECT_EQ(first->GetRefCount(), 2);
    // Asks the copy and not the source, because GetElements would make the source's list before
    // the test reaches that point.
    ASSERT_NE(copy->GetElements("x"), nullptr);
    EXPECT_NE(copy->GetElements("x")->GetNth(1), first.Get());

    // The bag's reference passes to the new list: the count stays 2, neither raised by the list
    // nor dropped on the way. Later calls must return this same list, since callers may keep the
    // pointer.
    VBagArray* list = bag->GetElements("x");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCount(), 1);
    EXPECT_EQ(list->GetNth(1), first.Get());
    EXPECT_EQ(first->GetRefCount(), 2);
    EXPECT_EQ(bag->GetElements("x"), list);

    // The list made on demand is the one that grows.
    ASSERT_TRUE(bag->AddElement("x", second.Get()));
    EXPECT_EQ(bag->GetElements("x"), list);
    EXPECT_EQ(list->GetCount(), 2);
    EXPECT_EQ(list->GetNth(2), second.Get());

    // Releases the bag together with the list it owns, so the borrowed list pointer must not be
    // used from here on. The children are back to their local references.
    bag.Clear();
    copy.Clear();
    EXPECT_EQ(first->GetRefCount(), 1);
    EXPECT_EQ(second->GetRefCount(), 1);
}

// A copy gives every name the same shape: no list, an empty list of its own,
// or copies of the bags.
TEST(VValueBag, CopyKeepsEmptyListsAndNamesWithoutList)
{
    VRefPtr<VValueBag> bag = NewBag();
    bag->SetElements("none", nullptr);
    VRefPtr<VBagArray> empty;
    empty.Adopt(new VBagArray());
    bag->SetElements("empty", empty.Get());
    VRefPtr<VValueBag> copy;
    copy.Adopt(bag->Clone());
    ASSERT_NE(copy.Get(), nullptr);
    EXPECT_EQ(copy->GetElementNamesCount(), 2u);
    EXPECT_EQ(copy->GetElements("none"), nullptr);
    VBagArray* copied = copy->GetElements("empty");
    ASSERT_NE(copied, nullptr);
    // A shared empty list would let a bag added to the copy show up in the source.
    EXPECT_NE(copied, empty.Get());
    EXPECT_EQ(copied->GetCount(), 0);
    EXPECT_EQ(empty->GetRefCount(), 2);  // ours and the source bag's
}

// A single bag is released with its parent, replaced or removed like a list.
TEST(VValueBag, OneBagUnderANameIsReleasedWhenItsNameGoes)
{
    VRefPtr<VValueBag> child = NewBag();
    VRefPtr<VValueBag> other = NewBag();
    {
        // The inner block ends the bag's life before the last check, which shows that destroying
        // the parent releases a child held under a name.
        VRefPtr<VValueBag> bag = NewBag();
        bag->AddElement("a", child.Get());
        bag->AddElement("b", other.Get());
        bag->RemoveElements("a");
        EXPECT_EQ(child->GetRefCount(), 1);
        // Moves the name from other to child: the old bag is released and the new one retained.
        EXPECT_TRUE(bag->ReplaceElement("b", child.Get()));
        EXPECT_EQ(other->GetRefCount(), 1);
        EXPECT_EQ(child->GetRefCount(), 2);
        bag->SetElements("b", nullptr);
        EXPECT_EQ(child->GetRefCount(), 1);
        bag->AddElement("b", other.Get());
        EXPECT_EQ(other->GetRefCount(), 2);
    }
    EXPECT_EQ(other->GetRefCount(), 1);
}

TEST(VValueBag, RetainUniqueElementWithAttribute)
{
    VRefPtr<VValueBag> bag = NewBag();
    // The ids give the three cases: 1 occurs once, 2 occurs twice and 3 not at all. The local
    // pointer to a child ends with each pass, so afterwards the list holds the sole reference.
    for (int32 id : {1, 2, 2}) {
        VRefPtr<VValueBag> child = NewBag();
        child->SetLong("id", id);
        bag->AddElement("item", child.Get());
    }
    VRefPtr<VValueBag> one;
    // The result already carries a reference for the caller, so it is adopted; retaining it again
    // would leave the bag with one reference too many.
    one.Adopt(bag->RetainUniqueElementWithAttribute("item", "id", VLong(1)));
    ASSERT_NE(one.Get(), nullptr);
    EXPECT_EQ(one.Get(), bag->GetElements("item")->GetNth(1));
    EXPECT_EQ(one->GetRefCount(), 2);  // the list's and ours
    // Two matches are as good as none: the method does not pick the first but returns nullptr, and
    // there is nothing to release.
    EXPECT_EQ(bag->RetainUniqueElementWithAttribute("item", "id", VLong(2)), nullptr);
    EXPECT_EQ(bag->RetainUniqueElementWithAttribute("item", "id", VLong(3)), nullptr);
    EXPECT_EQ(bag->RetainUniqueElementWithAttribute("none", "id", VLong(1)), nullptr);
}

TEST(VValueBag, CopyIsDeep)
{
    VRefPtr<VValueBag> bag = NewBag();
    bag->SetString("s", "short");
    bag->SetString("s", "a much longer text");  // cached, dirty
    VRefPtr<VValueBag> child = NewBag();
    child->SetLong("n", 1);
    bag->AddElement("c", child.Get());
    VRefPtr<VValueBag> copy;
    copy.Adopt(bag->Clone());
    ASSERT_NE(copy.Get(), nullptr);
    EXPECT_EQ(copy->GetRefCount(), 1);
    VString text;
    EXPECT_TRUE(copy->GetString("s", text));
    EXPECT_EQ(to_string(text), "a much longer text");
    VValueBag* copiedChild = copy->GetElements("c")->GetNth(1);
    EXPECT_NE(copiedChild, child.Get());
    // The original changes after the copying. The copied child still reads 1, so the two share no
    // attribute.
    child->SetLong("n", 2);
    int32 n = 0;
    EXPECT_TRUE(copiedChild->GetLong("n", n));
    EXPECT_EQ(n, 1);
}

TEST(VValueBag, IsAValueOfKind200)
{
    const VValueInfo* info = VValue::ValueInfoFromValueKind(VK_BAG);
    ASSERT_EQ(info, &VValueBag::sInfo);
    VValue* made = info->Generate();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetValueInfo(), info);
    EXPECT_EQ(made->IsVValueSingle(), nullptr);
    // Generate hands over a counted bag through the general value type. It is given back with
    // Release, because deleting it would ignore the count.
    static_cast<VValueBag*>(made)->Release();
}

// Positions count from 1, and 0 from Find means not found. AddNth puts positions outside the list
// at the nearer end: after a and b, position 0 gives c a b, and 99 gives c a b c.
TEST(VBagArray, PositionsFromOne)
{
    VRefPtr<VBagArray> list;
    list.Adopt(new VBagArray());
    VRefPtr<VValueBag> a = NewBag();
    VRefPtr<VValueBag> b = NewBag();
    VRefPtr<VValueBag> c = NewBag();
    EXPECT_FALSE(list->AddTail(nullptr));
    EXPECT_TRUE(list->AddTail(a.Get()));
    EXPECT_TRUE(list->AddTail(b.Get()));
    EXPECT_TRUE(list->AddNth(c.Get(), 0));  // first
    // The bag c is added twice below, so the list may hold the same bag more than once; each entry
    // has its own reference.
    EXPECT_EQ(list->Find(c.Get()), 1);
    EXPECT_TRUE(list->AddNth(c.Get(), 99));  // last
    EXPECT_EQ(list->GetCount(), 4);
    EXPECT_EQ(list->GetNth(4), c.Get());
    list->DeleteNth(4);
    // A position past the end is ignored, and the count stays at 3.
    list->DeleteNth(9);
    EXPECT_EQ(list->GetCount(), 3);
    // The list c a b becomes b a b, and with its last entry gone c is back to the local reference.
    list->SetNth(b.Get(), 1);
    EXPECT_EQ(list->GetNth(1), b.Get());
    EXPECT_EQ(c->GetRefCount(), 1);
    list->Delete(a.Get());
    EXPECT_EQ(list->Find(a.Get()), 0);
    EXPECT_EQ(a->GetRefCount(), 1);

    // Outside the list RetainNth returns a new empty bag, not nullptr. The caller owns it and must
    // release it like a found one.
    VValueBag* outside = list->RetainNth(0);
    ASSERT_NE(outside, nullptr);
    EXPECT_EQ(outside->GetRefCount(), 1);
    EXPECT_TRUE(outside->IsEmpty());
    outside->Release();
    list->Destroy();
    EXPECT_EQ(list->GetCount(), 0);
    // The list held b twice, so Destroy has to release it twice.
    EXPECT_EQ(b->GetRefCount(), 1);
}

class Saver : public IBaggable {
public:
    // The caller supplies the bag to fill, and kindName tells it under which name to add that bag
    // as an element.
    VError SaveToBag(VValueBag& bag, VString& kindName) const override
    {
        bag.SetLong("v", 3);
        kindName = "saved";
        return VE_OK;
    }
};

TEST(VValueBag, AddElementFromABaggable)
{
    VRefPtr<VValueBag> bag = NewBag();
    Saver saver;
    EXPECT_EQ(bag->AddElement(&saver), VE_OK);
    // A null baggable counts as success, not as an error. The cast gives the null pointer the type
    // that selects this overload.
    EXPECT_EQ(bag->AddElement(static_cast<IBaggable*>(nullptr)), VE_OK);
    ASSERT_NE(bag->GetElements("saved"), nullptr);
    // AddElement made the bag itself and must drop its own reference after adding it; what remains
    // is the list's.
    EXPECT_EQ(bag->GetElements("saved")->GetNth(1)->GetRefCount(), 1);
}

TEST(VValueBag, DebugDumpListsAttributesAndElements)
{
    VRefPtr<VValueBag> bag = NewBag();
    bag->SetLong("a", 1);
    VRefPtr<VValueBag> child = NewBag();
    child->SetString("b", "x");
    bag->AddElement("e", child.Get());
    VString text;
    bag->VObject::DebugDump(text);
    // The attributes come first, one to a line, then a ruler, then the number of bags and their
    // name, and then the attributes of the child.
    EXPECT_EQ(to_string(text), "a = 1\n=======\n1 e :\n--\nb = x\n");
    // The dump must give back whatever references it takes on the way.
    EXPECT_EQ(bag->GetRefCount(), 1);
}

TEST(VValueBag, ContainingItselfEndsWithAnError)
{
    VRefPtr<VValueBag> bag = NewBag();
    bag->SetLong("a", 1);
    // The bag now holds a reference to itself, so dropping the local pointer would not free it.
    bag->AddElement("self", bag.Get());
    // The copy ends with nullptr instead of recursing without end. Conversion to JSON reports an
    // error, and the merging calls below return false.
    EXPECT_EQ(bag->Clone(), nullptr);
    VString text;
    EXPECT_NE(bag->GetJSONString(text, 0), VE_OK);
    text.Clear();
    bag->DumpXML(text, "r", false);
    // The XML dump does not fail: it writes the attribute and leaves out the inner bag that would
    // lead back to the start.
    EXPECT_EQ(to_string(text), "<r a=\"1\">\n</r>");
    VRefPtr<VValueBag> other = NewBag();
    EXPECT_FALSE(other->Override(bag.Get()));
    EXPECT_FALSE(bag->UnionClone(bag.Get()));
    EXPECT_FALSE(bag->Override(bag.Get()));
    bag->RemoveElements("self");  // breaks the cycle
}

TEST(VBagLoader, KeepsOrRegeneratesUUIDs)
{
    VUUIDBuffer bytes;
    bytes.fBytes[0] = 0x12;
    const VUUID stored(bytes);
    VRefPtr<VValueBag> bag = NewBag();
    bag->SetAttribute("uuid", stored);
    VRefPtr<VValueBag> without = NewBag();

    // This loader leaves UUIDs as they are stored, so ResolveUUID has nothing to replace and still
    // returns true.
    VBagLoader keeping(false, false);
    VUUID uuid;
    EXPECT_TRUE(keeping.GetUUID(*bag, uuid));
    EXPECT_TRUE(uuid == stored);
    // The result tells whether the bag had the attribute. A caller has a UUID that is not null in
    // either case.
    EXPECT_FALSE(keeping.GetUUID(*without, uuid));
    EXPECT_FALSE(uuid.IsNull());
    VUUID same = stored;
    EXPECT_TRUE(keeping.ResolveUUID(same));
    EXPECT_TRUE(same == stored);

    // This loader gives a stored UUID a replacement and remembers the pair. Reading the same UUID
    // again, or resolving a reference to it, must give the same replacement, or links between
    // loaded objects would break.
    VBagLoader regenerating(true, false);
    VUUID first;
    EXPECT_TRUE(regenerating.GetUUID(*bag, first));
    EXPECT_FALSE(first == stored);
    VUUID second;
    EXPECT_TRUE(regenerating.GetUUID(*bag, second));
    EXPECT_TRUE(second == first);  // the same replacement
    // Resolving works because GetUUID has met this UUID before. For one it has not met,
    // ResolveUUID returns false, so objects must be loaded before the references to them are
    // resolved.
    VUUID resolved = stored;
    EXPECT_TRUE(regenerating.ResolveUUID(resolved));
    EXPECT_TRUE(resolved == first);
    VUUID unknown(true);
    EXPECT_FALSE(regenerating.ResolveUUID(unknown));
    EXPECT_FALSE(regenerating.GetUUID(*without, uuid));
    EXPECT_FALSE(uuid.IsNull());
}

TEST(StBagKey, TypedReadsWithDefault)
{
    enum class Level : int32 { kNone = 0, kWarning = 4 };
    // The key ties the name to two types: the enum that callers see and the VLong stored in the
    // bag. It also holds the answer for a bag without the attribute.
    const StBagKeyWithDefault<Level, VLong> level("level", Level::kNone);
    const StBagKeyNoDefault<int64, VLong8> size("size");
    VRefPtr<VValueBag> bag = NewBag();
    EXPECT_EQ(level.Get(*bag), Level::kNone);
    level.Set(*bag, Level::kWarning);
    EXPECT_EQ(level.Get(*bag), Level::kWarning);
    int64 value = 5;
    // Without a default a missing attribute shows in the result, and the caller's variable keeps
    // its 5.
    EXPECT_FALSE(size.Get(*bag, value));
    EXPECT_EQ(value, 5);
    // 2^33 is too big for 32 bits and comes back whole only if the key stores it as a VLong8.
    size.Set(*bag, 1LL << 33);
    EXPECT_TRUE(size.Get(*bag, value));
    EXPECT_EQ(value, 1LL << 33);
}

}  // namespace
}  // namespace vemo
