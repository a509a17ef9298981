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
#include "tests/support/ImportDevices.h"

using namespace photodock;
using photodock_test::ByteOrder;
using photodock_test::Bytes;
using photodock_test::PageSpec;
using vemo::platform::ContextMenu;
using vemo::platform::Pasteboard;
using vemo::testhost::Record;

namespace {

// Has the header and trailer of a PDF but no pages: the bytes can be passed on as the document,
// while nothing can be drawn from them.
const std::string kPdf = "%PDF-1.4\n1 0 obj <<>> endobj\ntrailer <<>>\n%%EOF\n";

std::string Text(const Bytes& bytes)
{
    // Copying by iterators keeps the zero bytes a TIFF contains, which a copy from a C string
    // would stop at.
    return std::string(bytes.begin(), bytes.end());
}

Bytes BytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// Each page gets its own seed and name, so that a test can tell the pages apart and check their
// order.
std::string ThreePages()
{
    std::vector<PageSpec> pages(3);
    for (unsigned i = 0; i < 3; ++i) {
        pages[i].seed = i + 1;
        pages[i].pageName = "page " + std::to_string(i);
    }
    return Text(photodock_test::MakeTiff(pages, ByteOrder::little));
}

// Puts the given types into one pasteboard item, as several forms of the same content.
Pasteboard Board(std::initializer_list<std::pair<std::string_view, std::string>> data)
{
    Pasteboard pasteboard;
    Pasteboard::Item item;
    for (const auto& [type, bytes] : data)
        item.emplace(std::string(type), bytes);
    pasteboard.AddItem(std::move(item));
    return pasteboard;
}

// Plays the host's own method on its view class. It answers false, so a true answer in a test
// means that another method has taken its place.
bool HostResign(void*)
{
    return false;
}

// Runs the command against the test host. SetUp installs a responder in place of the real menu, a
// test fills in delivery, choose or duringMenu, and Run calls the command and catches its result,
// which Names, Success and Images then read. The parameter and the result belong to the fixture,
// and TearDown releases them before it counts what is left in the host.
class ImportCommandTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        // The host runs the menu step in its main process before it returns.
        host.SetAnswer(-663, [](HostCallBlock& b) { reinterpret_cast<PA_RunProcedure>(b.pointer1)(b.pointer2); });
        // The order matters: the menu is recorded first, then duringMenu runs and may throw, and
        // only then is an answer given. A test can therefore inspect the state while the menu is
        // open, and a throw keeps the delivery from being handed over.
        vemo::platform::SetContextMenuResponderForTests([this](const ContextMenu& menu) {
            menus.push_back(menu);
            if (duringMenu)
                duringMenu();
            // An empty choose skips the search. If no title contains the text, the answer falls
            // through to delivery, which counts as nothing received unless the test has set it.
            for (size_t i = 0; i < menu.entries.size() && !choose.empty(); ++i)
                if (menu.entries[i].title.find(choose) != std::string::npos)
                    return vemo::platform::MenuChoice::Entry(i);
            return vemo::platform::MenuChoice(delivery);
        });
    }
    void TearDown() override
    {
        // These seams are global to the process, so what one test sets would reach the next if it
        // were not taken back here.
        vemo::platform::SetContextMenuResponderForTests({});
        vemo::platform::SetHeadlessImportMenuForTests(false);
        vemo::platform::SetWindowContentHeightForTests({});
        vemo::platform::ForgetViewClassesForTests();
        // Both objects must be released before the counts below, which would otherwise report the
        // fixture's own references as left behind by the command.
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
        // The previous reference is overwritten without being released, so a test that runs the
        // command in a loop must release parameter first.
        parameter = host.NewObject();
        return parameter;
    }

    // Runs the command with the parameter object (none when null); answers
    // whether it set a result.
    bool Run(int32_t selector = 1)
    {
        // The host passes the address of each parameter, so the slot points to the object
        // reference and not to the object. Without NewParameter that reference is null.
        void* params[1] = {&parameter};
        // Null is a result the command can set, as with an older host, so -1 marks a result that
        // was not touched.
        result = reinterpret_cast<PA_ObjectRef>(intptr_t(-1));
        PluginBlock block{params, &result, nullptr};
        RunCommand(selector, &block);
        if (result == reinterpret_cast<PA_ObjectRef>(intptr_t(-1))) {
            // The marker must not stay in result, since TearDown would try to release it as an
            // object.
            result = nullptr;
            return false;
        }
        return true;
    }

    std::vector<std::u16string> Names() const
    {
        std::vector<std::u16string> names;
        // Looks for these three names only, in this order. The order of the answer says nothing
        // about the order in which the command set them.
        for (const char16_t* name : {u"success", u"document", u"images"})
            if (host.Peek(result, name).kind != eVK_Undefined)
                names.emplace_back(name);
        return names;
    }
    bool Success() const
    {
        const PA_Variable v = host.Peek(result, u"success");
        // A missing property, or one of another kind, also reads as false; the tests for failure
        // check Names as well to know that the property is there.
        return v.kind == eVK_Boolean && v.value.boolean != 0;
    }
    std::vector<std::string> Images() const
    {
        std::vector<std::string> pictures;
        const PA_Variable images = host.Peek(result, u"images");
        // A missing collection and an empty one both give an empty list. Names tells them apart.
        if (images.kind != eVK_Collection)
            return pictures;
        for (size_t i = 0; i < host.Length(images.value.collection); ++i) {
            const PA_Variable element = host.PeekElement(images.value.collection, i);
            // An element that is not a picture is kept as "?", so that the count still matches the
            // collection.
            pictures.push_back(element.kind == eVK_Picture ? host.PictureBytes(element.value.picture) : "?");
        }
        return pictures;
    }

    // SANE without backends unless a test enables its test backend, so that
    // the machine's own devices are not probed.
    std::optional<vemo::test::SaneConfig> sane{std::in_place, false};
    // Handed to the view when no entry is chosen; without a value the menu ends with nothing
    // received.
    std::optional<Pasteboard> delivery;
    std::string choose;  // the menu entry to choose, by a part of its title
    // Called while the menu counts as open, before its answer.
    std::function<void()> duringMenu;
    std::vector<ContextMenu> menus;
    // Null means that the command gets no object. Loops set it back to null after releasing it, so
    // that TearDown does not release it a second time.
    PA_ObjectRef parameter = nullptr;
    PA_ObjectRef result = nullptr;
};

TEST_F(ImportCommandTest, NothingReceivedAnswersOnlySuccessFalse)
{
    NewParameter();
    ASSERT_TRUE(Run());
    ASSERT_EQ(menus.size(), 1u);
    // The properties for a document and images are left out altogether instead of being set empty.
    EXPECT_EQ(Names(), std::vector<std::u16string>{u"success"});
    EXPECT_FALSE(Success());
}

TEST_F(ImportCommandTest, APdfThatCannotBeReadGivesTheDocumentAndNoPages)
{
    NewParameter();
    delivery = Board({{vemo::platform::kPasteboardTypePDF, kPdf}});
    ASSERT_TRUE(Run());
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"success", u"document", u"images"}));
    EXPECT_TRUE(Success());
    EXPECT_EQ(host.PictureBytes(host.Peek(result, u"document").value.picture), kPdf);
    // The PDF is also the image; a document without pages draws none.
    EXPECT_TRUE(Images().empty());
}

TEST_F(ImportCommandTest, APdfGivesTheDocumentAndOnePicturePerPage)
{
    NewParameter();
    const std::string pdf = vemo::test::PdfOfPages({{100, 80}, {60, 90}, {30, 40}});
    delivery = Board({{vemo::platform::kPasteboardTypePDF, pdf}});
    ASSERT_TRUE(Run());
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"success", u"document", u"images"}));
    EXPECT_EQ(host.PictureBytes(host.Peek(result, u"document").value.picture), pdf);
    const std::vector<std::string> images = Images();
    ASSERT_EQ(images.size(), 3u);
    // The pages have different sizes, which shows both their order and the scale: a page of 100 x
    // 80 units gives a picture of 100 x 80 pixels.
    const std::pair<uint32_t, uint32_t> sizes[] = {{100, 80}, {60, 90}, {30, 40}};
    for (size_t i = 0; i < images.size(); ++i) {
        const photodock_test::FileInfo page = photodock_test::ReadTiff(BytesOf(images[i]));
        ASSERT_EQ(page.directories.size(), 1u) << i;
        EXPECT_EQ(page.directories[0].width, sizes[i].first) << i;
        EXPECT_EQ(page.directories[0].height, sizes[i].second) << i;
    }
}

TEST_F(ImportCommandTest, PagesOfAPdfThatAreNotDrawnAreLeftOutWithAMessage)
{
    NewParameter();
    delivery =
        Board({{vemo::platform::kPasteboardTypePDF, vemo::test::PdfOfPages({{20, 20}, {10000, 10000}, {20, 20}})}});
    testing::internal::CaptureStderr();
    ASSERT_TRUE(Run());
    const std::string printed = testing::internal::GetCapturedStderr();
    // Pages are numbered from 1 in the message, so the second of the three is page 2. The pages
    // around it are still drawn, which leaves two pictures.
    EXPECT_EQ(printed, "photodock: the received PDF's page 2 is too large to be drawn\n");
    EXPECT_EQ(Images().size(), 2u);
}

TEST_F(ImportCommandTest, AChosenScannerGivesOnePicturePerSheet)
{
    sane.reset();
    sane.emplace(true);
    struct Case {
        const char* entry;
        // The flatbed gives one sheet, while the test backend's feeder gives ten before it is
        // empty. Each sheet must arrive as a TIFF of its own with a single directory.
        size_t pictures;
    } cases[] = {{"(test:0): Flatbed", 1}, {"(test:1): Automatic Document Feeder", 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        choose = c.entry;
        NewParameter();
        ASSERT_TRUE(Run());
        EXPECT_EQ(Names(), (std::vector<std::u16string>{u"success", u"images"}));
        EXPECT_TRUE(Success());
        const std::vector<std::string> images = Images();
        ASSERT_EQ(images.size(), c.pictures);
        for (const std::string& image : images) {
            const photodock_test::FileInfo page = photodock_test::ReadTiff(BytesOf(image));
            ASSERT_EQ(page.directories.size(), 1u);
            EXPECT_EQ(page.directories[0].width, 157u);
            EXPECT_EQ(page.directories[0].height, 196u);
        }
        // Released inside the loop, because the next NewParameter and Run overwrite both
        // references.
        ReleaseObject(result);
        ReleaseObject(parameter);
        result = parameter = nullptr;
    }
}

TEST_F(ImportCommandTest, AChosenCamerasNewestPictureIsOnePicture)
{
    vemo::test::CameraFolder camera;
    // The last argument orders the pictures in time. The sizes differ so that the 33 x 22 result
    // can only come from new.jpg.
    camera.Add("DCIM/old.jpg", vemo::test::JpegPicture(9, 9), 1000);
    camera.Add("DCIM/new.jpg", vemo::test::JpegPicture(33, 22), 2000);
    choose = "Import Newest Picture from Directory Browse (" + camera.Port() + ")";
    NewParameter();
    ASSERT_TRUE(Run());
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"success", u"images"}));
    const std::vector<std::string> images = Images();
    ASSERT_EQ(images.size(), 1u);
    const photodock_test::FileInfo page = photodock_test::ReadTiff(BytesOf(images[0]));
    ASSERT_EQ(page.directories.size(), 1u);
    EXPECT_EQ(page.directories[0].width, 33u);
    EXPECT_EQ(page.directories[0].height, 22u);
}

TEST_F(ImportCommandTest, AFailedScanAnswersSuccessFalse)
{
    sane.reset();
    // The option makes the test backend report a jam when the scan is read. The command still sets
    // a result, and the reason goes to the error output.
    sane.emplace(true, std::vector<std::string>{"read-status-code \"SANE_STATUS_JAMMED\""});
    choose = "(test:0): Flatbed";
    NewParameter();
    testing::internal::CaptureStderr();
    ASSERT_TRUE(Run());
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("failed: Document feeder jammed"), std::string::npos) << printed;
    EXPECT_EQ(Names(), std::vector<std::u16string>{u"success"});
    EXPECT_FALSE(Success());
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
        // Compares the stored pieces of image data as they are in the file, so a page that had
        // been decoded and compressed again would not pass unless it came out the same.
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
    // kPdf has no pages to draw, so the three pictures come from the TIFF. When both types are
    // there, the PDF serves as the document and the TIFF as the images.
    EXPECT_EQ(Images().size(), 3u);
}

TEST_F(ImportCommandTest, ATiffThatCannotBeOpenedGivesAnEmptyCollection)
{
    NewParameter();
    delivery = Board({{vemo::platform::kPasteboardTypeTIFF, "II*\0garbage"}});
    ASSERT_TRUE(Run());
    // The images property is present though its collection is empty; with nothing received it
    // would be missing.
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"success", u"images"}));
    EXPECT_TRUE(Images().empty());
}

TEST_F(ImportCommandTest, DataOfNoImageTypeIsNotTaken)
{
    NewParameter();
    // The pasteboard is not empty, but it has no type the command takes, so the outcome is the
    // same as for nothing received.
    delivery = Board({{"public.utf8-plain-text", "hello"}});
    ASSERT_TRUE(Run());
    EXPECT_EQ(Names(), std::vector<std::u16string>{u"success"});
    EXPECT_FALSE(Success());
}

TEST_F(ImportCommandTest, WithoutAnObjectTheMenuIsNotShown)
{
    // A PDF is ready for delivery, so the failure below comes from the missing object and not from
    // an empty pasteboard.
    delivery = Board({{vemo::platform::kPasteboardTypePDF, kPdf}});
    ASSERT_TRUE(Run());
    EXPECT_TRUE(menus.empty());
    EXPECT_EQ(Names(), std::vector<std::u16string>{u"success"});
    EXPECT_FALSE(Success());
}

TEST_F(ImportCommandTest, OtherSelectorsDoNothing)
{
    NewParameter();
    // Making the parameter may itself call the host, so the log is cleared first; after that not a
    // single host call is allowed for a selector other than 1.
    host.ClearCalls();
    for (int32_t selector : {0, 2, -1, -200})
        EXPECT_FALSE(Run(selector)) << selector;
    EXPECT_TRUE(menus.empty());
    EXPECT_TRUE(host.Calls().empty());
}

TEST_F(ImportCommandTest, TheParameterGivesTheMenuItsTitlePointAndWindow)
{
    // The height turns y from counting down into counting up: y = 10 becomes 500 - 10 = 490, and a
    // missing y, taken as 0, becomes 500.
    vemo::platform::SetWindowContentHeightForTests([](void*) { return 500.0; });
    // The rows show which kinds count. ob_set_n stores a real and ob_set_i an integer, and only a
    // real is accepted for x, y and window. Without a window property the host is asked for its
    // current window and answers 0x5A5A. With one that cannot be used, the window is 0 and the
    // host is not asked.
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
             // The fraction is cut off towards zero: 3.9 gives 3 here, and -2.7 gives -2 in a
             // later row. A value such as 1e20 or NaN does not fit an integer, and converting it
             // in C++ would be undefined, so those rows expect 0.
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
        // Cleared after the object is filled, so that the search below sees only the calls made by
        // the command.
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
    // Asks the host's class in the middle of the menu. True can only come from a replaced method,
    // since HostResign answers false.
    duringMenu = [&] { yieldedDuringMenu = vemo::platform::ResignFirstResponder(hostClass, nullptr); };
    NewParameter();
    ASSERT_TRUE(Run());
    EXPECT_TRUE(yieldedDuringMenu);
    EXPECT_FALSE(vemo::platform::ResignFirstResponder(hostClass, nullptr)) << "the host's own is back";
}

TEST_F(ImportCommandTest, AFailingMenuSetsNoResultAndRestoresTheHostViewClass)
{
    vemo::platform::ViewClass* hostClass = vemo::platform::DefineViewClassForTests(kHostEntryViewClass, &HostResign);
    // The throw comes from inside the menu, before delivery is used. The exception must not leave
    // RunCommand, the result must stay untouched, and the host's method must be back afterwards.
    duringMenu = [] { throw std::runtime_error("menu failed"); };
    delivery = Board({{vemo::platform::kPasteboardTypePDF, kPdf}});
    NewParameter();
    EXPECT_FALSE(Run());
    EXPECT_FALSE(vemo::platform::ResignFirstResponder(hostClass, nullptr));
}

// This responder replaces the one from SetUp, so menus stays empty. Its return type is written out
// because a body that only throws would otherwise be deduced as void.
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
    // No view class is defined in this test, so there is no method to replace. That must not keep
    // the menu from opening or the pages from arriving.
    NewParameter();
    delivery = Board({{vemo::platform::kPasteboardTypeTIFF, ThreePages()}});
    ASSERT_TRUE(Run());
    EXPECT_EQ(menus.size(), 1u);
    EXPECT_EQ(Images().size(), 3u);
}

TEST_F(ImportCommandTest, WithoutAnyoneToAskTheMenuSaysWhatItWouldShowAndReceivesNothing)
{
    // Without the responder nothing is recorded in menus, so the test has to read what the menu
    // prints.
    vemo::platform::SetContextMenuResponderForTests({});
    vemo::platform::SetHeadlessImportMenuForTests(true);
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
    // A null result is still a result: Run answers true because the marker was overwritten. That
    // is what sets this case apart from a failing menu.
    host.fVersion = 0x1300;
    delivery = Board({{vemo::platform::kPasteboardTypePDF, kPdf}});
    NewParameter();
    ASSERT_TRUE(Run());
    EXPECT_EQ(result, nullptr);
}

}  // namespace
