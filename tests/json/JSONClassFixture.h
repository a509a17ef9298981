#pragma once
// Lends the process object a fresh class store "ostra" with its root
// classes for one test, and gives it its own store back afterwards.

#include <gtest/gtest.h>

#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/json/VJSONClassStore.h"
#include "toolbox/tasks/VProcess.h"

namespace vemo::test {

class JSONClassTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(VProcess::Get(), nullptr);
        fSaved.Set(VProcess::Get()->GetClassStore());
        VJSONClassStore::MakeProcessClassStore();
        fStore = VJSONClassStore::GetProcessClassStore();
    }
    void TearDown() override
    {
        fStore = nullptr;
        if (VProcess* process = VProcess::Get())
            process->SetClassStore(fSaved.Get());
        fSaved.Clear();
    }

    VJSONClassStore* fStore = nullptr;  // borrowed from the process object
    VRefPtr<VJSONClassStore> fSaved;    // the process's own store
};

}  // namespace vemo::test
