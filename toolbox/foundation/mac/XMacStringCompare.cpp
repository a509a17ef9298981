/*
 * Pairs a locale with a platform collation and searches and orders UTF-16 text with them. Each
 * constructor settles fLocale first and fCollation after it; without a locale there is no
 * collation, so searches find nothing and comparisons use the code unit order defined here.
 */
#include "toolbox/foundation/mac/XMacStringCompare.h"

#include <algorithm>

#include "platform/Locale.h"
#include "toolbox/foundation/mac/XMacIntlMgr.h"

namespace vemo {

namespace {

bool Readable(const UniChar* text, int32 length)
{
    return length >= 0 && (text != nullptr || length == 0);
}

}  // namespace

int32 XMacStringCompare::_FallbackOrder(const UniChar* a, int32 aLength, const UniChar* b, int32 bLength)
{
    const bool aReadable = Readable(a, aLength);
    // If neither text can be read the answer is -1, never 0, so two unreadable texts do not count
    // as equal.
    if (!aReadable || !Readable(b, bLength))
        return aReadable ? 1 : -1;
    const int32 common = std::min(aLength, bLength);
    for (int32 i = 0; i < common; ++i) {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    }
    // With the common part equal, the shorter text comes first: "ab" before "abc".
    return aLength == bLength ? 0 : aLength < bLength ? -1 : 1;
}

XMacStringCompare::XMacStringCompare(const XMacIntlMgr& manager) : fLocale(manager.GetLocale())
{
    _MakeCollation();
}

XMacStringCompare::XMacStringCompare(uint32 dialect) : fLocale(XMacIntlMgr::CreateLocale(dialect))
{
    _MakeCollation();
}

XMacStringCompare::XMacStringCompare(const XMacStringCompare& other)
{
    if (other.fLocale != nullptr)
        fLocale = platform::Locale::Create(other.fLocale->GetTag());
    if (other.fCollation != nullptr)
        fCollation = other.fCollation->Clone();
    // Rules cloned without a locale beside them are dropped, so that the copy reports itself as
    // not valid.
    if (fLocale == nullptr)
        fCollation.reset();
}

XMacStringCompare::~XMacStringCompare() = default;

void XMacStringCompare::_MakeCollation()
{
    if (fLocale != nullptr)
        fCollation = platform::Collation::Create(*fLocale);
}

int32 XMacStringCompare::FindString(const UniChar* text, int32 textLength, const UniChar* pattern, int32 patternLength,
                                    bool sensitive, int32* matchLength) const
{
    int32 position = 0;
    int32 length = 0;
    const bool found = fCollation != nullptr &&
                       fCollation->Find(text, textLength, pattern, patternLength, sensitive, position, length);
    if (matchLength != nullptr)
        *matchLength = found ? length : 0;
    // The platform position counts from 0; adding 1 leaves 0 free to mean not found.
    return found ? position + 1 : 0;
}

}  // namespace vemo
