// The parameter wrappers against the test host.
#include <cstring>
#include <stdexcept>

#include "taskroster/ARRAY_LONGINT.h"
#include "taskroster/ARRAY_TEXT.h"
#include "taskroster/C_LONGINT.h"
#include "taskroster/C_TEXT.h"
#include "tests/plugin_api/PluginMainProbe.h"

using vemo::testhost::Record;
using vemo::testhost::TestHost;

namespace {

CUTF8String U8(const char* text)
{
    return CUTF8String(reinterpret_cast<const uint8_t*>(text));
}

// The bytes need a named local because the setter takes a pointer to the string.
void SetUtf8(C_TEXT& text, const char* utf8)
{
    const CUTF8String bytes = U8(utf8);
    text.setUTF8String(&bytes);
}

TEST_F(HostTest, LongintArrayFromAParameter)
{
    PA_Variable array = PA_CreateVariable(eVK_ArrayLongint);
    PA_ResizeArray(&array, 3);
    // Resizing to 3 leaves four elements to fill, since element 0 exists beside the counted ones.
    // They become 1, 11, 21 and 31.
    for (int32_t j = 0; j <= 3; ++j)
        PA_SetLongintInArray(array, j, 10 * j + 1);
    uint8_t* params[1] = {reinterpret_cast<uint8_t*>(&array)};
    ARRAY_LONGINT values;
    // This 99 must vanish: reading a parameter replaces the contents, so the size below is 4 and
    // not 5.
    values.appendIntValue(99);
    values.fromParamAtIndex(params, 1);
    ASSERT_EQ(values.getSize(), 4u);
    EXPECT_EQ(values.getIntValueAtIndex(0), 1);
    EXPECT_EQ(values.getIntValueAtIndex(3), 31);
    // Position 4 is one past the end and reads as 0.
    EXPECT_EQ(values.getIntValueAtIndex(4), 0);
    // A parameter that is no array empties the wrapper instead of leaving the four old values.
    PA_Variable notArray = Record(eVK_Longint);
    params[0] = reinterpret_cast<uint8_t*>(&notArray);
    values.fromParamAtIndex(params, 1);
    EXPECT_EQ(values.getSize(), 0u);
    PA_ClearVariable(&array);
}

TEST_F(HostTest, LongintArrayToAnUndefinedParameter)
{
    PA_Variable target = Record(eVK_Undefined);
    uint8_t* params[1] = {reinterpret_cast<uint8_t*>(&target)};
    ARRAY_LONGINT values;
    // Four values give a host count of 3, because the first one goes to element 0, which the count
    // leaves out.
    for (int32_t v : {5, 6, 7, 8})
        values.appendIntValue(v);
    values.toParamAtIndex(params, 1);
    ASSERT_EQ(target.kind, eVK_ArrayLongint);
    EXPECT_EQ(+target.value.array.count, 3);
    for (int32_t j = 0; j <= 3; ++j)
        EXPECT_EQ(PA_GetLongintInArray(target, j), 5 + j) << j;
    values.setIntValueAtIndex(0, 9);
    EXPECT_EQ(values.getSize(), 4u);

    ARRAY_LONGINT empty;
    empty.toParamAtIndex(params, 1);
    EXPECT_EQ(+target.value.array.count, 0) << "an empty vector resizes to count 0";
    // Parameters are numbered from 1, so index 0 names none, and the call must pass without
    // effect.
    empty.toParamAtIndex(params, 0);
    PA_ClearVariable(&target);
    EXPECT_EQ(host.LiveHandles(), 0u);
}

TEST_F(HostTest, ArraysLeaveOtherKindsUnchanged)
{
    PA_Variable target = Record(eVK_Longint);
    target.value.longint = 77;
    uint8_t* params[1] = {reinterpret_cast<uint8_t*>(&target)};
    ARRAY_LONGINT values;
    // Both wrappers hold elements, so an unchanged target comes from its kind and not from a lack
    // of data. The empty call list shows that the host was not even asked.
    values.setSize(3);
    values.toParamAtIndex(params, 1);
    ARRAY_TEXT texts;
    texts.setSize(2);
    texts.toParamAtIndex(params, 1);
    EXPECT_EQ(target.kind, eVK_Longint);
    EXPECT_EQ(+target.value.longint, 77);
    EXPECT_TRUE(host.Calls().empty());
}

TEST_F(HostTest, TextArrayToAndFromAParameter)
{
    PA_Variable target = Record(eVK_Undefined);
    uint8_t* params[1] = {reinterpret_cast<uint8_t*>(&target)};
    ARRAY_TEXT texts;
    texts.appendUTF16String(u"");
    // The length is in bytes: É takes two in UTF-8, so seven characters make 8.
    texts.appendUTF8String(U8("Éditeur").c_str(), 8);
    // The cast picks the overload. A null string still appends an empty text, which makes three
    // elements and a count of 2.
    texts.appendUTF16String(static_cast<const CUTF16String*>(nullptr));
    texts.toParamAtIndex(params, 1);
    ASSERT_EQ(target.kind, eVK_ArrayText);
    EXPECT_EQ(+target.value.array.count, 2);
    EXPECT_EQ(TestHost::Text(PA_GetStringInArray(target, 1)), u"Éditeur");

    // Writing again replaces the texts, freeing the old ones.
    texts.setUTF16StringAtIndex(u"Other", 1);
    texts.toParamAtIndex(params, 1);
    // Two writes of three texts leave three unistrings alive, one for each element.
    EXPECT_EQ(host.LiveUnistrings(), 3u);
    ARRAY_TEXT back;
    back.fromParamAtIndex(params, 1);
    ASSERT_EQ(back.getSize(), 3u);
    CUTF16String out;
    back.copyUTF16StringAtIndex(&out, 1);
    EXPECT_EQ(out, u"Other");
    CUTF8String utf8 = U8("unchanged");
    // A position past the end leaves the output as it was, whereas the form returning a string,
    // used below, throws.
    back.copyUTF8StringAtIndex(&utf8, 5);
    EXPECT_EQ(utf8, U8("unchanged"));
    EXPECT_THROW(back.copyUTF16StringAtIndex(3), std::out_of_range);
    PA_ClearVariable(&target);
    EXPECT_EQ(host.LiveUnistrings() + host.LiveHandles(), 0u);
    EXPECT_EQ(host.fBadReleases, 0);
}

// A text array the host does not take (an array without element data, a
// grow it refuses) leaves no unistring of the wrapper behind; the elements
// it did take stay the array's.
TEST_F(HostTest, TextArrayFreesWhatTheArrayDidNotTake)
{
    ARRAY_TEXT texts;
    // Gives element 0 an empty text, so the four names take positions 1 to 4.
    texts.setSize(1);
    for (const char* name : {"Finder", "Mail", "Notes", "Safari"})
        texts.appendUTF8String(reinterpret_cast<const uint8_t*>(name), uint32_t(std::strlen(name)));

    struct Case {
        const char* what;
        bool refuseGrow;
        bool nullElements;
    };
    for (const Case& c : {Case{"a refused grow", true, false}, Case{"a null element handle", false, true}}) {
        SCOPED_TRACE(c.what);
        PA_Variable target = PA_CreateVariable(eVK_ArrayText);
        // Kept aside because the null case hides the handle from the array. It is put back before
        // PA_ClearVariable, which could not free the elements otherwise.
        PA_Handle elements = target.value.array.elements;
        if (c.nullElements)
            target.value.array.elements = nullptr;
        uint8_t* params[1] = {reinterpret_cast<uint8_t*>(&target)};
        if (c.refuseGrow)
            host.SetFault([](int32_t selector, const HostCallBlock& b) {
                // Answers -108 to selector -434 when param1 is 3, and 0 to the other calls, so
                // just that one step is refused.
                return int16_t(selector == -434 && b.param1 == 3 ? -108 : 0);
            });
        texts.toParamAtIndex(params, 1);
        // The fault is lifted before the cleanup, so that it cannot disturb the calls which free
        // the array.
        host.SetFault(nullptr);
        EXPECT_EQ(host.LiveUnistrings(), 1u) << "the text of element 0 alone";
        if (c.nullElements)
            target.value.array.elements = elements;
        PA_ClearVariable(&target);
        EXPECT_EQ(host.LiveUnistrings() + host.LiveHandles(), 0u);
        EXPECT_EQ(host.fBadReleases, 0);
    }
}

TEST(Wrappers, TextArrayPositions)
{
    ARRAY_TEXT texts;
    for (const char16_t* t : {u"a", u"b", u"c"})
        texts.appendUTF16String(t);
    // Setting beyond the end neither grows the array nor fails.
    texts.setUTF16StringAtIndex(u"z", 5);
    EXPECT_EQ(texts.getSize(), 3u);
    texts.setUTF16StringAtIndex(u"y", 1);
    EXPECT_EQ(texts.copyUTF16StringAtIndex(1), u"y");
    EXPECT_EQ(texts.getSize(), 3u);
    // 0xC3 opens a two-byte sequence, but 0x28 is no continuation byte.
    const uint8_t invalid[] = {0xC3, 0x28};
    texts.appendUTF8String(invalid, 2);
    EXPECT_EQ(texts.copyUTF16StringAtIndex(3), u"") << "invalid UTF-8 appends the empty text";
    texts.appendUTF16String(static_cast<const PA_Unistring*>(nullptr));
    // Three letters, one empty text for the invalid bytes and one for the null Unistring.
    EXPECT_EQ(texts.getSize(), 5u);
}

TEST_F(HostTest, TextParameterInAndOut)
{
    PA_Unistring u = host.NewUnistring(u"com.example.App");
    uint8_t* params[1] = {reinterpret_cast<uint8_t*>(&u)};
    C_TEXT text;
    text.fromParamAtIndex(params, 1);
    EXPECT_EQ(CUTF16String(text.getUTF16StringPtr()), u"com.example.App");
    EXPECT_EQ(text.getUTF16Length(), 15u);
    text.setUTF16String(u"changed", 7);
    text.toParamAtIndex(params, 1);
    EXPECT_EQ(TestHost::Text(u), u"changed");

    PA_Unistring result = host.NewUnistring(u"");
    int64_t slot;
    // The return slot carries the address of a Unistring and not the text. The pointer's bytes are
    // copied into the integer, and setReturn writes the text through it.
    PA_Unistring* where = &result;
    std::memcpy(&slot, &where, sizeof where);
    text.setReturn(&slot);
    EXPECT_EQ(TestHost::Text(result), u"changed");

    PA_Unistring bad{};
    // A negative length must be refused before it is used as a size.
    bad.length = -1;
    params[0] = reinterpret_cast<uint8_t*>(&bad);
    EXPECT_THROW(text.fromParamAtIndex(params, 1), std::length_error);
}

TEST(Wrappers, TextConversions)
{
    C_TEXT text;
    SetUtf8(text, "déjà");
    CUTF8String out;
    text.copyUTF8String(&out);
    EXPECT_EQ(out, U8("déjà"));
    // 0xFF occurs nowhere in UTF-8. C_TEXT keeps its old text here, while ARRAY_TEXT appends an
    // empty one for invalid bytes.
    const uint8_t invalid[] = {'a', 0xFF};
    text.setUTF8String(invalid, 2);
    EXPECT_EQ(CUTF16String(text.getUTF16StringPtr()), u"déjà") << "invalid UTF-8 leaves the text";
    // Eight bytes with a zero at position 3: read back through the zero-terminated pointer, the
    // text is "cut".
    const uint8_t withZero[] = {'c', 'u', 't', 0, 'h', 'e', 'r', 'e'};
    text.setUTF8String(withZero, 8);
    EXPECT_EQ(CUTF16String(text.getUTF16StringPtr()), u"cut");
    text.setUTF16String(static_cast<const CUTF16String*>(nullptr));
    EXPECT_EQ(text.getUTF16Length(), 0u);
    // 0xD800 is the first half of a surrogate pair, and no second half follows.
    const char16_t lone[] = {u'a', 0xD800};
    text.setUTF16String(lone, 2);
    out = U8("kept");
    text.copyUTF8String(&out);
    EXPECT_EQ(out, U8("kept")) << "a lone surrogate has no UTF-8 form";
}

TEST(Wrappers, PathForms)
{
    C_TEXT text;
    // The length counts UTF-16 units, so É is one of the 26. The volume name "Root" drops out of
    // the POSIX form.
    text.setUTF16String(u"Root:Users:a b:Éditeur.app", 26);
    CUTF8String out;
    text.copyPath(&out);
    EXPECT_EQ(out, U8("/Users/a b/Éditeur.app"));
    text.copyUrlString(&out);
    // The space becomes %20, and É is escaped as its two UTF-8 bytes, C3 and 89.
    EXPECT_EQ(out, U8("file:///Users/a%20b/%C3%89diteur.app"));
    text.convertPath();
    EXPECT_EQ(CUTF16String(text.getUTF16StringPtr()), u"/Users/a b/Éditeur.app");

    // The two forms swap their separators, so the colon inside the name "x:y" turns into a slash
    // in "x/y".
    const CUTF8String posix = U8("/opt/x:y");
    text.setPath(&posix);
    EXPECT_EQ(CUTF16String(text.getUTF16StringPtr()), u"Root:opt:x/y");
    const CUTF8String relative = U8("opt");
    text.setPath(&relative);
    EXPECT_EQ(CUTF16String(text.getUTF16StringPtr()), u"Root:opt:x/y") << "a relative path changes nothing";

    // %3A decodes to a colon, which the HFS form then writes as a slash.
    SetUtf8(text, "file:///opt/x%3Ay");
    text.copyPathString(&out);
    EXPECT_EQ(out, U8("Root:opt:x/y"));
    SetUtf8(text, "not a url");
    text.copyPathString(&out);
    EXPECT_TRUE(out.empty());
    text.copyPath(&out);
    EXPECT_TRUE(out.empty()) << "no HFS path, no POSIX path";

    ARRAY_TEXT texts;
    texts.appendUTF16String(u"Root:tmp");
    texts.copyPathAtIndex(&out, 0);
    EXPECT_EQ(out, U8("/tmp"));
    // A missing position empties the output, unlike copyUTF8StringAtIndex, which leaves it alone.
    texts.copyPathAtIndex(&out, 4);
    EXPECT_TRUE(out.empty());
}

TEST(Wrappers, LongintInAndOut)
{
    int32_t value = 41;
    uint8_t* params[1] = {reinterpret_cast<uint8_t*>(&value)};
    C_LONGINT n;
    n.fromParamAtIndex(params, 1);
    EXPECT_EQ(n.getIntValue(), 41);
    n.setIntValue(-2);
    n.toParamAtIndex(params, 1);
    EXPECT_EQ(value, -2);
    // Index 0 names no parameter, so the wrapper keeps its -2.
    n.fromParamAtIndex(params, 0);
    EXPECT_EQ(n.getIntValue(), -2);
    // The pattern shows which bytes are written: the value 1 replaces 55667788, and 11223344
    // stays.
    int64_t slot = 0x1122334455667788;
    n.setIntValue(1);
    n.setReturn(&slot);
    EXPECT_EQ(slot, 0x1122334400000001) << "four bytes written, four kept";
}

TEST(Wrappers, ReplaceInUtf8)
{
    // In the first row each "a" doubles once, because replaced text is not searched again. An
    // empty search text changes nothing; "abab" becomes "baba", although that holds a new "ab".
    const struct {
        const char* text;
        const char* from;
        const char* to;
        const char* expected;
    } rows[] = {
        {"aaa", "a", "aa", "aaaaaa"}, {"aaa", "", "x", "aaa"},    {"a-b-c", "-", "", "abc"},
        {"abab", "ab", "ba", "baba"}, {"none", "x", "y", "none"},
    };
    for (const auto& row : rows) {
        CUTF8String text = U8(row.text);
        CUTF8StringReplaceString(&text, U8(row.from).c_str(), U8(row.to).c_str());
        EXPECT_EQ(text, U8(row.expected)) << row.text << " / " << row.from;
    }
}

}  // namespace
