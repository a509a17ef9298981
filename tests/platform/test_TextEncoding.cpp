// The text-encoding stand-in: our own tables of Mac Arabic and Mac Hebrew
// proved against their mapping data, and the ICU converters' handling of
// room and cut characters.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/TextEncoding.h"

namespace vemo::platform {
namespace {

// The mapping data beside the generator, read at run time.
std::filesystem::path DataFolder()
{
    return std::filesystem::path(VEMO_SOURCE_DIR) / "platform" / "charsets";
}

// Byte to code point, as the data file gives them.
std::vector<char16_t> ReadMapping(const std::string& name)
{
    std::vector<char16_t> table(256, 0);
    std::vector<bool> seen(256, false);
    std::ifstream file(DataFolder() / name);
    EXPECT_TRUE(file.good()) << name;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string byte;
        std::string code;
        fields >> byte >> code;
        const unsigned long b = std::stoul(byte, nullptr, 16);
        EXPECT_LT(b, 256u) << line;
        EXPECT_FALSE(seen[b]) << line;
        seen[b] = true;
        table[b] = static_cast<char16_t>(std::stoul(code, nullptr, 16));
    }
    for (int b = 0; b < 256; ++b)
        EXPECT_TRUE(seen[b]) << name << " byte " << b;
    return table;
}

TEST(TextEncoding, OwnTablesMatchTheirData)
{
    struct Row {
        const char* file;
        std::uint32_t encoding;
    };
    const Row rows[] = {
        {"x-MacArabic.txt", MakeTextEncoding(0x0004, 0, 0)},
        {"x-MacHebrew.txt", MakeTextEncoding(0x0005, 0, 0)},
    };
    for (const Row& row : rows) {
        const std::vector<char16_t> data = ReadMapping(row.file);
        const char16_t* table = BuiltInByteTable(row.encoding);
        ASSERT_NE(table, nullptr) << row.file;
        auto converter = TextConverter::Open(row.encoding);
        ASSERT_NE(converter, nullptr) << row.file;

        // Every byte decodes as the data says.
        unsigned char bytes[256];
        for (int b = 0; b < 256; ++b)
            bytes[b] = static_cast<unsigned char>(b);
        char16_t units[256];
        const TextConverter::Result decoded = converter->ToUnicode(bytes, 256, units, 256);
        EXPECT_EQ(decoded.status, TextConverter::Status::kOK);
        ASSERT_EQ(decoded.read, 256u);
        ASSERT_EQ(decoded.written, 256u);
        for (int b = 0; b < 256; ++b) {
            EXPECT_EQ(table[b], data[b]) << row.file << " byte " << b;
            EXPECT_EQ(units[b], data[b]) << row.file << " byte " << b;
        }
        // Every mapped code point encodes back to its byte; the others to "?".
        for (int b = 0; b < 256; ++b) {
            unsigned char out[4] = {};
            const TextConverter::Result encoded = converter->FromUnicode(&data[b], 1, out, sizeof(out));
            ASSERT_EQ(encoded.read, 1u);
            ASSERT_EQ(encoded.written, 1u);
            if (data[b] != 0xFFFD)
                EXPECT_EQ(out[0], b) << row.file << " code point " << static_cast<int>(data[b]);
            else
                EXPECT_EQ(out[0], '?') << row.file;
        }
    }
    EXPECT_EQ(BuiltInByteTable(MakeTextEncoding(0x0000, 0, 0)), nullptr);
}

TEST(TextEncoding, UnknownEncodings)
{
    EXPECT_EQ(TextConverter::Open(kTextEncodingUnknown), nullptr);
    EXPECT_EQ(TextConverter::Open(MakeTextEncoding(0x0100, 0, 9)), nullptr);
    EXPECT_EQ(TextConverter::Open(MakeTextEncoding(0x7777, 0, 0)), nullptr);
}

TEST(TextEncoding, RoomAndCutCharacters)
{
    auto sjis = TextConverter::Open(MakeTextEncoding(0x0A01, 0, 0));
    ASSERT_NE(sjis, nullptr);
    // Shift_JIS "a", U+3042, "b", then a lead byte cut by the end.
    const unsigned char bytes[] = {'a', 0x82, 0xA0, 'b', 0x82};
    char16_t units[8];
    TextConverter::Result result = sjis->ToUnicode(bytes, sizeof(bytes), units, 8);
    EXPECT_EQ(result.status, TextConverter::Status::kPartialInput);
    EXPECT_EQ(result.read, 4u);
    EXPECT_EQ(std::u16string(units, result.written), u"a\u3042b");
    // Room for two units: the converter stops after whole characters.
    result = sjis->ToUnicode(bytes, sizeof(bytes), units, 2);
    EXPECT_EQ(result.status, TextConverter::Status::kOutputFull);
    EXPECT_EQ(result.read, 3u);
    EXPECT_EQ(std::u16string(units, result.written), u"a\u3042");

    const std::u16string text = u"a\u3042b";
    unsigned char out[8];
    for (std::size_t room = 0; room <= 4; ++room) {
        result = sjis->FromUnicode(text.data(), text.size(), out, room);
        const std::size_t read[] = {0, 1, 1, 2, 3};
        EXPECT_EQ(result.read, read[room]) << room;
        EXPECT_LE(result.written, room);
    }
    EXPECT_EQ(sjis->MaxBytesPerCodePoint(), 2u);
}

}  // namespace
}  // namespace vemo::platform
