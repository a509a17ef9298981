#include "toolbox/foundation/mac/XMacIntlMgr.h"

#include <string>

#include "platform/CaseMapping.h"
#include "platform/Locale.h"
#include "toolbox/foundation/VIntlMgr.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/foundation/mac/XMacTextConverter.h"

namespace vemo {

XMacIntlMgr::~XMacIntlMgr() = default;

std::shared_ptr<const platform::Locale> XMacIntlMgr::GetLocale() const
{
    // Made once by the task that owns the manager.
    if (fLocale == nullptr)
        fLocale = CreateLocale(fDialect);
    return fLocale;
}

std::shared_ptr<const platform::Locale> XMacIntlMgr::CreateLocale(uint32 dialect)
{
    VString tag;
    VIntlMgr::GetBCP47LanguageCode(dialect, tag);
    return platform::Locale::Create(to_string(tag));
}

bool XMacIntlMgr::ToUpperLowerCase(const UniChar* source, int32 length, UniChar* destination,
                                   int32& destinationLength, bool upper)
{
    const int32 mapped = platform::MapCase(source, length, destination, destinationLength, upper);
    destinationLength = mapped < 0 ? 0 : mapped;
    return mapped > 0 || length == 0;
}

VToUnicodeConverter* XMacIntlMgr::NewToUnicodeConverter(CharSet charSet)
{
    auto* converter = new XMacToUnicodeConverter(charSet);
    if (!converter->IsValid()) {
        converter->Release();
        return nullptr;
    }
    return converter;
}

VFromUnicodeConverter* XMacIntlMgr::NewFromUnicodeConverter(CharSet charSet)
{
    auto* converter = new XMacFromUnicodeConverter(charSet);
    if (!converter->IsValid()) {
        converter->Release();
        return nullptr;
    }
    return converter;
}

}  // namespace vemo
