// VString printf-style formatting and templates.

#include <gtest/gtest.h>

#include <string>

#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/json/VJSONImporter.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/values/VLong.h"
#include "toolbox/values/VValueBag.h"

namespace vemo {
namespace {

std::string Text(const VString& s)
{
    return to_string(s);
}

// "%S" expects a VString and "%A" a value, among which a VString also counts; another object gives
// a marker text in place of its content. Each C conversion before an object must consume exactly
// its own arguments, "*" widths and precisions included, or the object pointer would be read from
// the wrong place.
TEST(VStringFormat, PrintfTable)
{
    VString ab("ab");
    VString cd("cd");
    VLong seven(7);
    // The reference pointer keeps the object alive through the loop, while the rows see the plain
    // pointer from Get().
    VRefPtr<VJSONObject> object(new VJSONObject());
    const VString* nullString = nullptr;
    struct Row {
        const char* name;
        // The lambdas capture nothing so that they convert to this plain function pointer; for
        // that reason the objects arrive as parameters. The variadic call then happens inside each
        // row with its real argument types.
        VString (*make)(const VString*, const VString*, const VLong*, const VJSONObject*, const VString*);
        // Some expected texts need working out: "%hhd" narrows 300 to 300 - 256 = 44, and "%.1A"
        // is the C library's hexadecimal real, not an object, because a precision stands before
        // the letter.
        const char* expected;
    } rows[] = {
        {"int", [](auto, auto, auto, auto, auto) { return Printf("%d items", 3); }, "3 items"},
        {"percent then object", [](auto a, auto, auto, auto, auto) { return Printf("%d%%%S", 7, a); }, "7%ab"},
        {"two objects", [](auto a, auto c, auto, auto, auto) { return Printf("%S and %S", a, c); }, "ab and cd"},
        {"doubled percent", [](auto a, auto, auto, auto, auto) { return Printf("50%% of %S", a); }, "50% of ab"},
        {"star precision before S", [](auto a, auto, auto, auto, auto) { return Printf("%.*s|%S", 2, "xyz", a); },
         "xy|ab"},
        {"star width before S", [](auto a, auto, auto, auto, auto) { return Printf("%*d|%S", 4, 5, a); }, "   5|ab"},
        {"star both", [](auto a, auto, auto, auto, auto) { return Printf("%*.*f|%S", 6, 2, 3.14159, a); }, "  3.14|ab"},
        {"negative star width", [](auto a, auto, auto, auto, auto) { return Printf("%*d|%S", -3, 1, a); }, "1  |ab"},
        {"negative star precision", [](auto a, auto, auto, auto, auto) { return Printf("%.*f|%S", -1, 0.5, a); },
         "0.500000|ab"},
        {"real before S", [](auto a, auto, auto, auto, auto) { return Printf("%f %S", 1.5, a); }, "1.500000 ab"},
        {"reals and ints", [](auto a, auto c, auto, auto, auto) { return Printf("%g %d %S %e %S", 2.5, 9, a, 1e3, c); },
         "2.5 9 ab 1.000000e+03 cd"},
        {"long double", [](auto a, auto, auto, auto, auto) { return Printf("%Lg %S", 1.25L, a); }, "1.25 ab"},
        {"long long", [](auto a, auto, auto, auto, auto) { return Printf("%lld %S", -9000000000LL, a); },
         "-9000000000 ab"},
        {"size_t", [](auto a, auto, auto, auto, auto) { return Printf("%zu %S", size_t{12}, a); }, "12 ab"},
        {"char and hex", [](auto a, auto, auto, auto, auto) { return Printf("%c%x%S", 'q', 255, a); }, "qffab"},
        {"hh", [](auto a, auto, auto, auto, auto) { return Printf("%hhd %S", 300, a); }, "44 ab"},
        {"flags", [](auto a, auto, auto, auto, auto) { return Printf("%+05d %S", 42, a); }, "+0042 ab"},
        {"utf8 string", [](auto a, auto, auto, auto, auto) { return Printf("%s %S", "\xC3\xA9", a); }, "\u00e9 ab"},
        {"null VObject", [](auto, auto, auto, auto, auto n) { return Printf("[%S]", n); }, "[@@invalid VObject@@]"},
        {"A of a value", [](auto, auto, auto v, auto, auto) { return Printf("%A", v); }, "7"},
        {"S of a value", [](auto, auto, auto v, auto, auto) { return Printf("%S", v); }, "@@invalid VString@@"},
        {"A of an object", [](auto, auto, auto, auto o, auto) { return Printf("%A", o); }, "@@invalid VValueSingle@@"},
        {"A of a string", [](auto a, auto, auto, auto, auto) { return Printf("%A", a); }, "ab"},
        {"hex real after flags", [](auto a, auto, auto, auto, auto) { return Printf("%.1A %S", 1.0, a); },
         "0X1.0P+0 ab"},
        {"marker text", [](auto a, auto, auto, auto, auto) { return Printf("%s%S;;;", ";;;", a); }, ";;;ab;;;"},
        {"incomplete", [](auto, auto, auto, auto, auto) { return Printf("100%"); }, "100%"},
        {"n refused",
         [](auto a, auto, auto, auto, auto) {
             // The counter shows whether "%n" stored through its pointer. It must stay 0, yet the
             // pointer still has to be consumed so that "%S" finds its string.
             int count = 0;
             VString s = Printf("xy%n%S", &count, a);
             return count == 0 ? s : VString("written");
         },
         "xyab"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Text(row.make(&ab, &cd, &seven, object.Get(), nullString)), row.expected);
    }
}

// The formatted text is cut at 1023 units, but that limit does not apply to an inserted object's
// own text: "<%S>" with 5000 units gives 1 + 5000 + 1 = 5002.
TEST(VStringFormat, Limits)
{
    const std::string longFormat(2000, 'f');
    EXPECT_EQ(Printf(longFormat.c_str()).GetLength(), 1023);
    const VString big(std::string(5000, 'b').c_str());
    VString s = Printf("<%S>", &big);
    EXPECT_EQ(s.GetLength(), 5002);
    // An object after the cut is not put in.
    const std::string filler(1100, 'x');
    // The 1100 filler units already pass the limit, so the result ends before the place of "%S".
    s = Printf("%s%S", filler.c_str(), &big);
    EXPECT_EQ(s.GetLength(), 1023);
}

TEST(VStringFormat, MembersAppendAndReplace)
{
    VString s("start:");
    // AppendPrintf returns the string itself, which allows the chained call, and keeps the text
    // already there.
    s.AppendPrintf("%d", 1).AppendPrintf("-%s", "two");
    EXPECT_EQ(Text(s), "start:1-two");
    s.Printf("%S!", &s);  // the text is emptied first
    EXPECT_EQ(Text(s), "!");
    VString null(true);
    // Formatting into a null string ends its null state.
    null.Printf("x");
    EXPECT_FALSE(null.IsNull());
}

TEST(VStringFormat, BagPlaceholders)
{
    VRefPtr<VValueBag> bag(new VValueBag());
    bag->SetString("name", VString("world"));
    bag->SetLong("n", 12);
    // This value looks like a placeholder itself. The "{b}{name}" row expects it to be inserted as
    // it stands, so inserted text is not scanned again.
    bag->SetString("b", VString("{name}"));
    struct Row {
        const char* text;
        // Removal applies to a well-formed name that the bag lacks. Doubled braces, "{}", a name
        // with a space and an unclosed brace stay as text even when this is true.
        bool removeMissing;
        const char* expected;
    } rows[] = {
        {"Hello {name}!", false, "Hello world!"},
        {"{{name}}", false, "{{name}}"},
        {"{{a}}", true, "{{a}}"},
        {"{name}}", false, "{name}}"},
        {"{}", true, "{}"},
        {"{first name}", true, "{first name}"},
        {"{missing}", false, "{missing}"},
        {"{missing}", true, ""},
        {"{n}/{name}", false, "12/world"},
        {"{b}{name}", false, "{name}world"},
        {"x", true, "x"},
        {"{name", false, "{name"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        VString s(row.text);
        s.Format(bag.Get(), row.removeMissing);
        EXPECT_EQ(Text(s), row.expected);
    }
    VRefPtr<VValueBag> empty(new VValueBag());
    VString s("{missing}");
    // A bag without entries leaves the text alone even with removal on, whereas the bag above,
    // which has entries, removes "{missing}".
    s.Format(empty.Get(), true);
    EXPECT_EQ(Text(s), "{missing}");
    // The cast gives the null pointer its bag type. A null bag changes nothing, just like an empty
    // one.
    s.Format(static_cast<const VValueBag*>(nullptr), true);
    EXPECT_EQ(Text(s), "{missing}");
}

TEST(VStringFormat, Templates)
{
    VRefPtr<VJSONObject> inner(new VJSONObject());
    // The nested object serves two rows: "{{b.c}}" follows the path into it, while "{{b}}" alone
    // prints the object's generic text.
    inner->SetProperty(VString("c"), VJSONValue(VString("deep")));
    VRefPtr<VJSONObject> object(new VJSONObject());
    object->SetProperty(VString("a"), VJSONValue(5.0));
    object->SetProperty(VString("n"), VJSONValue(JSON_null));
    object->SetProperty(VString("b"), VJSONValue(inner.Get()));
    VJSONValue list;
    // An ASSERT, because the rows with "l" mean nothing unless the array was parsed. Its indexes
    // start at 0, so "{{l[1]}}" is "b".
    ASSERT_EQ(VJSONImporter::ParseString(VString(R"(["a","b"])"), list, 0x3), VE_OK);
    object->SetProperty(VString("l"), list);
    struct Row {
        // A name that cannot be resolved, like "z" or the malformed "b..c", gives empty text, and
        // so does a null value. An opening "{{" without its end is dropped while its text is kept,
        // and so is a surplus "}}" after a complete placeholder.
        const char* text;
        const char* expected;
    } rows[] = {
        {"x{{a}}y", "x5y"},   {"x{{b}}y", "x[object Object]y"},
        {"x{{z}}y", "xy"},    {"x{{a", "xa"},
        {"{{a}}{{a}}", "55"}, {"{{b.c}}!", "deep!"},
        {"{{n}}", ""},        {"a}}b", "5b"},  // the piece before any "{{" is read alike
        {"{{a}}x}}y", "5xy"}, {"", ""},
        {"{{b..c}}", ""},     {"{{l[1]}}|{{l.length}}", "b|2"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        VString out("old");
        VString(row.text).FormatWithTemplate(object.Get(), out);
        EXPECT_EQ(Text(out), row.expected);
    }
    VString out;
    // Without an object every lookup in the template comes out empty, but the text around the
    // placeholder is still written.
    VString("x{{a}}y").FormatWithTemplate(nullptr, out);
    EXPECT_EQ(Text(out), "xy");
}

}  // namespace
}  // namespace vemo
