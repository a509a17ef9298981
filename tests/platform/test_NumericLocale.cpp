// The one reader of reals in the C conventions, and the scope that makes the
// C library format numbers that way.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "platform/NumericLocale.h"
#include "tests/support/CommaLocale.h"

namespace vemo::platform {
namespace {

TEST(NumericLocale, ReadsRealsAsStrtodDoesInTheCLocale)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        std::string text;
        double value;
        size_t used;
        bool outOfRange;
    } rows[] = {
        {"1.25", 1.25, 4, false},   {"  \t-2.5e3xyz", -2500, 9, false},
        {"+1.5", 1.5, 4, false},    {"0x1p4", 16, 5, false},
        {"-0X1.8p1", -3, 8, false}, {"0x", 0, 1, false},  // the 0 alone, as strtod reads it
        {"inf", inf, 3, false},     {"-Infinity", -inf, 9, false},
        {"1e999", inf, 5, true},    {"-1e999", -inf, 6, true},
        {"1e", 1, 1, false},        {"", 0, 0, false},
        {"   ", 0, 0, false},       {"abc", 0, 0, false},
        {"+", 0, 0, false},         {"1,5", 1, 1, false},  // never the process locale's comma
    };
    for (const auto& r : rows) {
        size_t used = 99;
        bool outOfRange = !r.outOfRange;
        const double value = ReadCReal(r.text.data(), r.text.size(), &used, &outOfRange);
        EXPECT_EQ(value, r.value) << '"' << r.text << '"';
        EXPECT_EQ(used, r.used) << '"' << r.text << '"';
        EXPECT_EQ(outOfRange, r.outOfRange) << '"' << r.text << '"';
    }
    EXPECT_TRUE(std::isnan(ReadCReal("nan", 3)));
    // The length bounds the text: no terminator is needed or read.
    const char digits[] = {'1', '2', '3', '4'};
    size_t used = 0;
    EXPECT_EQ(ReadCReal(digits, 2, &used), 12);
    EXPECT_EQ(used, 2u);
    EXPECT_EQ(ReadCReal("0x10", 3, &used), 1);
    EXPECT_EQ(used, 3u);
}

TEST(NumericLocale, ReadingAndFormattingIgnoreTheProcessLocale)
{
    double read = 0;
    char written[32] = "";
    {
        const test::StCommaLocale comma;
        if (!comma.IsActive())
            GTEST_SKIP() << "no locale with a decimal comma";
        read = ReadCReal("+2.75", 5);
        const StCNumericLocale numeric;
        std::snprintf(written, sizeof written, "%.2f", 0.5);
    }
    EXPECT_EQ(read, 2.75);
    EXPECT_STREQ(written, "0.50");
}

}  // namespace
}  // namespace vemo::platform
