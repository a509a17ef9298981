// The converter registry: the character-set table and its lookups, the
// choice of converters, byte-order marks, UTF-8 detection and guessing, and
// every character set of the table converting its repertoire both ways.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VFromUnicodeConverter.h"
#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/foundation/VTextConverters.h"
#include "toolbox/foundation/VToUnicodeConverter.h"
#include "toolbox/tasks/VTask.h"

namespace vemo {
namespace {

using Bytes = std::vector<uint8>;
using Units = std::u16string;

// Copies the string's UTF-16 code units by explicit length, so a U+0000 inside the text is kept.
// The cast relies on UniChar and char16_t being of the same width.
Units UnitsOf(const VString& text)
{
    return Units(reinterpret_cast<const char16_t*>(text.GetCPointer()), static_cast<size_t>(text.GetLength()));
}

// The inverse of UnitsOf. Lone surrogates pass through as they are, which the unmappable-character
// test needs.
VString StringOf(const Units& units)
{
    return VString(reinterpret_cast<const UniChar*>(units.data()), static_cast<int32>(units.size()));
}

VTextConverters& Registry()
{
    return *VTextConverters::Get();
}

// Every set that has a row in the table, once, in table order.
std::vector<CharSet> TableCharSets()
{
    std::vector<CharSet> sets;
    // The table carries no count: a row with a null fName ends it. Sets with several names, such
    // as VTC_UTF_32, have several rows, so a set is added just the first time it is met.
    for (const VCharSetNameEntry* row = VTextConverters::GetCharSetTable(); row->fName != nullptr; ++row) {
        if (std::find(sets.begin(), sets.end(), row->fCharSet) == sets.end())
            sets.push_back(row->fCharSet);
    }
    return sets;
}

TEST(VTextConverters, TableRows)
{
    const VCharSetNameEntry* table = VTextConverters::GetCharSetTable();
    // After the loop this is the index of the ending row, so table[rows] may still be read and
    // table[rows - 1] is the last real entry.
    int32 rows = 0;
    int32 web = 0;
    for (; table[rows].fName != nullptr; ++rows) {
        const VCharSetNameEntry& row = table[rows];
        // The UTF-16 name and the 8-bit name hold the same characters.
        EXPECT_EQ(to_string(VString(row.fUniName)), row.fName) << row.fName;
        // Adding the flag counts the web rows. The total of 21 must agree with the list in
        // EnumWebCharsets, so a change to one needs a change to the other.
        web += row.fWeb;
    }
    EXPECT_EQ(rows, 162);
    EXPECT_EQ(web, 21);
    EXPECT_EQ(table[rows].fUniName, nullptr);
    EXPECT_STREQ(table[0].fName, "UCS4");
    EXPECT_STREQ(table[rows - 1].fName, "windows-936");
}

TEST(VTextConverters, NameLookups)
{
    // One name with the set and the MIB number that it must give. Both lookups run on the same
    // name, and a name that is not in the table gives VTC_UNKNOWN and 0.
    struct Row {
        const char* name;
        CharSet charSet;
        int32 mib;
    };
    // Case is ignored, but the whole name must match: "UTF-8 " with a trailing space and the bare
    // prefix "UTF" both find nothing. Two names of one set can differ in MIB number, as "UTF-16LE"
    // gives 1014 here while the set's own number is 1015.
    const Row rows[] = {
        {"latin1", VTC_ISO_8859_1, 4},
        {"LATIN1", VTC_ISO_8859_1, 4},
        {"Latin1", VTC_ISO_8859_1, 4},
        {"UTF-8", VTC_UTF_8, 106},
        {"utf-8", VTC_UTF_8, 106},
        {"UCS4", VTC_UTF_32, 1017},
        {"ucs-4be", VTC_UTF_32_BIGENDIAN, 1018},
        {"UTF-16LE", VTC_UTF_16, 1014},
        {"UTF-16BE", VTC_UTF_16_BIGENDIAN, 1013},
        {"x-mac-ce", VTC_MAC_CENTRAL_EUROPE, 1250},  // also the name of 114
        {"x-mac-chinesesimp", VTC_GB2312, 2025},     // also the name of 116
        {"macintosh", VTC_MAC_ROMAN, 2027},
        {"CSSHIFTJIS", VTC_SHIFT_JIS, 17},
        {"iso-8859-9", VTC_ISO_8859_9, 12},
        {"ISO_646.irv:1991", VTC_US_ASCII, 3},
        {"windows-936", VTC_WIN_CHINESE_SIMPLIFIED, 113},
        {"Windows-31J", VTC_WINDOWS_31J, 2024},
        {"unknown", VTC_UNKNOWN, 0},
        {"", VTC_UNKNOWN, 0},
        {"UTF-8 ", VTC_UNKNOWN, 0},
        {"UTF", VTC_UNKNOWN, 0},
        {"\xC3\x9CTF-8", VTC_UNKNOWN, 0},  // a diacritic is another character
    };
    for (const Row& row : rows) {
        const VString name(row.name);
        EXPECT_EQ(Registry().GetCharSetFromName(name), row.charSet) << row.name;
        EXPECT_EQ(Registry().GetMIBEnumFromName(name), row.mib) << row.name;
    }
}

TEST(VTextConverters, NameLookupsIgnoreTheDialect)
{
    // Turkish folds I to dotless i and İ to i: names must not go through it.
    VTask::SetCurrentDialectCode(1055);
    const char* const names[] = {"UTF-8", "utf-8", "ISO-8859-1", "iso-ir-6", "IBM437", "MS_Kanji", "Windows-31J"};
    // Runs parallel to names: entry i is the set of names[i], so both arrays must be edited
    // together.
    const CharSet expected[] = {VTC_UTF_8,   VTC_UTF_8,     VTC_ISO_8859_1, VTC_US_ASCII,
                                VTC_DOS_437, VTC_SHIFT_JIS, VTC_WINDOWS_31J};
    for (size_t i = 0; i < std::size(names); ++i) {
        // The name is passed on just as it is spelled in the array, so any folding of case happens
        // inside the registry and under the Turkish dialect set above.
        VString upper(names[i]);
        EXPECT_EQ(Registry().GetCharSetFromName(upper), expected[i]) << names[i];
    }
    // A dotted capital I is not the ASCII letter.
    EXPECT_EQ(Registry().GetCharSetFromName(VString("\xC4\xB0SO-8859-1")), VTC_UNKNOWN);
    // Puts the dialect back so that later code does not run under Turkish rules. The checks above
    // are EXPECT, not ASSERT, so a failed one does not leave the test before this line.
    VTask::SetCurrentDialectCode(1033);
}

TEST(VTextConverters, CodeAndMIBLookups)
{
    // The reverse of NameLookups: a set gives one name and one MIB number, even where the table
    // has several rows for it.
    struct Row {
        CharSet charSet;
        const char* name;
        int32 mib;
    };
    // Going from set to name and back need not return to the start: VTC_MAC_BALTIC gives
    // "x-mac-ce", but that name looks up as VTC_MAC_CENTRAL_EUROPE.
    const Row rows[] = {
        {VTC_UTF_32, "UCS4", 1017},
        {VTC_UTF_32_BIGENDIAN, "UCS4BE", 1018},
        {VTC_UTF_16, "UTF-16", 1015},
        {VTC_UTF_16_BIGENDIAN, "UTF-16BE", 1013},
        {VTC_UTF_8, "UTF-8", 106},
        {VTC_MAC_BALTIC, "x-mac-ce", 1257},
        {VTC_MAC_CHINESE_SIMPLIFIED, "x-mac-chinesesimp", 2025},
        {VTC_GB2312, "GB2312", 2025},
        {VTC_ISO_8859_15, "ISO-8859-15", 111},
        // No rows: 0, -2, 5, 6, 118 and 119.
        {VTC_UNKNOWN, "", 0},
        {VTC_SYSTEM, "", 0},
        {VTC_UTF_32_RAW_BIGENDIAN, "", 0},
        {VTC_UTF_32_RAW, "", 0},
        {VTC_MAC_CHINESE_TRADITIONAL, "", 0},
        {VTC_WIN_CHINESE_TRADITIONAL, "", 0},
    };
    for (const Row& row : rows) {
        // Starts non-empty so that a set without a row is seen to clear the text. Left empty, the
        // string would pass even if the call did nothing.
        VString name("previous");
        Registry().GetNameFromCharSet(row.charSet, name);
        EXPECT_EQ(to_string(name), row.name) << row.charSet;
        EXPECT_EQ(Registry().GetMIBEnumFromCharSet(row.charSet), row.mib) << row.charSet;
    }
    // VTC_GB2312 and VTC_MAC_CHINESE_SIMPLIFIED share the number 2025, and the lookup by number
    // must settle on the first of these two.
    EXPECT_EQ(Registry().GetCharSetFromMIBEnum(2025), VTC_GB2312);
    EXPECT_EQ(Registry().GetCharSetFromMIBEnum(1017), VTC_UTF_32);
    EXPECT_EQ(Registry().GetCharSetFromMIBEnum(99999), VTC_UNKNOWN);
    VString name("previous");
    Registry().GetNameFromMIBEnum(3, name);
    EXPECT_EQ(to_string(name), "US-ASCII");
    Registry().GetNameFromMIBEnum(99999, name);
    EXPECT_TRUE(name.IsEmpty());
}

TEST(VTextConverters, EnumCharsets)
{
    // The stale entries show that the call replaces the contents of both vectors. If it appended,
    // the sizes below would be 57.
    std::vector<VString> names{VString("stale")};
    std::vector<CharSet> sets{VTC_UTF_8};
    Registry().EnumCharsets(names, sets);
    ASSERT_EQ(names.size(), 56u);
    ASSERT_EQ(sets.size(), 56u);
    // A set is listed once for each of its names that is enumerated, so the same code may come
    // several times; the two vectors run in parallel.
    EXPECT_EQ(std::count(sets.begin(), sets.end(), VTC_UTF_32), 5);
    EXPECT_EQ(std::count(sets.begin(), sets.end(), VTC_UTF_32_BIGENDIAN), 4);
    EXPECT_EQ(std::count(sets.begin(), sets.end(), VTC_UTF_16), 2);
    for (size_t i = 0; i < names.size(); ++i) {
        // Each name is listed with its own set.
        EXPECT_NE(Registry().GetCharSetFromName(names[i]), VTC_UNKNOWN);
        if (i > 0) {
            // Compares lower-case copies, leaving the listed names as they are. Checking each
            // neighbouring pair is enough to prove the whole order, and equal neighbours are
            // allowed.
            std::string a = to_string(names[i - 1]);
            std::string b = to_string(names[i]);
            std::transform(a.begin(), a.end(), a.begin(), ::tolower);
            std::transform(b.begin(), b.end(), b.begin(), ::tolower);
            EXPECT_LE(a, b) << "sorted by name without case";
        }
    }
    EXPECT_EQ(to_string(names.front()), "Big5");
}

TEST(VTextConverters, EnumWebCharsets)
{
    std::vector<VString> names{VString("stale")};
    std::vector<CharSet> sets{VTC_UTF_32};
    Registry().EnumWebCharsets(names, sets);
    // The order counts, as the names are compared by index. It is not alphabetical, unlike that of
    // EnumCharsets: UTF-8 comes first and GBK last.
    const char* const expected[] = {
        "UTF-8",      "UTF-7",      "UNICODE-1-1-UTF-7", "Shift_JIS",   "Big5",        "EUC-KR",     "KOI8-R",
        "ISO-8859-1", "ISO-8859-2", "ISO-8859-3",        "ISO-8859-4",  "ISO-8859-5",  "ISO-8859-6", "ISO-8859-7",
        "ISO-8859-8", "ISO-8859-9", "ISO-8859-10",       "ISO-8859-13", "ISO-8859-15", "GB2312",     "GBK"};
    // Must be an ASSERT: the loop runs to names.size() and indexes expected with it, so a longer
    // result would read past the array.
    ASSERT_EQ(names.size(), std::size(expected));
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(to_string(names[i]), expected[i]);
        EXPECT_EQ(sets[i], Registry().GetCharSetFromName(names[i])) << expected[i];
    }
}

TEST(VTextConverters, ChoiceOfConverters)
{
    // Shared converters come back retained; the others are new.
    for (const CharSet shared : {VTC_UTF_16_BIGENDIAN, VTC_UTF_16, VTC_UTF_32, VTC_UTF_32_RAW, VTC_UTF_8, VTC_SYSTEM}) {
        // Both references are held at once, so equal pointers mean one shared object and not an
        // address used again after a release.
        VRefPtr<VToUnicodeConverter> a(Registry().RetainToUnicodeConverter(shared));
        VRefPtr<VToUnicodeConverter> b(Registry().RetainToUnicodeConverter(shared));
        EXPECT_EQ(a.Get(), b.Get()) << shared;
        EXPECT_TRUE(a->IsValid()) << shared;
        VRefPtr<VFromUnicodeConverter> c(Registry().RetainFromUnicodeConverter(shared));
        VRefPtr<VFromUnicodeConverter> d(Registry().RetainFromUnicodeConverter(shared));
        EXPECT_EQ(c.Get(), d.Get()) << shared;
    }
    // Compares pointers, not behaviour: the standard-library converter has to be the very object
    // that is shared for VTC_UTF_8.
    EXPECT_EQ(Registry().GetStdLibToUnicodeConverter(),
              VRefPtr<VToUnicodeConverter>(Registry().RetainToUnicodeConverter(VTC_UTF_8)).Get());
    for (const CharSet fresh : {VTC_UTF_32_BIGENDIAN, VTC_UTF_32_RAW_BIGENDIAN, VTC_SHIFT_JIS, VTC_MAC_ARABIC}) {
        VRefPtr<VToUnicodeConverter> a(Registry().RetainToUnicodeConverter(fresh));
        VRefPtr<VToUnicodeConverter> b(Registry().RetainToUnicodeConverter(fresh));
        // While a and b are both alive, two objects cannot have the same address, so different
        // pointers prove two separate converters.
        EXPECT_NE(a.Get(), b.Get()) << fresh;
        // The count is 1 with the converter already inside a VRefPtr, so the pointer takes over
        // the reference that the Retain call returned and does not add another.
        EXPECT_EQ(a->GetRefCount(), 1) << fresh;
        EXPECT_TRUE(a->IsValid()) << fresh;
    }
    // Every set of the table, and the system-table sets without rows, has a
    // working converter; anything else gets a void one.
    std::vector<CharSet> valid = TableCharSets();
    // TableCharSets cannot supply these sets, as they have no rows, so they are added by hand. A
    // missing row means that a set has no name, not that it cannot be converted.
    valid.insert(valid.end(), {VTC_SYSTEM, VTC_UTF_32_RAW_BIGENDIAN, VTC_UTF_32_RAW, VTC_MAC_CHINESE_TRADITIONAL,
                               VTC_WIN_CHINESE_TRADITIONAL});
    for (const CharSet charSet : valid) {
        EXPECT_TRUE(VRefPtr<VToUnicodeConverter>(Registry().RetainToUnicodeConverter(charSet))->IsValid()) << charSet;
        EXPECT_TRUE(VRefPtr<VFromUnicodeConverter>(Registry().RetainFromUnicodeConverter(charSet))->IsValid())
            << charSet;
    }
    // Numbers that stand for no convertible set: 0 is VTC_UNKNOWN, and the others lie around and
    // between the codes in use. -2 is missing from the list on purpose, being VTC_SYSTEM, which
    // does convert.
    for (const int32 invalid : {0, -1, -3, 12, 99, 121, 999, 1020, 5000}) {
        VRefPtr<VToUnicodeConverter> to(Registry().RetainToUnicodeConverter(static_cast<CharSet>(invalid)));
        VRefPtr<VFromUnicodeConverter> from(Registry().RetainFromUnicodeConverter(static_cast<CharSet>(invalid)));
        // A bad code still gives an object and not null, so callers have to ask IsValid instead of
        // testing the pointer. The ASSERT keeps the calls below from going through a null one.
        ASSERT_TRUE(to && from) << invalid;
        EXPECT_FALSE(to->IsValid()) << invalid;
        EXPECT_FALSE(from->IsValid()) << invalid;
    }
}

TEST(VTextConverters, FailuresAreReported)
{
    // Input that must fail, with the text that is still expected in the string afterwards.
    struct Row {
        const char* name;
        Bytes bytes;
        CharSet charSet;
        Units kept;
    };
    // In the cut rows a good 'a' comes before the damage and must survive in the result. Where
    // there is no converter for the set nothing is converted, so the old text is simply gone.
    const Row rows[] = {
        {"no such set", {'a', 'b'}, static_cast<CharSet>(5000), u""},
        {"no set", {'a'}, VTC_UNKNOWN, u""},
        {"UTF-8 cut at the end", {'a', 0xE2, 0x82}, VTC_UTF_8, u"a"},
        {"UTF-16 odd byte", {'a', 0, 'b'}, VTC_UTF_16, u"a"},
        {"UTF-16BE odd byte", {0, 'a', 0}, VTC_UTF_16_BIGENDIAN, u"a"},
        {"UTF-32 cut unit", {'a', 0, 0, 0, 'b', 0}, VTC_UTF_32, u"a"},
        {"Shift_JIS cut character", {'a', 0x82}, VTC_SHIFT_JIS, u"a"},
    };
    for (const Row& row : rows) {
        // An error left by the row before would satisfy the GetLastError check of this row, so the
        // errors are flushed each time.
        VTask::FlushErrors();
        VString text("previous");
        EXPECT_FALSE(Registry().ConvertToVString(row.bytes.data(), row.bytes.size(), row.charSet, text)) << row.name;
        EXPECT_EQ(VTask::GetLastError(), VE_CONVERSION_FAILED) << row.name;
        EXPECT_EQ(UnitsOf(text), row.kept) << row.name;
    }
    VTask::FlushErrors();
    uint8 buffer[8];
    // Neither -1 nor 99 is a possible result here, so the zeros expected below show that the call
    // writes both counts even when it fails.
    int32 read = -1;
    size_t written = 99;
    EXPECT_FALSE(Registry().ConvertFromVString(VString("ab"), &read, buffer, sizeof(buffer), &written,
                                               static_cast<CharSet>(5000)));
    EXPECT_EQ(read, 0);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(VTask::GetLastError(), VE_CONVERSION_FAILED);
    VTask::FlushErrors();

    // Empty input is no failure, whatever the set.
    VString text("previous");
    // Emptiness decides before the set does: the same code 5000 that failed above succeeds with no
    // bytes, sets no error, and still clears the old text.
    EXPECT_TRUE(Registry().ConvertToVString("", 0, static_cast<CharSet>(5000), text));
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(VTask::GetLastError(), VE_OK);
}

// UTF-8 read one byte at a time: each well-formed character, and U+FFFD for
// each longest run of bytes that begins a character but cannot end it.
Units ReferenceUTF8(const Bytes& in)
{
    Units out;
    size_t i = 0;
    while (i < in.size()) {
        // The byte at i is read as the start of a character. Each turn of the loop consumes at
        // least this byte, so the reading ends on any input.
        const uint8 lead = in[i];
        if (lead < 0x80) {
            out += static_cast<char16_t>(lead);
            ++i;
            continue;
        }
        int trailing = 0;
        // The range allowed for the next trailing byte. It is narrowed for the first trailing byte
        // after certain leads and goes back to 80..BF for those that follow.
        uint8 low = 0x80;
        uint8 high = 0xBF;
        char32_t value = 0;
        // C0 and C1 are left out because they could only spell values below 0x80, which have a
        // one-byte form. They fall to the last branch and give one U+FFFD each.
        if (lead >= 0xC2 && lead <= 0xDF) {
            trailing = 1;
            value = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            trailing = 2;
            value = lead & 0x0F;
            // After E0, a second byte below A0 would spell a value under 0x800, an overlong form.
            // After ED, one above 9F would spell a surrogate: ED 9F BF is U+D7FF, and ED A0 80
            // would be U+D800.
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            trailing = 3;
            value = lead & 0x07;
            // F0 90 80 80 is U+10000, the smallest value that needs four bytes, and F4 8F BF BF is
            // U+10FFFF, the largest there is. The two limits cut off whatever lies outside.
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            // A byte that can start no character is replaced alone, so the reading resumes at the
            // very next byte.
            out += u'\uFFFD';
            ++i;
            continue;
        }
        size_t j = i + 1;
        bool whole = true;
        for (int k = 0; k < trailing; ++k, ++j) {
            // Stops at the offending byte without consuming it. For E4 B8 'a' this gives one
            // U+FFFD for the two bytes and then the 'a'; for E0 80 80 the lead fails at once and
            // the result is three U+FFFD.
            if (j >= in.size() || in[j] < low || in[j] > high) {
                whole = false;
                break;
            }
            // Each trailing byte adds six bits. E2 82 AC starts with 2, becomes 0x82 after the
            // second byte and 0x20AC after the third.
            value = value << 6 | (in[j] & 0x3F);
            low = 0x80;
            high = 0xBF;
        }
        // On failure j is at the byte that did not fit, which is then read again as a possible
        // lead; on success it is just past the character.
        i = j;
        if (!whole) {
            out += u'\uFFFD';
        } else if (value >= 0x10000) {
            // Splits the value into a surrogate pair. For U+1F600 the remainder is 0xF600: the
            // upper ten bits are 0x3D, giving D83D, and the lower ten are 0x200, giving DE00.
            out += static_cast<char16_t>(0xD800 + ((value - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((value - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(value);
        }
    }
    return out;
}

// Random mixes of runs of ASCII, well-formed characters of every length and
// the malformed sequences at their edges, long enough for the decoder's
// word-at-a-time steps and cut at every kind of place: the string and the
// converter must read them as the byte-by-byte reference does.
TEST(VTextConverters, UTF8DecodingAgreesWithAByteByByteReading)
{
    // Pieces can combine where they meet: the cut {0xE4, 0xB8} followed by the lone {0x80} reads
    // as U+4E00. The expected text is therefore worked out from the joined bytes and never piece
    // by piece.
    const Bytes pieces[] = {
        {'a'}, {'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j'}, {' '}, {0x7F},
        {0xC3, 0xA9}, {0xC2, 0x80}, {0xDF, 0xBF},
        {0xE4, 0xB8, 0xAD}, {0xE6, 0x96, 0x87}, {0xE0, 0xA0, 0x80}, {0xEF, 0xBF, 0xBD}, {0xED, 0x9F, 0xBF},
        {0xEE, 0x80, 0x80}, {0xE3, 0x80, 0x82},
        {0xF0, 0x9F, 0x98, 0x80}, {0xF4, 0x8F, 0xBF, 0xBF},
        // Malformed: overlong, surrogates, beyond U+10FFFF, lone and cut.
        {0xC0, 0xAF}, {0xC1, 0xBF}, {0xE0, 0x80, 0x80}, {0xE0, 0x9F, 0xBF}, {0xED, 0xA0, 0x80}, {0xED, 0xBF, 0xBF},
        {0xF0, 0x8F, 0xBF, 0xBF}, {0xF4, 0x90, 0x80, 0x80}, {0xF5, 0x80}, {0xFF}, {0x80}, {0xBF},
        {0xE4, 0xB8}, {0xE4}, {0xC3}, {0xF0, 0x9F, 0x98},
    };
    // A fixed seed makes each run produce the same inputs, so a failure can be repeated.
    std::mt19937 random(38);
    // One converter serves all the rounds, so a character left unread at the end of one round must
    // not leak into the next.
    VRefPtr<VToUnicodeConverter> converter(Registry().RetainToUnicodeConverter(VTC_UTF_8));
    for (int round = 0; round < 3000; ++round) {
        Bytes bytes;
        // Between 0 and 39 picks, each repeated one to four times below, so empty input is covered
        // as well as runs of more than a thousand bytes.
        const size_t count = random() % 40;
        for (size_t k = 0; k < count; ++k) {
            const Bytes& piece = pieces[random() % std::size(pieces)];
            // Runs of one kind, as in real text.
            const size_t repeat = 1 + random() % 4;
            for (size_t r = 0; r < repeat; ++r)
                bytes.insert(bytes.end(), piece.begin(), piece.end());
        }
        // The bytes as decimal numbers, shown through SCOPED_TRACE when a check in this round
        // fails.
        std::string shown;
        for (const uint8 byte : bytes)
            shown += std::to_string(byte) + " ";
        SCOPED_TRACE(shown);
        const Units expected = ReferenceUTF8(bytes);
        // The string constructor takes the input as complete, so a character cut at the end
        // becomes U+FFFD, as in the reference. The converter below treats the same tail
        // differently.
        const VString text(bytes.data(), bytes.size(), VTC_UTF_8);
        ASSERT_EQ(UnitsOf(text), expected);

        // UTF-8 never yields more code units than it has bytes: four bytes give a pair, and a bad
        // byte gives one U+FFFD. The buffer therefore always has room, and the extra unit keeps it
        // non-empty for empty input.
        std::vector<UniChar> units(bytes.size() + 1);
        size_t read = 0;
        int32 written = 0;
        converter->Convert(bytes.data(), bytes.size(), &read, units.data(), static_cast<int32>(units.size()),
                           &written);
        // A converter sees its input in pieces: a character cut by the end
        // stays unread for the next piece.
        ASSERT_LE(read, bytes.size());
        // The longest unfinished character is three bytes, such as F0 9F 98. More unread bytes
        // than that would mean that the converter stopped early.
        ASSERT_LT(bytes.size() - read, 4u);
        // The reference is run on the consumed bytes alone. Running it on the whole input would
        // add a U+FFFD for the cut tail, which the converter rightly has not written.
        const Bytes readBytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(read));
        ASSERT_EQ(Units(reinterpret_cast<const char16_t*>(units.data()), static_cast<size_t>(written)),
                  ReferenceUTF8(readBytes));
    }
}

TEST(VTextConverters, ConvertToAndFromVString)
{
    // A pair checked in both directions, so the bytes must be the exact form that the encoder
    // chooses and not just one that decodes to the text.
    struct Row {
        CharSet charSet;
        Bytes bytes;
        Units units;
    };
    // The UTF-7 row shows the packing: 0x20AC is 001000 001010 1100 in bits, padded with two zeros
    // to 8, 10 and 48, which are I, K and w in base 64. The ISO-2022-JP row has to escape back to
    // ASCII before its 'b'.
    const Row rows[] = {
        {VTC_UTF_8, {'a', 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80}, u"a\u00E9\u20AC\U0001F600"},
        {VTC_UTF_16, {'a', 0, 0xAC, 0x20, 0x3D, 0xD8, 0x00, 0xDE}, u"a\u20AC\U0001F600"},
        {VTC_UTF_16_BIGENDIAN, {0, 'a', 0x20, 0xAC, 0xD8, 0x3D, 0xDE, 0x00}, u"a\u20AC\U0001F600"},
        {VTC_UTF_32, {'a', 0, 0, 0, 0x00, 0xF6, 0x01, 0x00}, u"a\U0001F600"},
        {VTC_UTF_32_BIGENDIAN, {0, 0, 0, 'a', 0x00, 0x01, 0xF6, 0x00}, u"a\U0001F600"},
        {VTC_UTF_32_RAW, {'a', 0, 0, 0, 0xAC, 0x20, 0, 0}, u"a\u20AC"},
        {VTC_UTF_32_RAW_BIGENDIAN, {0, 0, 0, 'a', 0, 0, 0x20, 0xAC}, u"a\u20AC"},
        {VTC_SYSTEM, {'a', 0x8E, 0xDB}, u"a\u00E9\u20AC"},
        {VTC_WIN_LATIN_1, {'a', 0xE9, 0x80}, u"a\u00E9\u20AC"},
        {VTC_ISO_8859_15, {'a', 0xE9, 0xA4}, u"a\u00E9\u20AC"},
        {VTC_MAC_HEBREW, {'a', 0xE0, 0xA6}, u"a\u05D0\u20AA"},
        {VTC_MAC_ARABIC, {'a', 0xC7, 0xB0}, u"a\u0627\u0660"},
        {VTC_SHIFT_JIS, {'a', 0x82, 0xA0, 0x88, 0x9F}, u"a\u3042\u4E9C"},
        {VTC_MAC_JAPANESE, {'a', 0x82, 0xA0}, u"a\u3042"},
        {VTC_EUC_KR, {'a', 0xB0, 0xA1}, u"a\uAC00"},
        {VTC_BIG5, {'a', 0xA4, 0x40}, u"a\u4E00"},
        {VTC_GB2312_80, {'a', 0xD2, 0xBB}, u"a\u4E00"},
        {VTC_ISO_2022_JP, {'a', 0x1B, '$', 'B', 0x24, 0x22, 0x1B, '(', 'B', 'b'}, u"a\u3042b"},
        {VTC_UTF_7, {'a', '+', 'I', 'K', 'w', '-'}, u"a\u20AC"},
        {VTC_EBCDIC_037, {0x81, 0xC1, 0x40}, u"aA "},
        {VTC_KOI8_R, {'a', 0xC1}, u"a\u0430"},
    };
    for (const Row& row : rows) {
        VString text;
        EXPECT_TRUE(Registry().ConvertToVString(row.bytes.data(), row.bytes.size(), row.charSet, text)) << row.charSet;
        EXPECT_EQ(UnitsOf(text), row.units) << row.charSet;

        // Ample for these rows, the longest of which take ten bytes, so lack of room plays no part
        // in this test.
        uint8 buffer[64];
        int32 read = 0;
        size_t written = 0;
        EXPECT_TRUE(
            Registry().ConvertFromVString(StringOf(row.units), &read, buffer, sizeof(buffer), &written, row.charSet))
            << row.charSet;
        // The count is in UTF-16 code units, not characters: the first row has four characters but
        // five units, because U+1F600 is a pair.
        EXPECT_EQ(read, static_cast<int32>(row.units.size())) << row.charSet;
        EXPECT_EQ(Bytes(buffer, buffer + written), row.bytes) << row.charSet;
    }
}

TEST(VTextConverters, UnmappableCharactersBecomeQuestionMarks)
{
    // Text with characters that the set lacks, and the bytes expected with their substitutes.
    struct Row {
        CharSet charSet;
        Units units;
        Bytes bytes;
    };
    const Row rows[] = {
        {VTC_MAC_ROMAN, u"a\u4E00b", {'a', '?', 'b'}},
        {VTC_MAC_ROMAN, u"a\U0001F600b", {'a', '?', 'b'}},            // one "?" for the pair
        {VTC_MAC_ROMAN, Units{u'a', 0xD800, u'b'}, {'a', '?', 'b'}},  // a lone surrogate
        {VTC_MAC_HEBREW, u"a\u4E00\U0001F600b", {'a', '?', '?', 'b'}},
        {VTC_US_ASCII, u"\u00E9t\u00E9", {'?', 't', '?'}},
        {VTC_SHIFT_JIS, u"a\uAC00b", {'a', '?', 'b'}},
        {VTC_EBCDIC_037, u"a\u4E00", {0x81, 0x6F}},  // "?" in EBCDIC
    };
    for (const Row& row : rows) {
        uint8 buffer[32];
        int32 read = 0;
        size_t written = 0;
        // Replacing a character is not an error: the call returns true and must leave VE_OK. The
        // flush keeps an older error from spoiling that check.
        VTask::FlushErrors();
        EXPECT_TRUE(
            Registry().ConvertFromVString(StringOf(row.units), &read, buffer, sizeof(buffer), &written, row.charSet));
        // The replaced characters count as read too, including both halves of a surrogate pair
        // that gave a single question mark.
        EXPECT_EQ(read, static_cast<int32>(row.units.size())) << row.charSet;
        EXPECT_EQ(Bytes(buffer, buffer + written), row.bytes) << row.charSet;
        EXPECT_EQ(VTask::GetLastError(), VE_OK);
    }
}

TEST(VTextConverters, ByteOrderMarks)
{
    // The start of a text, whether it holds a mark, and the set and mark length to be reported.
    struct Row {
        Bytes bytes;
        bool found;
        CharSet charSet;
        size_t size;
    };
    // FF FE 00 00 could also be the UTF-16 mark followed by U+0000; the longer mark has to win.
    // With one zero fewer just the UTF-16 mark fits, and its size is 2.
    const Row rows[] = {
        {{0xFF, 0xFE, 0x00, 0x00, 0x41, 0x00, 0x00, 0x00}, true, VTC_UTF_32, 4},
        {{0x00, 0x00, 0xFE, 0xFF}, true, VTC_UTF_32_BIGENDIAN, 4},
        {{0xFF, 0xFE, 0x41, 0x00}, true, VTC_UTF_16, 2},
        {{0xFF, 0xFE, 0x00}, true, VTC_UTF_16, 2},  // too short for UTF-32
        {{0xFE, 0xFF}, true, VTC_UTF_16_BIGENDIAN, 2},
        {{0xEF, 0xBB, 0xBF}, true, VTC_UTF_8, 3},
        {{0xEF, 0xBB}, false, VTC_UNKNOWN, 0},
        {{0xFF}, false, VTC_UNKNOWN, 0},
        {{}, false, VTC_UNKNOWN, 0},
        {{'a', 'b', 'c'}, false, VTC_UNKNOWN, 0},
    };
    for (const Row& row : rows) {
        // Both outputs start with values that no row expects, so a miss is seen to write
        // VTC_UNKNOWN and 0 and not leave them alone.
        size_t size = 99;
        CharSet charSet = VTC_MAC_ROMAN;
        EXPECT_EQ(VTextConverters::ParseBOM(row.bytes.data(), row.bytes.size(), &size, &charSet), row.found);
        EXPECT_EQ(charSet, row.charSet);
        EXPECT_EQ(size, row.size);
        // The outputs are optional: with both null the answer must stay the same.
        EXPECT_EQ(VTextConverters::ParseBOM(row.bytes.data(), row.bytes.size(), nullptr, nullptr), row.found);
    }
    struct Mark {
        CharSet charSet;
        Bytes bytes;
    };
    // Sets without a mark expect a null pointer and size 0. The raw UTF-32 forms are among them,
    // although the plain UTF-32 forms have marks.
    const Mark marks[] = {
        {VTC_UTF_16_BIGENDIAN, {0xFE, 0xFF}},
        {VTC_UTF_16, {0xFF, 0xFE}},
        {VTC_UTF_32_BIGENDIAN, {0x00, 0x00, 0xFE, 0xFF}},
        {VTC_UTF_32, {0xFF, 0xFE, 0x00, 0x00}},
        {VTC_UTF_8, {0xEF, 0xBB, 0xBF}},
        {VTC_UTF_32_RAW, {}},
        {VTC_UTF_32_RAW_BIGENDIAN, {}},
        {VTC_MAC_ROMAN, {}},
        {VTC_UNKNOWN, {}},
    };
    for (const Mark& mark : marks) {
        size_t size = 99;
        const uint8* bytes = VTextConverters::GetBOMForCharSet(mark.charSet, &size);
        // Stops the test on a wrong size, since the bytes below are read through the returned
        // pointer for that many bytes.
        ASSERT_EQ(size, mark.bytes.size()) << mark.charSet;
        EXPECT_EQ(bytes == nullptr, mark.bytes.empty()) << mark.charSet;
        // A mark is recognised as its own set.
        if (bytes != nullptr) {
            EXPECT_EQ(Bytes(bytes, bytes + size), mark.bytes) << mark.charSet;
            CharSet parsed = VTC_UNKNOWN;
            EXPECT_TRUE(VTextConverters::ParseBOM(bytes, size, nullptr, &parsed));
            EXPECT_EQ(parsed, mark.charSet);
        }
    }
}

TEST(VTextConverters, DetectUTF8)
{
    struct Row {
        const char* name;
        Bytes bytes;
        bool utf8;
    };
    // The valid rows sit on the edges of the ranges, and the bad ones just beyond: ED 9F BF passes
    // while ED A0 80 does not. An unfinished character at the end is a failure here, though the
    // guess below forgives one that its window cuts.
    const Row rows[] = {
        {"empty", {}, true},
        {"ASCII", {'a', 'b', 0}, true},
        {"two bytes", {0xC3, 0xA9}, true},
        {"three bytes", {0xE2, 0x82, 0xAC}, true},
        {"four bytes", {0xF0, 0x9F, 0x98, 0x80}, true},
        {"U+10FFFF", {0xF4, 0x8F, 0xBF, 0xBF}, true},
        {"U+D7FF", {0xED, 0x9F, 0xBF}, true},
        {"U+E000", {0xEE, 0x80, 0x80}, true},
        {"overlong two", {0xC0, 0x80}, false},
        {"overlong slash", {0xC0, 0xAF}, false},
        {"overlong three", {0xE0, 0x80, 0xAF}, false},
        {"overlong four", {0xF0, 0x80, 0x80, 0xAF}, false},
        {"surrogate", {0xED, 0xA0, 0x80}, false},
        {"above U+10FFFF", {0xF4, 0x90, 0x80, 0x80}, false},
        {"F5 lead", {0xF5, 0x80, 0x80, 0x80}, false},
        {"incomplete", {0xE2, 0x82}, false},
        {"stray trailing byte", {'a', 0x80}, false},
        {"lead then ASCII", {0xE2, 'a', 'b'}, false},
        {"FF", {0xFF}, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(VTextConverters::DetectUTF8(row.bytes.data(), static_cast<int32>(row.bytes.size())), row.utf8)
            << row.name;
    }
}

TEST(VTextConverters, GuessCharsetWithNoBom)
{
    // The bytes, the set assumed beforehand, whether UTF-8 may be tried, and then the return value
    // and the set expected.
    struct Row {
        const char* name;
        Bytes bytes;
        CharSet current;
        bool tryUTF8;
        bool guessed;
        CharSet result;
    };
    // Zero bytes are valid ASCII, so 41 00 42 00 passes as UTF-8, and with tryUTF8 that check wins
    // over the UTF-16 pattern. Without it, plain ASCII still moves a current UTF-16 set to UTF-8
    // but leaves Latin 1 alone.
    const Row rows[] = {
        {"UTF-16LE", {0x41, 0x00, 0x42, 0x00}, VTC_MAC_ROMAN, false, true, VTC_UTF_16},
        {"UTF-16BE", {0x00, 0x41, 0x00, 0x42}, VTC_MAC_ROMAN, false, true, VTC_UTF_16_BIGENDIAN},
        {"ASCII while UTF-16", {0x41, 0x42, 0x43, 0x44}, VTC_UTF_16, false, true, VTC_UTF_8},
        {"ASCII while UTF-16BE", {0x41, 0x42, 0x43, 0x44}, VTC_UTF_16_BIGENDIAN, false, true, VTC_UTF_8},
        {"ASCII while Latin 1", {0x41, 0x42, 0x43, 0x44}, VTC_ISO_8859_1, false, false, VTC_ISO_8859_1},
        {"ASCII while Latin 1, UTF-8 tried", {0x41, 0x42, 0x43, 0x44}, VTC_ISO_8859_1, true, true, VTC_UTF_8},
        {"UTF-16LE is also UTF-8", {0x41, 0x00, 0x42, 0x00}, VTC_MAC_ROMAN, true, true, VTC_UTF_8},
        {"Latin 1 is no UTF-8", {'c', 'a', 'f', 0xE9}, VTC_ISO_8859_1, true, false, VTC_ISO_8859_1},
        {"UTF-8", {'c', 'a', 'f', 0xC3, 0xA9}, VTC_ISO_8859_1, true, true, VTC_UTF_8},
        {"UTF-8 cut", {'c', 'a', 'f', 0xC3}, VTC_ISO_8859_1, true, false, VTC_ISO_8859_1},
        {"short", {'a', 0}, VTC_MAC_ROMAN, false, false, VTC_MAC_ROMAN},
        {"empty", {}, VTC_MAC_ROMAN, true, false, VTC_MAC_ROMAN},
    };
    for (const Row& row : rows) {
        // Goes in as the current set and comes out as the guess. Where the guess fails, the
        // expected result is the current set unchanged.
        CharSet charSet = row.current;
        EXPECT_EQ(VTextConverters::GuessCharsetWithNoBom(row.bytes.data(), static_cast<int32>(row.bytes.size()),
                                                         &charSet, row.tryUTF8),
                  row.guessed)
            << row.name;
        EXPECT_EQ(charSet, row.result) << row.name;
    }
}

TEST(VTextConverters, GuessLooksAtTheFirst2048Bytes)
{
    // Bad UTF-8 after the window is not seen.
    std::string bytes(2048, 'a');
    // Lands at index 2048, the first byte beyond the window.
    bytes += "\xFF";
    CharSet charSet = VTC_ISO_8859_1;
    EXPECT_TRUE(VTextConverters::GuessCharsetWithNoBom(bytes.data(), static_cast<int32>(bytes.size()), &charSet, true));
    EXPECT_EQ(charSet, VTC_UTF_8);
    // A character that the window cuts in two is still UTF-8.
    bytes = std::string(2047, 'a') + "\xE2\x82\xAC";
    // E2 is at index 2047, the last byte of the window, while 82 and AC lie outside. Seen alone,
    // the window ends in an unfinished character.
    charSet = VTC_ISO_8859_1;
    EXPECT_TRUE(VTextConverters::GuessCharsetWithNoBom(bytes.data(), static_cast<int32>(bytes.size()), &charSet, true));
    EXPECT_EQ(charSet, VTC_UTF_8);
    // But not a bad byte inside the window.
    bytes = std::string(2047, 'a') + "\xFF" + std::string(10, 'a');
    // FF is also at index 2047, where the cut lead was, but it can start no character, so being
    // the last byte of the window does not excuse it.
    charSet = VTC_ISO_8859_1;
    EXPECT_FALSE(
        VTextConverters::GuessCharsetWithNoBom(bytes.data(), static_cast<int32>(bytes.size()), &charSet, true));
}

// Whether the bytes decode to one character (not a replacement) that
// encodes back to the same bytes followed by `closing`: a mapping both ways,
// not a fallback of one direction. Gives the character.
bool MapsBothWays(CharSet charSet, const uint8* bytes, size_t size, const Bytes& closing, char16_t* c)
{
    VRefPtr<VToUnicodeConverter> decoder(Registry().RetainToUnicodeConverter(charSet));
    VRefPtr<VFromUnicodeConverter> encoder(Registry().RetainFromUnicodeConverter(charSet));
    // Room for more than one unit, so that bytes which decode to two characters show up as written
    // == 2 and are turned down, not cut to one.
    UniChar units[4];
    size_t read = 0;
    int32 written = 0;
    decoder->Convert(bytes, size, &read, units, 4, &written);
    // A lead byte alone is refused here, as it is left unread or replaced. U+001A counts as a
    // substitute, so that character is refused even where a byte truly stands for it.
    if (read != size || written != 1 || units[0] == 0xFFFD || units[0] == 0x1A)
        return false;
    // A single surrogate is half a character and could not survive a conversion on its own.
    if (units[0] >= 0xD800 && units[0] <= 0xDFFF)
        return false;
    uint8 back[16];
    int32 unitsRead = 0;
    size_t bytesWritten = 0;
    encoder->Convert(units, 1, &unitsRead, back, sizeof(back), &bytesWritten);
    // For the ISO-2022-JP probe 1B 24 42 24 22 the encoder must give the same five bytes and then
    // 1B 28 42, its return to ASCII. For the other sets closing is empty, and the bytes must match
    // exactly.
    Bytes expected(bytes, bytes + size);
    expected.insert(expected.end(), closing.begin(), closing.end());
    if (Bytes(back, back + bytesWritten) != expected)
        return false;
    *c = units[0];
    return true;
}

// The repertoire of a set: every character that a byte sequence of one or
// (for the multi-byte sets) two bytes maps to both ways.
Units Repertoire(CharSet charSet, bool twoBytes)
{
    std::set<char16_t> seen;
    Units repertoire;
    auto consider = [&](const uint8* bytes, size_t size) {
        // Read only after MapsBothWays has returned true, as the function leaves it untouched on
        // failure.
        char16_t c = 0;
        if (MapsBothWays(charSet, bytes, size, {}, &c) && seen.insert(c).second)
            repertoire.push_back(c);
    };
    for (int b = 0; b < 256; ++b) {
        const uint8 byte = static_cast<uint8>(b);
        consider(&byte, 1);
    }
    if (twoBytes) {
        // Tries 128 leads by 223 trails, 28544 pairs in all. A pair that is really two single-byte
        // characters decodes to two units, and MapsBothWays refuses it.
        for (int lead = 0x80; lead < 256; ++lead) {
            for (int trail = 0x21; trail < 256; ++trail) {
                const uint8 bytes[2] = {static_cast<uint8>(lead), static_cast<uint8>(trail)};
                consider(bytes, 2);
            }
        }
    }
    return repertoire;
}

// ASCII but the shift and escape controls, and every character of the
// double-byte set (JIS X 0208) that ISO-2022-JP switches to with ESC $ B.
Units Iso2022JPRepertoire()
{
    Units repertoire;
    // These characters go in without a probe. U+0000 is the first of them, so the text must be
    // carried by length throughout, and U+001A stays in, unlike in Repertoire.
    for (char16_t c = 0; c < 0x80; ++c) {
        if (c != 0x0E && c != 0x0F && c != 0x1B)
            repertoire.push_back(c);
    }
    // Walks the 94 by 94 grid of rows and cells, 8836 in all. Cells without a character fail the
    // probe and are skipped.
    for (int row = 0x21; row <= 0x7E; ++row) {
        for (int cell = 0x21; cell <= 0x7E; ++cell) {
            const uint8 bytes[] = {0x1B, '$', 'B', static_cast<uint8>(row), static_cast<uint8>(cell)};
            char16_t c = 0;
            if (MapsBothWays(VTC_ISO_2022_JP, bytes, sizeof(bytes), {0x1B, '(', 'B'}, &c))
                repertoire.push_back(c);
        }
    }
    return repertoire;
}

// The text through the set and back; empty when it survives, else the first
// character that does not.
std::string RoundTripFault(CharSet charSet, const Units& text)
{
    VRefPtr<VFromUnicodeConverter> encoder(Registry().RetainFromUnicodeConverter(charSet));
    // A null block with used at 0 lets ConvertRealloc allocate from nothing. The caller owns the
    // result and gives it back to the main memory manager.
    void* block = nullptr;
    size_t used = 0;
    if (!encoder->ConvertRealloc(reinterpret_cast<const UniChar*>(text.data()), static_cast<int32>(text.size()), block,
                                 used, 0))
        return "the encoding failed";
    VString decoded;
    // The outcome is kept and not tested at once, so that the block is freed on both paths;
    // decoded does not need it any more.
    const bool ok = Registry().ConvertToVString(block, used, charSet, decoded);
    VObject::GetMainMemMgr()->Free(block);
    if (!ok)
        return "the decoding failed";
    const Units back = UnitsOf(decoded);
    if (back == text)
        return {};
    // Compares up to the shorter of the two texts. The position reported is in UTF-16 units: "ab"
    // coming back as "a?" gives "U+0062 at 1". If back merely has extra units at its end,
    // mismatch.first is the end of text and must not be read, so 0 is printed.
    const auto mismatch = std::mismatch(text.begin(), text.end(), back.begin(), back.end());
    char message[64];
    std::snprintf(message, sizeof(message), "U+%04X at %zu", mismatch.first != text.end() ? *mismatch.first : 0u,
                  static_cast<size_t>(mismatch.first - text.begin()));
    return message;
}

TEST(VTextConverters, EverySetRoundTripsItsRepertoire)
{
    // The sets for which Repertoire also tries byte pairs. One that is missing here would be
    // tested with its single bytes alone, which is weaker but might still pass.
    const std::set<int32> multiByte = {VTC_SHIFT_JIS,
                                       VTC_BIG5,
                                       VTC_EUC_KR,
                                       VTC_GB2312,
                                       VTC_GB2312_80,
                                       VTC_WIN_CHINESE_SIMPLIFIED,
                                       VTC_MAC_JAPANESE,
                                       VTC_WINDOWS_31J,
                                       VTC_MAC_CHINESE_SIMPLIFIED,
                                       VTC_MAC_CHINESE_TRADITIONAL,
                                       VTC_WIN_CHINESE_TRADITIONAL};
    // The Unicode forms carry every code point: all of the BMP but the
    // surrogates, and pairs from the planes above.
    Units unicode;
    // The counter is wider than the units it makes: a 16-bit one would wrap from FFFF to 0 and
    // never reach the limit. U+FEFF is among the characters, so a mark inside the text has to
    // survive.
    for (char32_t c = 1; c < 0x10000; ++c) {
        if (c < 0xD800 || c > 0xDFFF)
            unicode.push_back(static_cast<char16_t>(c));
    }
    // The first code point above the BMP, one between, and the very last: they give the pairs D800
    // DC00, D83D DE00 and DBFF DFFF, which include both extremes of each half.
    for (const char32_t c : {0x10000u, 0x1F600u, 0x10FFFFu}) {
        unicode.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
        unicode.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    }
    std::vector<CharSet> sets = TableCharSets();
    // These sets convert but have no table row, so TableCharSets does not list them.
    sets.insert(sets.end(), {VTC_SYSTEM, VTC_MAC_CHINESE_TRADITIONAL, VTC_WIN_CHINESE_TRADITIONAL});
    for (const CharSet charSet : sets) {
        Units text;
        switch (charSet) {
            case VTC_UTF_16:
            case VTC_UTF_16_BIGENDIAN:
            case VTC_UTF_32:
            case VTC_UTF_32_BIGENDIAN:
            case VTC_UTF_8:
            case VTC_UTF_7: text = unicode; break;
            case VTC_ISO_2022_JP: text = Iso2022JPRepertoire(); break;
            // The repertoire is found by probing the converters themselves, so this test shows
            // that a set agrees with itself over long text; fixed byte values are checked in
            // ConvertToAndFromVString.
            default: text = Repertoire(charSet, multiByte.count(charSet) > 0); break;
        }
        SCOPED_TRACE(testing::Message() << "CharSet " << charSet);
        // (U+001A, the substitute, is left out.)
        EXPECT_GE(text.size(), charSet == VTC_US_ASCII ? 127u : 150u);
        // An empty text would come back unchanged without proving anything, which is why its size
        // is checked first. For US-ASCII the limit is 128 characters less U+001A.
        EXPECT_EQ(RoundTripFault(charSet, text), "");
    }
}

TEST(VTextConverters, StatefulFormsCutAtAWholeCharacter)
{
    // Whatever the room, ISO-2022-JP and UTF-7 write a form that decodes to
    // a prefix of the text: the escape back to ASCII is never left out.
    const Units text = u"a\u3042\u3044b\u4E00c\u3000";
    for (const CharSet charSet : {VTC_ISO_2022_JP, VTC_UTF_7}) {
        VRefPtr<VFromUnicodeConverter> encoder(Registry().RetainFromUnicodeConverter(charSet));
        // Tries each size from nothing up to the full buffer, so the cut falls at every possible
        // place. In ISO-2022-JP the whole text takes 29 bytes, so the larger rooms hold it
        // complete.
        for (size_t room = 0; room <= 40; ++room) {
            uint8 buffer[40];
            int32 read = 0;
            size_t written = 0;
            // Running out of room is not a failure: the call returns true and read tells how far
            // it came. In ISO-2022-JP 'a' takes one byte and U+3042 with both escapes eight, so a
            // room below 9 cannot hold both.
            EXPECT_TRUE(encoder->Convert(reinterpret_cast<const UniChar*>(text.data()), static_cast<int32>(text.size()),
                                         &read, buffer, room, &written));
            ASSERT_LE(written, room);
            VString decoded;
            EXPECT_TRUE(Registry().ConvertToVString(buffer, written, charSet, decoded)) << room;
            EXPECT_EQ(UnitsOf(decoded), text.substr(0, static_cast<size_t>(read))) << charSet << " in " << room;
        }
    }
}

TEST(VTextConverters, ConvertReallocAndBuffer)
{
    // UTF-8 estimates one byte per code unit, so CJK text needs more rounds.
    Units text;
    // Each turn adds four code units that take 3 + 1 + 4 = 8 bytes in UTF-8. The 2000 units
    // therefore need 4000 bytes, twice the estimate.
    for (int i = 0; i < 500; ++i)
        text += u"\u4E00a\U0001F600";
    for (const CharSet charSet : {VTC_UTF_8, VTC_ISO_2022_JP, VTC_SHIFT_JIS}) {
        VRefPtr<VFromUnicodeConverter> encoder(Registry().RetainFromUnicodeConverter(charSet));
        // The mixed text holds an emoji, which the two Japanese sets could not give back, so they
        // get 500 hiragana instead.
        const Units source = charSet == VTC_UTF_8 ? text : Units(500, u'\u3042');
        const auto* from = reinterpret_cast<const UniChar*>(source.data());
        const int32 n = static_cast<int32>(source.size());

        void* block = nullptr;
        // On entry used tells where the output begins, so the first two bytes of the block are
        // reserved. On return it includes them, hence the + 2 and - 2 when decoding.
        size_t used = 2;
        ASSERT_TRUE(encoder->ConvertRealloc(from, n, block, used, 1));
        VString decoded;
        EXPECT_TRUE(Registry().ConvertToVString(static_cast<char*>(block) + 2, used - 2, charSet, decoded));
        EXPECT_EQ(UnitsOf(decoded), source) << charSet;
        VObject::GetMainMemMgr()->Free(block);

        VMemoryBuffer<> buffer;
        // Data already in the buffer must stay in front of the converted bytes, even when the
        // buffer has to grow.
        ASSERT_TRUE(buffer.AddData("xy", 2));
        ASSERT_TRUE(encoder->ConvertToBuffer(from, n, buffer, 3));
        const auto* data = static_cast<const char*>(buffer.GetDataPtr());
        EXPECT_EQ(std::string(data, 2), "xy");
        // The three extra bytes asked of ConvertToBuffer count in GetDataSize and must be taken
        // off, or they would be decoded as text. The extra byte asked of ConvertRealloc above is
        // not counted in used.
        EXPECT_TRUE(Registry().ConvertToVString(data + 2, buffer.GetDataSize() - 2 - 3, charSet, decoded));
        EXPECT_EQ(UnitsOf(decoded), source) << charSet;
    }
    // One character whose form is longer than the first estimate.
    VRefPtr<VFromUnicodeConverter> jis(Registry().RetainFromUnicodeConverter(VTC_ISO_2022_JP));
    void* block = nullptr;
    size_t used = 0;
    const UniChar kana = 0x3042;
    // One unit becomes eight bytes: three to enter the double-byte set, two for the kana and three
    // to return to ASCII.
    ASSERT_TRUE(jis->ConvertRealloc(&kana, 1, block, used, 0));
    EXPECT_EQ(Bytes(static_cast<uint8*>(block), static_cast<uint8*>(block) + used),
              (Bytes{0x1B, '$', 'B', 0x24, 0x22, 0x1B, '(', 'B'}));
    VObject::GetMainMemMgr()->Free(block);
}

TEST(VTextConverters, ConvertStringGrowsTheText)
{
    // A long input through the generic loop, appended after existing text.
    std::string bytes;
    Units expected = u"head:";
    // Makes 9000 bytes and 6000 units after the heading. The letter after \xA0 must not be a
    // hexadecimal digit, or the compiler would read it as part of the escape; 'z' is not one.
    for (int i = 0; i < 3000; ++i) {
        bytes += "\x82\xA0z";
        expected += u"\u3042z";
    }
    VRefPtr<VToUnicodeConverter> converter(Registry().RetainToUnicodeConverter(VTC_SHIFT_JIS));
    VString text("head:");
    size_t read = 0;
    // ConvertString adds to the text, whereas the registry's ConvertToVString replaces it, so
    // "head:" must still be there.
    EXPECT_TRUE(converter->ConvertString(bytes.data(), bytes.size(), &read, text));
    EXPECT_EQ(read, bytes.size());
    EXPECT_EQ(UnitsOf(text), expected);
    // A shared text is not changed for its other holder.
    VString shared(text);
    // The count of bytes read is optional, so null is passed. The append has to leave the copy
    // made just before with its old contents.
    EXPECT_TRUE(converter->ConvertString("\x82\xA0", 2, nullptr, text));
    EXPECT_EQ(UnitsOf(shared), expected);
    EXPECT_EQ(UnitsOf(text), expected + u"\u3042");
}

TEST(VTextConverters, SharedSystemConverterAcrossThreads)
{
    // The shared converters are used by several tasks at once (once the
    // registry is made: its first call must not race).
    Registry();
    std::vector<std::thread> threads;
    // One counter for each thread, so none is written by two threads and no lock is needed. The
    // vector has its full size before the first thread starts and is not resized later.
    std::vector<int> faults(4, 0);
    for (size_t t = 0; t < faults.size(); ++t) {
        // The index is captured by value because the loop goes on changing t while the thread
        // runs; faults by reference is sound because the threads are joined before it goes away.
        threads.emplace_back([t, &faults] {
            const uint8 bytes[] = {'a', 0x8E, 0xDB, 'z'};
            for (int i = 0; i < 2000; ++i) {
                VString text;
                if (!VTextConverters::Get()->ConvertToVString(bytes, sizeof(bytes), VTC_SYSTEM, text) ||
                    UnitsOf(text) != u"a\u00E9\u20ACz")
                    ++faults[t];
                uint8 out[8];
                int32 read = 0;
                size_t written = 0;
                // The result of the call is judged by the bytes alone: an encoding that fails or
                // stops short does not match the four source bytes and is counted as a fault.
                VTextConverters::Get()->ConvertFromVString(text, &read, out, sizeof(out), &written, VTC_SYSTEM);
                if (Bytes(out, out + written) != Bytes(bytes, bytes + sizeof(bytes)))
                    ++faults[t];
            }
        });
    }
    // The counters may be read only after the joins, and a std::thread destroyed while still
    // joinable would end the program.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(faults, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace vemo
