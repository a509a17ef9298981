// The test host's ownership rule for references set as a property or an
// element: the container takes its own reference, the caller's record keeps
// its own until it is cleared.
#include "tests/plugin_api/PluginMainProbe.h"

using vemo::testhost::Record;
using vemo::testhost::TestHost;

namespace {

TEST_F(HostTest, APropertyTakesItsOwnReference)
{
    PA_ObjectRef parent = PA_CreateObject();
    PA_ObjectRef child = PA_CreateObject();
    PA_Unistring key = PA_CreateUnistring(u"child");
    PA_Variable record = Record(5);
    PA_SetObjectVariable(&record, child);
    PA_SetObjectProperty(parent, &key, record);
    // The caller's record took over the reference that PA_CreateObject made, and the property
    // added one of its own, which makes two.
    EXPECT_EQ(host.References(child), 2);
    PA_ClearVariable(&record);
    EXPECT_EQ(host.References(child), 1) << "clearing releases only the caller's reference";

    PA_Variable read = PA_GetObjectProperty(parent, &key);
    EXPECT_EQ(+read.value.object, child);
    EXPECT_EQ(host.References(child), 2) << "a read gives the caller its own reference";
    PA_ClearVariable(&read);

    PA_DisposeObject(parent);
    // Both records are cleared by now, so the parent's property held the child's last reference; 0
    // shows that the parent is gone as well.
    EXPECT_EQ(host.LiveObjects(), 0u) << "the child goes with its last reference";
    PA_DisposeUnistring(&key);
    EXPECT_EQ(+host.fBadReleases, 0);
}

TEST_F(HostTest, AnElementTakesItsOwnCopyOfAPictureOrText)
{
    PA_CollectionRef list = PA_CreateCollection();
    PA_Variable picture = Record(5);
    PA_SetPictureVariable(&picture, PA_CreatePicture("img", 3));
    PA_SetCollectionElement(list, 0, picture);
    PA_ClearVariable(&picture);
    EXPECT_EQ(host.LivePictures(), 1u) << "the collection keeps the picture";

    PA_Variable text = PA_CreateVariable(eVK_Text);
    PA_SetUnistring(&text.value.text, u"caption");
    PA_SetCollectionElement(list, 1, text);
    // The collection made a unistring of its own. Were it shared, clearing the caller's record
    // would free the text that the later check reads.
    EXPECT_NE(+(host.PeekElement(list, 1).value.text.text), +text.value.text.text);
    PA_ClearVariable(&text);
    EXPECT_EQ(TestHost::Text(host.PeekElement(list, 1).value.text), u"caption");

    PA_DisposeCollection(list);
    // No count can be negative, so a sum of 0 means that each of the three is 0.
    EXPECT_EQ(host.LivePictures() + host.LiveUnistrings() + host.LiveObjects(), 0u);
    EXPECT_EQ(+host.fBadReleases, 0);
}

TEST_F(HostTest, ReleasingTwiceIsCaught)
{
    PA_ObjectRef o = PA_CreateObject();
    PA_DisposeObject(o);
    PA_DisposeObject(o);
    // The first dispose drops the only reference and frees the object, so just the second one
    // counts.
    EXPECT_EQ(+host.fBadReleases, 1);
}

TEST_F(HostTest, SettingBeyondTheEndFillsWithNulls)
{
    PA_CollectionRef list = PA_CreateCollection();
    PA_Variable v = Record(5);
    PA_SetLongintVariable(&v, 1);
    PA_SetCollectionElement(list, 2, v);
    // Setting index 2 in an empty collection makes three elements: 0 and 1 are filler, 2 holds the
    // value.
    EXPECT_EQ(host.Length(list), 3u);
    EXPECT_EQ(+(host.PeekElement(list, 0).kind), eVK_Null);
    PA_DisposeCollection(list);
}

}  // namespace
