#pragma once
// The toolbox's text: UTF-16 code units with a signed 32-bit length, always
// NUL-terminated, and the value of kind 10.
//
// Short text lives in a buffer inside the object (VStr<N> fixes its size);
// longer text lives in a counted heap block that copies share and that the
// first write to a shared block copies (copy on write). A string can also be
// laid over a buffer it does not own: a caller's buffer, a constant literal
// (CVSTR_struct) or the block of a VInlineString record. Every write goes
// through _MakeWritable (a one-unit append by a shorter road, same rules),
// which copies the text whenever writing in place could touch shared text.
//
// Positions are 1-based; lengths and counts are in code units.

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "toolbox/foundation/VInlineString.h"
#include "toolbox/foundation/VMemoryBuffer.h"
#include "toolbox/values/VValueSingle.h"

namespace vemo {

class VArrayString;
class VCollator;
class VIntlMgr;
class VJSONObject;
class VJSONValue;
class VString_info;
class VValueBag;
struct VStringTestAccess;

// How line breaks are written: left as they are, CR LF, CR or LF.
enum ECarriageReturnMode : int32 {
    eCRM_NATIVE = 1,
    eCRM_CRLF = 2,
    eCRM_CR = 3,
    eCRM_LF = 4,
};

// Options of the JSON text forms that strings look at.
inline constexpr uint32 kJSONOptionQuoted = 0x01;          // between double quotes
inline constexpr uint32 kJSONOptionRaw = 0x10;             // no escaping, no unescaping
inline constexpr uint32 kJSONOptionEscapeAmpApos = 0x400;  // also '&' and '\''

class VString : public VValueSingle {
public:
    // Empty, not null, dirty, on the inline buffer.
    constexpr VString() : fString(fInline) {}
    // Empty; null when `null` is true.
    explicit VString(bool null);
    // Shares the source's counted block, otherwise copies the text; keeps the
    // source's null flag.
    VString(const VString& other);
    // Takes over the source's own counted block, leaving it empty on its
    // inline buffer; any other buffer is copied.
    VString(VString&& other) noexcept;
    // One code unit (0 included).
    explicit VString(UniChar c);
    // `count` code units; a negative count leaves the string empty (VE_STRING_ALLOC_FAILED).
    VString(const UniChar* units, int32 count);
    // A NUL-terminated run of code units; null gives an empty string.
    VString(const UniChar* units);
    // NUL-terminated UTF-32 text.
    VString(const wchar_t* text);
    // A C string: plain ASCII is copied byte for byte, anything else is
    // decoded as UTF-8.
    VString(const char* text);
    // Bytes in a character set (FromBlock).
    VString(const void* bytes, size_t size, CharSet charSet);
    // Laid over a caller's buffer without copying: the string writes into it
    // while its capacity (byteSize / 2 - 1 units, or `length` when byteSize
    // is all ones) suffices and never frees it. Null gives a null string.
    VString(UniChar* buffer, int32 length, size_t byteSize);
    // Shares the record's block (one more reference).
    explicit VString(const VInlineString& record);
    // Laid over the record's block without a reference of its own; the first
    // write copies the text into a block of the string's own.
    VString(const VInlineString& record, bool borrow);
    ~VString() override;

    // A new heap string whose inline buffer holds `inlineCapacity` code units
    // plus the terminator; delete it through its virtual destructor.
    static VString* NewString(int32 inlineCapacity);

    static void* operator new(size_t size);
    static void* operator new(size_t, void* place) noexcept { return place; }
    static void operator delete(void* block);
    static void operator delete(void*, void*) noexcept {}

    // Plain reads of the fields.
    int32 GetLength() const { return fLength; }
    bool IsEmpty() const { return fLength == 0; }
    int32 GetCapacity() const { return fMaxLength; }
    int32 GetInlineCapacity() const { return fInlineCapacity; }
    const UniChar* GetCPointer() const { return fString; }

    // A buffer of at least `capacity` code units that the caller may write
    // into directly, followed by Validate; null when the room cannot be had
    // (VE_STRING_ALLOC_FAILED). The current text is kept.
    UniChar* GetCPointerForWrite(int32 capacity);
    // After a direct write: sets the length, writes the terminator, clears the
    // null flag and sets the dirty flag; false for n outside 0..capacity.
    bool Validate(int32 n);

    // The block size in code units that growth gives for a request of n; 0
    // when no block can be made.
    static int64 ComputeProgressiveResize(int32 currentLength, int32 n);
    // Code units before the first 0; 0 for null.
    static int32 UniCStringLength(const UniChar* units);

    // Hands a counted block with one reference to a VInlineString record:
    // this string's block when it can be shared, else a new copy (whose
    // capacity is the length); null with 0 and 0 for empty or null text or
    // when the copy cannot be had.
    UniChar* RetainBuffer(int32* length, int32* capacity) const;
    // Fills `record` with RetainBuffer.
    void RetainBuffer(VInlineString& record) const;
    // Drops the record's reference and empties it.
    static void ReleaseInlineString(VInlineString& record);
    // Adds one reference to the record's block (a copy of the record then
    // holds its own).
    static void RetainInlineString(const VInlineString& record);

    // Assignment. A null source makes this string null; a counted block is
    // shared; any other text is copied. The string ends not null and dirty.
    void FromString(const VString& other) override;
    void FromString(const VInlineString& record);
    // Replaces the text (the units may lie inside this string); a negative
    // count or a failed growth leaves the string unchanged.
    void FromUniString(const UniChar* units, int32 count);
    VString& operator=(const VString& other)
    {
        FromString(other);
        return *this;
    }
    VString& operator=(VString&& other) noexcept;
    // Exchanges the texts; each null flag goes with its text. When a text
    // cannot be placed (VE_STRING_ALLOC_FAILED) both strings stay as they were.
    void Swap(VString& other);
    VString* Clone() const override;

    // Empty, not null, dirty, back on the inline buffer.
    void Clear() override;

    // Single code units. GetUniChar answers 0 outside 1..length.
    UniChar GetUniChar(int32 pos) const;
    // Keeps the null and dirty flags; false outside 1..length or on failure.
    bool SetUniChar(int32 pos, UniChar c);
    void FromUniChar(UniChar c);

    VString& AppendUniChar(UniChar c)
    {
        // The common case, kept inline: room left in a buffer that is known
        // to be this string's own, the string dirty and not null. Only plain
        // fields are read (no flags, no reference count, no atomic), so that
        // nothing orders the compiler to read them again at every unit;
        // everything else is the slow path's business.
        const int32 length = fLength;
        if (length < fAppendRoom) {
            // Two stores of code units, never one through memcpy: a store
            // of UniChar cannot alias the length, the room or the pointer,
            // so that the compiler keeps them in registers across a loop of
            // appends (a memcpy store may alias anything and makes it read
            // all three from memory again at every unit). The compiler joins
            // the two stores into one.
            UniChar* const units = fString;
            units[length] = c;
            units[length + 1] = 0;
            fLength = length + 1;
            return *this;
        }
        return _AppendUniCharSlow(c);
    }
    VString& AppendUniChars(const UniChar* units, int32 count);
    VString& AppendUniCString(const UniChar* units);
    VString& AppendString(const VString& other);
    VString& AppendCString(const char* text);
    VString& operator+=(const VString& other) { return AppendString(other); }
    VString& operator+=(UniChar c) { return AppendUniChar(c); }

    // Before pos; appends when pos is past the end; nothing for pos <= 0 (or
    // for the code unit 0).
    void Insert(UniChar c, int32 pos);
    void Insert(const VString& text, int32 pos);
    // count units at pos, cut at the end; nothing for pos outside 1..length
    // or a negative count.
    void Remove(int32 pos, int32 count);
    // count units at pos replaced by text, cut at the end; nothing for
    // count <= 0 or pos outside 1..length.
    void Replace(const VString& text, int32 pos, int32 count);
    // Cuts to n units (0 for negative n); with the flag a high surrogate left
    // last is cut too. Keeps the null and dirty flags.
    void Truncate(int32 n, bool dropLoneHighSurrogate = false);
    // Keeps count units from pos in place; pos is clamped to 1..length + 1
    // and count to what remains.
    void SubString(int32 pos, int32 count);
    VString GetSubString(int32 pos, int32 count) const;
    void GetSubString(int32 pos, int32 count, VString& out) const;
    VString Before(int32 pos) const;
    VString After(int32 pos) const;

    // Linguistic operations through the current task's intl manager: true
    // compares case and diacritics, false ignores both.
    bool EqualToString(const VString& other, bool diacritical) const;
    CompareResult CompareToString(const VString& other, bool diacritical) const;
    bool EqualToString_Like(const VString& pattern, bool diacritical) const;
    CompareResult CompareToString_Like(const VString& pattern, bool diacritical) const;
    bool BeginsWith(const VString& other, bool diacritical) const;
    bool EndsWith(const VString& other, bool diacritical) const;
    // Position of the first match at or after start, or 0; 0 for start
    // outside 1..length + 1.
    int32 Find(const VString& pattern, int32 start = 1, bool diacritical = false) const;

    // Raw operations on code units; no locale.
    bool EqualToStringRaw(const VString& other) const;
    CompareResult CompareToStringRaw(const VString& other) const;
    CompareResult CompareToStringRawCase(const VString& other) const;
    bool EqualToUSASCIICString(const char* text) const;
    bool BeginsWithRawString(const VString& other) const;
    bool EndsWithRawString(const VString& other) const;
    int32 FindRawString(const VString& pattern, int32 start = 1) const;
    static int32 FindRawString(const UniChar* text, int32 length, const UniChar* pattern, int32 patternLength);
    int32 FindUniChar(UniChar c, int32 start = 1, bool backward = false) const;

    // Search and replace; each answers the string itself.
    VString& Exchange(const VString& pattern, const VString& replacement, int32 start = 1, int32 maxCount = kMaxInt32,
                      bool diacritical = false, VCollator* collator = nullptr);
    VString& ExchangeRawString(const VString& pattern, const VString& replacement, int32 start = 1,
                               int32 maxCount = kMaxInt32, int32* replaced = nullptr);
    VString& Exchange(UniChar from, UniChar to, int32 start = 1, int32 maxCount = kMaxInt32);

    // Longest common subsequence over this string's length, 0 to 1.
    double SimilarToString(const VString& other) const;

    // Value comparisons (the flag distinguishes case and diacritics).
    CompareResult CompareTo(const VValueSingle& other, bool diacritical) const override;
    CompareResult CompareToSameKind(const VValue* other, bool diacritical) const override;
    CompareResult CompareBeginingToSameKind(const VValue* other, bool diacritical) const override;
    bool EqualToSameKind(const VValue* other, bool diacritical) const override;
    CompareResult CompareToSameKindPtr(const void* data, bool diacritical) const override;
    CompareResult Swap_CompareToSameKindPtr(const void* data, bool diacritical) const override;
    CompareResult CompareBeginingToSameKindPtr(const void* data, bool diacritical) const override;
    CompareResult IsTheBeginingToSameKindPtr(const void* data, bool diacritical) const override;
    bool EqualToSameKindPtr(const void* data, bool diacritical) const override;
    CompareResult CompareToSameKind_Like(const VValue* other, bool diacritical) const override;
    CompareResult CompareBeginingToSameKind_Like(const VValue* other, bool diacritical) const override;
    bool EqualToSameKind_Like(const VValue* other, bool diacritical) const override;
    CompareResult CompareToSameKindPtr_Like(const void* data, bool diacritical) const override;
    CompareResult Swap_CompareToSameKindPtr_Like(const void* data, bool diacritical) const override;
    CompareResult CompareBeginingToSameKindPtr_Like(const void* data, bool diacritical) const override;
    CompareResult IsTheBeginingToSameKindPtr_Like(const void* data, bool diacritical) const override;
    bool EqualToSameKindPtr_Like(const void* data, bool diacritical) const override;
    bool Swap_EqualToSameKindPtr_Like(const void* data, bool diacritical) const override;
    CompareResult CompareToSameKindWithOptions(const VValue* other, const VCompareOptions& options) const override;
    bool EqualToSameKindWithOptions(const VValue* other, const VCompareOptions& options) const override;
    CompareResult CompareToSameKindPtrWithOptions(const void* data, const VCompareOptions& options) const override;
    bool EqualToSameKindPtrWithOptions(const void* data, const VCompareOptions& options) const override;
    CompareResult Swap_CompareToSameKindPtrWithOptions(const void* data, const VCompareOptions& options) const override;

    // The value of kind 10.
    const VValueInfo* GetValueInfo() const override;
    bool FromValueSameKind(const VValue* other) override;
    void GetString(VString& out) const override;
    void GetValue(VValueSingle& out) const override;
    void FromValue(const VValueSingle& value) override;

    // Packed form: a signed 32-bit count n, then n code units in the
    // machine's byte order. WriteToPtr never writes more than maxBytes (0:
    // no limit) and cuts the text to what fits.
    const void* LoadFromPtr(const void* data, bool reserved) override;
    void* WriteToPtr(void* data, bool reserved, size_t maxBytes) const override;
    size_t GetSpace(uint64& extra, size_t maxBytes) const override;

    // Stream form: the 32-bit value -length, then the code units, both in the
    // stream's byte order. Reading also accepts the older form (a positive
    // count, a kind word, the text and its terminator). Both answer the
    // stream's error; a read that could not deliver the whole text answers an
    // error too.
    VError ReadFromStream(VStream* stream, int32 param = 0) override;
    VError WriteToStream(VStream* stream, int32 param = 0) const override;
    // An upper bound of the stream size.
    size_t GetSizeInStream() const;

    // Bytes in a character set. UTF-16 (both orders), UTF-32 (both orders)
    // and UTF-8 decode the whole block, malformed input becoming U+FFFD;
    // every other set goes through its converter (VTextConverters), which
    // leaves a character cut by the end unread. A set without a converter
    // pushes VE_CONVERSION_FAILED and leaves the string empty. Answer the bytes used.
    size_t FromBlock(const void* bytes, size_t size, CharSet charSet);
    size_t AppendBlock(const void* bytes, size_t size, CharSet charSet);
    // Writes the text into the caller's buffer, as much as fits; with
    // `terminate` a 0 follows, with `lengthPrefix` the first unit (UTF-16) or
    // byte (other sets) holds the amount written. Answers the bytes of text.
    size_t ToBlock(void* buffer, size_t size, CharSet charSet, bool terminate, bool lengthPrefix) const;
    void FromCString(const char* text);
    // The four bytes of a code, big-endian, decoded as UTF-8.
    void FromOsType(uint32 code);
    VString& AppendOsType(uint32 code);

    // ---- Numbers ------------------------------------------------------
    // Decimal text: ASCII digits, '-' for negative values, nothing else.
    VString& AppendLong(int32 value);
    VString& AppendLong8(int64 value);
    VString& AppendULong8(uint64 value);
    // The "%.14G" text of the value, always with '.' as decimal point.
    VString& AppendReal(double value);
    // Replace the text by the value's text (a buffer of up to 32 code units
    // is kept).
    void FromLong(int32 value) override;
    void FromWord(int16 value) override;
    void FromByte(char value) override;
    void FromLong8(int64 value) override;
    virtual void FromULong8(uint64 value);
    void FromReal(double value) override;
    // "true" or "false".
    void FromBoolean(uint8 value) override;
    // Upper-case hexadecimal without leading zeros; with `prefix`, "0x"
    // and the digits padded (8-bit values to 2; 32-bit to 4 or 8; 64-bit to
    // 4, 8 or 16). Negative values are written as their two's complement.
    void FromHexLong(long long value, bool prefix = false);
    void FromHexLong(unsigned long long value, bool prefix = false);
    void FromHexLong(int value, bool prefix = false);
    void FromHexLong(unsigned int value, bool prefix = false);
    void FromHexLong(unsigned char value, bool prefix = false);
    void FromHexLong(char value, bool prefix = false);

    // Readers of the whole text; none pushes an error. GetLong8 adds up the
    // digits (wrapping), takes a '-' seen before any non-zero digit as the
    // sign, stops at the decimal separator and skips everything else.
    int64 GetLong8() const override;
    // GetLong8 when it fits, else 0.
    int32 GetLong() const override;
    int16 GetWord() const override;
    // The text read as a C real number ('.' as decimal point whatever the
    // locale; leading white space, a sign, decimal and hexadecimal forms,
    // inf and nan; the rest ignored); 0 without a number. `overflow`, when
    // given, tells whether the value lay outside the range of a double.
    double GetReal() const override;
    double GetRealCheckOverflow(bool* overflow) const;
    // The same reading of `length` code units that need not be a string.
    static double RealFromUnits(const UniChar* units, int32 length, bool* overflow = nullptr);
    // True for "true" with case and diacritics ignored.
    uint8 GetBoolean() const override;
    // Hexadecimal digits accumulated, every other code unit skipped.
    uint64 GetHexLong() const;
    // The first 4 bytes of the UTF-8 text, padded with spaces, big-endian.
    uint32 GetOsType() const;

    // The value's text (through a VStr<255>) appended.
    VString& AppendValue(const VValueSingle& value);

    // ---- Byte blocks and line endings ----------------------------------
    // A byte-order mark chooses the set (and is skipped); else the set is
    // guessed from the bytes, else `charSet` is used. Answers the set used.
    CharSet FromBlockWithOptionalBOM(const void* bytes, size_t size, CharSet charSet);
    // Replaces the buffer's contents by the text in the set; false when the
    // set has no converter or the conversion fails.
    bool ToBuffer(VMemoryBuffer<>& out, CharSet charSet) const;
    // The mode of the first line break, or `fallback` when there is none.
    ECarriageReturnMode GetCarriageReturnMode(ECarriageReturnMode fallback) const;
    // Rewrites every line break (CR LF, lone CR, lone LF) to the mode; keeps
    // the null and dirty flags.
    void ConvertCarriageReturns(ECarriageReturnMode mode);
    // The same on text held in a buffer, in code units of the set's width
    // (16 bits for both UTF-16 orders, 32 bits for both UTF-32 orders, bytes
    // otherwise; nothing for set 0). The buffer grows when needed.
    static void ConvertCarriageReturns(VMemoryBuffer<>& buffer, CharSet charSet, ECarriageReturnMode mode);

    // ---- Formatting ----------------------------------------------------
    // printf-style formats; "%S" takes a VString*, "%A" a VValueSingle* and
    // "%V" a VObject*, printed as the object's text. The C-formatted part is
    // cut at 1,023 bytes; reals use '.' whatever the locale.
    VString& _Printf(const char* format, va_list arguments);
    VString& AppendPrintf(const char* format, ...);
    VString& Printf(const char* format, ...);
    VString& VPrintf(const char* format, va_list arguments);
    // Replace each "{name}" by the text of the bag's attribute or the
    // object's property of that name ("{{" and "name}}" are kept, as are
    // empty names and names holding a space); a missing one is removed when
    // `removeMissing` is set, else kept.
    VString& Format(const VValueBag* bag, bool removeMissing = false);
    VString& Format(const VJSONObject* object, bool removeMissing = false);
    // out becomes this template with each "{{path}}" replaced by the text of
    // the object's property at that path.
    void FormatWithTemplate(const VJSONObject* object, VString& out) const;

    // ---- Text forms ----------------------------------------------------
    // Escapes the five XML characters. Code units XML 1.0 does not allow
    // (controls other than tab, LF and CR, U+FFFE, U+FFFF, lone surrogates)
    // become U+FFFD; with `escapeControls` DEL becomes "&#x7F;".
    void TranscodeToXML(bool escapeControls = false);
    // Undoes the five entities and "&#x...;" references (a value above
    // U+FFFF becomes its surrogate pair); others are left as they stand.
    void TranscodeFromXML();
    void GetXMLString(VString& out, uint32 options) const override;
    bool FromXMLString(const VString& text) override;
    // JSON string text; VE_STRING_ALLOC_FAILED when it cannot be held.
    VError GetJSONString(VString& out, uint32 options) const override;
    // Undoes the JSON escapes; a "\u" without four hexadecimal digits
    // answers VE_INVALID_PARAMETER (pushed) and leaves the string as it was.
    VError FromJSONString(const VString& text, uint32 options) override;
    VError GetJSONValue(VJSONValue& value, uint32 options) const override;
    VError FromJSONValue(const VJSONValue& value) override;
    // A UUID as its text, and back.
    void GetVUUID(VUUID& uuid) const override;
    void FromVUUID(const VUUID& uuid) override;
    // Times and durations read from this text and written as their text,
    // each in its own kind's string form.
    void GetTime(VTime& time) const override;
    void GetDuration(VDuration& duration) const override;
    void FromTime(const VTime& time) override;
    void FromDuration(const VDuration& duration) override;
    // '_' first when the text starts with a digit, then only $ _ 0-9 A-Z a-z.
    void GetCleanJSName(VString& out) const;

    // Base64 (`url` selects the URL-safe alphabet).
    bool EncodeBase64(const void* bytes, size_t size, bool url = false);
    bool EncodeBase64(CharSet charSet, bool url = false);
    bool DecodeBase64(VMemoryBuffer<>& out, bool url = false) const;
    bool DecodeBase64(CharSet charSet, bool url = false);

    // The pieces between separators; true when one was found.
    bool GetSubStrings(UniChar separator, std::vector<VString>& out, bool keepEmpty = false,
                       bool trimSpaces = false) const;
    // The same pieces into an array value, emptied first.
    bool GetSubStrings(UniChar separator, VArrayString& out, bool keepEmpty = false, bool trimSpaces = false) const;
    bool GetSubStrings(const VString& separator, std::vector<VString>& out, bool keepEmpty = false,
                       bool trimSpaces = false, bool diacritical = false) const;
    bool Join(const std::vector<VString>& items, const VString& separator);
    bool Join(const std::vector<VString>& items, UniChar separator);

    void TrimUniChar(UniChar c);
    // White space is what the intl manager calls space, else space and tab.
    // `reserved` goes to VIntlMgr::IsSpace, which does not use it.
    void RemoveWhiteSpaces(bool leading = true, bool trailing = true, int32* removedLeading = nullptr,
                           int32* removedTrailing = nullptr, VIntlMgr* intl = nullptr, bool reserved = false);
    // `reserved` goes to VIntlMgr::ToUpperLowerCase, which does not use it.
    void ToUpperCase(bool reserved = false);
    void ToLowerCase(bool reserved = false);
    // Kept for callers of the older interface: texts are neither composed
    // nor decomposed here.
    void Compose() {}
    void Decompose() {}
    // DDDD-DD-DD; !!DDDD-DD-DD!!.
    bool IsISODate() const;
    bool IsNonAmbigousDate() const;
    bool IsStringValid() const;

    // A process-wide empty string.
    static const VString sEmpty;
    static const VString_info sInfo;

    static constexpr int32 kMaxInt32 = 0x7FFFFFFF;

protected:
    struct InlineCapacityTag {};
    // For subclasses whose inline buffer holds `inlineCapacity` code units
    // plus the terminator right after this object's own slot.
    VString(int32 inlineCapacity, InlineCapacityTag);
    // Laid over a constant literal: the first write copies it.
    VString(const UniChar* literal, int32 length, InlineCapacityTag);

    void DoNullChanged() override;
    void DoDirtyChanged() override;

    // Buffer primitives.
    bool _ReallocBuffer(int32 n, bool keep);
    // The counted block with one more reference, or null.
    UniChar* _RetainBuffer() const;
    // Releases the buffer by the release rule; the fields are left as they are.
    void _ReleaseBuffer();
    // Back on the inline buffer with length 0; the flags are left.
    void _Clear();

private:
    friend struct VStringTestAccess;

    // Bits of the flags byte that describe a buffer other than the inline one.
    static constexpr uint8 kFlagNotOwned = 0x10;   // never freed nor released
    static constexpr uint8 kFlagReadOnly = 0x20;   // a constant literal
    static constexpr uint8 kFlagUncounted = 0x40;  // no reference count
    static constexpr uint8 kBufferFlags = kFlagNotOwned | kFlagReadOnly | kFlagUncounted;

    UniChar* _InlineBuffer() const
    {
        // Subclasses extend the inline buffer past the declared slot; the
        // address is taken without the slot's bounds.
        return reinterpret_cast<UniChar*>(reinterpret_cast<std::uintptr_t>(&fInline[0]));
    }
    bool _IsInline() const { return fString == _InlineBuffer(); }
    // A counted block that may be shared by reference.
    bool _IsCountedBlock() const { return !_IsInline() && (fFlags & kFlagUncounted) == 0; }
    // Whether the buffer may be written without copying it first.
    bool _CanWriteInPlace() const
    {
        if (_IsInline())
            return true;
        if ((fFlags & kFlagReadOnly) != 0)
            return false;
        if ((fFlags & kFlagUncounted) != 0)
            return true;  // an owned block without count, or a caller's buffer
        if ((fFlags & kFlagNotOwned) != 0)
            return false;  // a block borrowed from a VInlineString record
        return _BlockRefCount(fString, fMaxLength) < 2;
    }
    // The buffer that the text of a number is rendered into, writable for
    // `count` code units: a small buffer this string may write is kept,
    // anything else goes back to the inline buffer first. Null, the string
    // unchanged, when the room cannot be had. The caller writes the units,
    // then calls _SetRendered.
    UniChar* _RenderTarget(int32 count)
    {
        if (count <= fMaxLength && (fLength == 0 || _IsInline() || fMaxLength <= kRenderKeptCapacity) &&
            _CanWriteInPlace())
            return fString;
        return _RenderTargetSlow(count);
    }
    UniChar* _RenderTargetSlow(int32 count);
    // Buffers of up to this many code units are kept when a number replaces
    // the text, so that the common case needs no allocation.
    static constexpr int32 kRenderKeptCapacity = 32;
    void _SetRendered(int32 count)
    {
        _SetText(count);
        _Changed();
    }
    // Back on the empty inline buffer without releasing the buffer, which
    // another string has taken over.
    void _ForgetBuffer();
    // The one door of every write: afterwards the buffer is the string's own
    // and holds at least n code units (with `keep`, the text too). False, the
    // string unchanged, when that cannot be had.
    bool _MakeWritable(int32 n, bool keep);
    void _SetText(int32 length)
    {
        fLength = length;
        fString[length] = 0;
    }
    void _Changed()
    {
        if (IsNull())
            SetNull(false);
        fFlags |= kValueFlagDirty;
    }
    bool _AppendUnits(const UniChar* units, int32 count);
    bool _AppendDecoded(const void* bytes, size_t size, CharSet charSet, size_t* used);

    static UniChar* _NewBlock(size_t units, OsType tag);
    static void _ReleaseBlock(UniChar* block, int32 capacity);
    static void _RetainBlock(UniChar* block, int32 capacity);
    // A block's count lies in the two code-unit slots from (capacity with its
    // lowest bit cleared) + 2, so that it is 4-byte aligned.
    static int32* _CountSlot(const UniChar* block, int32 capacity)
    {
        return reinterpret_cast<int32*>(const_cast<UniChar*>(block) + ((capacity & ~1) + 2));
    }
    static int32 _BlockRefCount(const UniChar* block, int32 capacity)
    {
        return std::atomic_ref<int32>(*_CountSlot(block, capacity)).load(std::memory_order_acquire);
    }
    // AppendUniChar past the in-line case; the second makes the buffer
    // writable the general way.
    VString& _AppendUniCharSlow(UniChar c);
    VString& _AppendUniCharGrowing(UniChar c);
    // The in-line append is off until the slow path finds the buffer is the
    // string's own again. Every change of buffer or flags calls this.
    void _NoAppendRoom() { fAppendRoom = 0; }
    // The same from a const path that hands this string's counted block to
    // another holder: const copies may run on several threads at once, so
    // the store is atomic (the owner only reads the field in its own,
    // non-const operations, when no copy of it runs).
    void _NoAppendRoomShared() const { std::atomic_ref<int32>(fAppendRoom).store(0, std::memory_order_relaxed); }

    int32 _ExchangeRawStringSameSize(const VString& pattern, const VString& replacement, int32 start, int32 maxCount,
                                     int32 first);
    int32 _ExchangeRawStringShrink(const VString& pattern, const VString& replacement, int32 start, int32 maxCount,
                                   int32 first);
    int32 _ExchangeRawStringGrowth(const VString& pattern, const VString& replacement, int32 start, int32 maxCount,
                                   int32 first);

    // Lets the tests make block allocations fail; null in production.
    static bool (*sFailBlockAllocation)();

    // The capacity that AppendUniChar may fill in line: the capacity while
    // the buffer is known to be this string's own (the inline buffer, an
    // uncounted buffer it may write, or a counted block it alone holds) and
    // the string is dirty and not null; 0 otherwise. It sits in the padding
    // after the flags byte.
    mutable int32 fAppendRoom = 0;
    UniChar* fString;
    int32 fLength = 0;
    int32 fMaxLength = 0;
    int32 fInlineCapacity = 0;
    // The terminator slot of a plain string; subclasses extend the inline
    // buffer directly after it.
    UniChar fInline[1] = {0};
};

// A new string: the left text (shared or copied) followed by the right one.
VString operator+(const VString& left, const VString& right);

// The UTF-8 form of the text; empty on failure. Never throws.
std::string to_string(const VString& text);

// Decimal text of a value.
VString ToString(int value);
VString ToString(long long value);
VString ToString(unsigned long long value);
VString ToString(unsigned long value);

// A new string holding the formatted text (the formats of VString::Printf).
VString Printf(const char* format, ...);

// A string whose inline buffer holds N code units.
template <int32 N>
class VStr : public VString {
public:
    VStr() : VString(N, InlineCapacityTag{}) {}
    VStr(const VStr& other) : VStr() { FromString(other); }
    VStr(const VString& other) : VStr() { FromString(other); }
    VStr(const UniChar* units) : VStr() { AppendUniCString(units); }
    VStr(const UniChar* units, int32 count) : VStr() { AppendUniChars(units, count); }
    VStr(const char* text) : VStr() { FromCString(text); }
    ~VStr() override = default;

    VStr& operator=(const VStr& other)
    {
        FromString(other);
        return *this;
    }
    VStr& operator=(const VString& other)
    {
        FromString(other);
        return *this;
    }

private:
    UniChar fMoreInline[N];
};

using VStr4 = VStr<4>;
using VStr15 = VStr<15>;
using VStr31 = VStr<31>;
using VStr50 = VStr<50>;
using VStr63 = VStr<63>;
using VStr80 = VStr<80>;
using VStr100 = VStr<100>;
using VStr255 = VStr<255>;
using VStr1000 = VStr<1000>;

// The text of a four-character code.
class VOsTypeString : public VStr<4> {
public:
    explicit VOsTypeString(uint32 code) { FromOsType(code); }
    ~VOsTypeString() override = default;
};

// A string laid over a constant NUL-terminated UTF-16 literal, for constant
// operands. It is never written: the first write copies the text.
class CVSTR_struct : public VString {
public:
    explicit CVSTR_struct(const UniChar* literal) : VString(literal, UniCStringLength(literal), InlineCapacityTag{}) {}
    ~CVSTR_struct() override = default;
};

// Strict order of strings for ordered containers: CompareToString with case
// and diacritics significant.
struct VStringLessCompareStrict {
    bool operator()(const VString& a, const VString& b) const { return a.CompareToString(b, true) == CR_SMALLER; }
};

// Hash and equality of strings by their exact code units (no case folding,
// no normalisation), for hashed containers keyed by VString:
// std::unordered_map<VString, T, hasher_VString, hasher_VString>.
struct hasher_VString {
    size_t operator()(const VString& text) const noexcept { return Hash(text.GetCPointer(), text.GetLength()); }
    // FNV-1a over the code units.
    static size_t Hash(const UniChar* units, int32 length) noexcept
    {
        uint64 hash = 14695981039346656037ull;
        for (int32 i = 0; i < length; ++i) {
            hash ^= units[i];
            hash *= 1099511628211ull;
        }
        return static_cast<size_t>(hash);
    }
    bool operator()(const VString& a, const VString& b) const noexcept
    {
        return a.GetLength() == b.GetLength() &&
               std::char_traits<UniChar>::compare(a.GetCPointer(), b.GetCPointer(),
                                                  static_cast<size_t>(a.GetLength())) == 0;
    }
};

}  // namespace vemo
