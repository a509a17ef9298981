#pragma once
// The value of kind 13: a 16-byte universally unique identifier. Its text is
// 32 upper-case hexadecimal digits without separators; its packed and stream
// forms are the 16 bytes as they are, in every byte order. UUIDs order by
// their bytes, first byte first, without sign.

#include "toolbox/values/VValueInfo.h"
#include "toolbox/values/VValueSingle.h"

namespace vemo {

// The 16 bytes of a UUID in the order of its text: byte 0 gives the first two
// hexadecimal digits.
struct VUUIDBuffer {
    uint8 fBytes[16] = {};

    bool IsNull() const;
};

class VUUID;

// The info of kind 13: makes null UUIDs; packed UUIDs are 16 bytes that need
// no swap and compare by byte order.
class VUUID_info : public VValueInfo_default<VUUID, VK_UUID> {
public:
    VValue* LoadFromPtr(const void* data, bool reserved) const override;
    void* ByteSwapPtr(void* data, bool fromNative) const override;
    CompareResult CompareTwoPtrToData(const void* a, const void* b, bool diacritical) const override;
    CompareResult CompareTwoPtrToDataBegining(const void* a, const void* b, bool diacritical) const override;
    CompareResult CompareTwoPtrToDataWithOptions(const void* a, const void* b,
                                                 const VCompareOptions& options) const override;
    size_t GetSizeOfValueDataPtr(const void* data) const override;
    size_t GetAvgSpace() const override;
};

class VUUID : public VValueSingle {
public:
    // How new bytes are made: the system's generator, a time-ordered UUID
    // (RFC 9562 version 7), or random bytes (version 4, also for every other
    // number).
    enum Version : int32 {
        eSystem = 0,
        eRandom = 4,
        eTimeOrdered = 7,
    };

    // Null: 16 zero bytes.
    VUUID();
    // With `generate` new bytes of the version, not null; otherwise null.
    explicit VUUID(bool generate, Version version = eRandom);
    // The bytes; null when they are all zero.
    explicit VUUID(const VUUIDBuffer& buffer);
    // FromString of the text; never null.
    explicit VUUID(const VString& text);
    // FromBuffer of the C string.
    explicit VUUID(const char* text);
    // The bytes and the null flag; no cached text.
    VUUID(const VUUID& other);
    VUUID& operator=(const VUUID& other);
    ~VUUID() override;

    // New bytes of the version; not null afterwards.
    void Regenerate(Version version = eRandom);
    // The bytes; null exactly when they are all zero.
    void FromBuffer(const VUUIDBuffer& buffer);
    void ToBuffer(VUUIDBuffer& buffer) const;
    // A C string of up to 16 bytes is copied and padded with zeros; one of 32
    // bytes is read as hexadecimal digits (any other byte counting as 0); any
    // other length changes nothing. Null exactly when all bytes are zero.
    void FromBuffer(const char* text);
    const VUUIDBuffer& GetBuffer() const { return fBuffer; }

    // The first 32 hexadecimal digits of the text, every other code unit
    // skipped; a text with fewer digits gives its UTF-8 bytes over 16 spaces
    // instead. Never null afterwards.
    void FromString(const VString& text) override;
    // The text's UTF-8 bytes (at most 16) over 16 spaces; not null.
    void BuildFromAnsiString(const VString& text);
    // 32 upper-case hexadecimal digits, not null (zeros for a null UUID).
    void GetString(VString& out) const override;
    // 32 code units, each a digit or 'A' to 'F'; 32 zeros only with
    // `acceptNull`.
    static bool IsUUIDString(const VString& text, bool acceptNull = false);
    // The UUID's text, kept up to date with every change (its null flag too)
    // once it exists; created on demand when `create` is true, else null
    // until then. Owned by the UUID.
    VString* GetCachedConvertedString(bool create);

    // The bytes alone; the null flags are not looked at.
    bool operator==(const VUUID& other) const;
    bool operator!=(const VUUID& other) const { return !(*this == other); }
    bool operator<(const VUUID& other) const;

    const VValueInfo* GetValueInfo() const override;
    // Zero bytes, null.
    void Clear() override;
    VValue* Clone() const override;

    void FromVUUID(const VUUID& uuid) override;
    bool FromValueSameKind(const VValue* other) override;
    void GetVUUID(VUUID& out) const override;
    void GetValue(VValueSingle& out) const override;
    // The value's own conversion to a UUID: text is parsed, other kinds clear.
    void FromValue(const VValueSingle& value) override;

    // The byte order with another UUID; -1000 against any other kind.
    CompareResult CompareTo(const VValueSingle& other, bool diacritical) const override;
    CompareResult CompareToSameKind(const VValue* other, bool diacritical) const override;
    bool EqualToSameKind(const VValue* other, bool diacritical) const override;
    CompareResult CompareToSameKindPtr(const void* data, bool diacritical) const override;
    bool EqualToSameKindPtr(const void* data, bool diacritical) const override;
    CompareResult CompareToSameKindWithOptions(const VValue* other, const VCompareOptions& options) const override;
    bool EqualToSameKindWithOptions(const VValue* other, const VCompareOptions& options) const override;
    CompareResult CompareToSameKindPtrWithOptions(const void* data, const VCompareOptions& options) const override;
    bool EqualToSameKindPtrWithOptions(const void* data, const VCompareOptions& options) const override;

    // Packed: the 16 bytes, null when all zero on loading.
    const void* LoadFromPtr(const void* data, bool reserved) override;
    void* WriteToPtr(void* data, bool reserved, size_t maxBytes) const override;
    size_t GetSpace(uint64& extra, size_t maxBytes) const override;
    // Stream: the 16 bytes, never swapped; reading leaves the UUID not null.
    VError ReadFromStream(VStream* stream, int32 param = 0) override;
    VError WriteToStream(VStream* stream, int32 param = 0) const override;

    // A JSON string of the text; null gives JSON null.
    VError GetJSONValue(VJSONValue& json, uint32 options) const override;
    // JSON null makes the UUID null; any other value's text goes to FromString.
    VError FromJSONValue(const VJSONValue& json) override;
    // The text as a JSON string literal.
    VError GetJSONString(VString& text, uint32 options) const override;

    // The bytes of a time-ordered UUID made at `nanoseconds` since 1970 UTC
    // from the random bytes r0 to r9 (r0 and r1 unused): 48 bits of
    // milliseconds, the version, 12 bits of the millisecond's fraction, the
    // variant and 62 random bits.
    static void MakeTimeOrderedBytes(uint64 nanoseconds, const uint8 random[10], VUUIDBuffer& out);
    // Random bytes with the version 4 and variant bits set.
    static void MakeRandomBytes(VUUIDBuffer& out);

    static const VUUID_info sInfo;
    static const VUUID sNullUUID;

protected:
    // Becoming null zeroes the bytes; the cached text follows the flag.
    void DoNullChanged() override;

private:
    // The end of every write: the null flag, the dirty bit and the cached text.
    void _Changed(bool null);
    void _RefreshCachedText();

    VUUIDBuffer fBuffer;
    VString* fCachedText = nullptr;
};

}  // namespace vemo
