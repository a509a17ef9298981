// Sorts and queries: the criteria lines the host receives, the layer's
// error codes and the handle's life.
#include <cstring>

#include "tests/plugin_api/PluginMainProbe.h"

namespace {

// Adds one line of each value type to a single handle. The lines only build up in the handle; the
// query goes to the host when PA_CloseQuery sends the block image.
TEST_F(HostTest, QueryLinesCarryTheirValues)
{
    // A line keeps this pointer and not the characters, so the text must stay valid until
    // PA_CloseQuery has run.
    static const PA_Unichar kText[] = u"Smith";
    PA_Handle h = PA_OpenQuery(4);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(PA_GetLastError(), 0);
    // The operator given here is dropped: a first line has nothing before it to combine with and
    // is stored with operator 0.
    PA_QueryString(h, 4, 1, eQO_LogicalOR, eQC_IsEqual, kText);
    PA_QueryReal(h, 4, 2, eQO_LogicalAND, eQC_IsGreater, 2.5);
    PA_QueryTime(h, 4, 3, eQO_LogicalOR, eQC_IsLess, 3600);
    PA_QueryDate(h, 4, 4, eQO_Except, eQC_IsDifferent, 27, 12, 2026);
    PA_QueryLongint(h, 4, 5, eQO_LogicalAND, eQC_Contains, -7);
    PA_QueryInteger(h, 4, 6, eQO_LogicalAND, eQC_IsEqual, 300);
    PA_QueryBoolean(h, 4, 7, eQO_LogicalOR, eQC_IsEqual, 1);
    EXPECT_EQ(PA_GetLastError(), 0);
    // The host reports this code inside the block image, so the layer has to read it before it
    // frees the handle, and freeing must not reset it.
    host.fCriteriaError = 12;
    PA_CloseQuery(h);
    EXPECT_FALSE(host.IsHandle(h)) << "closing frees the handle";
    EXPECT_EQ(PA_GetLastError(), 12) << "the block image's error";
    ASSERT_EQ(host.CountOf(-14), 1u);
    EXPECT_EQ(+host.Last(-14)->in.table, 4);
    EXPECT_EQ(+host.Last(-14)->in.lineCount, 7);
    // Fatal because the loop and the value checks below index all seven lines.
    ASSERT_EQ(host.fCriteria.size(), 7u);

    const auto& lines = host.fCriteria;
    const struct {
        const char* row;
        int op, field, comparison;
    } rows[] = {
        {"string (first line: no operator)", 0, 1, eQC_IsEqual},
        {"real", eQO_LogicalAND, 2, eQC_IsGreater},
        {"time", eQO_LogicalOR, 3, eQC_IsLess},
        {"date", eQO_Except, 4, eQC_IsDifferent},
        {"longint", eQO_LogicalAND, 5, eQC_Contains},
        {"integer", eQO_LogicalAND, 6, eQC_IsEqual},
        {"boolean", eQO_LogicalOR, 7, eQC_IsEqual},
    };
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(+lines[i].op, rows[i].op) << rows[i].row;
        EXPECT_EQ(+lines[i].field, rows[i].field) << rows[i].row;
        EXPECT_EQ(+lines[i].table, 4) << rows[i].row;
        EXPECT_EQ(+lines[i].comparison, rows[i].comparison) << rows[i].row;
    }
    EXPECT_EQ(+lines[0].value.text, kText) << "the text is stored as its pointer";
    EXPECT_EQ(+lines[1].value.real, 2.5);
    EXPECT_EQ(+lines[2].value.longint, 3600);
    // The date is stored in argument order, with the day in element 0 and the year in element 2.
    EXPECT_EQ(+lines[3].value.date[0], 27);
    EXPECT_EQ(+lines[3].value.date[2], 2026);
    EXPECT_EQ(+lines[4].value.longint, -7);
    EXPECT_EQ(+lines[5].value.integer, 300);
    EXPECT_EQ(+lines[6].value.boolean, 1);
    EXPECT_EQ(host.LiveHandles(), 0u);
}

TEST_F(HostTest, SortLinesAndTheOneFieldSort)
{
    PA_Handle h = PA_OpenOrderBy(2);
    // The last argument becomes the line's comparison code: 0 gives 5, and both 1 and 7 give 3.
    PA_AddFieldToOrderBy(h, 2, 1, 0);
    PA_AddFieldToOrderBy(h, 2, 3, 1);
    PA_AddFieldToOrderBy(h, 2, 4, 7);
    EXPECT_EQ(PA_GetLastError(), 0);
    PA_CloseOrderBy(h);
    ASSERT_EQ(host.fCriteria.size(), 3u);
    EXPECT_EQ(+host.fCriteria[0].comparison, 5) << "descending";
    EXPECT_EQ(+host.fCriteria[1].comparison, 3) << "ascending";
    EXPECT_EQ(+host.fCriteria[2].comparison, 3) << "any non-zero value is ascending";
    EXPECT_EQ(+host.fCriteria[1].field, 3);
    EXPECT_EQ(host.LiveHandles(), 0u);

    host.ClearCalls();
    host.fCriteriaError = -9;
    // The one-field sort opens, fills and closes a handle of its own. The caller never sees it, so
    // its release can only be checked through the live count.
    PA_OrderBy(6, 2, 0);
    ASSERT_EQ(host.CountOf(-13), 1u);
    const HostCallBlock& in = host.Last(-13)->in;
    EXPECT_EQ(+in.table, 6);
    EXPECT_EQ(+in.field, 2);
    EXPECT_EQ(+in.lineCount, 1);
    ASSERT_EQ(host.fCriteria.size(), 1u);
    EXPECT_EQ(+host.fCriteria[0].field, 2);
    EXPECT_EQ(+host.fCriteria[0].table, 6);
    EXPECT_EQ(+host.fCriteria[0].comparison, 5);
    EXPECT_EQ(PA_GetLastError(), -9) << "the sort's own code after the handle is gone";
    EXPECT_EQ(host.LiveHandles(), 0u);
}

// Sort calls report 4006 and query calls 4007. The null check has to come before any locking or
// resizing, since the host must see no call.
TEST_F(HostTest, NullCriteriaHandlesAreRefusedWithoutACall)
{
    const struct {
        const char* row;
        void (*call)();
        int32_t code;
    } rows[] = {
        {"PA_CloseOrderBy", [] { PA_CloseOrderBy(nullptr); }, 4006},
        {"PA_CloseQuery", [] { PA_CloseQuery(nullptr); }, 4007},
        {"PA_AddFieldToOrderBy", [] { PA_AddFieldToOrderBy(nullptr, 1, 1, 1); }, 4006},
        {"PA_QueryLongint", [] { PA_QueryLongint(nullptr, 1, 1, eQO_NoOperator, eQC_IsEqual, 1); }, 4007},
        {"AddQuery", [] { EXPECT_EQ(AddQuery(nullptr, 1, 1, eQO_NoOperator, eQC_IsEqual), nullptr); }, 4007},
    };
    for (const auto& row : rows) {
        host.ClearCalls();
        row.call();
        EXPECT_TRUE(host.Calls().empty()) << row.row;
        EXPECT_EQ(PA_GetLastError(), row.code) << row.row;
    }
}

TEST_F(HostTest, AFullHandleRefusesTheNextLine)
{
    // Both builders share the limit of 32000 lines but report it with different codes, 4009 for a
    // query and 4008 for a sort.
    for (bool query : {true, false}) {
        PA_Handle h = query ? PA_OpenQuery(1) : PA_OpenOrderBy(1);
        // A handle already holding 32000 lines, as the count says.
        ASSERT_TRUE(PA_SetHandleSize(h, 1522 + 32000 * 50));
        // The count is forged directly in the image, because only lineCount tells the layer how
        // many lines there are. The handle was resized to match: 1522 bytes plus 50 per line,
        // 1601522 in all.
        char* data = PA_LockHandle(h);
        const int16_t full = 32000;
        std::memcpy(data + offsetof(HostCallBlock, lineCount), &full, 2);
        PA_UnlockHandle(h);
        if (query)
            PA_QueryInteger(h, 1, 1, eQO_LogicalAND, eQC_IsEqual, 1);
        else
            PA_AddFieldToOrderBy(h, 1, 1, 1);
        EXPECT_EQ(PA_GetLastError(), query ? 4009 : 4008);
        // An unchanged size shows that the limit is checked before the handle grows.
        EXPECT_EQ(PA_GetHandleSize(h), 1522 + 32000 * 50) << "the handle keeps its lines";
        // Disposing instead of closing frees the handle without sending the forged lines to the
        // host.
        PA_DisposeHandle(h);
    }
}

TEST_F(HostTest, AFailedResizeLeavesTheHandleUsable)
{
    PA_Handle h = PA_OpenQuery(1);
    // The fault is set after PA_OpenQuery, so opening succeeds and only the later resize fails.
    host.SetFault([](int32_t selector, const HostCallBlock& b) -> int16_t {
        return selector == -434 && b.param1 == 3 ? -108 : 0;
    });
    EXPECT_EQ(AddQuery(h, 1, 1, eQO_NoOperator, eQC_IsEqual), nullptr);
    EXPECT_EQ(PA_GetLastError(), -108);
    host.SetFault(nullptr);
    PA_QueryLongint(h, 1, 2, eQO_LogicalAND, eQC_IsEqual, 5);
    PA_CloseQuery(h);
    // The failed line must not have raised the count. Otherwise there would be two lines here, the
    // first of them never filled in.
    ASSERT_EQ(host.fCriteria.size(), 1u);
    EXPECT_EQ(+host.fCriteria[0].field, 2);
}

TEST_F(HostTest, AHandleThatCannotBeLockedIsNoCriteriaHandle)
{
    // The fault hits the lock and not the allocation, so the layer already owns a handle when it
    // fails and must free it before it returns null.
    host.SetFault([](int32_t selector, const HostCallBlock& b) -> int16_t {
        return selector == -434 && b.param1 == 5 ? -109 : 0;
    });
    EXPECT_EQ(PA_OpenQuery(1), nullptr);
    EXPECT_EQ(PA_GetLastError(), -109);
    EXPECT_EQ(host.LiveHandles(), 0u);
    host.ClearCalls();
    PA_OrderBy(1, 1, 1);
    EXPECT_EQ(host.CountOf(-13), 0u) << "no sort with an unwritten image";
    EXPECT_EQ(PA_GetLastError(), -109);
    EXPECT_EQ(host.LiveHandles(), 0u);
}

}  // namespace
