// Text encodings on ICU's converters, and on byte tables of our own for the
// Mac encodings that ICU lacks.

#include "platform/TextEncoding.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <utility>
#include <vector>

namespace vemo::platform {

namespace tables {
extern const char16_t kMacArabicTable[256];
extern const char16_t kMacHebrewTable[256];
}  // namespace tables

namespace {

constexpr char16_t kNoMapping = 0xFFFD;

// Unicode formats of base 0x0100.
constexpr std::uint32_t kFormatUTF16 = 0;
constexpr std::uint32_t kFormatUTF7 = 1;
constexpr std::uint32_t kFormatUTF8 = 2;
constexpr std::uint32_t kFormatUTF32 = 3;

inline bool IsHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}
inline bool IsLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// The ICU converter of an encoding of the system text-encoding table; null
// when ICU does not serve it. Mac Japanese and the Mac Chinese encodings go
// to the Shift_JIS, GB 2312 and Big5 converters that stand closest to them.
const char* IcuName(std::uint32_t encoding)
{
    const std::uint32_t base = TextEncodingBase(encoding);
    if (base == kTextEncodingUnicode) {
        switch (TextEncodingFormat(encoding)) {
            case kFormatUTF16: return "UTF-16LE";
            case kFormatUTF7: return "UTF-7";
            case kFormatUTF8: return "UTF-8";
            case kFormatUTF32: return "UTF-32LE";
            default: return nullptr;
        }
    }
    if (base >= 0x0201 && base <= 0x020A) {
        static const char* const kLatin[] = {"ISO-8859-1", "ISO-8859-2", "ISO-8859-3", "ISO-8859-4", "ISO-8859-5",
                                             "ISO-8859-6", "ISO-8859-7", "ISO-8859-8", "ISO-8859-9", "ISO-8859-10"};
        return kLatin[base - 0x0201];
    }
    switch (base) {
        case 0x0000: return "macos-0_2-10.2";  // Mac Roman
        case 0x0001: return "Shift_JIS";       // Mac Japanese
        case 0x0002: return "Big5";            // Mac Chinese Traditional
        case 0x0006: return "macos-6_2-10.4";  // Mac Greek
        case 0x0007: return "macos-7_3-10.2";  // Mac Cyrillic
        case 0x0019: return "GB2312";          // Mac Chinese Simplified
        case 0x001D: return "macos-29-10.2";   // Mac Central European
        case 0x0023: return "macos-35-10.2";   // Mac Turkish
        case 0x020D: return "ISO-8859-13";
        case 0x020F: return "ISO-8859-15";
        case 0x0400: return "ibm-437_P100-1995";
        case 0x0420: return "windows-31j";  // DOS Japanese, code page 932
        case 0x0421: return "windows-936";  // DOS Chinese Simplified
        case 0x0423: return "windows-950";  // DOS Chinese Traditional
        case 0x0500: return "windows-1252";
        case 0x0501: return "windows-1250";
        case 0x0502: return "windows-1251";
        case 0x0503: return "windows-1253";
        case 0x0504: return "windows-1254";
        case 0x0505: return "windows-1255";
        case 0x0506: return "windows-1256";
        case 0x0507: return "windows-1257";
        case 0x0600: return "US-ASCII";
        case 0x0630: return "GB2312";  // GB 2312-80
        case 0x0820: return "ISO-2022-JP";
        case 0x0940: return "EUC-KR";
        case 0x0A01: return "Shift_JIS";
        case 0x0A02: return "KOI8-R";
        case 0x0A03: return "Big5";
        case 0x0C02: return "ibm-37_P100-1995";  // EBCDIC code page 037
        default: return nullptr;
    }
}

// A single-byte encoding mapped by a table of ours.
class TableConverter final : public TextConverter {
public:
    TableConverter(std::uint32_t encoding, const char16_t* table) : TextConverter(encoding), fTable(table)
    {
        for (int byte = 0; byte < 256; ++byte) {
            if (table[byte] != kNoMapping)
                fReverse.emplace_back(table[byte], static_cast<unsigned char>(byte));
        }
        std::sort(fReverse.begin(), fReverse.end());
        const auto question = Find(u'?');
        fQuestion = question >= 0 ? static_cast<unsigned char>(question) : '?';
    }

    Result ToUnicode(const void* bytes, std::size_t byteCount, char16_t* units, std::size_t unitRoom) override
    {
        const auto* in = static_cast<const unsigned char*>(bytes);
        const std::size_t n = std::min(byteCount, unitRoom);
        for (std::size_t i = 0; i < n; ++i)
            units[i] = fTable[in[i]];
        return {n < byteCount ? Status::kOutputFull : Status::kOK, n, n, nullptr};
    }

    Result FromUnicode(const char16_t* units, std::size_t unitCount, void* bytes, std::size_t byteRoom) override
    {
        auto* out = static_cast<unsigned char*>(bytes);
        std::size_t read = 0;
        std::size_t written = 0;
        while (read < unitCount && written < byteRoom) {
            const char16_t c = units[read];
            const int byte = Find(c);
            out[written++] = byte >= 0 ? static_cast<unsigned char>(byte) : fQuestion;
            // A surrogate pair is one character without a mapping.
            read += IsHighSurrogate(c) && read + 1 < unitCount && IsLowSurrogate(units[read + 1]) ? 2 : 1;
        }
        return {read < unitCount ? Status::kOutputFull : Status::kOK, read, written, nullptr};
    }

    std::size_t MaxBytesPerCodePoint() const override { return 1; }

private:
    int Find(char16_t c) const
    {
        const auto it =
            std::lower_bound(fReverse.begin(), fReverse.end(), std::make_pair(c, static_cast<unsigned char>(0)));
        return it != fReverse.end() && it->first == c ? it->second : -1;
    }

    const char16_t* fTable;
    std::vector<std::pair<char16_t, unsigned char>> fReverse;
    unsigned char fQuestion = '?';
};

// An encoding on an ICU converter. ICU converters are not thread-safe and
// keep state between calls, so each call holds the lock and starts from a
// reset converter.
class IcuConverter final : public TextConverter {
public:
    static std::unique_ptr<TextConverter> Open(std::uint32_t encoding, const char* name)
    {
        UErrorCode status = U_ZERO_ERROR;
        UConverter* converter = ucnv_open(name, &status);
        if (U_FAILURE(status) || converter == nullptr)
            return nullptr;
        ucnv_setFallback(converter, true);
        static const UChar kQuestion[] = {u'?'};
        ucnv_setSubstString(converter, kQuestion, 1, &status);
        if (U_FAILURE(status)) {
            ucnv_close(converter);
            return nullptr;
        }
        return std::unique_ptr<TextConverter>(new IcuConverter(encoding, converter));
    }

    ~IcuConverter() override { ucnv_close(fConverter); }

    Result ToUnicode(const void* bytes, std::size_t byteCount, char16_t* units, std::size_t unitRoom) override
    {
        std::lock_guard<std::mutex> lock(fMutex);
        const auto* source = static_cast<const char*>(bytes);
        UChar* const target = reinterpret_cast<UChar*>(units);

        // The encodings served give at most one code unit per byte, and a
        // character held back by the converter (pending) needs at least one
        // more byte to come out, so pieces of input no longer than the room
        // left cannot overflow it: ICU would keep the overflow inside the
        // converter, where the next reset loses it. A surrogate pair from
        // the last byte of a 4-byte form can; then the conversion starts
        // again counting the pending bytes too, which cannot overflow.
        bool careful = false;
        while (true) {
            ucnv_resetToUnicode(fConverter);
            const char* in = source;
            UChar* out = target;
            UErrorCode status = U_ZERO_ERROR;
            while (in < source + byteCount && out < target + unitRoom) {
                UErrorCode countStatus = U_ZERO_ERROR;
                const auto pending =
                    static_cast<std::size_t>(std::max<int32_t>(ucnv_toUCountPending(fConverter, &countStatus), 0));
                const std::size_t left = static_cast<std::size_t>(target + unitRoom - out);
                if (careful && left <= pending)
                    break;
                const std::size_t piece =
                    std::min(static_cast<std::size_t>(source + byteCount - in), careful ? left - pending : left);
                const char* before = in;
                ucnv_toUnicode(fConverter, &out, target + unitRoom, &in, in + piece, nullptr, false, &status);
                if (U_FAILURE(status) || in == before)
                    break;
            }
            if (status == U_BUFFER_OVERFLOW_ERROR && !careful) {
                careful = true;
                continue;
            }
            if (U_FAILURE(status))
                return {Status::kFailed, 0, 0, u_errorName(status)};
            UErrorCode countStatus = U_ZERO_ERROR;
            const auto pending =
                static_cast<std::size_t>(std::max<int32_t>(ucnv_toUCountPending(fConverter, &countStatus), 0));
            Result result;
            result.read = static_cast<std::size_t>(in - source) - pending;
            result.written = static_cast<std::size_t>(out - target);
            if (result.read == byteCount)
                result.status = Status::kOK;
            else if (in < source + byteCount)
                result.status = Status::kOutputFull;
            else
                result.status = Status::kPartialInput;
            return result;
        }
    }

    Result FromUnicode(const char16_t* units, std::size_t unitCount, void* bytes, std::size_t byteRoom) override
    {
        std::lock_guard<std::mutex> lock(fMutex);
        if (unitCount == 0)
            return {};
        const std::size_t maxCharSize = static_cast<std::size_t>(ucnv_getMaxCharSize(fConverter));
        const std::size_t worstCase = (unitCount + 1) * maxCharSize + 8;
        if (byteRoom >= worstCase) {
            std::size_t written = 0;
            const char* error = Encode(units, unitCount, static_cast<char*>(bytes), byteRoom, nullptr, &written);
            if (error != nullptr)
                return {Status::kFailed, 0, 0, error};
            return {Status::kOK, unitCount, written, nullptr};
        }
        // The whole form may not fit: encode it aside, with the source
        // position of every byte, and keep the longest run of whole
        // characters that fits.
        std::vector<char> scratch(worstCase);
        std::vector<int32_t> offsets(worstCase);
        std::size_t total = 0;
        if (const char* error = Encode(units, unitCount, scratch.data(), scratch.size(), offsets.data(), &total))
            return {Status::kFailed, 0, 0, error};
        if (total <= byteRoom) {
            std::copy_n(scratch.data(), total, static_cast<char*>(bytes));
            return {Status::kOK, unitCount, total, nullptr};
        }
        // The first code unit whose bytes start at or after byteRoom.
        std::size_t cut = byteRoom;
        while (cut > 0 && (offsets[cut] < 0 || offsets[cut] == offsets[cut - 1]))
            --cut;
        std::size_t read = cut == 0 ? 0 : static_cast<std::size_t>(offsets[cut]);
        // A stateful encoding ends its form with the bytes that close its
        // state, so the form of a prefix is not a prefix of the form:
        // encode the prefix itself, one character shorter until it fits.
        while (read > 0) {
            std::size_t written = 0;
            if (const char* error = Encode(units, read, scratch.data(), scratch.size(), nullptr, &written))
                return {Status::kFailed, 0, 0, error};
            if (written <= byteRoom) {
                std::copy_n(scratch.data(), written, static_cast<char*>(bytes));
                return {Status::kOutputFull, read, written, nullptr};
            }
            // The start of the character before.
            std::size_t previous = 0;
            for (std::size_t i = 0; i < total; ++i) {
                if (offsets[i] >= 0 && static_cast<std::size_t>(offsets[i]) < read)
                    previous = std::max(previous, static_cast<std::size_t>(offsets[i]));
            }
            read = previous;
        }
        return {Status::kOutputFull, 0, 0, nullptr};
    }

    std::size_t MaxBytesPerCodePoint() const override
    {
        return static_cast<std::size_t>(ucnv_getMaxCharSize(fConverter));
    }

private:
    IcuConverter(std::uint32_t encoding, UConverter* converter) : TextConverter(encoding), fConverter(converter) {}

    // The whole form of the units into out, which must hold it; null or the
    // name of the error.
    const char* Encode(const char16_t* units, std::size_t count, char* out, std::size_t room, int32_t* offsets,
                       std::size_t* written)
    {
        ucnv_resetFromUnicode(fConverter);
        const UChar* in = reinterpret_cast<const UChar*>(units);
        char* target = out;
        UErrorCode status = U_ZERO_ERROR;
        ucnv_fromUnicode(fConverter, &target, out + room, &in, in + count, offsets, true, &status);
        *written = static_cast<std::size_t>(target - out);
        return U_FAILURE(status) ? u_errorName(status) : nullptr;
    }

    UConverter* fConverter;
    std::mutex fMutex;
};

}  // namespace

const char16_t* BuiltInByteTable(std::uint32_t encoding)
{
    if (TextEncodingFormat(encoding) != 0)
        return nullptr;
    switch (TextEncodingBase(encoding)) {
        case 0x0004: return tables::kMacArabicTable;
        case 0x0005: return tables::kMacHebrewTable;
        default: return nullptr;
    }
}

std::unique_ptr<TextConverter> TextConverter::Open(std::uint32_t encoding)
{
    if (const char16_t* table = BuiltInByteTable(encoding))
        return std::make_unique<TableConverter>(encoding, table);
    if (const char* name = IcuName(encoding))
        return IcuConverter::Open(encoding, name);
    return nullptr;
}

}  // namespace vemo::platform
