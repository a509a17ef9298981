#pragma once
// The context menu of the camera import: a menu popped up at a point of a
// host window over a view that declares itself able to receive images. The
// system adds its entries for obtaining an image from a nearby device and
// delivers what the user obtains to that view through a pasteboard.
//
// On Linux the entries are the machine's scanners (SANE) and cameras
// (libgphoto2): "Scan Documents" from each scanner (from each of its
// sources, a document feeder giving all its pages), "Take Photo" with each
// camera that can take one and "Import Newest Picture" from every camera,
// each entry naming its device. The chosen device's picture is delivered as
// TIFF: a scan with one page per sheet, a camera's picture converted. A
// failed or cancelled acquisition delivers nothing and says why on standard
// error. The menu is a small X11 menu at the point (PopupMenu.h). Without a
// device, or without a display, nothing is shown: the menu writes what it
// would have shown to standard error and closes at once, so a command never
// waits for an answer nobody can give. Tests answer the menu through the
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

    // The image's TIFF form: the TIFF data itself, or a PDF's pages drawn
    // as pictures, one TIFF page each (PdfPages.h); empty when the PDF
    // cannot be read.
    const std::string& TiffRepresentation() const { return fTiff; }
    // What of a PDF was left out of the TIFF form, one line each.
    const std::vector<std::string>& LeftOut() const { return fLeftOut; }

private:
    std::string fTiff;
    std::vector<std::string> fLeftOut;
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

// An entry the menu adds for a device.
struct ImportMenuEntry {
    enum class Action { ScanDocuments, TakePhoto, NewestPicture };
    Action action = Action::ScanDocuments;
    std::string title;    // as the menu shows it, naming the device
    std::string device;   // a scanner's SANE name, or a camera's port
    std::string model;    // a camera's model
    std::string source;   // a scanner's source; empty for its own
    bool feeder = false;  // the source is a document feeder
};

struct ContextMenu {
    std::string title;       // UTF-8
    double x = 0;            // location in the window, in points
    double y = 0;            // from the bottom of the window's content
    void* window = nullptr;  // the host's native window
    // The entries for the devices: filled by the menu as it pops up.
    std::vector<ImportMenuEntry> entries;
};

// The entries for the machine's scanners and cameras, in that order.
std::vector<ImportMenuEntry> ListImportMenuEntries();

// The picture an entry obtains, as TIFF; nullopt when the acquisition fails
// or takes too long, failure then saying why.
std::optional<std::string> AcquireImportMenuEntry(const ImportMenuEntry& entry, std::string* failure);

// The height of the window's content view in points; 0 without one (and
// for every window on Linux, where the host's windows are not ours to see).
double WindowContentHeight(void* window);

// Pops up the menu over the view and returns when it has closed. Whatever
// is delivered reaches the view before the call returns. Exceptions of the
// view pass through.
void PopUpContextMenu(const ContextMenu& menu, ServicesRequestor& view);

// What the user did with the menu: chose one of its entries (whose device
// then gives the picture), or obtained a pasteboard (what a service hands
// over), or nothing.
struct MenuChoice {
    MenuChoice() = default;
    MenuChoice(std::optional<Pasteboard> obtained) : delivered(std::move(obtained)) {}
    MenuChoice(Pasteboard obtained) : delivered(std::move(obtained)) {}
    static MenuChoice Entry(size_t index)
    {
        MenuChoice choice;
        choice.entry = index;
        return choice;
    }

    std::optional<size_t> entry;
    std::optional<Pasteboard> delivered;
};

// Test seam. A responder replaces the screen: it sees every menu with its
// entries and answers what the user chose or obtained; the menu then hands
// the result to the view as the system does (asking the view which of the
// pasteboard's types it takes). It may throw, as a failing menu would. An
// empty responder goes back to the system.
using ContextMenuResponder = std::function<MenuChoice(const ContextMenu&)>;
void SetContextMenuResponderForTests(ContextMenuResponder responder);
// Makes the menu headless, display or not.
void SetHeadlessImportMenuForTests(bool headless);
// Makes WindowContentHeight answer from the function; an empty one goes back.
void SetWindowContentHeightForTests(std::function<double(void*)> height);

}  // namespace vemo::platform
