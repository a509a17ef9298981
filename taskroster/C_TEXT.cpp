/*
 * Keeps one text as UTF-16 and moves it between a command's parameter or result and the forms the
 * command code needs. Unistrings are copied in and written out with PA_SetUnistring, while UTF-8
 * and path forms are derived from the stored text on demand. Path conversions go through UTF-8
 * held in std::string, and the methods that copy a path or URL out give an empty output when a
 * step fails.
 */
#include "taskroster/C_TEXT.h"

#include <cstring>
#include <optional>
#include <stdexcept>

#include "platform/plugins/HfsPath.h"
#include "plugin_api/PluginEntry.h"

namespace {

std::string Narrow(const CUTF8String& text)
{
    return std::string(text.begin(), text.end());
}

CUTF8String Bytes(const std::string& text)
{
    return CUTF8String(text.begin(), text.end());
}

// Parameters count from 1, so parameter 1 is params[0]; the slot itself may be null, and callers
// test for that.
PA_Unistring* ParamUnistring(uint8_t** params, uint16_t i)
{
    if (!params || i == 0)
        return nullptr;
    return reinterpret_cast<PA_Unistring*>(params[i - 1]);
}

}  // namespace

C_TEXT::C_TEXT() : fText(new CUTF16String) {}

C_TEXT::~C_TEXT()
{
    delete fText;
}

void C_TEXT::fromParamAtIndex(uint8_t** params, uint16_t i)
{
    const PA_Unistring* u = ParamUnistring(params, i);
    if (!u)
        return;
    const int32_t length = u->length;
    if (length < 0)
        throw std::length_error("negative unistring length");
    const PA_Unichar* text = u->text;
    if (!text && length > 0)
        throw std::length_error("unistring without text");
    // A null text gets here only with length 0, so zero units are taken from u"".
    fText->assign(text ? text : u"", size_t(length));
}

void C_TEXT::toParamAtIndex(uint8_t** params, uint16_t i)
{
    if (PA_Unistring* u = ParamUnistring(params, i))
        PA_SetUnistring(u, fText->c_str());
}

void C_TEXT::setReturn(int64_t* result)
{
    if (!result)
        return;
    PA_Unistring* u;
    // The result slot holds the address of a unistring, not the text; the pointer is copied out
    // and its unistring filled.
    std::memcpy(&u, result, sizeof u);
    if (u)
        PA_SetUnistring(u, fText->c_str());
}

void C_TEXT::setUTF16String(const CUTF16String* text)
{
    if (text)
        *fText = *text;
    else
        fText->clear();
}

void C_TEXT::setUTF16String(const PA_Unichar* units, uint32_t n)
{
    if (units)
        fText->assign(units, n);
    else
        fText->clear();
}

void C_TEXT::setUTF16String(const PA_Unistring* u)
{
    const PA_Unichar* text = u ? u->text : nullptr;
    const int32_t length = u ? u->length : 0;
    if (text && length > 0)
        fText->assign(text, size_t(length));
    else
        fText->clear();
}

void C_TEXT::setUTF8String(const CUTF8String* text)
{
    if (text)
        convertFromUTF8(text->data(), text->size(), *fText);
}

void C_TEXT::setUTF8String(const uint8_t* bytes, uint32_t n)
{
    if (bytes)
        convertFromUTF8(bytes, n, *fText);
}

void C_TEXT::copyUTF16String(CUTF16String* out) const
{
    if (out)
        *out = *fText;
}

void C_TEXT::copyUTF8String(CUTF8String* out) const
{
    if (out)
        convertToUTF8(fText->data(), fText->size(), *out);
}

void C_TEXT::copyPath(CUTF8String* out) const
{
    if (!out)
        return;
    CUTF8String utf8;
    std::optional<std::string> posix;
    if (convertToUTF8(fText->data(), fText->size(), utf8))
        posix = vemo::platform::HfsToPosix(Narrow(utf8));
    *out = posix ? Bytes(*posix) : CUTF8String();
}

void C_TEXT::convertPath()
{
    CUTF8String posix;
    copyPath(&posix);
    // Cleared after copyPath has read it and before decoding, so a failed decoding leaves an empty
    // text, not the old HFS path.
    fText->clear();
    convertFromUTF8(posix.data(), posix.size(), *fText);
}

void C_TEXT::copyUrlString(CUTF8String* out) const
{
    if (!out)
        return;
    CUTF8String posix;
    copyPath(&posix);
    // An empty path means the text gave no POSIX path, so no URL is asked for and the output is
    // empty.
    const auto url = posix.empty() ? std::nullopt : vemo::platform::FileUrlOfPosix(Narrow(posix));
    *out = url ? Bytes(*url) : CUTF8String();
}

void C_TEXT::copyPathString(CUTF8String* out) const
{
    if (!out)
        return;
    CUTF8String utf8;
    std::optional<std::string> hfs;
    // The reverse of copyUrlString, URL to POSIX to HFS; hfs stays unset when either step gives
    // nothing.
    if (convertToUTF8(fText->data(), fText->size(), utf8))
        if (const auto posix = vemo::platform::PosixOfFileUrl(Narrow(utf8)))
            hfs = vemo::platform::PosixToHfs(*posix);
    *out = hfs ? Bytes(*hfs) : CUTF8String();
}

void C_TEXT::setPath(const CUTF8String* posix)
{
    if (!posix)
        return;
    if (const auto hfs = vemo::platform::PosixToHfs(Narrow(*posix))) {
        const CUTF8String bytes = Bytes(*hfs);
        convertFromUTF8(bytes.data(), bytes.size(), *fText);
    }
}
