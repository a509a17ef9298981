#pragma once
// Installs a process class store "ostra" with its root classes for one
// test, and removes it afterwards.

#include <gtest/gtest.h>

#include "toolbox/json/VJSONClassStore.h"

namespace vemo::test {

class JSONClassTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VJSONClassStore::MakeProcessClassStore();
        fStore = VJSONClassStore::GetProcessClassStore();
    }
    void TearDown() override
    {
        fStore = nullptr;
        VJSONClassStore::SetProcessClassStore(nullptr);
    }

    VJSONClassStore* fStore = nullptr;  // borrowed from the process slot
};

}  // namespace vemo::test
