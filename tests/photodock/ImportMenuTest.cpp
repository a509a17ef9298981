// The import menu's stand-in: what its seam delivers reaches a view only
// when the view takes one of the pasteboard's image types.
#include <gtest/gtest.h>

#include "platform/plugins/ImportMenu.h"

using namespace vemo::platform;

namespace {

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
    bool ReadSelectionFromPasteboard(const Pasteboard&) override
    {
        ++reads;
        return true;
    }
};

class ImportMenuTest : public ::testing::Test {
protected:
    void TearDown() override { SetContextMenuResponderForTests({}); }
    void Deliver(std::optional<Pasteboard> pasteboard)
    {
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

TEST_F(ImportMenuTest, AnImagePrefersTiffAndMakesNoTiffOfAPdf)
{
    Pasteboard both;
    both.AddItem({{std::string(kPasteboardTypePDF), "%PDF"}});
    both.AddItem({{std::string(kPasteboardTypeTIFF), "II*"}});
    auto image = PasteboardImage::FromPasteboard(both);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->TiffRepresentation(), "II*");
    image = PasteboardImage::FromPasteboard(Of(kPasteboardTypePDF, "%PDF"));
    ASSERT_TRUE(image);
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
    EXPECT_EQ(view.reads, 0);
    EXPECT_EQ(WindowContentHeight(nullptr), 0.0);
}

}  // namespace
