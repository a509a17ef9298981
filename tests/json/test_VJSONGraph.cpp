#include "toolbox/json/VJSONGraph.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/json/JSONTestText.h"
#include "toolbox/foundation/StErrorContextInstaller.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/json/VJSONArray.h"
#include "toolbox/json/VJSONCloner.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/tasks/VTaskMgr.h"
#include "toolbox/values/VCompareOptions.h"

namespace vemo {
namespace {

// Counts the objects and arrays alive on this task (the containers' own
// task monitoring), so that a test sees what a release freed.
class VJSONGraphTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test program's main runs every test on the main task.
        const int32 task = VTaskMgr::Get()->GetCurrentTaskID();
        ASSERT_NE(task, 0) << "the task manager runs";
        VJSONObject::sTaskCounter = 0;
        VJSONArray::sTaskCounter = 0;
        VJSONObject::sTaskToMonitor = static_cast<uint32>(task);
        VJSONArray::sTaskToMonitor = static_cast<uint32>(task);
    }
    void TearDown() override
    {
        EXPECT_EQ(Alive(), 0) << "every container made by the test is gone";
        VJSONObject::sTaskToMonitor = 0;
        VJSONArray::sTaskToMonitor = 0;
    }
    static int32 Alive() { return VJSONObject::sTaskCounter + VJSONArray::sTaskCounter; }
};

TEST_F(VJSONGraphTest, AnObjectThatHoldsItselfIsFreedWithItsLastReference)
{
    {
        VJSONValue a(JSON_object);
        a.SetProperty("self", a);
        VJSONGraph* graph = a.GetObject()->GetGraph();
        ASSERT_NE(graph, nullptr);
        EXPECT_TRUE(graph->HasCycle());
        EXPECT_EQ(graph->GetInternalRefCount(), 1);
        EXPECT_EQ(graph->GetTotalRefCount(), 2);
        EXPECT_EQ(Alive(), 1);
    }
    EXPECT_EQ(Alive(), 0);
}

TEST_F(VJSONGraphTest, TwoObjectsHoldingEachOtherGoWithTheOutsideReference)
{
    {
        VJSONValue a(JSON_object);
        {
            VJSONValue b(JSON_object);
            a.SetProperty("b", b);
            b.SetProperty("a", a);
        }
        EXPECT_EQ(Alive(), 2);
        EXPECT_EQ(a.GetObject()->GetGraph()->GetObjectCount(), 2u);
    }
    EXPECT_EQ(Alive(), 0);
}

TEST_F(VJSONGraphTest, RemovingTheOnlyWayIntoALoopFreesTheLoop)
{
    VJSONValue a(JSON_object);
    {
        VJSONValue b(JSON_object);
        VJSONValue c(JSON_object);
        a.SetProperty("b", b);
        b.SetProperty("c", c);
        c.SetProperty("b", b);
    }
    EXPECT_EQ(Alive(), 3);
    a.GetObject()->RemoveProperty("b");
    EXPECT_EQ(Alive(), 1);
    VJSONGraph* graph = a.GetObject()->GetGraph();
    ASSERT_NE(graph, nullptr);  // A and its graph remain
    EXPECT_EQ(graph->GetObjectCount(), 1u);
    EXPECT_EQ(graph->GetInternalRefCount(), 0);
    EXPECT_EQ(graph->GetTotalRefCount(), a.GetObject()->GetRefCount());
}

TEST_F(VJSONGraphTest, AContainerHeldElsewhereStays)
{
    VJSONValue a(JSON_object);
    VJSONValue c(JSON_object);
    {
        VJSONValue b(JSON_array);
        a.SetProperty("b", b);
        c.SetProperty("b", b);
    }
    a.GetObject()->RemoveProperty("b");
    EXPECT_EQ(Alive(), 3);
    ASSERT_TRUE(c.GetProperty("b").IsArray());
    // A loop under a value still held elsewhere is kept too.
    VJSONValue d(JSON_object);
    d.SetProperty("self", d);
    a.SetProperty("d", d);
    a.GetObject()->RemoveProperty("d");
    EXPECT_TRUE(d.GetProperty("self").IsObject());
    d.GetObject()->RemoveProperty("self");
}

TEST_F(VJSONGraphTest, LinkingTwoGraphsMergesTheirCounts)
{
    VJSONValue a(JSON_object);
    VJSONValue b(JSON_object);
    VJSONValue c(JSON_array);
    VJSONValue d(JSON_array);
    a.SetProperty("b", b);
    c.GetArray()->Push(d);
    VJSONGraph* first = a.GetObject()->GetGraph();
    VJSONGraph* second = c.GetArray()->GetGraph();
    ASSERT_NE(first, second);
    const int32 total = first->GetTotalRefCount() + second->GetTotalRefCount();
    const int32 internal = first->GetInternalRefCount() + second->GetInternalRefCount();
    a.SetProperty("c", c);
    VJSONGraph* merged = a.GetObject()->GetGraph();
    EXPECT_EQ(c.GetArray()->GetGraph(), merged);
    EXPECT_EQ(d.GetArray()->GetGraph(), merged);
    // The new link adds one reference to c's count as well.
    EXPECT_EQ(merged->GetTotalRefCount(), total + 1);
    EXPECT_EQ(merged->GetInternalRefCount(), internal + 1);
    EXPECT_EQ(merged->GetObjectCount(), 2u);
    EXPECT_EQ(merged->GetArrayCount(), 2u);
    EXPECT_FALSE(merged->HasCycle());
}

// Clear, SwapValues and ClearInternalProperties free a loop left under what
// they removed, and so do Resize and RemoveAt.
TEST_F(VJSONGraphTest, EmptyingAContainerFreesTheLoopsUnderIt)
{
    struct Row {
        const char* what;
        void (*empty)(VJSONValue& holder);
    } rows[] = {
        {"array Clear", [](VJSONValue& holder) { holder.GetArray()->Clear(); }},
        {"array SwapValues",
         [](VJSONValue& holder) {
             std::vector<VJSONValue> none;
             holder.GetArray()->SwapValues(none);
         }},
        {"array Resize", [](VJSONValue& holder) { holder.GetArray()->Resize(0, JSON_null); }},
        {"array RemoveAt", [](VJSONValue& holder) { holder.GetArray()->RemoveAt(0, 10); }},
        {"array SetAt", [](VJSONValue& holder) { holder.GetArray()->SetAt(0, VJSONValue(1.0), false); }},
        {"object ClearInternalProperties", [](VJSONValue& holder) { holder.GetObject()->ClearInternalProperties(); }},
        {"object Clear", [](VJSONValue& holder) { holder.GetObject()->Clear(); }},
        {"object replaced value", [](VJSONValue& holder) { holder.SetProperty("loop", VJSONValue(2.0)); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const bool isArray = std::string(row.what).rfind("array", 0) == 0;
        VJSONValue holder(isArray ? JSON_array : JSON_object);
        {
            VJSONValue loop(JSON_object);
            VJSONValue inner(JSON_array);
            loop.SetProperty("inner", inner);
            inner.GetArray()->Push(loop);
            inner.GetArray()->Push(loop);  // two links from one array
            if (isArray)
                holder.GetArray()->Push(loop);
            else
                holder.SetProperty("loop", loop);
        }
        EXPECT_EQ(Alive(), 3);
        row.empty(holder);
        EXPECT_EQ(Alive(), 1);
    }
}

TEST_F(VJSONGraphTest, ResizeLinksItsFill)
{
    VJSONValue holder(JSON_array);
    ASSERT_TRUE(holder.GetArray()->Resize(3, JSON_object));
    VJSONValue first = holder.GetArray()->GetAt(0);
    EXPECT_EQ(first.GetObject(), holder.GetArray()->GetAt(2).GetObject());  // one object for all three
    EXPECT_EQ(first.GetObject()->GetGraphRefCount(), 3);
    // The fill may now hold the array: the loop is still found.
    first.SetProperty("up", holder);
    first = VJSONValue();
    EXPECT_EQ(Alive(), 2);
    holder.GetArray()->Clear();
    EXPECT_EQ(Alive(), 1);
}

TEST_F(VJSONGraphTest, DeepEqualityEndsOnCycles)
{
    const VCompareOptions options;
    VJSONValue a(JSON_object);
    VJSONValue b(JSON_object);
    a.SetProperty("n", VJSONValue(1.0));
    b.SetProperty("n", VJSONValue(1.0));
    a.SetProperty("self", a);
    b.SetProperty("self", b);
    EXPECT_TRUE(a.DeepEqualTo(b, options));
    b.SetProperty("n", VJSONValue(2.0));
    EXPECT_FALSE(a.DeepEqualTo(b, options));

    VJSONValue x(JSON_array);
    VJSONValue y(JSON_array);
    x.GetArray()->Push(x);
    y.GetArray()->Push(y);
    EXPECT_TRUE(x.DeepEqualTo(y, options));
    x.GetArray()->Push(VJSONValue(JSON_null));
    y.GetArray()->Push(VJSONValue(JSON_undefined));
    EXPECT_FALSE(x.DeepEqualTo(y, options));

    a.GetObject()->RemoveProperty("self");
    b.GetObject()->RemoveProperty("self");
    x.GetArray()->Clear();
    y.GetArray()->Clear();
}

// Random graphs with cycles are built and dropped; every container goes (the
// sanitizer build also checks that nothing leaks).
TEST_F(VJSONGraphTest, RandomGraphsWithCyclesAreFreed)
{
    std::mt19937 random(22);
    for (int round = 0; round < 10000; ++round) {
        std::vector<VJSONValue> nodes;
        const int count = 2 + static_cast<int>(random() % 7);
        for (int i = 0; i < count; ++i)
            nodes.emplace_back(random() % 2 == 0 ? JSON_object : JSON_array);
        const int links = static_cast<int>(random() % 12);
        for (int i = 0; i < links; ++i) {
            VJSONValue& from = nodes[random() % nodes.size()];
            const VJSONValue& to = nodes[random() % nodes.size()];
            if (VJSONObject* object = from.GetObject())
                object->SetProperty(VString(static_cast<UniChar>(u'a' + random() % 4)), to);
            else
                from.GetArray()->SetAt(random() % 4, to, true);
        }
        // Some edits on the way: removals, clears and replacements.
        for (int i = 0; i < 3; ++i) {
            VJSONValue& node = nodes[random() % nodes.size()];
            switch (random() % 4) {
                case 0:
                    if (VJSONObject* object = node.GetObject())
                        object->RemoveProperty(VString(static_cast<UniChar>(u'a' + random() % 4)));
                    else
                        node.GetArray()->RemoveAt(random() % 4, 1);
                    break;
                case 1:
                    if (VJSONObject* object = node.GetObject())
                        object->ClearInternalProperties();
                    else
                        node.GetArray()->Clear();
                    break;
                default: break;
            }
        }
        // Drop the outside references in a random order.
        std::shuffle(nodes.begin(), nodes.end(), random);
        while (!nodes.empty())
            nodes.pop_back();
        ASSERT_EQ(Alive(), 0) << "round " << round;
    }
}

// Dropping the root of a tree lets go of what it holds, level by level; a
// part still held from outside stays in the graph with exact counts, and
// can later be collected as a loop.
TEST_F(VJSONGraphTest, ATreeDroppedKeepsThePartHeldElsewhereCounted)
{
    VJSONValue kept;
    {
        VJSONValue root(JSON_array);
        for (int i = 0; i < 5; ++i) {
            VJSONValue item(JSON_object);
            VJSONValue tags(JSON_array);
            tags.GetArray()->Push(VJSONValue(static_cast<double>(i)));
            item.SetProperty("tags", std::move(tags));
            item.SetProperty("where", VJSONValue(JSON_object));
            if (i == 2)
                kept = item;
            root.GetArray()->Push(std::move(item));
        }
        EXPECT_EQ(Alive(), 16);
        EXPECT_EQ(root.GetArray()->GetGraph(), kept.GetObject()->GetGraph());
    }
    EXPECT_EQ(Alive(), 3) << "the kept object, its array and its object";
    VJSONGraph* graph = kept.GetObject()->GetGraph();
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->GetObjectCount(), 2u);
    EXPECT_EQ(graph->GetArrayCount(), 1u);
    EXPECT_EQ(graph->GetInternalRefCount(), 2);
    const VJSONValue tags = kept.GetProperty("tags");
    const VJSONValue where = kept.GetProperty("where");
    EXPECT_EQ(graph->GetTotalRefCount(), kept.GetObject()->GetRefCount() + tags.GetArray()->GetRefCount() +
                                             where.GetObject()->GetRefCount());
    // A loop through the part: collected once the outside references go.
    tags.GetArray()->Push(kept);
    EXPECT_TRUE(graph->HasCycle());
}

// Values built in code may nest deeper than any reader allows. Their text,
// copy, comparison and release work without recursion: a million levels
// overflow no stack, and releasing the last reference frees every level.
// Three levels in four are arrays, the fourth an object {"o": ...}, and the
// innermost holds the leaf.
VJSONValue Nest(int depth, const VJSONValue& leaf)
{
    VJSONValue value = leaf;
    for (int level = 0; level < depth; ++level) {
        VJSONValue outer(level % 4 == 3 ? JSON_object : JSON_array);
        if (VJSONArray* array = outer.GetArray())
            array->Push(std::move(value));
        else
            outer.SetProperty("o", std::move(value));
        value = std::move(outer);
    }
    return value;
}

// The innermost container's slot: element 0 or property "o", level by level.
VJSONValue Innermost(const VJSONValue& root)
{
    VJSONValue cursor = root;
    for (;;) {
        VJSONValue next;
        if (const VJSONArray* array = cursor.GetArray())
            next = array->GetAt(0);
        else if (cursor.IsObject())
            next = cursor.GetProperty("o");
        if (!next.IsObject() && !next.IsArray())
            return cursor;
        cursor = std::move(next);
    }
}

constexpr int kDepth = 1000000;

TEST_F(VJSONGraphTest, AMillionLevelsGoWithTheirLastReference)
{
    VJSONValue deep = Nest(kDepth, VJSONValue(VString("leaf")));
    EXPECT_EQ(Alive(), kDepth);
    VJSONValue kept = Innermost(deep);
    deep.SetUndefined();
    EXPECT_EQ(Alive(), 1) << "the innermost level, still held";
    kept.SetUndefined();
    EXPECT_EQ(Alive(), 0);
}

TEST_F(VJSONGraphTest, TextOfAMillionLevels)
{
    // Arrays give their elements' text, objects "[object Object]".
    VJSONValue deep = Nest(kDepth, VJSONValue(VString("leaf")));
    VString text;
    EXPECT_EQ(deep.GetString(text), VE_OK);
    EXPECT_EQ(to_string(text), "[object Object]");
    VJSONValue arrays(JSON_array);
    VJSONValue cursor = arrays;
    for (int level = 1; level < kDepth; ++level) {
        VJSONValue inner(JSON_array);
        cursor.GetArray()->Push(inner);
        if (level == kDepth / 2)
            cursor.GetArray()->Push(VJSONValue(1.0));
        cursor = std::move(inner);
    }
    cursor.GetArray()->Push(VJSONValue(VString("end")));
    cursor.SetUndefined();
    EXPECT_EQ(arrays.GetString(text), VE_OK);
    EXPECT_EQ(to_string(text), "end,1");
    // An array within itself deep down is refused, as near the top.
    VJSONValue inner = Innermost(arrays);
    inner.GetArray()->Push(arrays);
    {
        StErrorContextInstaller errors(false, true);  // its error holds an object of its own
        EXPECT_EQ(arrays.GetString(text), VE_JSON_CIRCULAR);
    }
    inner.GetArray()->RemoveAt(1, 1);
}

TEST_F(VJSONGraphTest, CopyOfAMillionLevels)
{
    VJSONValue deep = Nest(kDepth, VJSONValue(VString("leaf")));
    // A copy is a new tree level by level, down to the leaf.
    VJSONCloner cloner;
    VJSONValue copy = deep;
    EXPECT_EQ(cloner.CloneValue(copy), VE_OK);
    ASSERT_TRUE(copy.IsObject());  // the outermost level is an object
    EXPECT_NE(copy.GetObject(), deep.GetObject());
    EXPECT_EQ(Alive(), 2 * kDepth);
    const VJSONValue copiedLeaf = Innermost(copy);
    ASSERT_TRUE(copiedLeaf.IsArray());  // so is the innermost level
    EXPECT_NE(copiedLeaf.GetArray(), Innermost(deep).GetArray());
    EXPECT_EQ(test::TextOf(copiedLeaf.GetArray()->GetAt(0)), "leaf");
}

TEST_F(VJSONGraphTest, ComparisonOfAMillionLevels)
{
    // Two trees made apart are equal until a leaf changes.
    VJSONValue one = Nest(kDepth, VJSONValue(VString("leaf")));
    VJSONValue other = Nest(kDepth, VJSONValue(VString("leaf")));
    VCompareOptions options;
    EXPECT_TRUE(one.DeepEqualTo(other, options));
    Innermost(other).GetArray()->SetAt(0, VJSONValue(VString("other")), false);
    EXPECT_FALSE(one.GetObject()->DeepEqualTo(other.GetObject(), options));
}

}  // namespace
}  // namespace vemo
