/*
 * Turns values into text and back, and compares or converts strings, through host calls that each
 * use a fresh HostCallBlock. Formatters load a kind code, a value and a format, then share Format
 * to copy the answer out; the Eval functions share Evaluate and pick the member for their kind.
 * The packed record pair moves bytes through handles it frees itself, then puts the host call's
 * error back as the last error.
 */
#include "plugin_api/PluginFormatting.h"

#include "plugin_api/HostCall.h"
#include "plugin_api/Selectors.h"

using pa_detail::Call;
using pa_detail::TextIn;
using pa_detail::TextOut;

namespace {

// Kind codes sent in param1. Formatting and evaluation share them, so a change here alters both
// directions.
enum : int64_t { kText = 0, kReal = 1, kDate = 4, kLongint = 9, kTime = 11 };

void Format(HostCallBlock& block, PA_Unichar* result)
{
    Call(pa_selector::Format, block);
    // text2 carries input into the call and the answer out of it, so it can be copied out only
    // after Call.
    TextOut(block.text2, result);
}

HostCallBlock Evaluate(int64_t kind, const PA_Unichar* text)
{
    HostCallBlock block{};
    block.param1 = kind;
    TextIn(block.text2, text);
    Call(pa_selector::Evaluate, block);
    return block;
}

}  // namespace

void PA_FormatString(const PA_Unichar* value, const PA_Unichar* format, PA_Unichar* result)
{
    HostCallBlock block{};
    block.param1 = kText;
    // Here the value occupies text2 and the format moves to text1; the number formatters have no
    // text value and put the format in text2.
    TextIn(block.text2, value);
    TextIn(block.text1, format);
    Format(block, result);
}

void PA_FormatReal(double value, const PA_Unichar* format, PA_Unichar* result)
{
    HostCallBlock block{};
    block.param1 = kReal;
    block.real = value;
    TextIn(block.text2, format);
    Format(block, result);
}

void PA_FormatLongint(int32_t value, const PA_Unichar* format, PA_Unichar* result)
{
    HostCallBlock block{};
    block.param1 = kLongint;
    block.longint = value;
    TextIn(block.text2, format);
    Format(block, result);
}

void PA_FormatDate(int16_t d1, int16_t d2, int16_t d3, int32_t format, PA_Unichar* result)
{
    HostCallBlock block{};
    block.param1 = kDate;
    block.date[0] = d1;
    block.date[1] = d2;
    block.date[2] = d3;
    // Date and time formats are numbers and travel in param2, not as text.
    block.param2 = format;
    Format(block, result);
}

void PA_FormatTime(int32_t value, int32_t format, PA_Unichar* result)
{
    HostCallBlock block{};
    block.param1 = kTime;
    block.longint = value;
    block.param2 = format;
    Format(block, result);
}

double PA_EvalReal(const PA_Unichar* text)
{
    return Evaluate(kReal, text).real;
}

int32_t PA_EvalLongint(const PA_Unichar* text)
{
    return Evaluate(kLongint, text).longint;
}

void PA_EvalDate(const PA_Unichar* text, int16_t* d1, int16_t* d2, int16_t* d3)
{
    const HostCallBlock block = Evaluate(kDate, text);
    if (d1)
        *d1 = block.date[0];
    if (d2)
        *d2 = block.date[1];
    if (d3)
        *d3 = block.date[2];
}

int32_t PA_EvalTime(const PA_Unichar* text)
{
    return Evaluate(kTime, text).longint;
}

signed char PA_CompareMacStrings(const char* a, int32_t lengthA, const char* b, int32_t lengthB, char option)
{
    pa_detail::SetLastError(0);
    HostCallBlock block{};
    block.param1 = reinterpret_cast<int64_t>(a);
    block.param2 = reinterpret_cast<int64_t>(b);
    // The option travels as the sign of the first length: 5 becomes -5 when it is set, and a
    // length of 0 stays 0 either way. Widening before negating keeps the smallest int32_t from
    // overflowing.
    block.param3 = option ? -int64_t(lengthA) : int64_t(lengthA);
    block.param4 = lengthB;
    Call(pa_selector::CompareMacStrings, block);
    // The answer replaces the address in param1; its low byte is read as signed, so 0xFF answers
    // -1.
    return static_cast<signed char>(block.param1 & 0xFF);
}

void PA_ConvertStrings(void* source, int32_t a, int32_t b, void* destination, int32_t c, int32_t d)
{
    HostCallBlock block{};
    block.param3 = reinterpret_cast<int64_t>(source);
    block.param4 = reinterpret_cast<int64_t>(destination);
    // Two codes are derived from the four arguments: param1 from b and d, param2 from a and c.
    // With a=1, b=0, c=0, d=1, param1 is 2 and param2 is 2. Other b and d pairs give 4, other a
    // and c pairs -1.
    block.param1 = (b == 1 && d == 0) ? 3 : (b == 0 && d == 1) ? 2 : 4;
    if (a == 1 && c == 0)
        block.param2 = 2;
    else if (a == 1 && c == 1)
        block.param2 = 1;
    else if (a == 0 && c == 0)
        block.param2 = 4;
    else if (a == 0 && c == 1)
        block.param2 = 3;
    else
        block.param2 = -1;
    Call(pa_selector::Transfer, block);
}

int32_t PA_ConvertCharsetToCharset(const char* source, int32_t sourceLength, int32_t sourceCharset, char* destination,
                                   int32_t destinationSize, int32_t destinationCharset)
{
    HostCallBlock block{};
    block.pointer1 = const_cast<char*>(source);
    block.param1 = sourceLength;
    block.param2 = sourceCharset;
    block.pointer2 = destination;
    block.param3 = destinationSize;
    block.param4 = destinationCharset;
    Call(pa_selector::ConvertCharsetToCharset, block);
    // param3 takes the destination size in and brings the answer back.
    return int32_t(block.param3);
}

void* PA_GetExportFilter()
{
    HostCallBlock block{};
    block.handle = nullptr;
    Call(pa_selector::GetExportFilter, block);
    return block.handle;
}

void* PA_GetImportFilter()
{
    HostCallBlock block{};
    block.handle = nullptr;
    Call(pa_selector::GetImportFilter, block);
    return block.handle;
}

int32_t PA_GetPackedRecord(int16_t table, void* buffer)
{
    HostCallBlock block{};
    block.table = table;
    block.handle = nullptr;
    Call(pa_selector::GetPackedRecord, block);
    // Saved first, because the handle operations below may replace the last error.
    const int16_t code = block.error;
    auto* h = static_cast<PA_Handle>(block.handle);
    // Without a handle there is nothing to copy or free, and the last error is not rewritten here.
    if (!h)
        return 0;
    const int32_t length = pa_detail::CopyHandleBytes(h, buffer);
    pa_detail::DisposeHandle(h);
    pa_detail::SetLastError(code);
    return length;
}

void PA_SetPackedRecord(int16_t table, const void* data, int32_t length)
{
    HostCallBlock block{};
    block.table = table;
    block.handle = data ? pa_detail::HandleFromBytes(data, length) : nullptr;
    Call(pa_selector::SetPackedRecord, block);
    const int16_t code = block.error;
    // The handle is freed here after the call, unlike the one PA_SetBlobField gives away. It is
    // taken from the block again, so the handle freed is the one the call left there.
    if (block.handle)
        pa_detail::DisposeHandle(static_cast<PA_Handle>(block.handle));
    pa_detail::SetLastError(code);
}
