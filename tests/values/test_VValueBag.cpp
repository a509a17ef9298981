#include "toolbox/values/VValueBag.h"

#include <gtest/gtest.h>

#include <string>

#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/json/VJSONObject.h"

namespace vemo {
namespace {

TEST(VValueBag, AttributesAndElements)
{
    VRefPtr<VValueBag> bag(new VValueBag());
    bag->SetLong8("code", 1LL << 40);
    bag->SetLong("id", -2);
    bag->SetString("name", "n");
    bag->SetLong("id", 7);  // replaced in place
    EXPECT_EQ(bag->GetAttributesCount(), 3u);
    int64 code = 0;
    EXPECT_TRUE(bag->GetLong8("code", code));
    EXPECT_EQ(code, 1LL << 40);
    int32 id = 0;
    EXPECT_TRUE(bag->GetLong("id", id));
    EXPECT_EQ(id, 7);
    VString text;
    EXPECT_TRUE(bag->GetString("id", text));
    EXPECT_EQ(to_string(text), "7");
    EXPECT_FALSE(bag->GetLong("name", id));
    EXPECT_FALSE(bag->GetString("absent", text));

    VRefPtr<VValueBag> child(new VValueBag());
    bag->AddElement("list", child.Get());
    bag->AddElement("list", child.Get());
    bag->AddElement("list", nullptr);
    EXPECT_EQ(bag->GetElements("list")->GetCount(), 2);
    EXPECT_EQ(bag->GetElements("list")->GetNth(3), nullptr);
    EXPECT_TRUE(bag->ReplaceElement("list", child.Get()));
    EXPECT_EQ(bag->GetElements("list")->GetCount(), 1);
    EXPECT_EQ(child->GetRefCount(), 2);
    bag->ReplaceElement("list", nullptr);
    EXPECT_EQ(bag->GetElements("list"), nullptr);
    EXPECT_EQ(child->GetRefCount(), 1);
}

TEST(VValueBag, JSONRoundTrip)
{
    VJSONValue json;
    ASSERT_EQ(json.ParseFromString(
                  R"({"s":"t","n":-3,"r":2.5,"b":true,"z":null,"o":{"in":1},"a":[1,"x",{"k":false}],"e":[]})"),
              VE_OK);
    VRefPtr<VValueBag> bag(new VValueBag());
    EXPECT_EQ(bag->FromJSONValue(json), VE_OK);
    EXPECT_FALSE(bag->AttributeExists("z"));
    ASSERT_NE(bag->GetElements("o"), nullptr);
    EXPECT_TRUE(bag->GetElements("o")->GetNth(1)->AttributeExists("____objectunic"));
    EXPECT_EQ(bag->GetElements("a")->GetCount(), 3);

    VJSONValue back;
    EXPECT_EQ(bag->GetJSONValue(back), VE_OK);
    std::string text;
    back.GetProperty("s").GetString(text);
    EXPECT_EQ(text, "t");
    EXPECT_EQ(back.GetProperty("n").GetNumber(), -3);
    EXPECT_EQ(back.GetProperty("r").GetNumber(), 2.5);
    EXPECT_EQ(back.GetProperty("b").GetType(), JSON_true);
    EXPECT_TRUE(back.GetProperty("z").IsUndefined());
    EXPECT_EQ(back.GetProperty("o").GetProperty("in").GetNumber(), 1);
    EXPECT_TRUE(back.GetProperty("o").GetProperty("____objectunic").IsUndefined());
    const VJSONArray* array = back.GetProperty("a").GetArray();
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(array->GetCount(), 3u);
    EXPECT_EQ(array->GetValueAt(0).GetNumber(), 1);
    array->GetValueAt(1).GetString(text);
    EXPECT_EQ(text, "x");
    EXPECT_EQ(array->GetValueAt(2).GetProperty("k").GetType(), JSON_false);
    ASSERT_TRUE(back.GetProperty("e").IsArray());
    EXPECT_EQ(back.GetProperty("e").GetArray()->GetCount(), 0u);

    EXPECT_EQ(bag->FromJSONValue(VJSONValue(1.0)), VE_INVALID_PARAMETER);
}

}  // namespace
}  // namespace vemo
