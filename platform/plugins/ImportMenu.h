#pragma once
// The context menu of the camera import: a menu popped up at a point of a
// host window over a view that declares itself able to receive images. On
// the system it was made for, the system adds its entries for obtaining an
// image (a photo or a scan taken with a nearby device) and delivers what the
// user obtains to that view through a pasteboard.
//
// Linux has no such service: nothing adds entries to the menu and nothing
// is ever delivered. The menu writes what it would have shown to standard
// error and closes at once, display or not, so a command never waits for
// an answer nobody can give. Tests deliver prepared pasteboards through the
// seam below.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vemo::platform {

// Pasteboard types, by their type identifiers.
inline constexpr std::string_view kPasteboardTypePDF = "com.adobe.pdf";
inline constexpr std::string_view kPasteboardTypeTIFF = "public.tiff";

// The types an image can be made from, in the order an image prefers them.
const std::vector<std::string>& ImageTypes();

// Data of one or more items, each with its data under one or more types.
class Pasteboard {
public:
    using Item = std::map<std::string, std::string, std::less<>>;

    void AddItem(Item item) { fItems.push_back(std::move(item)); }
    // Whether some item has data of one of the types (type identifiers are
    // compared as they stand).
    bool CanReadItemWithDataConformingToTypes(const std::vector<std::string>& types) const;
    // The data of the first item that has the type.
    std::optional<std::string> DataForType(std::string_view type) const;

private:
    std::vector<Item> fItems;
};

// An image made from a pasteboard, kept as its TIFF form.
class PasteboardImage {
public:
    // The image of the first of ImageTypes() that the pasteboard has; nullopt
    // when it has none.
    static std::optional<PasteboardImage> FromPasteboard(const Pasteboard& pasteboard);

    // The image's TIFF form: the TIFF data itself. A PDF is not rendered
    // here, so an image made from a PDF alone has an empty TIFF form.
    const std::string& TiffRepresentation() const { return fTiff; }

private:
    std::string fTiff;
};

// The view the menu is popped up over: it receives what the user obtains.
class ServicesRequestor {
public:
    virtual ~ServicesRequestor() = default;
    // Whether this requestor takes data of returnType.
    virtual bool ValidRequestor(std::string_view sendType, std::string_view returnType) = 0;
    // Reads what the user obtained; answers whether it took something.
    virtual bool ReadSelectionFromPasteboard(const Pasteboard& pasteboard) = 0;
};

struct ContextMenu {
    std::string title;       // UTF-8
    double x = 0;            // location in the window, in points
    double y = 0;            // from the bottom of the window's content
    void* window = nullptr;  // the host's native window
};

// The height of the window's content view in points; 0 without one (and
// for every window on Linux, where the host's windows are not ours to see).
double WindowContentHeight(void* window);

// Pops up the menu over the view and returns when it has closed. Whatever
// is delivered reaches the view before the call returns. Exceptions of the
// view pass through.
void PopUpContextMenu(const ContextMenu& menu, ServicesRequestor& view);

// Test seam. A responder replaces the screen: it sees every menu and
// answers what the user obtained, if anything; the menu then hands it to the
// view as the system does (asking the view which of the pasteboard's types
// it takes). It may throw, as a failing menu would. An empty responder goes
// back to the system.
using ContextMenuResponder = std::function<std::optional<Pasteboard>(const ContextMenu&)>;
void SetContextMenuResponderForTests(ContextMenuResponder responder);
// Makes WindowContentHeight answer from the function; an empty one goes back.
void SetWindowContentHeightForTests(std::function<double(void*)> height);

}  // namespace vemo::platform
