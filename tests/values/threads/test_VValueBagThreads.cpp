#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "toolbox/values/VBagArray.h"
#include "toolbox/values/VValueBag.h"

namespace vemo {
namespace {

// A name that holds a single bag gets its list on the first ask. Readers may
// share a bag: when several ask at once they all get the one list that took
// the bag's place, and no reference is lost or added.
TEST(VValueBagThreads, ReadersAskingForAFirstListAllGetTheSameOne)
{
    constexpr int kReaders = 8;
    constexpr int kRounds = 200;
    for (int round = 0; round < kRounds; ++round) {
        auto* bag = new VValueBag();
        auto* child = new VValueBag();
        ASSERT_TRUE(bag->AddElement("one", child));
        const VValueBag* shared = bag;
        std::vector<VBagArray*> seen(kReaders, nullptr);
        std::vector<std::thread> readers;
        for (int i = 0; i < kReaders; ++i)
            readers.emplace_back([shared, &seen, i] { seen[static_cast<size_t>(i)] = shared->GetElements("one"); });
        for (std::thread& reader : readers)
            reader.join();
        for (VBagArray* list : seen) {
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(list, seen[0]);
        }
        EXPECT_EQ(seen[0]->GetCount(), 1);
        EXPECT_EQ(seen[0]->GetNth(1), child);
        EXPECT_EQ(child->GetRefCount(), 2);  // ours and the list's
        bag->Release();
        EXPECT_EQ(child->GetRefCount(), 1);
        child->Release();
    }
}

}  // namespace
}  // namespace vemo
