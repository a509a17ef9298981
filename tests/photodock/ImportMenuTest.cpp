// The import menu's stand-in: what its seam delivers reaches a view only
// when the view takes one of the pasteboard's image types; the entries of
// the machine's devices (SANE's test backend, a directory camera) and the
// picture of the chosen one, through the seam and through the real menu on
// a virtual display.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <future>

#include "platform/plugins/ImportMenu.h"
#include "platform/plugins/PopupMenu.h"
#include "tests/photodock/TiffFixtures.h"
#include "tests/support/ImportDevices.h"
#include "tests/support/VirtualDisplay.h"
#include "tests/support/WaitUntil.h"

using namespace vemo::platform;

namespace {

// Stands in for the command's view and logs how the menu treats it: which types it was asked
// about, how often it was told to read, and what TIFF data it then found. With takes set to false
// it refuses whatever type it is offered.
class RecordingView : public ServicesRequestor {
public:
    bool takes = true;
    std::vector<std::string> asked;
    int reads = 0;

    bool ValidRequestor(std::string_view, std::string_view returnType) override
    {
        asked.emplace_back(returnType);
        return takes;
    }
    bool ReadSelectionFromPasteboard(const Pasteboard& pasteboard) override
    {
        ++reads;
        // Missing TIFF data is stored as an empty string, the same as before the first read; reads
        // tells whether a read took place.
        tiff = pasteboard.DataForType(kPasteboardTypeTIFF).value_or("");
        return true;
    }

    std::string tiff;  // the TIFF data of the last read
};

// The number of pages of a TIFF file, and the first page's size.
struct TiffShape {
    size_t pages = 0;
    uint32_t width = 0, height = 0;
};

// A file without directories keeps the zeros of TiffShape, so a view that has read nothing counts
// as zero pages.
TiffShape ShapeOf(const std::string& tiff)
{
    const photodock_test::FileInfo info = photodock_test::ReadTiff(photodock_test::Bytes(tiff.begin(), tiff.end()));
    TiffShape shape;
    shape.pages = info.directories.size();
    if (!info.directories.empty()) {
        shape.width = info.directories[0].width;
        shape.height = info.directories[0].height;
    }
    return shape;
}

ContextMenu Titled(const std::string& title)
{
    ContextMenu menu;
    menu.title = title;
    return menu;
}

// Compares the end of the title, since the device's name stands before it. If nothing matches, the
// test is marked as failed and the index returned lies past the last entry, which chooses nothing.
size_t IndexOf(const ContextMenu& menu, const std::string& titleEnd)
{
    for (size_t i = 0; i < menu.entries.size(); ++i) {
        const std::string& title = menu.entries[i].title;
        if (title.size() >= titleEnd.size() &&
            title.compare(title.size() - titleEnd.size(), titleEnd.size(), titleEnd) == 0)
            return i;
    }
    ADD_FAILURE() << "no entry ending in " << titleEnd;
    return menu.entries.size();
}

class ImportMenuTest : public ::testing::Test {
protected:
    // SANE without backends unless a test enables its test backend, so that
    // the machine's own devices are not probed.
    vemo::test::SaneConfig fNoScanners{false};

    void TearDown() override
    {
        // Both settings are global to the process and would otherwise carry over into the next
        // test.
        SetContextMenuResponderForTests({});
        SetHeadlessImportMenuForTests(false);
    }
    void Deliver(std::optional<Pasteboard> pasteboard)
    {
        // The pasteboard is captured by value, because the responder is called after Deliver has
        // returned.
        SetContextMenuResponderForTests([pasteboard](const ContextMenu&) { return pasteboard; });
    }
};

Pasteboard Of(std::string_view type, std::string data)
{
    Pasteboard pasteboard;
    pasteboard.AddItem({{std::string(type), std::move(data)}});
    return pasteboard;
}

TEST_F(ImportMenuTest, AViewIsAskedForTheTypesThePasteboardHas)
{
    // The view is asked only about image types that the pasteboard really has, and it is told to
    // read only if it accepts one. With nothing obtained, or with plain text alone, it is not
    // asked at all.
    struct Case {
        const char* name;
        std::optional<Pasteboard> pasteboard;
        bool takes;
        std::vector<std::string> asked;
        int reads;
    } cases[] = {
        {"nothing obtained", std::nullopt, true, {}, 0},
        {"a PDF", Of(kPasteboardTypePDF, "%PDF"), true, {std::string(kPasteboardTypePDF)}, 1},
        {"a TIFF", Of(kPasteboardTypeTIFF, "II*"), true, {std::string(kPasteboardTypeTIFF)}, 1},
        {"a view that takes nothing", Of(kPasteboardTypeTIFF, "II*"), false, {std::string(kPasteboardTypeTIFF)}, 0},
        {"no image type", Of("public.utf8-plain-text", "hi"), true, {}, 0},
    };
    for (const Case& c : cases) {
        Deliver(c.pasteboard);
        RecordingView view;
        view.takes = c.takes;
        PopUpContextMenu(ContextMenu{}, view);
        EXPECT_EQ(view.asked, c.asked) << c.name;
        EXPECT_EQ(view.reads, c.reads) << c.name;
    }
}

TEST_F(ImportMenuTest, AnImagePrefersTiffAndMakesNoTiffOfWhatIsNotAPdf)
{
    Pasteboard both;
    // The PDF is added first and in an item of its own, so choosing the TIFF cannot be a matter of
    // order.
    both.AddItem({{std::string(kPasteboardTypePDF), "%PDF"}});
    both.AddItem({{std::string(kPasteboardTypeTIFF), "II*"}});
    auto image = PasteboardImage::FromPasteboard(both);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->TiffRepresentation(), "II*");
    image = PasteboardImage::FromPasteboard(Of(kPasteboardTypePDF, "%PDF"));
    ASSERT_TRUE(image);
    // These four bytes are not a PDF that can be drawn, so the TIFF made from them is empty. The
    // image itself exists all the same, unlike the one for plain text below.
    EXPECT_EQ(image->TiffRepresentation(), "");
    EXPECT_FALSE(PasteboardImage::FromPasteboard(Of("public.utf8-plain-text", "hi")));
}

TEST_F(ImportMenuTest, WithoutTheSeamTheMenuClosesAtOnceAndSaysWhatItWouldShow)
{
    RecordingView view;
    ContextMenu menu;
    menu.title = "Importer";
    menu.x = 12;
    menu.y = 490;
    testing::internal::CaptureStderr();
    PopUpContextMenu(menu, view);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("Import menu \"Importer\" at (12, 490)"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Received: nothing"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Entries: none"), std::string::npos) << printed;
    EXPECT_EQ(view.reads, 0);
    // Without a height set for tests, a null window counts as 0 high.
    EXPECT_EQ(WindowContentHeight(nullptr), 0.0);
}

TEST_F(ImportMenuTest, WithoutAnyoneToChooseTheDevicesAreListedAndNothingIsReceived)
{
    // Limits the test backend to its first device, test:0, in place of the fixture's setup without
    // scanners.
    vemo::test::SaneConfig scanners(true, {"number_of_devices 1"});
    SetHeadlessImportMenuForTests(true);
    RecordingView view;
    testing::internal::CaptureStderr();
    PopUpContextMenu(Titled("Importer"), view);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("  Scan Documents from Noname frontend-tester (test:0): Flatbed\n"), std::string::npos)
        << printed;
    EXPECT_NE(printed.find("Received: nothing"), std::string::npos) << printed;
    EXPECT_EQ(view.reads, 0);
}

TEST_F(ImportMenuTest, TheChosenDeviceDeliversItsPictureAsTiff)
{
    vemo::test::SaneConfig scanners;
    vemo::test::CameraFolder camera;
    camera.Add("DCIM/a.jpg", vemo::test::JpegPicture(30, 20), 5000);
    camera.Add("DCIM/b.jpg", vemo::test::JpegPicture(10, 10), 4000);
    // The feeder's ten sheets arrive as ten pages of one TIFF; the menu does not split them. For
    // the camera the 30 x 20 picture is expected, as a.jpg has the later time, 5000 against 4000.
    struct Case {
        std::string entry;
        TiffShape shape;
    } cases[] = {
        {"(test:0): Flatbed", {1, 157, 196}},
        {"(test:1): Automatic Document Feeder", {10, 157, 196}},
        {"Import Newest Picture from Directory Browse (" + camera.Port() + ")", {1, 30, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        std::vector<ImportMenuEntry> seen;
        SetContextMenuResponderForTests([&](const ContextMenu& menu) {
            seen = menu.entries;
            // The index is looked up while the menu is being answered, because the entries are not
            // known before the devices have been listed.
            return MenuChoice::Entry(IndexOf(menu, c.entry));
        });
        RecordingView view;
        PopUpContextMenu(Titled("Importer"), view);
        // Two scanners with a flatbed and a feeder each make 2 * 2 = 4 entries, and the camera
        // adds the fifth.
        EXPECT_EQ(seen.size(), 5u) << "two sources of two scanners, and the camera";
        ASSERT_EQ(view.reads, 1);
        const TiffShape shape = ShapeOf(view.tiff);
        EXPECT_EQ(shape.pages, c.shape.pages);
        EXPECT_EQ(shape.width, c.shape.width);
        EXPECT_EQ(shape.height, c.shape.height);
    }
}

TEST_F(ImportMenuTest, AFailedOrCancelledAcquisitionDeliversNothing)
{
    vemo::test::SaneConfig jammed(true, {"read-status-code \"SANE_STATUS_JAMMED\""});
    // 0 picks a real entry whose scan then jams, 99 lies past the last entry, and no value stands
    // for a menu closed without a choice. Only the jam is worth a message; the other two must stay
    // silent.
    for (const std::optional<size_t> choice :
         {std::optional<size_t>(0), std::optional<size_t>(99), std::optional<size_t>()}) {
        SetContextMenuResponderForTests(
            [choice](const ContextMenu&) { return choice ? MenuChoice::Entry(*choice) : MenuChoice(); });
        RecordingView view;
        testing::internal::CaptureStderr();
        PopUpContextMenu(Titled("Importer"), view);
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_EQ(view.reads, 0);
        if (choice == 0u)
            EXPECT_NE(printed.find("\" failed: Document feeder jammed"), std::string::npos) << printed;
        else
            EXPECT_EQ(printed, "");
    }
}

// The menu's window on the display, once it is there.
Window FindMenuWindow(Display* display)
{
    // The menu opens on another thread, so the search is repeated until its window appears. If it
    // does not appear in time, the answer stays 0.
    Window found = 0;
    vemo::test::WaitUntil([&] {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
            // Looks only at the direct children of the root window, which is where a menu window
            // stands when no window manager puts a frame around it.
            for (unsigned i = 0; i < count && !found; ++i) {
                XClassHint hint{};
                if (XGetClassHint(display, children[i], &hint)) {
                    if (hint.res_name && std::string(hint.res_name) == kPopupMenuWindowClass)
                        found = children[i];
                    // Xlib allocates both names for the caller, who has to free them whether or
                    // not they match.
                    XFree(hint.res_name);
                    XFree(hint.res_class);
                }
            }
            XFree(children);
        }
        return found != 0;
    });
    return found;
}

// A click of the first button at a point of the window (outside it when
// the point is negative).
void Click(Display* display, Window window, int x, int y)
{
    // Sent as a pair, as a real click is. XSendEvent addresses the window directly, so neither the
    // position of the pointer nor the focus matters.
    for (int type : {ButtonPress, ButtonRelease}) {
        XEvent event{};
        event.xbutton.type = type;
        event.xbutton.display = display;
        event.xbutton.window = window;
        event.xbutton.root = DefaultRootWindow(display);
        event.xbutton.button = Button1;
        event.xbutton.x = x;
        event.xbutton.y = y;
        event.xbutton.same_screen = True;
        XSendEvent(display, window, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
    }
    // Xlib holds requests back in a buffer; without the flush the menu might not see the click
    // while the test waits for it to close.
    XFlush(display);
}

void PressKeys(Display* display, Window window, std::initializer_list<KeySym> keys)
{
    for (KeySym key : keys) {
        XEvent event{};
        event.xkey.type = KeyPress;
        event.xkey.display = display;
        event.xkey.window = window;
        event.xkey.root = DefaultRootWindow(display);
        // A key event carries the keycode of the server's keyboard, not the symbol, so the symbol
        // has to be translated for this display.
        event.xkey.keycode = XKeysymToKeycode(display, key);
        event.xkey.same_screen = True;
        XSendEvent(display, window, True, KeyPressMask, &event);
    }
    XFlush(display);
}

TEST_F(ImportMenuTest, OnADisplayTheUserChoosesInARealMenu)
{
    // The screen must be running before XOpenDisplay below, which takes its display from the
    // environment. Where none can be started, the test is skipped and does not fail.
    vemo::test::VirtualDisplay screen;
    const std::string why = screen.Start();
    if (!why.empty())
        GTEST_SKIP() << "no virtual display: " << why;
    vemo::test::SaneConfig scanners(true, {"number_of_devices 1"});
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    // One scanner gives two entries, the flatbed with one page and the feeder with ten, so the
    // number of pages tells which was chosen. Down twice reaches the feeder. Up from no selection
    // goes to the last entry, and Down from there wraps round to the flatbed.
    struct Case {
        const char* name;
        std::initializer_list<KeySym> keys;
        int reads;
        size_t pages;
    } cases[] = {
        {"the second entry, the feeder", {XK_Down, XK_Down, XK_Return}, 1, 10},
        {"up from none is the last, down from the last the first", {XK_Up, XK_Down, XK_Return}, 1, 1},
        {"escape", {XK_Down, XK_Escape}, 0, 0},
        {"a click outside the menu", {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingView view;
        ContextMenu menu = Titled("Importer");
        menu.x = 20;
        menu.y = -30;
        // PopUpContextMenu does not return until the menu closes, so it runs on its own thread
        // while this one plays the user.
        auto shown = std::async(std::launch::async, [&] { PopUpContextMenu(menu, view); });
        const Window window = FindMenuWindow(display);
        ASSERT_NE(window, 0u);
        // A row without keys stands for the click outside: -5, -5 lies left of and above the
        // window's own corner.
        if (c.keys.size() == 0)
            Click(display, window, -5, -5);
        else
            PressKeys(display, window, c.keys);
        // Waits for the menu to close and passes on an exception from its thread. The view may
        // only be read after this, since until then the other thread may still write to it.
        shown.get();
        EXPECT_EQ(view.reads, c.reads);
        EXPECT_EQ(ShapeOf(view.tiff).pages, c.pages);
    }
    XCloseDisplay(display);
}

}  // namespace
