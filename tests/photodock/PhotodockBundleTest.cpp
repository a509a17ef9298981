// The built photodock bundle as a host loads it, on this system's own
// import menu with no scanner (SANE without backends) and no camera: the
// command says what the menu would have shown and answers at once that
// nothing arrived.
#include <gtest/gtest.h>

#include "tests/plugin_api/PluginBundle.h"
#include "tests/plugin_api/TestHost.h"
#include "tests/support/ImportDevices.h"

using vemo::testhost::PluginBundle;
using vemo::testhost::Record;
using vemo::testhost::TestHost;

namespace {

TEST(PhotodockBundle, TheImportMenuAnswersAtOnceWithNothingReceived)
{
    vemo::test::SaneConfig noScanners(false);
    std::string error;
    auto bundle = PluginBundle::Load(std::string(PLUGINS_DIR) + "/photodock.bundle", &error);
    ASSERT_NE(bundle, nullptr) << error;
    TestHost host;
    host.Start(bundle->Entry(), -1);
    host.SetAnswer(-663, [](HostCallBlock& b) { reinterpret_cast<PA_RunProcedure>(b.pointer1)(b.pointer2); });

    PA_ObjectRef parameter = host.NewObject();
    void* params[1] = {&parameter};
    PA_ObjectRef result = nullptr;
    testing::internal::CaptureStderr();
    bundle->Entry()(1, params, nullptr, &result);
    const std::string printed = testing::internal::GetCapturedStderr();

    EXPECT_EQ(host.CountOf(-663), 1u) << "the menu runs in the host's main process";
    EXPECT_NE(printed.find("Import menu \"Contextual Menu\""), std::string::npos) << printed;
    EXPECT_NE(printed.find("Received: nothing"), std::string::npos) << printed;
    ASSERT_NE(result, nullptr);
    const PA_Variable success = host.Peek(result, u"success");
    EXPECT_EQ(+success.kind, +eVK_Boolean);
    EXPECT_EQ(+success.value.boolean, 0);
    EXPECT_EQ(host.Peek(result, u"images").kind, eVK_Undefined);

    for (PA_ObjectRef o : {result, parameter}) {
        PA_Variable record = Record(eVK_Object);
        record.value.object = o;
        host.Release(record);
    }
    EXPECT_EQ(host.LiveObjects(), 0u);
    EXPECT_EQ(host.LiveUnistrings(), 0u);
}

}  // namespace
