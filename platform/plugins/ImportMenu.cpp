#include "platform/plugins/ImportMenu.h"

#include <cstdio>
#include <mutex>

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

void WriteHeadless(const ContextMenu& menu)
{
    char where[96];
    std::snprintf(where, sizeof where, " at (%g, %g) of window %p\n", menu.x, menu.y, menu.window);
    std::string text = "Import menu \"" + menu.title + "\"" + where;
    text += "Entries: none (no camera or scanner service on this system)\n";
    text += "Received: nothing\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

// Hands the pasteboard to the view when the view takes one of its types.
void Deliver(const Pasteboard& pasteboard, ServicesRequestor& view)
{
    std::vector<std::string> types = ImageTypes();
    for (const std::string& type : types) {
        if (pasteboard.CanReadItemWithDataConformingToTypes({type}) && view.ValidRequestor("", type)) {
            view.ReadSelectionFromPasteboard(pasteboard);
            return;
        }
    }
}

}  // namespace

const std::vector<std::string>& ImageTypes()
{
    static const std::vector<std::string> types = {std::string(kPasteboardTypeTIFF), std::string(kPasteboardTypePDF)};
    return types;
}

bool Pasteboard::CanReadItemWithDataConformingToTypes(const std::vector<std::string>& types) const
{
    for (const Item& item : fItems)
        for (const std::string& type : types)
            if (item.count(type) != 0)
                return true;
    return false;
}

std::optional<std::string> Pasteboard::DataForType(std::string_view type) const
{
    for (const Item& item : fItems) {
        auto it = item.find(type);
        if (it != item.end())
            return it->second;
    }
    return std::nullopt;
}

std::optional<PasteboardImage> PasteboardImage::FromPasteboard(const Pasteboard& pasteboard)
{
    for (const std::string& type : ImageTypes()) {
        if (std::optional<std::string> data = pasteboard.DataForType(type)) {
            PasteboardImage image;
            if (type == kPasteboardTypeTIFF)
                image.fTiff = std::move(*data);
            return image;
        }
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

void PopUpContextMenu(const ContextMenu& menu, ServicesRequestor& view)
{
    ContextMenuResponder responder;
    {
        std::lock_guard lock(SeamMutex());
        responder = Responder();
    }
    if (!responder) {
        WriteHeadless(menu);
        return;
    }
    if (std::optional<Pasteboard> obtained = responder(menu))
        Deliver(*obtained, view);
}

void SetContextMenuResponderForTests(ContextMenuResponder responder)
{
    std::lock_guard lock(SeamMutex());
    Responder() = std::move(responder);
}

void SetWindowContentHeightForTests(std::function<double(void*)> height)
{
    std::lock_guard lock(SeamMutex());
    HeightSeam() = std::move(height);
}

}  // namespace vemo::platform
