/*
 * Finds character sets by name, enum value or MIB number in one static table, hands out converters
 * between bytes and UTF-16, and recognises Unicode encodings from byte-order marks or byte
 * patterns. The lookups all scan the included table from its first row to the row whose fName is
 * null. A singleton owns twelve reference-counted converters for the common sets; the other sets
 * get a converter made on request. The two whole-string conversions borrow a shared converter or
 * retain one and release it after use. Mark parsing and guessing use only the constant tables
 * here, not the converters.
 */
#include "toolbox/foundation/VTextConverters.h"

#include <algorithm>
#include <cstring>

#include "toolbox/foundation/VASCII.h"
#include "toolbox/foundation/VBuiltInConverters.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/foundation/mac/XMacIntlMgr.h"
#include "toolbox/foundation/mac/XMacTextConverter.h"

namespace vemo {

namespace {

#include "toolbox/foundation/VTextConverters_Table.inc"

// Character-set names are ASCII: they compare with ASCII case folding, so
// that no dialect's collation rules (a Turkish dotless i) change a lookup.
bool EqualNames(const VString& name, const UniChar* tableName)
{
    const UniChar* text = name.GetCPointer();
    const int32 length = name.GetLength();
    int32 i = 0;
    // The loop ends at the end of the shorter text. `name` is bounded by its length and
    // `tableName` by its terminating zero, so neither is read past its end.
    for (; i < length && tableName[i] != 0; ++i) {
        if (FoldASCII(text[i]) != FoldASCII(tableName[i]))
            return false;
    }
    // Both texts must end together, or a mere prefix would match: "UTF" against "UTF-8" stops with
    // i == length, but tableName[3] is '-', so the answer is false.
    return i == length && tableName[i] == 0;
}

// Strict ordering for the binary search in EnumCharsets, with the same folding as EqualNames, so
// names differing only in ASCII case count as equal. When one name is a prefix of the other, the
// shorter sorts first.
bool LessNames(const VString& a, const VString& b)
{
    const UniChar* x = a.GetCPointer();
    const UniChar* y = b.GetCPointer();
    const int32 n = std::min(a.GetLength(), b.GetLength());
    for (int32 i = 0; i < n; ++i) {
        const UniChar cx = FoldASCII(x[i]);
        const UniChar cy = FoldASCII(y[i]);
        if (cx != cy)
            return cx < cy;
    }
    return a.GetLength() < b.GetLength();
}

// Matches against fUniName, while fName only marks the end of the table. The first matching row
// wins, so row order matters when names repeat; null means no match.
const VCharSetNameEntry* FindName(const VString& name)
{
    for (const VCharSetNameEntry* row = kCharSetTable; row->fName != nullptr; ++row) {
        if (EqualNames(name, row->fUniName))
            return row;
    }
    return nullptr;
}

// When several rows carry the same character set, the first one supplies its name and MIB number.
// Reordering such rows changes what GetNameFromCharSet answers.
const VCharSetNameEntry* FindCharSet(CharSet charSet)
{
    for (const VCharSetNameEntry* row = kCharSetTable; row->fName != nullptr; ++row) {
        if (row->fCharSet == charSet)
            return row;
    }
    return nullptr;
}

const VCharSetNameEntry* FindMIBEnum(int32 mibEnum)
{
    for (const VCharSetNameEntry* row = kCharSetTable; row->fName != nullptr; ++row) {
        if (row->fMIBEnum == mibEnum)
            return row;
    }
    return nullptr;
}

void ThrowConversion(const char* what)
{
    const VString text(what);
    _ThrowError(VE_CONVERSION_FAILED, &text);
}

// The UTF-32 little-endian mark begins with the two bytes of the UTF-16 little-endian mark, which
// dictates the order of the tests in ParseBOM.
const uint8 kBOM_UTF16BE[] = {0xFE, 0xFF};
const uint8 kBOM_UTF16LE[] = {0xFF, 0xFE};
const uint8 kBOM_UTF32BE[] = {0x00, 0x00, 0xFE, 0xFF};
const uint8 kBOM_UTF32LE[] = {0xFF, 0xFE, 0x00, 0x00};
const uint8 kBOM_UTF8[] = {0xEF, 0xBB, 0xBF};

// The well-formed UTF-8 of RFC 3629 as a state machine: the class of each
// byte, then 16 columns per state; state 0 accepts, state 1 rejects.
// clang-format off
const uint8 kUTF8ByteClass[256] = {
    // 0x00-0x7F
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 0x80-0x8F, 0x90-0x9F
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9,
    // 0xA0-0xBF
    7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
    // 0xC0-0xC1, 0xC2-0xDF
    8, 8, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
    // 0xE0, 0xE1-0xEC, 0xED, 0xEE-0xEF
    10, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 4, 3, 3,
    // 0xF0, 0xF1-0xF3, 0xF4, 0xF5-0xFF
    11, 6, 6, 6, 5, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,
};
// clang-format on

constexpr uint8 kUTF8Accept = 0;
// Guessing looks at no more than the first bytes.
constexpr size_t kGuessWindow = 2048;
// Every entry in row 1 of the state table is 1, so a rejection can never be undone by later bytes.
// That is why RunUTF8Machine may stop early.
constexpr uint8 kUTF8Reject = 1;

// clang-format off
const uint8 kUTF8States[9][16] = {
    {0, 1, 2, 3, 5, 8, 7, 1, 1, 1, 4, 6, 1, 1, 1, 1},
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
    {1, 0, 1, 1, 1, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1, 1},
    {1, 2, 1, 1, 1, 1, 1, 2, 1, 2, 1, 1, 1, 1, 1, 1},
    {1, 1, 1, 1, 1, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1},
    {1, 2, 1, 1, 1, 1, 1, 1, 1, 2, 1, 1, 1, 1, 1, 1},
    {1, 1, 1, 1, 1, 1, 1, 3, 1, 3, 1, 1, 1, 1, 1, 1},
    {1, 3, 1, 1, 1, 1, 1, 3, 1, 3, 1, 1, 1, 1, 1, 1},
    {1, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
};
// clang-format on

// The state after the bytes; stops at the first rejection.
uint8 RunUTF8Machine(const uint8* bytes, size_t count)
{
    // Three kinds of result are possible: accept, when the bytes end between characters (or there
    // are none); reject; and any other state, when they end inside a character that is well formed
    // so far. GuessCharsetWithNoBom relies on that third kind.
    uint8 state = kUTF8Accept;
    for (size_t i = 0; i < count; ++i) {
        state = kUTF8States[state][kUTF8ByteClass[bytes[i]]];
        if (state == kUTF8Reject)
            break;
    }
    return state;
}

}  // namespace

VTextConverters* VTextConverters::sInstance = nullptr;

// Builds the instance on the first call; later calls answer the same object.
VTextConverters* VTextConverters::Get()
{
    if (sInstance == nullptr)
        sInstance = new VTextConverters();
    return sInstance;
}

// Each converter is created with one reference, which this object keeps until its destructor. The
// UTF-32 converters made here take false; the big-endian ones, made on demand, take true.
VTextConverters::VTextConverters()
    : fSystemToUnicode(new XMacToUnicodeConverter(VTC_SYSTEM)),
      fSystemFromUnicode(new XMacFromUnicodeConverter(VTC_SYSTEM)), fNullToUnicode(new VToUnicodeConverter_Null()),
      fNullFromUnicode(new VFromUnicodeConverter_Null()), fSwapToUnicode(new VToUnicodeConverter_Swap()),
      fSwapFromUnicode(new VFromUnicodeConverter_Swap()), fRawToUnicode(new VToUnicodeConverter_UTF32_Raw(false)),
      fRawFromUnicode(new VFromUnicodeConverter_UTF32_Raw(false)),
      fUTF32ToUnicode(new VToUnicodeConverter_UTF32(false)), fUTF32FromUnicode(new VFromUnicodeConverter_UTF32(false)),
      fUTF8ToUnicode(new VToUnicodeConverter_UTF8()), fUTF8FromUnicode(new VFromUnicodeConverter_UTF8())
{
}

// Drops this object's own references instead of deleting, because callers of the Retain methods
// may still hold theirs.
VTextConverters::~VTextConverters()
{
    fSystemToUnicode->Release();
    fSystemFromUnicode->Release();
    fNullToUnicode->Release();
    fNullFromUnicode->Release();
    fSwapToUnicode->Release();
    fSwapFromUnicode->Release();
    fRawToUnicode->Release();
    fRawFromUnicode->Release();
    fUTF32ToUnicode->Release();
    fUTF32FromUnicode->Release();
    fUTF8ToUnicode->Release();
    fUTF8FromUnicode->Release();
}

const VCharSetNameEntry* VTextConverters::GetCharSetTable()
{
    return kCharSetTable;
}

// Names.

void VTextConverters::GetNameFromCharSet(CharSet charSet, VString& name) const
{
    // Cleared first, so an unknown character set leaves an empty name and not the caller's old
    // text.
    name.Clear();
    if (const VCharSetNameEntry* row = FindCharSet(charSet))
        name.AppendUniCString(row->fUniName);
}

CharSet VTextConverters::GetCharSetFromName(const VString& name) const
{
    const VCharSetNameEntry* row = FindName(name);
    return row != nullptr ? row->fCharSet : VTC_UNKNOWN;
}

int32 VTextConverters::GetMIBEnumFromCharSet(CharSet charSet) const
{
    const VCharSetNameEntry* row = FindCharSet(charSet);
    return row != nullptr ? row->fMIBEnum : 0;
}

int32 VTextConverters::GetMIBEnumFromName(const VString& name) const
{
    const VCharSetNameEntry* row = FindName(name);
    return row != nullptr ? row->fMIBEnum : 0;
}

// Several rows may share a number; the first decides. No row gives VTC_UNKNOWN.
CharSet VTextConverters::GetCharSetFromMIBEnum(int32 mibEnum) const
{
    const VCharSetNameEntry* row = FindMIBEnum(mibEnum);
    return row != nullptr ? row->fCharSet : VTC_UNKNOWN;
}

void VTextConverters::GetNameFromMIBEnum(int32 mibEnum, VString& name) const
{
    name.Clear();
    if (const VCharSetNameEntry* row = FindMIBEnum(mibEnum))
        name.AppendUniCString(row->fUniName);
}

// Fills two parallel vectors, sorted by name: charSets[i] belongs to names[i]. Each kept row is
// inserted at its sorted place, so the table itself need not be sorted.
void VTextConverters::EnumCharsets(std::vector<VString>& names, std::vector<CharSet>& charSets) const
{
    names.clear();
    charSets.clear();
    CharSet last = VTC_UNKNOWN;
    for (const VCharSetNameEntry* row = kCharSetTable; row->fName != nullptr; ++row) {
        // Only neighbouring rows are compared, so aliases of one set must stand together in the
        // table: rows A, A, B give two entries, but A, B, A would give three. The first row of a
        // run gives the name.
        if (row->fCharSet == last)
            continue;
        const VString name(row->fUniName);
        // Before the first name that is not less than it.
        const auto at = std::lower_bound(names.begin(), names.end(), name, LessNames);
        // The index must be taken before names.insert, which invalidates `at`. With names "A", "C"
        // and a new "B", `at` is index 1 and both vectors receive their entry there.
        charSets.insert(charSets.begin() + (at - names.begin()), row->fCharSet);
        names.insert(at, name);
        last = row->fCharSet;
    }
}

// Keeps table order and does not merge rows of the same character set, unlike EnumCharsets.
void VTextConverters::EnumWebCharsets(std::vector<VString>& names, std::vector<CharSet>& charSets) const
{
    names.clear();
    charSets.clear();
    for (const VCharSetNameEntry* row = kCharSetTable; row->fName != nullptr; ++row) {
        if (row->fWeb == 1) {
            names.emplace_back(row->fUniName);
            charSets.push_back(row->fCharSet);
        }
    }
}

// Converters.

VToUnicodeConverter* VTextConverters::_SharedToUnicode(CharSet charSet) const
{
    // The pointer is borrowed: no reference is added, so the caller must not release it without
    // retaining it first. Null means that no shared converter exists for the set.
    switch (charSet) {
        case VTC_UTF_16_BIGENDIAN: return fSwapToUnicode;
        case VTC_UTF_16: return fNullToUnicode;
        case VTC_UTF_32: return fUTF32ToUnicode;
        case VTC_UTF_32_RAW: return fRawToUnicode;
        case VTC_UTF_8: return fUTF8ToUnicode;
        case VTC_SYSTEM: return fSystemToUnicode;
        default: return nullptr;
    }
}

VFromUnicodeConverter* VTextConverters::_SharedFromUnicode(CharSet charSet) const
{
    switch (charSet) {
        case VTC_UTF_16_BIGENDIAN: return fSwapFromUnicode;
        case VTC_UTF_16: return fNullFromUnicode;
        case VTC_UTF_32: return fUTF32FromUnicode;
        case VTC_UTF_32_RAW: return fRawFromUnicode;
        case VTC_UTF_8: return fUTF8FromUnicode;
        case VTC_SYSTEM: return fSystemFromUnicode;
        default: return nullptr;
    }
}

// Never answers null, and the caller owns one reference that it must release. A shared converter
// is retained, a new one already carries its reference, and a set the system has no converter for
// gets the Void converter.
VToUnicodeConverter* VTextConverters::RetainToUnicodeConverter(CharSet charSet)
{
    if (VToUnicodeConverter* shared = _SharedToUnicode(charSet)) {
        shared->Retain();
        return shared;
    }
    switch (charSet) {
        case VTC_UTF_32_BIGENDIAN: return new VToUnicodeConverter_UTF32(true);
        case VTC_UTF_32_RAW_BIGENDIAN: return new VToUnicodeConverter_UTF32_Raw(true);
        case VTC_UNKNOWN: return new VToUnicodeConverter_Void();
        default: break;
    }
    VToUnicodeConverter* system = XMacIntlMgr::NewToUnicodeConverter(charSet);
    return system != nullptr ? system : new VToUnicodeConverter_Void();
}

// The mirror of RetainToUnicodeConverter, with the same ownership and the same Void fallback. A
// character set added to one of them normally needs its case in the other.
VFromUnicodeConverter* VTextConverters::RetainFromUnicodeConverter(CharSet charSet)
{
    if (VFromUnicodeConverter* shared = _SharedFromUnicode(charSet)) {
        shared->Retain();
        return shared;
    }
    switch (charSet) {
        case VTC_UTF_32_BIGENDIAN: return new VFromUnicodeConverter_UTF32(true);
        case VTC_UTF_32_RAW_BIGENDIAN: return new VFromUnicodeConverter_UTF32_Raw(true);
        case VTC_UNKNOWN: return new VFromUnicodeConverter_Void();
        default: break;
    }
    VFromUnicodeConverter* system = XMacIntlMgr::NewFromUnicodeConverter(charSet);
    return system != nullptr ? system : new VFromUnicodeConverter_Void();
}

bool VTextConverters::ConvertToVString(const void* bytes, size_t byteCount, CharSet charSet, VString& text)
{
    text.Clear();
    size_t read = 0;
    bool ok;
    if (charSet == VTC_UTF_16) {
        ok = fNullToUnicode->ConvertString(bytes, byteCount, &read, text);
    } else if (VToUnicodeConverter* shared = _SharedToUnicode(charSet)) {
        ok = shared->ConvertString(bytes, byteCount, &read, text);
    } else {
        // Only this branch holds a reference, so only this branch releases; the shared converters
        // above are borrowed.
        VToUnicodeConverter* converter = RetainToUnicodeConverter(charSet);
        ok = converter->ConvertString(bytes, byteCount, &read, text);
        converter->Release();
    }
    // Success with bytes left over is turned into a failure here. Five bytes of UTF-16 hold two
    // whole units and one stray byte, so read < byteCount. `text` is not cleared again, so callers
    // must go by the answer.
    if (ok && read < byteCount) {
        // A character cut by the end of the bytes (or an odd byte of UTF-16)
        // is not text: the conversion failed.
        ThrowConversion("the bytes end inside a character");
        ok = false;
    }
    return ok;
}

// Converts as much as the converter accepts into the caller's buffer. Unread units are not made an
// error here, unlike in ConvertToVString, so a caller should compare unitsRead with the text's
// length.
bool VTextConverters::ConvertFromVString(const VString& text, int32* unitsRead, void* buffer, size_t bufferBytes,
                                         size_t* bytesWritten, CharSet charSet)
{
    int32 read = 0;
    size_t written = 0;
    bool ok;
    // VTC_UTF_32 goes through the retaining branch, where RetainFromUnicodeConverter answers the
    // same shared converter with a reference added; the Release there balances it.
    VFromUnicodeConverter* shared = charSet == VTC_UTF_32 ? nullptr : _SharedFromUnicode(charSet);
    if (shared != nullptr) {
        ok = shared->Convert(text.GetCPointer(), text.GetLength(), &read, buffer, bufferBytes, &written);
    } else {
        VFromUnicodeConverter* converter = RetainFromUnicodeConverter(charSet);
        ok = converter->Convert(text.GetCPointer(), text.GetLength(), &read, buffer, bufferBytes, &written);
        converter->Release();
    }
    // Both counts are stored whether or not the conversion succeeded, and either pointer may be
    // null.
    if (unitsRead != nullptr)
        *unitsRead = read;
    if (bytesWritten != nullptr)
        *bytesWritten = written;
    return ok;
}

// Byte-order marks and guessing.

bool VTextConverters::ParseBOM(const void* bytes, size_t byteCount, size_t* bomBytes, CharSet* charSet)
{
    const auto* b = static_cast<const uint8*>(bytes);
    size_t size = 0;
    CharSet found = VTC_UNKNOWN;
    // Fewer than two bytes cannot hold a mark, so `bytes` is not read at all then. Each longer
    // comparison checks its own length first.
    if (byteCount >= 2) {
        if (byteCount >= 3 && std::memcmp(b, kBOM_UTF8, 3) == 0) {
            found = VTC_UTF_8;
            size = 3;
        } else if (byteCount >= 4 && std::memcmp(b, kBOM_UTF32LE, 4) == 0) {
            // The four-byte marks must be tried before the two-byte ones. FF FE 00 00 would
            // otherwise be taken for UTF-16 with a two-byte mark, while FF FE 41 00 fails here and
            // is correctly found as UTF-16 below.
            found = VTC_UTF_32;
            size = 4;
        } else if (byteCount >= 4 && std::memcmp(b, kBOM_UTF32BE, 4) == 0) {
            found = VTC_UTF_32_BIGENDIAN;
            size = 4;
        } else if (std::memcmp(b, kBOM_UTF16LE, 2) == 0) {
            found = VTC_UTF_16;
            size = 2;
        } else if (std::memcmp(b, kBOM_UTF16BE, 2) == 0) {
            found = VTC_UTF_16_BIGENDIAN;
            size = 2;
        }
    }
    // Without a mark the outputs become 0 and VTC_UNKNOWN, so a caller can skip bomBytes bytes in
    // either case.
    if (bomBytes != nullptr)
        *bomBytes = size;
    if (charSet != nullptr)
        *charSet = found;
    return size > 0;
}

// Answers a pointer to a static array that must not be freed, or null with size 0 for a set
// without a mark here, the raw UTF-32 sets included. The size is needed because the marks have no
// terminator and some contain zero bytes.
const uint8* VTextConverters::GetBOMForCharSet(CharSet charSet, size_t* bomBytes)
{
    const uint8* mark = nullptr;
    size_t size = 0;
    switch (charSet) {
        case VTC_UTF_16_BIGENDIAN:
            mark = kBOM_UTF16BE;
            size = 2;
            break;
        case VTC_UTF_16:
            mark = kBOM_UTF16LE;
            size = 2;
            break;
        case VTC_UTF_32_BIGENDIAN:
            mark = kBOM_UTF32BE;
            size = 4;
            break;
        case VTC_UTF_32:
            mark = kBOM_UTF32LE;
            size = 4;
            break;
        case VTC_UTF_8:
            mark = kBOM_UTF8;
            size = 3;
            break;
        default: break;
    }
    if (bomBytes != nullptr)
        *bomBytes = size;
    return mark;
}

// No bytes count as valid UTF-8. The whole input is checked, and a character cut at the end gives
// false, since nothing says that more bytes follow.
bool VTextConverters::DetectUTF8(const uint8* bytes, int32 byteCount)
{
    if (bytes == nullptr || byteCount <= 0)
        return true;
    return RunUTF8Machine(bytes, static_cast<size_t>(byteCount)) == kUTF8Accept;
}

bool VTextConverters::GuessCharsetWithNoBom(const void* bytes, int32 byteCount, CharSet* charSet, bool tryUTF8)
{
    if (bytes == nullptr || byteCount <= 0 || charSet == nullptr)
        return false;
    const auto* b = static_cast<const uint8*>(bytes);
    // `charSet` is input as well as output: the caller's present assumption is read here and
    // steers the test for plain text below.
    const CharSet current = *charSet;
    CharSet guess = VTC_UNKNOWN;
    if (byteCount >= 4) {
        // Looks for ASCII-range text in UTF-16 by where the zeros fall in the first four bytes: 41
        // 00 42 00 suggests little-endian, 00 41 00 42 big-endian.
        if (b[0] != 0 && b[1] == 0 && b[2] != 0 && b[3] == 0) {
            guess = VTC_UTF_16;
        } else if (b[0] == 0 && b[1] != 0 && b[2] == 0 && b[3] != 0) {
            guess = VTC_UTF_16_BIGENDIAN;
        } else if (current == VTC_UTF_16_BIGENDIAN || current == VTC_UTF_16) {
            // An assumed UTF-16 is doubted when the first four bytes are all non-zero ASCII, such
            // as 41 42 43 44: two UTF-16 units of Latin text would have shown zeros.
            const bool plain = std::all_of(b, b + 4, [](uint8 c) { return c >= 0x01 && c <= 0x7F; });
            if (plain)
                guess = VTC_UTF_8;
        }
    }
    if (tryUTF8) {
        const size_t inspected = std::min<size_t>(static_cast<size_t>(byteCount), kGuessWindow);
        const uint8 state = RunUTF8Machine(b, inspected);
        // A character that the window cuts is no fault of the bytes.
        if (state == kUTF8Accept || (state != kUTF8Reject && inspected < static_cast<size_t>(byteCount)))
            guess = VTC_UTF_8;
    }
    // Without a guess the caller's value stays as it was.
    if (guess == VTC_UNKNOWN)
        return false;
    *charSet = guess;
    return true;
}

}  // namespace vemo
