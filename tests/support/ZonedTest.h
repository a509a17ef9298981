#pragma once
// A test fixture that runs its tests in a time zone given through TZ and
// gives the caller's zone back afterwards.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <stdlib.h>

#include "toolbox/foundation/VSystem.h"

namespace vemo::test {

class ZonedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* zone = ::getenv("TZ"))
            fSaved = zone;
    }
    void TearDown() override
    {
        if (fSaved)
            ::setenv("TZ", fSaved->c_str(), 1);
        else
            ::unsetenv("TZ");
        VSystem::SystemDateTimeChanged();
    }
    static void UseZone(const char* zone)
    {
        ::setenv("TZ", zone, 1);
        VSystem::SystemDateTimeChanged();
    }

private:
    std::optional<std::string> fSaved;
};

}  // namespace vemo::test
