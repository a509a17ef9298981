/*
 * Offers the attached scanners and cameras in a context menu and gives the picture obtained to a
 * view. PopUpContextMenu lists the devices, takes the choice from the test responder or the
 * on-screen menu, acquires a TIFF and passes it through a Pasteboard to Deliver. With no entries
 * or no display, and no responder, it writes the menu to stderr instead. The test hooks are shared
 * state: the functions are copied out under SeamMutex and called after it is released, so a hook
 * may itself set hooks without deadlock.
 */
#include "platform/plugins/ImportMenu.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <mutex>

#include "platform/plugins/Cameras.h"
#include "platform/plugins/PdfPages.h"
#include "platform/plugins/PopupMenu.h"
#include "platform/plugins/Scanners.h"

namespace vemo::platform {

namespace {

std::mutex& SeamMutex()
{
    static std::mutex mutex;
    return mutex;
}

ContextMenuResponder& Responder()
{
    static ContextMenuResponder responder;
    return responder;
}

std::function<double(void*)>& HeightSeam()
{
    static std::function<double(void*)> height;
    return height;
}

std::atomic<bool> sForceHeadless{false};

void Write(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

// What the menu would have shown, for nobody to answer.
void WriteHeadless(const ContextMenu& menu)
{
    char where[96];
    std::snprintf(where, sizeof where, " at (%g, %g) of window %p\n", menu.x, menu.y, menu.window);
    std::string text = "Import menu \"" + menu.title + "\"" + where;
    if (menu.entries.empty())
        text += "Entries: none (no scanner or camera found)\n";
    else
        text += "Entries (nobody to choose one):\n";
    for (const ImportMenuEntry& entry : menu.entries)
        text += "  " + entry.title + "\n";
    text += "Received: nothing\n";
    Write(text);
}

// The device tells two units of the same model apart; it is left out when it would only repeat the
// name.
std::string DeviceName(const std::string& name, const std::string& device)
{
    return name == device ? name : name + " (" + device + ")";
}

// The X11 window a native window pointer names, if it names one at all.
unsigned long XWindowOf(void* window)
{
    return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(window));
}

// Converting a double outside int's range is undefined, hence the clamp: 3e9 becomes 1000000. NaN
// and infinities become 0, and fractions are cut toward zero.
int Pixels(double points)
{
    if (!std::isfinite(points))
        return 0;
    return int(std::clamp(points, -1e6, 1e6));
}

// Titles are added in the order of menu.entries, so the index answered is also an index into them.
// With a content height of 600, a menu y of 150 becomes 450 from the top.
std::optional<size_t> ChooseOnScreen(const ContextMenu& menu)
{
    PopupMenuRequest request;
    request.title = menu.title;
    for (const ImportMenuEntry& entry : menu.entries)
        request.entries.push_back(entry.title);
    request.window = XWindowOf(menu.window);
    request.x = Pixels(menu.x);
    // The menu's y counts from the bottom of the content, the screen's from
    // the top.
    request.y = Pixels(WindowContentHeight(menu.window) - menu.y);
    return ShowPopupMenu(request);
}

// Hands the pasteboard to the view when the view takes one of its types.
void Deliver(const Pasteboard& pasteboard, ServicesRequestor& view)
{
    // The order of ImageTypes decides when several types fit. The view reads the pasteboard at
    // most once, and nothing happens when it accepts none of the types present.
    std::vector<std::string> types = ImageTypes();
    for (const std::string& type : types) {
        if (pasteboard.CanReadItemWithDataConformingToTypes({type}) && view.ValidRequestor("", type)) {
            view.ReadSelectionFromPasteboard(pasteboard);
            return;
        }
    }
}

}  // namespace

// The order is a preference, TIFF before PDF, on which both Deliver and
// PasteboardImage::FromPasteboard rely.
const std::vector<std::string>& ImageTypes()
{
    static const std::vector<std::string> types = {std::string(kPasteboardTypeTIFF), std::string(kPasteboardTypePDF)};
    return types;
}

// A type matches when some item holds it as a key; no hierarchy of types is consulted. An empty
// list of types answers false.
bool Pasteboard::CanReadItemWithDataConformingToTypes(const std::vector<std::string>& types) const
{
    for (const Item& item : fItems)
        for (const std::string& type : types)
            if (item.count(type) != 0)
                return true;
    return false;
}

// When several items hold the type, the first item's data is returned.
std::optional<std::string> Pasteboard::DataForType(std::string_view type) const
{
    for (const Item& item : fItems) {
        auto it = item.find(type);
        if (it != item.end())
            return it->second;
    }
    return std::nullopt;
}

// The outer loop runs over types, so TIFF data in a later item still wins over PDF data in an
// earlier one. PDF data is rendered to TIFF, and what the renderer reports as left out is kept
// with the image.
std::optional<PasteboardImage> PasteboardImage::FromPasteboard(const Pasteboard& pasteboard)
{
    for (const std::string& type : ImageTypes()) {
        if (std::optional<std::string> data = pasteboard.DataForType(type)) {
            PasteboardImage image;
            if (type == kPasteboardTypeTIFF) {
                image.fTiff = std::move(*data);
            } else {
                PdfPagesAsTiff pages = RenderPdfPagesAsTiff(*data);
                image.fTiff = std::move(pages.tiff);
                image.fLeftOut = std::move(pages.leftOut);
            }
            return image;
        }
    }
    return std::nullopt;
}

std::vector<ImportMenuEntry> ListImportMenuEntries()
{
    std::vector<ImportMenuEntry> entries;
    for (const Scanner& scanner : ListScanners()) {
        const std::string name = DeviceName(scanner.name, scanner.device);
        ImportMenuEntry entry;
        entry.action = ImportMenuEntry::Action::ScanDocuments;
        entry.device = scanner.device;
        // A scanner with no source or just one gets a single entry without a source name in its
        // title; one with no source leaves entry.source at its default.
        if (scanner.sources.size() <= 1) {
            entry.title = "Scan Documents from " + name;
            if (!scanner.sources.empty()) {
                entry.source = scanner.sources[0].name;
                entry.feeder = scanner.sources[0].feeder;
            }
            entries.push_back(entry);
            continue;
        }
        // The same entry object is reused: action and device stay, while title, source and feeder
        // are set anew for each source. A scanner with two sources gives two entries.
        for (const ScannerSource& source : scanner.sources) {
            entry.title = "Scan Documents from " + name + ": " + source.name;
            entry.source = source.name;
            entry.feeder = source.feeder;
            entries.push_back(entry);
        }
    }
    for (const CameraDevice& camera : ListCameras()) {
        const std::string name = DeviceName(camera.model, camera.port);
        ImportMenuEntry entry;
        entry.device = camera.port;
        entry.model = camera.model;
        // A camera that can capture gets two entries, the photo first, and any other just the
        // newest picture. push_back copies, so changing entry afterwards does not affect the one
        // already added.
        if (camera.canCapture) {
            entry.action = ImportMenuEntry::Action::TakePhoto;
            entry.title = "Take Photo with " + name;
            entries.push_back(entry);
        }
        entry.action = ImportMenuEntry::Action::NewestPicture;
        entry.title = "Import Newest Picture from " + name;
        entries.push_back(entry);
    }
    return entries;
}

// Cameras are found again by model and port alone; the canCapture value passed here just completes
// the struct and is not read while acquiring.
std::optional<std::string> AcquireImportMenuEntry(const ImportMenuEntry& entry, std::string* failure)
{
    switch (entry.action) {
        case ImportMenuEntry::Action::ScanDocuments:
            return ScanToTiff(entry.device, entry.source, entry.feeder, failure);
        case ImportMenuEntry::Action::TakePhoto: return TakePhotoAsTiff({entry.model, entry.device, true}, failure);
        case ImportMenuEntry::Action::NewestPicture:
            return NewestPictureAsTiff({entry.model, entry.device, false}, failure);
    }
    return std::nullopt;
}

double WindowContentHeight(void* window)
{
    std::function<double(void*)> height;
    {
        std::lock_guard lock(SeamMutex());
        height = HeightSeam();
    }
    return height ? height(window) : 0.0;
}

// Runs on the calling thread from listing to delivery, so it returns only after the device work
// has ended or been given up.
void PopUpContextMenu(const ContextMenu& menu, ServicesRequestor& view)
{
    ContextMenuResponder responder;
    {
        std::lock_guard lock(SeamMutex());
        responder = Responder();
    }
    ContextMenu shown = menu;
    // Replaces any entries the caller put in menu; the choice below is an index into this fresh
    // list.
    shown.entries = ListImportMenuEntries();
    MenuChoice choice;
    // A responder is asked even when the list is empty, and the headless switch and the display
    // are then not consulted.
    if (responder) {
        choice = responder(shown);
    } else {
        if (shown.entries.empty() || sForceHeadless.load() || !PopupMenuDisplayAvailable()) {
            WriteHeadless(shown);
            return;
        }
        if (const std::optional<size_t> chosen = ChooseOnScreen(shown))
            choice = MenuChoice::Entry(*chosen);
    }
    // Data the responder delivers directly takes precedence over a chosen entry, and no device is
    // used.
    if (choice.delivered) {
        Deliver(*choice.delivered, view);
        return;
    }
    // Covers a menu closed without a choice, and an index from a responder that lies beyond the
    // list.
    if (!choice.entry || *choice.entry >= shown.entries.size())
        return;
    const ImportMenuEntry& entry = shown.entries[*choice.entry];
    std::string failure;
    std::optional<std::string> tiff = AcquireImportMenuEntry(entry, &failure);
    if (!tiff) {
        Write("Import menu: \"" + entry.title + "\" failed: " + failure + "\n");
        return;
    }
    Pasteboard obtained;
    // The pasteboard holds TIFF only, so Deliver passes it on only if the view accepts that type.
    obtained.AddItem({{std::string(kPasteboardTypeTIFF), std::move(*tiff)}});
    Deliver(obtained, view);
}

void SetContextMenuResponderForTests(ContextMenuResponder responder)
{
    std::lock_guard lock(SeamMutex());
    Responder() = std::move(responder);
}

// The function set here is called with the window pointer by WindowContentHeight; an empty one
// makes the height 0 again.
void SetWindowContentHeightForTests(std::function<double(void*)> height)
{
    std::lock_guard lock(SeamMutex());
    HeightSeam() = std::move(height);
}

// Forces the stderr output even when a display is available; it has no effect while a responder is
// set.
void SetHeadlessImportMenuForTests(bool headless)
{
    sForceHeadless.store(headless);
}

}  // namespace vemo::platform
