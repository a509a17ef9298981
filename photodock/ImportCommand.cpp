#include "photodock/ImportCommand.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <mutex>
#include <optional>
#include <string>

#include "photodock/ObjectProperties.h"
#include "photodock/TiffSplit.h"
#include "platform/plugins/ImportMenu.h"
#include "platform/plugins/ViewClasses.h"
#include "plugin_api/PluginObjects.h"
#include "plugin_api/PluginProcesses.h"
#include "plugin_api/PluginVariables.h"
#include "plugin_api/PluginWindows.h"
#include "photodock/TextConversion.h"

using vemo::platform::Pasteboard;
using vemo::platform::PasteboardImage;

namespace photodock {

namespace {

constexpr int32_t kCommandImport = 1;
// The host command that answers the current window's reference.
constexpr int32_t kCommandCurrentWindow = 827;

// What the menu's view received. The view fills it in the host's main
// process while the command waits for the menu; the command reads it once
// the menu has returned. Each command has its own, so two commands never
// see each other's data.
struct Received {
    std::mutex lock;
    std::optional<std::string> gottenDocument;
    std::optional<PasteboardImage> gottenImage;
};

struct photodock_menu_ctx {
    std::string title;
    double x = 0;
    double y = 0;
    void* window = nullptr;
    Received* received = nullptr;
    bool failed = false;  // the menu step ended by an exception
};

// The view the menu is popped up over: it takes images and PDF documents.
class PhotodockView : public vemo::platform::ServicesRequestor {
public:
    explicit PhotodockView(Received& received) : fReceived(received) {}

    bool ValidRequestor(std::string_view, std::string_view returnType) override
    {
        for (const std::string& type : vemo::platform::ImageTypes())
            if (type == returnType)
                return true;
        return false;
    }

    bool ReadSelectionFromPasteboard(const Pasteboard& pasteboard) override
    {
        const std::string pdf(vemo::platform::kPasteboardTypePDF);
        std::optional<std::string> document;
        if (pasteboard.CanReadItemWithDataConformingToTypes({pdf}))
            document = pasteboard.DataForType(pdf);
        std::optional<PasteboardImage> image;
        if (pasteboard.CanReadItemWithDataConformingToTypes(vemo::platform::ImageTypes()))
            image = PasteboardImage::FromPasteboard(pasteboard);
        std::lock_guard guard(fReceived.lock);
        if (document)
            fReceived.gottenDocument = std::move(document);
        if (!image)
            return false;
        fReceived.gottenImage = std::move(image);
        return true;
    }

private:
    Received& fReceived;
};

// While it lives, resignFirstResponder of the host's entry-view class
// answers YES at once, so that the menu's view can become first responder.
// Its destructor puts the host's implementation back, on every way out of
// the menu step, exceptions included.
bool swiz_resignFirstResponder(void*)
{
    return true;
}

class Swizzle_XMacNSView_saisierec_Class {
public:
    Swizzle_XMacNSView_saisierec_Class() : MainViewClass(vemo::platform::FindViewClass(kHostEntryViewClass))
    {
        if (MainViewClass)
            orig_imp_resignFirstResponder =
                vemo::platform::SetResignFirstResponderImp(MainViewClass, &swiz_resignFirstResponder);
    }
    ~Swizzle_XMacNSView_saisierec_Class()
    {
        if (MainViewClass)
            vemo::platform::SetResignFirstResponderImp(MainViewClass, orig_imp_resignFirstResponder);
    }
    Swizzle_XMacNSView_saisierec_Class(const Swizzle_XMacNSView_saisierec_Class&) = delete;
    Swizzle_XMacNSView_saisierec_Class& operator=(const Swizzle_XMacNSView_saisierec_Class&) = delete;

private:
    vemo::platform::ViewClass* MainViewClass;
    vemo::platform::ResignFirstResponderImp orig_imp_resignFirstResponder = nullptr;
};

// The menu step, run by the host in its main process. The host is C: no
// exception may reach it, so a failure is kept in the context.
void doIt(void* data)
{
    auto* ctx = static_cast<photodock_menu_ctx*>(data);
    try {
        // The caller's y counts from the top of the content, the menu's from
        // the bottom.
        vemo::platform::ContextMenu menu;
        menu.title = ctx->title;
        menu.x = ctx->x;
        menu.y = vemo::platform::WindowContentHeight(ctx->window) - ctx->y;
        menu.window = ctx->window;
        Swizzle_XMacNSView_saisierec_Class swizzle;
        PhotodockView view(*ctx->received);
        vemo::platform::PopUpContextMenu(menu, view);
    } catch (...) {
        ctx->failed = true;
    }
}

// A window reference from the real the caller gave: truncated toward zero;
// a value no int32 holds names no window.
int32_t WindowReference(double value)
{
    if (!std::isfinite(value) || value <= double(std::numeric_limits<int32_t>::min()) - 1.0 ||
        value >= double(std::numeric_limits<int32_t>::max()) + 1.0)
        return 0;
    return int32_t(value);
}

std::string MenuTitle(void* parameter)
{
    std::u16string title;
    if (ob_get_a(parameter, L"title", &title)) {
        std::string bytes;
        if (Utf16ToUtf8(title, bytes))
            return bytes;
    }
    return kDefaultMenuTitle;
}

int32_t WindowOf(void* parameter)
{
    if (ob_is_defined(parameter, L"window"))
        return WindowReference(ob_get_n(parameter, L"window"));
    PA_Variable answer = PA_ExecuteCommandByID(kCommandCurrentWindow, nullptr, 0);
    const int32_t window = PA_GetLongintVariable(answer);
    PA_ClearVariable(&answer);
    return window;
}

// Appends one page file to the collection as a picture; answers whether the
// picture was made.
bool AppendPicture(PA_CollectionRef images, const void* bytes, int32_t length)
{
    PA_Picture picture = PA_CreatePicture(bytes, length);
    if (!picture)
        return false;
    // Made without a kind: a new picture record's own empty picture would
    // be replaced without being freed.
    PA_Variable record = PA_CreateVariable(eVK_Undefined);
    PA_SetPictureVariable(&record, picture);
    PA_SetCollectionElement(images, PA_GetCollectionLength(images), record);
    // The collection keeps its own reference; ours goes with the record.
    PA_ClearVariable(&record);
    return true;
}

void WriteMessage(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

// The result object, disposed of unless it was handed to the host.
class ResultObject {
public:
    ResultObject() : fObject(PA_CreateObject()) {}
    ~ResultObject() { PA_DisposeObject(fObject); }
    ResultObject(const ResultObject&) = delete;
    ResultObject& operator=(const ResultObject&) = delete;
    PA_ObjectRef get() const { return fObject; }
    PA_ObjectRef release()
    {
        PA_ObjectRef object = fObject;
        fObject = nullptr;
        return object;
    }

private:
    PA_ObjectRef fObject;
};

void Import(PluginBlock* block)
{
    Received received;
    PA_ObjectRef parameter = PA_GetObjectParameter(block, 1);
    if (parameter) {
        photodock_menu_ctx ctx;
        ctx.title = MenuTitle(parameter);
        ctx.x = ob_get_n(parameter, L"x");
        ctx.y = ob_get_n(parameter, L"y");
        const int64_t window = WindowOf(parameter);
        ctx.window = PA_GetWindowPtr(reinterpret_cast<PA_WindowRef>(static_cast<intptr_t>(window)));
        ctx.received = &received;
        // The host has run doIt to its end when this returns.
        PA_RunInMainProcess(&doIt, &ctx);
        if (ctx.failed)
            return;
    }

    std::optional<std::string> document;
    std::optional<PasteboardImage> image;
    {
        std::lock_guard guard(received.lock);
        document = std::move(received.gottenDocument);
        image = std::move(received.gottenImage);
    }

    ResultObject result;
    // Without an object (an older host) the command answers a null object.
    if (!result.get()) {
        PA_ReturnObject(block, nullptr);
        return;
    }
    ob_set_b(result.get(), L"success", false);
    if (document) {
        ob_set_b(result.get(), L"success", true);
        // A picture's length is an int32: a larger document cannot be one.
        if (document->size() <= size_t(std::numeric_limits<int32_t>::max()))
            ob_set_p(result.get(), L"document", PA_CreatePicture(document->data(), int32_t(document->size())));
        document.reset();
    }
    if (image) {
        ob_set_b(result.get(), L"success", true);
        // The pages of a PDF that were not drawn are left out of "images".
        for (const std::string& note : image->LeftOut())
            WriteMessage("photodock: the received PDF's " + note + "\n");
        PA_CollectionRef images = PA_CreateCollection();
        if (images) {
            const std::string& tiff = image->TiffRepresentation();
            SplitTiff(tiff.data(), tiff.size(),
                      [images](const void* bytes, int32_t length) { return AppendPicture(images, bytes, length); });
            ob_set_c(result.get(), L"images", images);
        }
        image.reset();
    }
    PA_ReturnObject(block, result.release());
}

}  // namespace

void RunCommand(int32_t selector, PluginBlock* block)
{
    if (selector != kCommandImport)
        return;
    try {
        Import(block);
    } catch (...) {
        // No error reaches the host; the result stays at its default.
    }
}

}  // namespace photodock
