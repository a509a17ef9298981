// Every value kind resolves through the registry in a program that names no
// value class: linking the value base links every kind's registration.

#include <gtest/gtest.h>

#include <memory>

#include "toolbox/values/VValue.h"
#include "toolbox/values/VValueInfo.h"

namespace vemo {
namespace {

// Takes each listed kind from number to info and from number to a new value, then checks that the
// two paths meet in the same info object. The includes name only the base value and its info, so a
// kind whose registration is not linked in fails at the first lookup.
TEST(ValueRegistry, EveryKindResolvesWithoutBeingNamed)
{
    const struct {
        ValueKind kind;
        bool single;
    } kinds[] = {
        {VK_EMPTY, true},          {VK_BOOLEAN, true},     {VK_BYTE, true},         {VK_WORD, true},
        {VK_LONG, true},           {VK_LONG8, true},       {VK_REAL, true},         {VK_TIME, true},
        {VK_DURATION, true},       {VK_STRING, true},      {VK_BLOB, true},         {VK_UUID, true},
        {VK_ARRAY_BOOLEAN, false}, {VK_ARRAY_BYTE, false}, {VK_ARRAY_WORD, false},  {VK_ARRAY_LONG, false},
        {VK_ARRAY_LONG8, false},   {VK_ARRAY_REAL, false}, {VK_ARRAY_TIME, false},  {VK_ARRAY_DURATION, false},
        {VK_ARRAY_STRING, false},  {VK_ARRAY_BLOB, false}, {VK_ARRAY_IMAGE, false}, {VK_BAG, false},
    };
    for (const auto& row : kinds) {
        const VValueInfo* info = VValue::ValueInfoFromValueKind(row.kind);
        ASSERT_NE(info, nullptr) << row.kind;
        EXPECT_EQ(info->GetKind(), row.kind);
        EXPECT_EQ(info->GetRegisteredKind(), row.kind);
        // The caller owns the new value.
        std::unique_ptr<VValue> value(VValue::NewValueFromValueKind(row.kind));
        ASSERT_NE(value, nullptr) << row.kind;
        EXPECT_EQ(value->GetValueInfo(), info) << row.kind;
        EXPECT_EQ(value->IsVValueSingle() != nullptr, row.single) << row.kind;
    }
    // Numbers outside the table must give null. 12 has no info here although picture arrays report
    // it as their element kind.
    for (ValueKind kind : {ValueKind{7}, ValueKind{12}, ValueKind{106}})
        EXPECT_EQ(VValue::ValueInfoFromValueKind(kind), nullptr) << kind;
}

}  // namespace
}  // namespace vemo
