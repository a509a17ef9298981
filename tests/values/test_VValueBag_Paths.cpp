// Paths, merging and element ordering of bags.

#include <gtest/gtest.h>

#include <string>

#include "toolbox/values/VValueBag.h"

namespace vemo {
namespace {

VRefPtr<VValueBag> NewBag()
{
    VRefPtr<VValueBag> bag;
    bag.Adopt(new VValueBag());
    return bag;
}

std::string Names(const VValueBag& bag)
{
    std::string names;
    VString name;
    for (int32 n = 1; n <= static_cast<int32>(bag.GetElementNamesCount()); ++n) {
        bag.GetNthElementName(n, &name);
        names += (n > 1 ? "," : "") + to_string(name);
    }
    return names;
}

std::string JSON(const VValueBag& bag)
{
    VString text;
    bag.GetJSONString(text, 0);
    return to_string(text);
}

std::string Keys(const VValueBag::StKeyPath& keys)
{
    std::string text;
    for (const auto& key : keys)
        text += "[" + std::string(key.GetKey(), key.GetKeyLength()) + "]";
    return text;
}

TEST(VValueBagPaths, Splitting)
{
    // An empty segment at the start or in the middle gives an empty key, while a trailing slash
    // adds nothing and an empty path gives no keys. Both ways of splitting have to agree.
    const struct {
        const char* path;
        const char* keys;
    } rows[] = {{"a//b", "[a][][b]"}, {"a/", "[a]"}, {"/a", "[][a]"}, {"", ""}, {"a", "[a]"}, {"a/b/c", "[a][b][c]"}};
    for (const auto& row : rows) {
        VValueBag::StKeyPath keys;
        VValueBag::GetKeysFromPath(row.path, keys);
        EXPECT_EQ(Keys(keys), row.keys) << row.path;
        VValueBag::StKeyPath noCopy;
        VValueBag::GetKeysFromUTF8PathNoCopy(row.path, noCopy);
        EXPECT_EQ(Keys(noCopy), row.keys) << row.path;
    }
}

TEST(VValueBagPaths, LongSegmentIsCutAtAWholeCharacter)
{
    VString path;
    for (int32 i = 0; i < 200; ++i)
        path.AppendUniChar(0x00e9);  // 400 bytes
    VValueBag::StKeyPath keys;
    VValueBag::GetKeysFromPath(path, keys);
    ASSERT_EQ(keys.size(), 1u);
    // Each character takes 2 bytes in UTF-8, so the cut at 256 bytes leaves 128 whole ones. A key
    // of that length is not storable; one of 255 bytes is, as AddElement shows below.
    EXPECT_EQ(keys[0].GetKeyLength(), 256u);
    EXPECT_FALSE(keys[0].IsStorable());
    path.Clear();
    path.AppendUniChar(u'a');
    for (int32 i = 0; i < 200; ++i)
        path.AppendUniChar(0x00e9);
    keys.clear();
    VValueBag::GetKeysFromPath(path, keys);
    EXPECT_EQ(keys[0].GetKeyLength(), 255u);  // the 256th byte would split a character
    VRefPtr<VValueBag> bag = NewBag();
    VRefPtr<VValueBag> child = NewBag();
    EXPECT_TRUE(bag->AddElement(keys[0], child.Get()));
    // The full path still finds the child because the lookup cuts the segment in the same way.
    EXPECT_EQ(bag->GetUniqueElementByPath(path), child.Get());
}

TEST(VValueBagPaths, WalksAndReplacement)
{
    VRefPtr<VValueBag> root = NewBag();
    EXPECT_EQ(root->GetUniqueElementByPath(VString("")), root.Get());
    EXPECT_EQ(root->GetUniqueElementByPath(VString("a/b")), nullptr);

    VValueBag::StKeyPath keys;
    VValueBag::GetKeysFromPath("a/b/c", keys);
    VValueBag* created = root->GetElementByPathAndCreateIfDontExists(keys);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(root->GetUniqueElementByPath(VString("a/b/c")), created);
    EXPECT_EQ(root->GetElementByPathAndCreateIfDontExists(keys), created);  // nothing new

    VRefPtr<VValueBag> replacement = NewBag();
    replacement->SetLong("v", 1);
    // The bag passed in is stored itself, not a clone. Missing parents are created on the way, as
    // x is for "x/y" below.
    EXPECT_TRUE(root->ReplaceElementByPath(keys, replacement.Get()));
    EXPECT_EQ(root->GetUniqueElementByPath(VString("a/b/c")), replacement.Get());
    VValueBag::StKeyPath deeper;
    VValueBag::GetKeysFromPath("x/y", deeper);
    EXPECT_TRUE(root->ReplaceElementByPath(deeper, replacement.Get()));
    EXPECT_EQ(root->GetUniqueElementByPath(VString("x/y")), replacement.Get());

    // A null replacement removes the last element of the path and leaves its parents in place.
    // Removing a path that does not exist also counts as success.
    EXPECT_TRUE(root->ReplaceElementByPath(keys, nullptr));
    EXPECT_EQ(root->GetUniqueElementByPath(VString("a/b/c")), nullptr);
    EXPECT_NE(root->GetUniqueElementByPath(VString("a/b")), nullptr);
    VValueBag::StKeyPath missing;
    VValueBag::GetKeysFromPath("q/r", missing);
    EXPECT_TRUE(root->ReplaceElementByPath(missing, nullptr));
    // Without keys there is no parent to replace anything in, so this fails, whereas a lookup with
    // an empty path returns the bag itself.
    EXPECT_FALSE(root->ReplaceElementByPath(VValueBag::StKeyPath(), replacement.Get()));

    root->SetElements("gone", nullptr);
    EXPECT_EQ(root->GetUniqueElementByPath(VString("gone")), nullptr);
}

TEST(VValueBagMerge, OverrideMergesSingleChildren)
{
    VRefPtr<VValueBag> mine = NewBag();
    VRefPtr<VValueBag> first = NewBag();
    first->SetLong("a", 1);
    mine->AddElement("x", first.Get());
    mine->SetLong("kept", 1);

    VRefPtr<VValueBag> other = NewBag();
    VRefPtr<VValueBag> second = NewBag();
    second->SetLong("b", 2);
    other->AddElement("x", second.Get());
    other->SetLong("kept", 2);
    // An attribute on both sides takes the other bag's value. With one child named x on each side,
    // the two become one child that has both a and b.
    EXPECT_TRUE(mine->Override(other.Get()));
    EXPECT_EQ(JSON(*mine), "{\"kept\":2,\"x\":[{\"a\":1,\"b\":2}]}");

    VRefPtr<VValueBag> two = NewBag();
    for (int32 c : {3, 4}) {
        VRefPtr<VValueBag> item = NewBag();
        item->SetLong("c", c);
        two->AddElement("x", item.Get());
    }
    // Two children on the other side are not merged but appended: 1 + 2 gives 3.
    EXPECT_TRUE(mine->Override(two.Get()));
    EXPECT_EQ(mine->GetElements("x")->GetCount(), 3);
    EXPECT_NE(mine->GetElements("x")->GetNth(2), two->GetElements("x")->GetNth(1));  // clones
    EXPECT_TRUE(mine->Override(nullptr));
}

TEST(VValueBagMerge, UnionCloneAddsClones)
{
    VRefPtr<VValueBag> mine = NewBag();
    VRefPtr<VValueBag> child = NewBag();
    child->SetLong("a", 1);
    mine->AddElement("x", child.Get());
    VRefPtr<VValueBag> other = NewBag();
    other->SetString("s", "t");
    other->AddElement("x", child.Get());
    other->AddElement("y", child.Get());
    // Unlike Override, this does not merge the single x children; the clone is added next to the
    // one already there.
    EXPECT_TRUE(mine->UnionClone(other.Get()));
    EXPECT_EQ(JSON(*mine), "{\"s\":\"t\",\"x\":[{\"a\":1},{\"a\":1}],\"y\":[{\"a\":1}]}");
    // Sharing the children instead of cloning them would add two more references and give 6.
    EXPECT_EQ(child->GetRefCount(), 4);  // ours, mine's x, other's x and y
    EXPECT_TRUE(mine->UnionClone(nullptr));
}

TEST(VValueBagMerge, MergingIntoItselfOrAContainingBagEnds)
{
    VRefPtr<VValueBag> bag = NewBag();
    VRefPtr<VValueBag> child = NewBag();
    bag->AddElement("x", child.Get());
    EXPECT_FALSE(bag->UnionClone(bag.Get()));
    EXPECT_FALSE(bag->Override(bag.Get()));
    EXPECT_EQ(bag->GetElements("x")->GetCount(), 1);

    // Two bags sharing one list.
    VRefPtr<VValueBag> sharing = NewBag();
    // Both bags now use the same list, so the merge appends to the list it is reading. It must
    // take only the items present at the start, or it would never end: the count goes from 1 to 2.
    sharing->SetElements("x", bag->GetElements("x"));
    EXPECT_TRUE(sharing->UnionClone(bag.Get()));
    EXPECT_EQ(bag->GetElements("x")->GetCount(), 2);

    VRefPtr<VValueBag> cyclic = NewBag();
    // Cloning a bag that contains itself would go on without end, so the merge has to give up and
    // return false.
    cyclic->AddElement("self", cyclic.Get());
    EXPECT_FALSE(bag->UnionClone(cyclic.Get()));
    VRefPtr<VValueBag> target = NewBag();
    VRefPtr<VValueBag> one = NewBag();
    target->AddElement("self", one.Get());
    // Both sides have a single child named self, so this goes through the merging of children and
    // must still end at the cycle.
    EXPECT_FALSE(target->Override(cyclic.Get()));
    cyclic->RemoveElements("self");
}

TEST(VValueBagOrder, SortsByTheTableRecursively)
{
    // The table stores the addresses of these keys, so they need static storage to last as long as
    // it does.
    static constexpr StPackedDictionaryKey a("a"), b("b"), x("x"), c("c");
    // A record gives a parent's name and the order of its children. No length is passed, so the
    // record with the null key ends the table. In the first row below the unlisted c lands before
    // a and b, while "b,x,a" is expected unchanged.
    static const VValueBag::StBagElementsOrdering table[] = {
        {&x, {&a, &b}},
        {&a, {&c, &b}},
        {nullptr, {}},
    };
    const struct {
        const char* names;
        const char* sorted;
    } rows[] = {{"b,a,c", "c,a,b"}, {"x,b,a", "x,a,b"}, {"b,x,a", "b,x,a"}, {"a,b", "a,b"}, {"b", "b"}};
    for (const auto& row : rows) {
        VRefPtr<VValueBag> bag = NewBag();
        std::string list = row.names;
        // With slashes in place of the commas, GetKeysFromPath can split the list into element
        // names.
        for (char& ch : list)
            ch = ch == ',' ? '/' : ch;
        VValueBag::StKeyPath names;
        VValueBag::GetKeysFromPath(VString(list.c_str()), names);
        for (const auto& name : names) {
            VRefPtr<VValueBag> child = NewBag();
            bag->AddElement(name, child.Get());
        }
        bag->SortElements("x", table);
        EXPECT_EQ(Names(*bag), row.sorted) << row.names;
    }

    // Children of a are ordered by a's record.
    VRefPtr<VValueBag> root = NewBag();
    VRefPtr<VValueBag> inner = NewBag();
    for (const char* name : {"b", "c", "q"}) {
        VRefPtr<VValueBag> leaf = NewBag();
        inner->AddElement(name, leaf.Get());
    }
    root->AddElement("a", inner.Get());
    VRefPtr<VValueBag> other = NewBag();
    root->AddElement("b", other.Get());
    // Sorting goes down into the children. The inner bag sits under a, so a's record applies: c
    // before b, with the unlisted q in front.
    root->SortElements("x", table);
    EXPECT_EQ(Names(*inner), "q,c,b");
    // There is no record for this name, and the next call has no table at all; both only have to
    // return.
    root->SortElements("none", table);
    root->SortElements("x", nullptr);
}

}  // namespace
}  // namespace vemo
