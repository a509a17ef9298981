/*
 * Builds queries and sorts for the host inside one growing handle: the image of a HostCallBlock,
 * followed by lineCount lines of type PA_CriteriaLine. An open call makes the image, each add call
 * appends a line, and the close call hands the whole to the host and disposes of the handle.
 * Nothing is sent before the close, and the handle must not be used after it. PA_OrderBy does all
 * of this in one step for a single field.
 */
#include "plugin_api/PluginSorting.h"

#include <cstring>

#include "plugin_api/HostCall.h"
#include "plugin_api/Selectors.h"
#include "plugin_api/PluginEntry.h"

using pa_detail::Call;

namespace {

// Queries and sorts have separate codes, so the last error tells which kind of call got the null
// or full handle.
constexpr int16_t kSortNullHandle = 4006;
constexpr int16_t kQueryNullHandle = 4007;
constexpr int16_t kSortFull = 4008;
constexpr int16_t kQueryFull = 4009;

// Compared with the count before adding: at 31999 one more line still fits, and at 32000 the next
// is refused. The count therefore stays well within an int16_t.
constexpr int16_t kMostLines = 31999;
constexpr int32_t kImageSize = int32_t(sizeof(HostCallBlock));
constexpr int32_t kLineSize = int32_t(sizeof(PA_CriteriaLine));

// The fields of the block image at the start of a criteria handle; the
// handle's data has no alignment the block would need, hence the copies.
template <typename T>
void Put(char* image, size_t offset, T value)
{
    std::memcpy(image + offset, &value, sizeof value);
}

template <typename T>
T Get(const char* image, size_t offset)
{
    T value{};
    std::memcpy(&value, image + offset, sizeof value);
    return value;
}

// Serves queries and sorts alike, as the image does not record which it is; the close call decides
// by its selector.
PA_Handle Open(int16_t table)
{
    PA_Handle h = pa_detail::NewHandle(kImageSize);
    if (!h)
        return nullptr;
    char* image = pa_detail::LockHandle(h);
    if (!image) {
        // A handle whose image cannot be written is no criteria handle.
        const int32_t code = PA_GetLastError();
        // The code was read before this call and is set again after it, so the caller sees why the
        // lock failed.
        pa_detail::DisposeHandle(h);
        pa_detail::SetLastError(int16_t(code));
        return nullptr;
    }
    Put<int16_t>(image, offsetof(HostCallBlock, table), table);
    Put<int16_t>(image, offsetof(HostCallBlock, error), 0);
    Put<int16_t>(image, offsetof(HostCallBlock, lineCount), 0);
    pa_detail::UnlockHandle(h);
    pa_detail::SetLastError(0);
    return h;
}

// Grows the handle by one line and answers it locked, with lineCount raised.
PA_CriteriaLine* AddLine(PA_Handle h, int16_t nullError, int16_t fullError, int16_t* index)
{
    if (!h) {
        pa_detail::SetLastError(nullError);
        return nullptr;
    }
    // This first lock is only for reading the count; it must end before the resize, which may move
    // the bytes.
    const char* image = pa_detail::LockHandle(h);
    if (!image)
        return nullptr;
    const int16_t n = Get<int16_t>(image, offsetof(HostCallBlock, lineCount));
    pa_detail::UnlockHandle(h);
    if (n > kMostLines) {
        pa_detail::SetLastError(fullError);
        return nullptr;
    }
    const int32_t size = PA_GetHandleSize(h);
    // A failed size request shows only in the last error, hence the check before size is used.
    if (PA_GetLastError() != 0 || !PA_SetHandleSize(h, size + kLineSize))
        return nullptr;
    char* data = pa_detail::LockHandle(h);
    // The line must lie inside the handle as it now is.
    if (!data || size < kImageSize + n * kLineSize) {
        if (data)
            pa_detail::UnlockHandle(h);
        return nullptr;
    }
    // Raised only when the line has its place, so a refused add leaves the count matching the
    // lines already there.
    Put<int16_t>(data, offsetof(HostCallBlock, lineCount), int16_t(n + 1));
    *index = n;
    // With n = 2 the line starts after the image and two whole lines. The handle stays locked to
    // keep this address valid, and the caller must unlock it once the line is filled.
    return reinterpret_cast<PA_CriteriaLine*>(data + kImageSize + n * kLineSize);
}

void Close(PA_Handle h, int32_t selector, int16_t nullError)
{
    if (!h) {
        pa_detail::SetLastError(nullError);
        return;
    }
    char* data = pa_detail::LockHandle(h);
    if (!data)
        return;
    // The host works on the handle's own memory, since the lines lie right behind the block and a
    // copy of the block alone would lose them. The lock must therefore last through the call.
    pa_detail::Call(selector, *reinterpret_cast<HostCallBlock*>(data), false);
    // The error is taken from the image while it still exists; it becomes the last error after the
    // dispose.
    const int16_t code = Get<int16_t>(data, offsetof(HostCallBlock, error));
    pa_detail::UnlockHandle(h);
    pa_detail::DisposeHandle(h);
    pa_detail::SetLastError(code);
}

// Shared body of the typed query calls: AddQuery appends a line and leaves the handle locked,
// store writes the one value member of its type, then the handle is unlocked. When no line could
// be added, store is not run.
template <typename Store>
void QueryLine(PA_Handle h, int16_t table, int16_t field, PA_QueryOperator op, PA_QueryComparison cmp, Store store)
{
    PA_CriteriaLine* line = AddQuery(h, table, field, op, cmp);
    if (!line)
        return;
    store(*line);
    pa_detail::UnlockHandle(h);
}

}  // namespace

PA_Handle PA_OpenQuery(int16_t table)
{
    return Open(table);
}

PA_Handle PA_OpenOrderBy(int16_t table)
{
    return Open(table);
}

// On success the handle is still locked, so a direct caller must store the value and then unlock
// it, as QueryLine does.
PA_CriteriaLine* AddQuery(PA_Handle h, int16_t table, int16_t field, PA_QueryOperator op, PA_QueryComparison cmp)
{
    int16_t n = 0;
    PA_CriteriaLine* line = AddLine(h, kQueryNullHandle, kQueryFull, &n);
    if (!line)
        return nullptr;
    // The first line has nothing before it to be joined to, so its operator is stored as 0
    // whatever the caller passed.
    line->op = n == 0 ? uint8_t(0) : uint8_t(op);
    line->field = field;
    line->table = table;
    line->comparison = uint8_t(cmp);
    return line;
}

void PA_QueryString(PA_Handle h, int16_t table, int16_t field, PA_QueryOperator op, PA_QueryComparison cmp,
                    const PA_Unichar* value)
{
    // Only the pointer is stored, so the text must stay alive and unchanged until PA_CloseQuery
    // has run.
    QueryLine(h, table, field, op, cmp, [&](PA_CriteriaLine& line) { line.value.text = value; });
}

void PA_QueryReal(PA_Handle h, int16_t table, int16_t field, PA_QueryOperator op, PA_QueryComparison cmp, double value)
{
    QueryLine(h, table, field, op, cmp, [&](PA_CriteriaLine& line) { line.value.real = value; });
}

// Times are stored in the same longint member that PA_QueryLongint uses.
void PA_QueryTime(PA_Handle h, int16_t table, int16_t field, PA_QueryOperator op, PA_QueryComparison cmp, int32_t value)
{
    QueryLine(h, table, field, op, cmp, [&](PA_CriteriaLine& line) { line.value.longint = value; });
}

// The three parts are stored in the order given, without a range check.
void PA_QueryDate(PA_Handle h, int16_t table, int16_t field, PA_QueryOperator op, PA_QueryComparison cmp, int16_t d1,
                  int16_t d2, int16_t d3)
{
    QueryLine(h, table, field, op, cmp, [&](PA_CriteriaLine& line) {
        line.value.date[0] = d1;
        line.value.date[1] = d2;
        line.value.date[2] = d3;
    });
}

void PA_QueryLongint(PA_Handle h, int16_t table, int16_t field, PA_QueryOperator op, PA_QueryComparison cmp,
                     int32_t value)
{
    QueryLine(h, table, field, op, cmp, [&](PA_CriteriaLine& line) { line.value.longint = value; });
}

void PA_QueryInteger(PA_Handle h, int16_t table, int16_t field, PA_QueryOperator op, PA_QueryComparison cmp,
                     int16_t value)
{
    QueryLine(h, table, field, op, cmp, [&](PA_CriteriaLine& line) { line.value.integer = value; });
}

// The byte is kept as given and not reduced to 0 or 1.
void PA_QueryBoolean(PA_Handle h, int16_t table, int16_t field, PA_QueryOperator op, PA_QueryComparison cmp, char value)
{
    QueryLine(h, table, field, op, cmp, [&](PA_CriteriaLine& line) { line.value.boolean = uint8_t(value); });
}

void PA_AddFieldToOrderBy(PA_Handle h, int16_t table, int16_t field, char ascending)
{
    int16_t n = 0;
    PA_CriteriaLine* line = AddLine(h, kSortNullHandle, kSortFull, &n);
    if (!line)
        return;
    line->field = field;
    line->table = table;
    // A sort line has no value to compare, so this field holds the direction: 3 for ascending, 5
    // for descending. PA_OrderBy uses the same numbers.
    line->comparison = ascending ? 3 : 5;
    pa_detail::UnlockHandle(h);
    pa_detail::SetLastError(0);
}

// Sends the collected lines as a query and disposes of the handle; a host error is left as the
// last error.
void PA_CloseQuery(PA_Handle h)
{
    Close(h, pa_selector::Query, kQueryNullHandle);
}

void PA_CloseOrderBy(PA_Handle h)
{
    Close(h, pa_selector::OrderBy, kSortNullHandle);
}

void PA_OrderBy(int16_t table, int16_t field, char ascending)
{
    // Room for the image and its single line is taken at once, so no resize is needed.
    PA_Handle h = pa_detail::NewHandle(kImageSize + kLineSize);
    if (!h)
        return;
    char* data = pa_detail::LockHandle(h);
    if (!data) {
        const int32_t code = PA_GetLastError();
        pa_detail::DisposeHandle(h);
        pa_detail::SetLastError(int16_t(code));
        return;
    }
    Put<int16_t>(data, offsetof(HostCallBlock, table), table);
    Put<int16_t>(data, offsetof(HostCallBlock, field), field);
    // Must match the one line written below.
    Put<int16_t>(data, offsetof(HostCallBlock, lineCount), 1);
    Put<int16_t>(data, offsetof(HostCallBlock, error), 0);
    auto* line = reinterpret_cast<PA_CriteriaLine*>(data + kImageSize);
    line->field = field;
    line->table = table;
    line->comparison = ascending ? 3 : 5;
    // As in Close, the host gets the locked memory itself, so that it finds the line behind the
    // block.
    pa_detail::Call(pa_selector::OrderBy, *reinterpret_cast<HostCallBlock*>(data), false);
    const int16_t code = Get<int16_t>(data, offsetof(HostCallBlock, error));
    pa_detail::UnlockHandle(h);
    pa_detail::DisposeHandle(h);
    // Set last, so that unlocking and disposing cannot replace the host's result.
    pa_detail::SetLastError(code);
}
