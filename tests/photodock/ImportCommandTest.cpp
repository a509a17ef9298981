// The camera-import command through the test host, with the import menu's
// seam delivering prepared pasteboards.
#include <cmath>
#include <stdexcept>

#include "photodock/ImportCommand.h"
#include "photodock/ObjectProperties.h"
#include "platform/plugins/ImportMenu.h"
#include "platform/plugins/ViewClasses.h"
#include "tests/photodock/TiffFixtures.h"
#include "tests/plugin_api/PluginMainProbe.h"

using namespace photodock;
using photodock_test::ByteOrder;
using photodock_test::Bytes;
using photodock_test::PageSpec;
using vemo::platform::ContextMenu;
using vemo::platform::Pasteboard;
using vemo::testhost::Record;

namespace {

const std::string kPdf = "%PDF-1.4\n1 0 obj <<>> endobj\ntrailer <<>>\n%%EOF\n";

std::string Text(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

Bytes BytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

std::string ThreePages()
{
    std::vector<PageSpec> pages(3);
    for (unsigned i = 0; i < 3; ++i) {
        pages[i].seed = i + 1;
        pages[i].pageName = "page " + std::to_string(i);
    }
    return Text(photodock_test::MakeTiff(pages, ByteOrder::little));
}

Pasteboard Board(std::initializer_list<std::pair<std::string_view, std::string>> data)
{
    Pasteboard pasteboard;
    Pasteboard::Item item;
    for (const auto& [type, bytes] : data)
        item.emplace(std::string(type), bytes);
    pasteboard.AddItem(std::move(item));
    return pasteboard;
}

bool HostResign(void*)
{
    return false;
}

class ImportCommandTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        // The host runs the menu step in its main process before it returns.
        host.SetAnswer(-663, [](HostCallBlock& b) { reinterpret_cast<PA_RunProcedure>(b.pointer1)(b.pointer2); });
        vemo::platform::SetContextMenuResponderForTests([this](const ContextMenu& menu) {
            menus.push_back(menu);
            if (duringMenu)
                duringMenu();
            return delivery;
        });
    }
    void TearDown() override
    {
        vemo::platform::SetContextMenuResponderForTests({});
        vemo::platform::SetWindowContentHeightForTests({});
        vemo::platform::ForgetViewClassesForTests();
        ReleaseObject(result);
        ReleaseObject(parameter);
        EXPECT_EQ(host.LiveObjects(), 0u) << "the command leaves nothing behind";
        EXPECT_EQ(host.LivePictures(), 0u);
        EXPECT_EQ(host.LiveUnistrings(), 0u);
        EXPECT_EQ(host.fBadReleases, 0);
    }

    void ReleaseObject(PA_ObjectRef o)
    {
        if (!o)
            return;
        PA_Variable record = Record(eVK_Object);
        record.value.object = o;
        host.Release(record);
    }

    PA_ObjectRef NewParameter()
    {
        parameter = host.NewObject();
        return parameter;
    }

    // Runs the command with the parameter object (none when null); answers
    // whether it set a result.
    bool Run(int32_t selector = 1)
    {
        void* params[1] = {&parameter};
        result = reinterpret_cast<PA_ObjectRef>(intptr_t(-1));
        PluginBlock block{params, &result, nullptr};
        RunCommand(selector, &block);
        if (result == reinterpret_cast<PA_ObjectRef>(intptr_t(-1))) {
            result = nullptr;
            return false;
        }
        return true;
    }

    std::vector<std::u16string> Names() const
    {
        std::vector<std::u16string> names;
        for (const char16_t* name : {u"success", u"document", u"images"})
            if (host.Peek(result, name).kind != eVK_Undefined)
                names.emplace_back(name);
        return names;
    }
    bool Success() const
    {
        const PA_Variable v = host.Peek(result, u"success");
        return v.kind == eVK_Boolean && v.value.boolean != 0;
    }
    std::vector<std::string> Images() const
    {
        std::vector<std::string> pictures;
        const PA_Variable images = host.Peek(result, u"images");
        if (images.kind != eVK_Collection)
            return pictures;
        for (size_t i = 0; i < host.Length(images.value.collection); ++i) {
            const PA_Variable element = host.PeekElement(images.value.collection, i);
            pictures.push_back(element.kind == eVK_Picture ? host.PictureBytes(element.value.picture) : "?");
        }
        return pictures;
    }

    std::optional<Pasteboard> delivery;
    std::function<void()> duringMenu;
    std::vector<ContextMenu> menus;
    PA_ObjectRef parameter = nullptr;
    PA_ObjectRef result = nullptr;
};

TEST_F(ImportCommandTest, NothingReceivedAnswersOnlySuccessFalse)
{
    NewParameter();
    ASSERT_TRUE(Run());
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(Names(), std::vector<std::u16string>{u"success"});
    EXPECT_FALSE(Success());
}

TEST_F(ImportCommandTest, APdfGivesTheDocumentAndAnImageWithoutPages)
{
    NewParameter();
    delivery = Board({{vemo::platform::kPasteboardTypePDF, kPdf}});
    ASSERT_TRUE(Run());
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"success", u"document", u"images"}));
    EXPECT_TRUE(Success());
    EXPECT_EQ(host.PictureBytes(host.Peek(result, u"document").value.picture), kPdf);
    // The PDF is also the image; its pages are not rendered here.
    EXPECT_TRUE(Images().empty());
}

TEST_F(ImportCommandTest, ATiffGivesOnePicturePerPageAndNoDocument)
{
    NewParameter();
    const std::string tiff = ThreePages();
    delivery = Board({{vemo::platform::kPasteboardTypeTIFF, tiff}});
    ASSERT_TRUE(Run());
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"success", u"images"}));
    EXPECT_TRUE(Success());

    const photodock_test::FileInfo source = photodock_test::ReadTiff(BytesOf(tiff));
    const std::vector<std::string> images = Images();
    ASSERT_EQ(images.size(), 3u);
    for (size_t i = 0; i < images.size(); ++i) {
        const photodock_test::FileInfo page = photodock_test::ReadTiff(BytesOf(images[i]));
        ASSERT_TRUE(page.opened) << i;
        ASSERT_EQ(page.directories.size(), 1u) << i;
        EXPECT_EQ(page.directories[0].pageName, "page " + std::to_string(i)) << "in directory order";
        EXPECT_EQ(page.directories[0].rawPieces, source.directories[i].rawPieces) << i;
    }
}

TEST_F(ImportCommandTest, APdfAndATiffGiveTheDocumentAndThePages)
{
    NewParameter();
    delivery = Board({{vemo::platform::kPasteboardTypePDF, kPdf}, {vemo::platform::kPasteboardTypeTIFF, ThreePages()}});
    ASSERT_TRUE(Run());
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"success", u"document", u"images"}));
    EXPECT_TRUE(Success());
    EXPECT_EQ(host.PictureBytes(host.Peek(result, u"document").value.picture), kPdf);
    EXPECT_EQ(Images().size(), 3u);
}

TEST_F(ImportCommandTest, ATiffThatCannotBeOpenedGivesAnEmptyCollection)
{
    NewParameter();
    delivery = Board({{vemo::platform::kPasteboardTypeTIFF, "II*\0garbage"}});
    ASSERT_TRUE(Run());
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"success", u"images"}));
    EXPECT_TRUE(Images().empty());
}

TEST_F(ImportCommandTest, DataOfNoImageTypeIsNotTaken)
{
    NewParameter();
    delivery = Board({{"public.utf8-plain-text", "hello"}});
    ASSERT_TRUE(Run());
    EXPECT_EQ(Names(), std::vector<std::u16string>{u"success"});
    EXPECT_FALSE(Success());
}

TEST_F(ImportCommandTest, WithoutAnObjectTheMenuIsNotShown)
{
    delivery = Board({{vemo::platform::kPasteboardTypePDF, kPdf}});
    ASSERT_TRUE(Run());
    EXPECT_TRUE(menus.empty());
    EXPECT_EQ(Names(), std::vector<std::u16string>{u"success"});
    EXPECT_FALSE(Success());
}

TEST_F(ImportCommandTest, OtherSelectorsDoNothing)
{
    NewParameter();
    host.ClearCalls();
    for (int32_t selector : {0, 2, -1, -200})
        EXPECT_FALSE(Run(selector)) << selector;
    EXPECT_TRUE(menus.empty());
    EXPECT_TRUE(host.Calls().empty());
}

TEST_F(ImportCommandTest, TheParameterGivesTheMenuItsTitlePointAndWindow)
{
    vemo::platform::SetWindowContentHeightForTests([](void*) { return 500.0; });
    struct Case {
        const char* name;
        std::function<void(void*)> fill;
        std::string title;
        double x, y;
        intptr_t window;
        bool ranCurrentWindow;
    } cases[] = {
        {"empty", [](void*) {}, kDefaultMenuTitle, 0, 500, 0x5A5A, true},
        {"all",
         [](void* o) {
             ob_set_s(o, L"title", "Scanner");
             ob_set_n(o, L"x", 12.5);
             ob_set_n(o, L"y", 10);
             ob_set_n(o, L"window", 3.9);
         },
         "Scanner", 12.5, 490, 3, false},
        {"title is a number", [](void* o) { ob_set_n(o, L"title", 4); }, kDefaultMenuTitle, 0, 500, 0x5A5A, true},
        {"negative window", [](void* o) { ob_set_n(o, L"window", -2.7); }, kDefaultMenuTitle, 0, 500, -2, false},
        {"window not a real", [](void* o) { ob_set_i(o, L"window", 8); }, kDefaultMenuTitle, 0, 500, 0, false},
        {"window out of range", [](void* o) { ob_set_n(o, L"window", 1e20); }, kDefaultMenuTitle, 0, 500, 0, false},
        {"window not a number", [](void* o) { ob_set_n(o, L"window", std::nan("")); }, kDefaultMenuTitle, 0, 500, 0,
         false},
        {"x and y of another kind",
         [](void* o) {
             ob_set_i(o, L"x", 5);
             ob_set_s(o, L"y", "7");
         },
         kDefaultMenuTitle, 0, 500, 0x5A5A, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        menus.clear();
        NewParameter();
        c.fill(parameter);
        host.ClearCalls();
        ASSERT_TRUE(Run());
        ASSERT_EQ(menus.size(), 1u);
        EXPECT_EQ(menus[0].title, c.title);
        EXPECT_EQ(menus[0].x, c.x);
        EXPECT_EQ(menus[0].y, c.y);
        // The host answers the window pointer of a reference with the
        // reference itself.
        EXPECT_EQ(reinterpret_cast<intptr_t>(menus[0].window), c.window);
        bool ranCurrentWindow = false;
        for (const auto& call : host.Calls())
            ranCurrentWindow |= call.selector == -636 && call.in.param1 == 827;
        EXPECT_EQ(ranCurrentWindow, c.ranCurrentWindow);
        ReleaseObject(result);
        ReleaseObject(parameter);
        result = parameter = nullptr;
    }
}

TEST_F(ImportCommandTest, TheHostViewClassYieldsOnlyDuringTheMenu)
{
    vemo::platform::ViewClass* hostClass = vemo::platform::DefineViewClassForTests(kHostEntryViewClass, &HostResign);
    bool yieldedDuringMenu = false;
    duringMenu = [&] { yieldedDuringMenu = vemo::platform::ResignFirstResponder(hostClass, nullptr); };
    NewParameter();
    ASSERT_TRUE(Run());
    EXPECT_TRUE(yieldedDuringMenu);
    EXPECT_FALSE(vemo::platform::ResignFirstResponder(hostClass, nullptr)) << "the host's own is back";
}

TEST_F(ImportCommandTest, AFailingMenuSetsNoResultAndRestoresTheHostViewClass)
{
    vemo::platform::ViewClass* hostClass = vemo::platform::DefineViewClassForTests(kHostEntryViewClass, &HostResign);
    duringMenu = [] { throw std::runtime_error("menu failed"); };
    delivery = Board({{vemo::platform::kPasteboardTypePDF, kPdf}});
    NewParameter();
    EXPECT_FALSE(Run());
    EXPECT_FALSE(vemo::platform::ResignFirstResponder(hostClass, nullptr));
}

TEST_F(ImportCommandTest, AFailingViewSetsNoResult)
{
    // The pasteboard is read by the view; a failure there is the command's.
    vemo::platform::SetContextMenuResponderForTests(
        [](const ContextMenu&) -> std::optional<Pasteboard> { throw std::bad_alloc(); });
    NewParameter();
    EXPECT_FALSE(Run());
}

TEST_F(ImportCommandTest, WithoutAHostClassTheMenuIsShownAsUsual)
{
    NewParameter();
    delivery = Board({{vemo::platform::kPasteboardTypeTIFF, ThreePages()}});
    ASSERT_TRUE(Run());
    EXPECT_EQ(menus.size(), 1u);
    EXPECT_EQ(Images().size(), 3u);
}

TEST_F(ImportCommandTest, WithoutAnyoneToAskTheMenuSaysWhatItWouldShowAndReceivesNothing)
{
    vemo::platform::SetContextMenuResponderForTests({});
    NewParameter();
    ob_set_s(parameter, L"title", "Importer");
    testing::internal::CaptureStderr();
    ASSERT_TRUE(Run());
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("Import menu \"Importer\""), std::string::npos) << printed;
    EXPECT_NE(printed.find("Received: nothing"), std::string::npos) << printed;
    EXPECT_EQ(Names(), std::vector<std::u16string>{u"success"});
    EXPECT_FALSE(Success());
}

TEST_F(ImportCommandTest, AnOlderHostWithoutObjectsGetsANullObject)
{
    host.fVersion = 0x1300;
    delivery = Board({{vemo::platform::kPasteboardTypePDF, kPdf}});
    NewParameter();
    ASSERT_TRUE(Run());
    EXPECT_EQ(result, nullptr);
}

}  // namespace
