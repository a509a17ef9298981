// The typed object properties through the test host.
#include "photodock/ObjectProperties.h"
#include "tests/plugin_api/PluginMainProbe.h"

using namespace photodock;
using vemo::testhost::Record;

namespace {

// Every test starts with one empty host object, o, and ends with a leak check over everything the
// host handed out. A test that takes an extra reference from a getter must therefore dispose of it
// itself, or the tear-down fails.
class ObjectPropertiesTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        o = host.NewObject();
        // Creating o is itself a host call. Clearing the log lets a test expect host.Calls() to be
        // empty.
        host.ClearCalls();
    }
    void TearDown() override
    {
        // Releasing takes a record, so the bare reference is wrapped in one. It has to go before
        // the counts below, because o still holds the pictures, collections and inner objects
        // stored in it.
        PA_Variable record = Record(eVK_Object);
        record.value.object = o;
        host.Release(record);
        EXPECT_EQ(host.LiveObjects(), 0u) << "every object and collection is freed";
        EXPECT_EQ(host.LivePictures(), 0u);
        EXPECT_EQ(host.LiveUnistrings(), 0u) << "every key and text is disposed of";
        EXPECT_EQ(host.fBadReleases, 0);
    }
    int Kind(std::u16string_view name) const { return host.Peek(o, name).kind; }
    // Stores a record of the model directly, as another plug-in would.
    void Put(const wchar_t* key, PA_Variable value)
    {
        // The host wants a UTF-16 key, so the wide key is converted first. A failed ASSERT_TRUE
        // leaves only this helper; the test goes on.
        std::u16string name;
        ASSERT_TRUE(json_wconv(key, &name));
        PA_Unistring u = host.NewUnistring(name);
        PA_SetObjectProperty(o, &u, value);
        PA_DisposeUnistring(&u);
        // The caller gives its value up here. The property stays readable afterwards, so the host
        // object keeps what it needs of its own.
        host.Release(value);
        host.ClearCalls();
    }

    PA_ObjectRef o = nullptr;
};

TEST_F(ObjectPropertiesTest, BooleansRoundTrip)
{
    // A missing property also reads as false, so the kind is checked while the value is false:
    // that tells a stored false from nothing stored.
    ob_set_b(o, L"success", false);
    EXPECT_FALSE(ob_get_b(o, L"success"));
    EXPECT_EQ(Kind(u"success"), eVK_Boolean);
    ob_set_b(o, L"success", true);
    EXPECT_TRUE(ob_get_b(o, L"success"));
}

TEST_F(ObjectPropertiesTest, EachSetterStoresItsKind)
{
    // The lambdas capture nothing, so they convert to plain function pointers and take the object
    // as an argument. The rows mix char and wchar_t keys, and give ob_set_a both a UTF-16 string
    // and a wide literal.
    struct Case {
        const char16_t* name;
        void (*set)(void*);
        int kind;
    } cases[] = {
        {u"s8", [](void* o) { ob_set_s(o, "s8", "é"); }, eVK_Text},
        {u"s32", [](void* o) { ob_set_s(o, L"s32", "x"); }, eVK_Text},
        {u"a16",
         [](void* o) {
             const std::u16string v = u"y";
             ob_set_a(o, L"a16", &v);
         },
         eVK_Text},
        {u"a32", [](void* o) { ob_set_a(o, L"a32", L"z"); }, eVK_Text},
        {u"n32", [](void* o) { ob_set_n(o, L"n32", 2.5); }, eVK_Real},
        {u"n8", [](void* o) { ob_set_n(o, "n8", 2.5); }, eVK_Real},
        {u"i", [](void* o) { ob_set_i(o, L"i", 7); }, eVK_Longint},
        {u"b", [](void* o) { ob_set_b(o, L"b", true); }, eVK_Boolean},
        {u"z32", [](void* o) { ob_set_0(o, L"z32"); }, eVK_Null},
        {u"k", [](void* o) { ob_set_0(o, "k"); }, eVK_Null},
    };
    for (const Case& c : cases) {
        c.set(o);
        // The name is narrowed unit by unit for the message, which works because the names in the
        // table are ASCII.
        EXPECT_EQ(Kind(c.name), c.kind) << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
    }
    // These were stored under char keys and are read with wchar_t keys: both spellings must reach
    // the same property.
    std::string s;
    EXPECT_TRUE(ob_get_s(o, L"s8", &s));
    EXPECT_EQ(s, "é");
    EXPECT_EQ(ob_get_n(o, L"n8"), 2.5);
}

TEST_F(ObjectPropertiesTest, TextsAreReadAsUtf16AndUtf8)
{
    ob_set_a(o, L"t", L"abc");
    // Starting from "old" shows that the getter replaces the text instead of appending to it.
    std::u16string units = u"old";
    EXPECT_TRUE(ob_get_a(o, L"t", &units));
    EXPECT_EQ(units, u"abc");
    // U+1F600 lies beyond the 16-bit range, so the host stores a surrogate pair. It must come back
    // as the four bytes F0 9F 98 80, followed by C3 A9 for the é.
    ob_set_a(o, L"wide", L"\U0001F600é");
    std::string bytes;
    EXPECT_TRUE(ob_get_s(o, L"wide", &bytes));
    EXPECT_EQ(bytes, "\xF0\x9F\x98\x80\xC3\xA9");
}

TEST_F(ObjectPropertiesTest, AGetterOfAnotherKindLeavesItsOutputsAlone)
{
    ob_set_i(o, L"n", 5);
    EXPECT_EQ(ob_get_n(o, L"n"), 0.0) << "a longint is not a real";
    std::string s = "kept";
    std::u16string a = u"kept";
    int16_t d[3] = {1, 2, 3};
    EXPECT_FALSE(ob_get_s(o, L"n", &s));
    EXPECT_FALSE(ob_get_a(o, L"n", &a));
    EXPECT_FALSE(ob_get_d(o, L"n", &d[0], &d[1], &d[2]));
    EXPECT_FALSE(ob_get_b(o, L"n"));
    EXPECT_EQ(ob_get_o(o, L"n"), nullptr);
    EXPECT_EQ(ob_get_c(o, L"n"), nullptr);
    EXPECT_FALSE(ob_get_s(o, L"missing", &s));
    // The host's copy of a value of another kind is freed (checked on tear-down).
    ob_set_s(o, L"t", "text");
    ob_set_p(o, L"p", host.NewPicture("P"));
    EXPECT_EQ(ob_get_n(o, L"t"), 0.0);
    EXPECT_EQ(ob_get_o(o, L"p"), nullptr);
    EXPECT_EQ(s, "kept");
    EXPECT_EQ(a, u"kept");
    // Folds the three outputs into one number: 1, 2 and 3 untouched give 100 + 20 + 3 = 123.
    EXPECT_EQ(d[0] * 100 + d[1] * 10 + d[2], 123);
}

TEST_F(ObjectPropertiesTest, ATextThatIsNotUtf8ConvertibleIsReportedAsAFailure)
{
    // A lone surrogate has no UTF-8 form: the getter says so and keeps out.
    PA_Variable text = Record(eVK_Text);
    text.value.text = host.NewUnistring(std::u16string(1, char16_t(0xD800)));
    Put(L"t", text);
    std::string s = "kept";
    EXPECT_FALSE(ob_get_s(o, L"t", &s));
    EXPECT_EQ(s, "kept");
    std::u16string a;
    EXPECT_TRUE(ob_get_a(o, L"t", &a)) << "the UTF-16 units are still there";
    EXPECT_EQ(a, std::u16string(1, char16_t(0xD800)));
}

TEST_F(ObjectPropertiesTest, DatesGoToTheNonNullOutputs)
{
    // The record lists day, month, year. The month output is passed as null, so the getter has to
    // skip it and still fill the other two.
    PA_Variable date = Record(eVK_Date);
    date.value.date = {27, 12, 2026};
    Put(L"d", date);
    int16_t day = 0, year = 0;
    EXPECT_TRUE(ob_get_d(o, L"d", &day, nullptr, &year));
    EXPECT_EQ(day, 27);
    EXPECT_EQ(year, 2026);
}

TEST_F(ObjectPropertiesTest, NullObjectsAndValuesMakeNoHostCall)
{
    // First null values on a live object, then calls on a null object. The empty call log at the
    // end covers both groups.
    ob_set_p(o, L"document", nullptr);
    ob_set_o(o, L"x", nullptr);
    ob_set_c(o, "x", nullptr);
    ob_set_s(o, L"x", nullptr);
    ob_set_a(o, L"x", static_cast<const wchar_t*>(nullptr));
    ob_set_b(nullptr, L"x", true);
    ob_set_n(nullptr, "x", 1);
    EXPECT_FALSE(ob_is_defined(nullptr, L"x"));
    std::string s = "kept";
    EXPECT_FALSE(ob_get_s(nullptr, L"x", &s));
    EXPECT_EQ(ob_get_n(nullptr, L"x"), 0.0);
    EXPECT_EQ(ob_get_o(nullptr, L"x"), nullptr);
    ob_stringify(nullptr, &s);
    EXPECT_EQ(s, "kept");
    EXPECT_TRUE(host.Calls().empty());
}

TEST_F(ObjectPropertiesTest, AKeyThatCannotBeConvertedIsNoProperty)
{
    // The empty name holds true on purpose: a getter that took the failed key for an empty one
    // would return true below.
    ob_set_b(o, L"", true);
    const wchar_t bad[] = {wchar_t(0xD800), 0};
    EXPECT_FALSE(ob_is_defined(o, bad)) << "not the empty name";
    EXPECT_FALSE(ob_get_b(o, bad));
    // A UTF-8 key that is not UTF-8 names the empty property.
    ob_set_n(o, "\xFF", 4);
    // The number has replaced the boolean stored under the empty name at the start, hence the
    // change of kind.
    EXPECT_EQ(host.Peek(o, u"").kind, eVK_Real);
}

TEST_F(ObjectPropertiesTest, ReferencesAreConsumedBySetters)
{
    PA_Picture p = host.NewPicture("TIFF");
    PA_CollectionRef c = host.NewCollection();
    PA_ObjectRef inner = host.NewObject();
    // Each setter takes over the single reference made above, so the count stays 1 and the test
    // must not release p, c or inner again.
    ob_set_p(o, L"document", p);
    ob_set_c(o, L"images", c);
    ob_set_o(o, "inner", inner);
    EXPECT_EQ(host.References(p), 1) << "only the object holds it";
    EXPECT_EQ(host.References(c), 1);
    EXPECT_EQ(host.References(inner), 1);
    EXPECT_EQ(Kind(u"document"), eVK_Picture);

    PA_CollectionRef got = ob_get_c(o, L"images");
    EXPECT_EQ(got, c);
    EXPECT_EQ(host.References(c), 2) << "the getter hands the caller its reference";
    PA_DisposeCollection(got);
    PA_ObjectRef gotInner = ob_get_o(o, L"inner");
    EXPECT_EQ(gotInner, inner);
    PA_DisposeObject(gotInner);
}

TEST_F(ObjectPropertiesTest, StringifyAnswersTheObjectsJson)
{
    ob_set_b(o, L"success", true);
    ob_set_n(o, L"x", 1.5);
    PA_Variable whole = Record(eVK_Object);
    whole.value.object = o;
    // The expected text comes from the host itself, so the test does not depend on how the host
    // formats JSON. The record only borrows o, which is released on tear-down.
    const std::string expected = host.Json(whole);
    std::string json;
    ob_stringify(o, &json);
    EXPECT_EQ(json, expected);
    EXPECT_NE(json.find("success"), std::string::npos);
    EXPECT_EQ(host.LiveObjects(), 1u) << "the copy is freed";
}

TEST(JsonWconv, ReadsUtf32)
{
    // A leading 0xFEFF is dropped as a byte order mark. 0xFFFE0000 is the same mark with its bytes
    // swapped, so the next unit 0x61000000 is read as 0x61, "a". A lone surrogate and a value past
    // 0x10FFFF are refused and leave the output as it was.
    struct Case {
        std::vector<wchar_t> in;
        bool converted;
        std::u16string out;
    } cases[] = {
        {{L'a', L'b'}, true, u"ab"},
        {{wchar_t(0xFEFF), L'a'}, true, u"a"},
        {{wchar_t(0xFFFE0000), wchar_t(0x61000000)}, true, u"a"},
        {{wchar_t(0x1F600)}, true, u"\U0001F600"},
        {{}, true, u""},
        {{wchar_t(0xDC00)}, false, u"kept"},
        {{wchar_t(0x110000)}, false, u"kept"},
    };
    for (const Case& c : cases) {
        std::vector<wchar_t> text = c.in;
        // json_wconv gets no length, so the text needs a closing zero; the empty row becomes just
        // that zero.
        text.push_back(0);
        std::u16string out = u"kept";
        EXPECT_EQ(json_wconv(text.data(), &out), c.converted) << text.size();
        EXPECT_EQ(out, c.out) << text.size();
    }
}

}  // namespace
