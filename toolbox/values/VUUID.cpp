/*
 * Holds a 16-byte UUID value and converts it between raw bytes, hexadecimal text, JSON, packed
 * memory and streams. The writing methods put the new bytes into fBuffer and finish with _Changed,
 * which sets the flags and rewrites the cached text if there is one; constructors that do no
 * parsing set the flags themselves. Comparisons come down to a memcmp of the 16 bytes, whether the
 * other side is a VUUID or packed data. Conversion between values is a double dispatch: FromValue
 * asks the source for its UUID, and a VUUID source answers by calling FromVUUID on the target.
 */
#include "toolbox/values/VUUID.h"

#include <cstring>

#include "platform/SystemInfo.h"
#include "toolbox/files/VStream.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/foundation/mac/XMacSystem.h"
#include "toolbox/json/VJSONValue.h"
#include "toolbox/values/mac/XMacUUID.h"
#include "toolbox/foundation/VASCII.h"

namespace vemo {

// The info first: the null UUID's construction may look its kind up.
const VUUID_info VUUID::sInfo;
const VUUID VUUID::sNullUUID;

namespace {

constexpr size_t kSize = sizeof(VUUIDBuffer::fBytes);

CompareResult CompareBytes(const void* a, const void* b)
{
    // Only the sign of memcmp's result has a meaning, so it is mapped to the three results. The
    // bytes count as unsigned: a first byte of 0x80 sorts after 0x7F.
    const int order = std::memcmp(a, b, kSize);
    return order == 0 ? CR_EQUAL : order < 0 ? CR_SMALLER : CR_BIGGER;
}

// 16 spaces with the text's UTF-8 bytes over them.
void FillWithText(VUUIDBuffer& buffer, const VString& text)
{
    std::memset(buffer.fBytes, ' ', kSize);
    text.ToBlock(buffer.fBytes, kSize, VTC_UTF_8, false, false);
}

}  // namespace

bool VUUIDBuffer::IsNull() const
{
    for (uint8 byte : fBytes) {
        if (byte != 0)
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Value info

VValue* VUUID_info::LoadFromPtr(const void* data, bool reserved) const
{
    auto* uuid = new VUUID;
    uuid->LoadFromPtr(data, reserved);
    return uuid;
}

void* VUUID_info::ByteSwapPtr(void* data, bool /*fromNative*/) const
{
    return data;
}

CompareResult VUUID_info::CompareTwoPtrToData(const void* a, const void* b, bool /*diacritical*/) const
{
    return CompareBytes(a, b);
}

CompareResult VUUID_info::CompareTwoPtrToDataBegining(const void* a, const void* b, bool /*diacritical*/) const
{
    return CompareBytes(a, b);
}

CompareResult VUUID_info::CompareTwoPtrToDataWithOptions(const void* a, const void* b,
                                                         const VCompareOptions& /*options*/) const
{
    return CompareBytes(a, b);
}

size_t VUUID_info::GetSizeOfValueDataPtr(const void* /*data*/) const
{
    return kSize;
}

size_t VUUID_info::GetAvgSpace() const
{
    return kSize;
}

// ---------------------------------------------------------------------------
// Construction

VUUID::VUUID()
{
    fFlags = kValueFlagNull | kValueFlagDirty;
}

VUUID::VUUID(bool generate, Version version)
{
    fFlags = kValueFlagNull | kValueFlagDirty;
    if (generate)
        Regenerate(version);
}

VUUID::VUUID(const VUUIDBuffer& buffer) : fBuffer(buffer)
{
    fFlags = static_cast<uint8>(kValueFlagDirty | (buffer.IsNull() ? kValueFlagNull : 0));
}

VUUID::VUUID(const VString& text)
{
    FromString(text);
}

VUUID::VUUID(const char* text)
{
    // A length that FromBuffer does not accept, such as 20, leaves the initial zero bytes, so the
    // UUID comes out null.
    FromBuffer(text);
}

VUUID::VUUID(const VUUID& other) : VValueSingle(other), fBuffer(other.fBuffer)
{
    // The null flag is taken from the other UUID and not from the bytes, since a UUID can be all
    // zero without being null. fCachedText starts as null: a shared pointer would make both
    // destructors delete one string.
    fFlags = static_cast<uint8>(kValueFlagDirty | (other.IsNull() ? kValueFlagNull : 0));
}

VUUID& VUUID::operator=(const VUUID& other)
{
    // Goes through FromVUUID so that this object keeps its own cached text and has it rewritten; a
    // memberwise copy would take over the other's pointer.
    if (this != &other)
        FromVUUID(other);
    return *this;
}

VUUID::~VUUID()
{
    delete fCachedText;
}

void VUUID::_Changed(bool null)
{
    // The bytes must be in place before this call. _MarkWritten runs DoNullChanged only when the
    // null flag flips, so the text is refreshed below as well, for a write that leaves the flag as
    // it was.
    _MarkWritten(null);
    _RefreshCachedText();
}

void VUUID::_RefreshCachedText()
{
    if (fCachedText != nullptr) {
        // GetString leaves the text not null, so the flag has to be set after it.
        GetString(*fCachedText);
        fCachedText->SetNull(IsNull());
    }
}

void VUUID::DoNullChanged()
{
    // SetNull has already stored the new flag when it calls this hook, so IsNull gives the new
    // state.
    if (IsNull())
        fBuffer = VUUIDBuffer{};
    _RefreshCachedText();
}

// ---------------------------------------------------------------------------
// Generation

void VUUID::MakeTimeOrderedBytes(uint64 nanoseconds, const uint8 random[10], VUUIDBuffer& out)
{
    // For 1,500,000 nanoseconds this gives 1 millisecond and 1500 microseconds; the 500 left over
    // become a fraction of 2048, so byte 6 is 0x78 and byte 7 is 0.
    const uint64 milliseconds = nanoseconds / 1000000;
    const uint64 microseconds = nanoseconds / 1000;
    // The millisecond's fraction in 12 bits: 0 to 4091.
    const auto fraction = static_cast<uint32>(static_cast<double>(microseconds % 1000) / 1000.0 * 4096.0);
    // Highest byte first, so that comparing bytes also orders UUIDs by time. No bits are lost: the
    // largest 64-bit nanosecond count is about 1.8e13 milliseconds, below 2^48.
    for (int i = 0; i < 6; ++i)
        out.fBytes[i] = static_cast<uint8>(milliseconds >> (8 * (5 - i)));
    // The fraction is at most 4091, so its upper part is at most 15 and cannot carry into the
    // version digit 7.
    out.fBytes[6] = static_cast<uint8>(0x70 + fraction / 256);
    out.fBytes[7] = static_cast<uint8>(fraction % 256);
    out.fBytes[8] = static_cast<uint8>(0x80 + random[2] % 64);
    for (int i = 9; i < 16; ++i)
        out.fBytes[i] = random[i - 6];
}

void VUUID::MakeRandomBytes(VUUIDBuffer& out)
{
    XMacSystem::Random(out.fBytes, kSize);
    // The remainders keep the low 4 and low 6 random bits, and the additions set the bits above
    // them: 0xB7 becomes 0x47 in byte 6, and 0xFF becomes 0xBF in byte 8.
    out.fBytes[6] = static_cast<uint8>(0x40 + out.fBytes[6] % 16);
    out.fBytes[8] = static_cast<uint8>(0x80 + out.fBytes[8] % 64);
}

void VUUID::Regenerate(Version version)
{
    if (version == eSystem) {
        // A failing generator leaves the bytes as they are.
        XMacUUID::Generate(&fBuffer);
    } else if (version == eTimeOrdered) {
        uint8 random[10];
        XMacSystem::Random(random, sizeof random);
        MakeTimeOrderedBytes(platform::RealTimeNanoseconds(), random, fBuffer);
    } else {
        MakeRandomBytes(fBuffer);
    }
    _Changed(false);
}

// ---------------------------------------------------------------------------
// Bytes and text

void VUUID::FromBuffer(const VUUIDBuffer& buffer)
{
    fBuffer = buffer;
    _Changed(fBuffer.IsNull());
}

void VUUID::ToBuffer(VUUIDBuffer& buffer) const
{
    buffer = fBuffer;
}

void VUUID::FromBuffer(const char* text)
{
    const size_t length = text == nullptr ? 0 : std::strlen(text);
    if (length <= kSize) {
        fBuffer = VUUIDBuffer{};
        if (length > 0)
            std::memcpy(fBuffer.fBytes, text, length);
    } else if (length == 2 * kSize) {
        for (size_t i = 0; i < kSize; ++i) {
            // The cast keeps bytes from 0x80 up from turning negative where char is signed. The
            // digits "4A" give 4 and 10, joined as 0x4A.
            const int high = HexDigitValue(static_cast<unsigned char>(text[2 * i]));
            const int low = HexDigitValue(static_cast<unsigned char>(text[2 * i + 1]));
            fBuffer.fBytes[i] = static_cast<uint8>((high < 0 ? 0 : high) << 4 | (low < 0 ? 0 : low));
        }
    }
    // Reached for unsupported lengths too: the bytes are then as before, but the null flag is
    // worked out from them again and the UUID becomes dirty.
    _Changed(fBuffer.IsNull());
}

void VUUID::FromString(const VString& text)
{
    VUUIDBuffer parsed;
    size_t digits = 0;
    const UniChar* units = text.GetCPointer();
    // Stops at the 32nd digit, so whatever follows it is ignored. Separators may stand anywhere,
    // which lets the hyphenated form through.
    for (int32 i = 0; i < text.GetLength() && digits < 2 * kSize; ++i) {
        const int digit = HexDigitValue(units[i]);
        if (digit < 0)
            continue;
        uint8& byte = parsed.fBytes[digits / 2];
        // An even digit starts a byte as its upper half and an odd one completes it: "4A" gives
        // 0x40, then 0x4A.
        byte = static_cast<uint8>(digits % 2 == 0 ? digit << 4 : byte | digit);
        ++digits;
    }
    if (digits == 2 * kSize)
        fBuffer = parsed;
    else
        FillWithText(fBuffer, text);
    _Changed(false);
}

void VUUID::BuildFromAnsiString(const VString& text)
{
    FillWithText(fBuffer, text);
    _Changed(false);
}

void VUUID::GetString(VString& out) const
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    char text[2 * kSize + 1];
    for (size_t i = 0; i < kSize; ++i) {
        text[2 * i] = kDigits[fBuffer.fBytes[i] >> 4];
        text[2 * i + 1] = kDigits[fBuffer.fBytes[i] & 0x0F];
    }
    text[2 * kSize] = 0;
    out.FromCString(text);
}

bool VUUID::IsUUIDString(const VString& text, bool acceptNull)
{
    // Stricter than FromString: no separators and no lower-case letters, so what passes has the
    // form that GetString writes.
    if (text.GetLength() != static_cast<int32>(2 * kSize))
        return false;
    bool allZero = true;
    const UniChar* units = text.GetCPointer();
    for (int32 i = 0; i < text.GetLength(); ++i) {
        const UniChar c = units[i];
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F')))
            return false;
        allZero = allZero && c == u'0';
    }
    return allZero ? acceptNull : true;
}

VString* VUUID::GetCachedConvertedString(bool create)
{
    if (fCachedText == nullptr && create) {
        fCachedText = new VString;
        GetString(*fCachedText);
        fCachedText->SetNull(IsNull());
    }
    return fCachedText;
}

bool VUUID::operator==(const VUUID& other) const
{
    return std::memcmp(fBuffer.fBytes, other.fBuffer.fBytes, kSize) == 0;
}

bool VUUID::operator<(const VUUID& other) const
{
    return CompareBytes(fBuffer.fBytes, other.fBuffer.fBytes) == CR_SMALLER;
}

// ---------------------------------------------------------------------------
// Value

const VValueInfo* VUUID::GetValueInfo() const
{
    return &sInfo;
}

void VUUID::Clear()
{
    fBuffer = VUUIDBuffer{};
    _Changed(true);
}

VValue* VUUID::Clone() const
{
    return new VUUID(fBuffer);
}

void VUUID::FromVUUID(const VUUID& uuid)
{
    fBuffer = uuid.fBuffer;
    _Changed(uuid.IsNull());
}

bool VUUID::FromValueSameKind(const VValue* other)
{
    FromVUUID(*static_cast<const VUUID*>(other));
    return true;
}

void VUUID::GetVUUID(VUUID& out) const
{
    out.FromVUUID(*this);
}

void VUUID::GetValue(VValueSingle& out) const
{
    out.FromVUUID(*this);
}

void VUUID::FromValue(const VValueSingle& value)
{
    value.GetVUUID(*this);
}

CompareResult VUUID::CompareTo(const VValueSingle& other, bool diacritical) const
{
    // The kind is checked first because CompareToSameKind casts without looking.
    if (other.GetValueInfo()->GetKind() != VK_UUID)
        return CR_UNRELEVANT;
    return CompareToSameKind(&other, diacritical);
}

CompareResult VUUID::CompareToSameKind(const VValue* other, bool /*diacritical*/) const
{
    return CompareBytes(fBuffer.fBytes, static_cast<const VUUID*>(other)->fBuffer.fBytes);
}

bool VUUID::EqualToSameKind(const VValue* other, bool /*diacritical*/) const
{
    return *this == *static_cast<const VUUID*>(other);
}

CompareResult VUUID::CompareToSameKindPtr(const void* data, bool /*diacritical*/) const
{
    return CompareBytes(fBuffer.fBytes, data);
}

bool VUUID::EqualToSameKindPtr(const void* data, bool /*diacritical*/) const
{
    return std::memcmp(fBuffer.fBytes, data, kSize) == 0;
}

CompareResult VUUID::CompareToSameKindWithOptions(const VValue* other, const VCompareOptions& /*options*/) const
{
    return CompareToSameKind(other, false);
}

bool VUUID::EqualToSameKindWithOptions(const VValue* other, const VCompareOptions& /*options*/) const
{
    return EqualToSameKind(other, false);
}

CompareResult VUUID::CompareToSameKindPtrWithOptions(const void* data, const VCompareOptions& /*options*/) const
{
    return CompareToSameKindPtr(data, false);
}

bool VUUID::EqualToSameKindPtrWithOptions(const void* data, const VCompareOptions& /*options*/) const
{
    return EqualToSameKindPtr(data, false);
}

const void* VUUID::LoadFromPtr(const void* data, bool /*reserved*/)
{
    std::memcpy(fBuffer.fBytes, data, kSize);
    _Changed(fBuffer.IsNull());
    return static_cast<const char*>(data) + kSize;
}

void* VUUID::WriteToPtr(void* data, bool /*reserved*/, size_t /*maxBytes*/) const
{
    // Copies all 16 bytes whatever maxBytes is, so the target needs room for them.
    std::memcpy(data, fBuffer.fBytes, kSize);
    return static_cast<char*>(data) + kSize;
}

size_t VUUID::GetSpace(uint64& /*extra*/, size_t /*maxBytes*/) const
{
    return kSize;
}

VError VUUID::ReadFromStream(VStream* stream, int32 /*param*/)
{
    size_t read = 0;
    VError error = stream->GetData(fBuffer.fBytes, kSize, &read);
    // A short read that the stream did not report, say 10 bytes of 16, becomes an end-of-stream
    // error; an error it did report is kept.
    if (error == VE_OK && read != kSize)
        error = VE_STREAM_EOF;
    _Changed(false);
    return error;
}

VError VUUID::WriteToStream(VStream* stream, int32 /*param*/) const
{
    return stream->PutData(fBuffer.fBytes, kSize);
}

VError VUUID::GetJSONValue(VJSONValue& json, uint32 /*options*/) const
{
    if (IsNull()) {
        json.SetNull();
    } else {
        // Writes the 32 digits that FromJSONValue reads back through FromString.
        VString text;
        GetString(text);
        json.SetString(text);
    }
    return VE_OK;
}

VError VUUID::FromJSONValue(const VJSONValue& json)
{
    if (json.GetType() == JSON_null) {
        Clear();
        return VE_OK;
    }
    VString text;
    json.GetString(text);
    FromString(text);
    return VE_OK;
}

VError VUUID::GetJSONString(VString& text, uint32 options) const
{
    VString digits;
    GetString(digits);
    return digits.GetJSONString(text, options);
}

}  // namespace vemo
