#pragma once
// Sorts and queries: criteria lines gathered in a host handle and handed to
// the host in one call.

#include "plugin_api/PluginTypes.h"

// The line operator and the comparison of a query line; the host gives the
// numbers their meaning and the layer stores the caller's value unchanged.
enum PA_QueryOperator : uint8_t {
    eQO_NoOperator = 0,
    eQO_LogicalAND = 1,
    eQO_LogicalOR = 2,
    eQO_Except = 3,
};

enum PA_QueryComparison : uint8_t {
    eQC_NoOperator = 0,
    eQC_IsEqual = 1,
    eQC_IsDifferent = 2,
    eQC_IsGreater = 3,
    eQC_IsGreaterOrEqual = 4,
    eQC_IsLess = 5,
    eQC_IsLowerOrEqual = 6,
    eQC_Contains = 7,
    eQC_NotContains = 8,
};

PA_Handle PA_OpenQuery(int16_t table);
PA_Handle PA_OpenOrderBy(int16_t table);

// Appends a query line: answers the line with the handle left locked, or
// null. The typed appenders store their value and unlock.
PA_CriteriaLine* AddQuery(PA_Handle h, int16_t table, int16_t field, PA_QueryOperator op, PA_QueryComparison cmp);
// The text is stored as a pointer: it must stay valid until the query is
// closed.
void PA_QueryString(PA_Handle h, int16_t table, int16_t field, PA_QueryOperator op, PA_QueryComparison cmp,
                    const PA_Unichar* value);
void PA_QueryReal(PA_Handle h, int16_t table, int16_t field, PA_QueryOperator op, PA_QueryComparison cmp, double value);
void PA_QueryTime(PA_Handle h, int16_t table, int16_t field, PA_QueryOperator op, PA_QueryComparison cmp,
                  int32_t value);
void PA_QueryDate(PA_Handle h, int16_t table, int16_t field, PA_QueryOperator op, PA_QueryComparison cmp, int16_t d1,
                  int16_t d2, int16_t d3);
void PA_QueryLongint(PA_Handle h, int16_t table, int16_t field, PA_QueryOperator op, PA_QueryComparison cmp,
                     int32_t value);
void PA_QueryInteger(PA_Handle h, int16_t table, int16_t field, PA_QueryOperator op, PA_QueryComparison cmp,
                     int16_t value);
void PA_QueryBoolean(PA_Handle h, int16_t table, int16_t field, PA_QueryOperator op, PA_QueryComparison cmp,
                     char value);
void PA_AddFieldToOrderBy(PA_Handle h, int16_t table, int16_t field, char ascending);
// Run the query or the sort and free the handle.
void PA_CloseQuery(PA_Handle h);
void PA_CloseOrderBy(PA_Handle h);
void PA_OrderBy(int16_t table, int16_t field, char ascending);
