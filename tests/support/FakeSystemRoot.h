#pragma once
// A fixture whose tests read the system trees (/proc, /sys, ...) from a fake
// tree in a temporary folder.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/SystemFiles.h"
#include "tests/support/TempFolder.h"

namespace vemo::test {

class FakeSystemRoot : public ::testing::Test {
protected:
    void SetUp() override { platform::SetSystemFilesRootForTests(fRoot.Path().string()); }
    void TearDown() override { platform::SetSystemFilesRootForTests(""); }

    // Writes a file of the fake tree, such as "/proc/stat".
    void Write(std::string_view absolutePath, std::string_view content)
    {
        fRoot.Write(std::string(absolutePath.substr(1)), content);
    }
    std::string Real(std::string_view absolutePath) const { return fRoot.Path().string() + std::string(absolutePath); }

    TempFolder fRoot;
};

}  // namespace vemo::test
