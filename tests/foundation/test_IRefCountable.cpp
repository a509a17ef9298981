/*
 * Runs the reference count of IRefCountable through a small subclass that reports its destruction
 * to a counter outside itself, so the tests can still look after the object is gone. Direct Retain
 * and Release calls are checked first, then the same count driven by VRefPtr copies, moves and
 * hand-offs, then by several threads at once. The closing tests turn to VObject's debug dump, with
 * the empty default and an override whose bytes must be decoded into text.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string_view>
#include <thread>
#include <vector>

#include "toolbox/foundation/IRefCountable.h"
#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/foundation/VString.h"

namespace vemo {
namespace {

class Tracked : public VObject, public IRefCountable {
public:
    explicit Tracked(std::atomic<int>* destroyed) : fDestroyed(destroyed) {}
    ~Tracked() override { ++*fDestroyed; }

private:
    // Not owned. It must outlive the object, because the destructor writes through it.
    std::atomic<int>* fDestroyed;
};

TEST(IRefCountable, CountsFromOneAndDestroysAtZero)
{
    std::atomic<int> destroyed{0};
    auto* object = new Tracked(&destroyed);
    EXPECT_EQ(object->GetRefCount(), 1);
    EXPECT_EQ(object->Retain(), 2);
    EXPECT_EQ(object->Release("tag"), 1);
    EXPECT_EQ(destroyed, 0);
    // The return value 0 means the object is gone, so the next check reads only the outside
    // counter.
    EXPECT_EQ(object->Release(), 0);
    EXPECT_EQ(destroyed, 1);
}

TEST(IRefCountable, RefPtrCopiesRetainAndRelease)
{
    std::atomic<int> destroyed{0};
    auto* object = new Tracked(&destroyed);
    {
        VRefPtr<Tracked> owner(object);
        {
            VRefPtr<Tracked> copy1 = owner;
            VRefPtr<Tracked> copy2(copy1);
            // The constructor took over the reference from new without adding one, so owner, copy1
            // and copy2 make 3.
            EXPECT_EQ(object->GetRefCount(), 3);
            VRefPtr<Tracked> moved(std::move(copy2));
            EXPECT_EQ(object->GetRefCount(), 3);
            EXPECT_FALSE(copy2);
        }
        EXPECT_EQ(object->GetRefCount(), 1);
        VRefPtr<Tracked>& alias = owner;
        owner = alias;  // self-assignment keeps the reference
        EXPECT_EQ(object->GetRefCount(), 1);

        VRefPtr<Tracked> other;
        // Set adds a reference, unlike the constructor, so the count goes from 1 to 2.
        other.Set(object);
        EXPECT_EQ(object->GetRefCount(), 2);
        // Forget empties the pointer without releasing. The reference passes to the caller, and
        // the Release below has to give it back.
        Tracked* handed = other.Forget();
        EXPECT_EQ(handed, object);
        EXPECT_EQ(handed->Release(), 1);
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(IRefCountable, ConcurrentRetainAndReleaseKeepTheCount)
{
    std::atomic<int> destroyed{0};
    auto* object = new Tracked(&destroyed);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([object] {
            // Each pass adds two references and drops two, the last one when copy goes out of
            // scope, so only the test's own reference remains after the joins.
            for (int i = 0; i < 20000; ++i) {
                VRefPtr<Tracked> copy;
                copy.Set(object);
                object->Retain();
                object->Release();
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(object->GetRefCount(), 1);
    EXPECT_EQ(destroyed, 0);
    object->Release();
    EXPECT_EQ(destroyed, 1);
}

TEST(IRefCountable, ExactlyOneThreadDestroysASharedObject)
{
    // Many objects, each shared by every thread, each thread dropping its own
    // reference: every object must be destroyed once, never twice.
    constexpr int kObjects = 2000;
    constexpr int kThreads = 8;
    std::atomic<int> destroyed{0};
    std::vector<Tracked*> objects;
    for (int i = 0; i < kObjects; ++i) {
        auto* object = new Tracked(&destroyed);
        // Starts at 1 because creation already supplied one reference: 1 + 7 gives one for each of
        // the 8 threads.
        for (int t = 1; t < kThreads; ++t)
            object->Retain();
        objects.push_back(object);
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&objects] {
            for (Tracked* object : objects)
                object->Release();
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(destroyed, kObjects);
}

class Described : public VObject {
public:
    using VObject::DebugDump;
    CharSet DebugDump(char* buffer, int& size) const override
    {
        static const char text[] = "caf\xC3\xA9";
        std::memcpy(buffer, text, sizeof text - 1);
        // The terminator is not counted: 6 bytes in the array, 5 reported.
        size = sizeof text - 1;
        return VTC_UTF_8;
    }
};

TEST(VObject, DefaultDumpWritesNothing)
{
    VObject object;
    char buffer[16] = "untouched";
    int size = sizeof buffer;
    EXPECT_EQ(object.DebugDump(buffer, size), VTC_UTF_8);
    EXPECT_EQ(size, 0);

    VString text("previous");
    object.DebugDump(text);
    EXPECT_TRUE(text.IsEmpty());
    VString name("previous");
    object.DebugGetClassName(name);
    EXPECT_TRUE(name.IsEmpty());
}

TEST(VObject, TextDumpDecodesTheDumpsCharacterSet)
{
    Described object;
    VString text;
    object.DebugDump(text);
    // C3 A9 is one character in UTF-8, so the 5 dumped bytes become 4 units.
    const UniChar expected[] = {u'c', u'a', u'f', 0x00E9};
    EXPECT_EQ(text.GetLength(), 4);
    EXPECT_EQ(std::u16string_view(text.GetCPointer(), 4), std::u16string_view(expected, 4));
}

}  // namespace
}  // namespace vemo
