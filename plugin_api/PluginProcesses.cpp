/*
 * Wraps host requests about the database lock, printing and processes as plain functions. Nearly
 * all of them fill a zeroed HostCallBlock, send it with a selector through Call and read the
 * answer from the same block. Which field holds an argument or an answer depends on the selector,
 * so a field's role in one function says nothing about its role in another. Simple and ProcessCall
 * serve the requests whose answer is not read.
 */
#include "plugin_api/PluginProcesses.h"

#include "plugin_api/HostCall.h"
#include "plugin_api/Selectors.h"

using pa_detail::Call;

namespace {

void Simple(int32_t selector)
{
    HostCallBlock block{};
    Call(selector, block);
}

// For selectors whose one argument is a process number, sent in param1.
void ProcessCall(int32_t selector, int32_t process)
{
    HostCallBlock block{};
    block.param1 = process;
    Call(selector, block);
}

// The printing settings: opens a session when none is open, asks for the
// one field, and closes the session only when it opened it.
void* PrintingRecord(bool pageFormat)
{
    HostCallBlock open{};
    Call(pa_selector::TryToOpenPrinterSession, open);
    // Kept for the end of the function: 0 means that this call opened the session, another value
    // that one was open already.
    const int64_t opened = open.param1;

    HostCallBlock query{};
    if (pageFormat)
        query.param2 = 0;
    else
        query.param1 = 0;
    // The print settings come back in param1 and the page format in param2 of the one answer.
    Call(pa_selector::PrintingRecord, query);
    const int16_t queryError = query.error;
    void* answer = reinterpret_cast<void*>(pageFormat ? query.param2 : query.param1);

    // With a nonzero value the session belongs to someone else, and closing it here would end it
    // under its owner.
    if (opened == 0) {
        HostCallBlock close{};
        Call(pa_selector::ClosePrinterSession, close);
    }
    // Set after the close, so that the caller sees the result of the query and not that of the
    // session calls around it.
    pa_detail::SetLastError(queryError);
    return answer;
}

}  // namespace

void PA_LockDatabase()
{
    Simple(pa_selector::LockDatabase);
}

void PA_UnlockDatabase()
{
    Simple(pa_selector::UnlockDatabase);
}

// True means that this call opened the session, by the same test on param1 that PrintingRecord
// uses; such a caller then has a session to close with PA_ClosePrinterSession.
bool PA_TryToOpenPrinterSession()
{
    HostCallBlock block{};
    Call(pa_selector::TryToOpenPrinterSession, block);
    return block.param1 == 0;
}

// The answer is read from param2 here, and nonzero means success, the reverse of the test in
// PA_TryToOpenPrinterSession.
bool PA_OpenPrinterSession()
{
    HostCallBlock block{};
    Call(pa_selector::OpenPrinterSession, block);
    return block.param2 != 0;
}

void PA_ClosePrinterSession()
{
    Simple(pa_selector::ClosePrinterSession);
}

void* PA_GetCarbonPrintSettings()
{
    return PrintingRecord(false);
}

void* PA_GetCarbonPageFormat()
{
    return PrintingRecord(true);
}

// Answers null without asking the host; the last error is cleared so that an older failure is not
// taken for the reason.
void* PA_GetWindowsPRINTDLG()
{
    pa_detail::SetLastError(0);
    return nullptr;
}

void* PA_GetWindowsPrintingDC()
{
    return nullptr;
}

// CountProcesses answers two counts in one block: the active one in param2, read here, and the
// total in param1, read by PA_CountTotalProcess.
int32_t PA_CountActiveProcess()
{
    HostCallBlock block{};
    block.param2 = 0;
    Call(pa_selector::CountProcesses, block);
    return int32_t(block.param2);
}

int32_t PA_CountTotalProcess()
{
    HostCallBlock block{};
    block.param1 = 0;
    Call(pa_selector::CountProcesses, block);
    return int32_t(block.param1);
}

// On an error the three outputs keep what they held, so the caller should set them beforehand.
// state and time may be null when they are not wanted.
void PA_GetProcessInfo(int32_t process, PA_Unichar* name, int32_t* state, int32_t* time)
{
    HostCallBlock block{};
    block.param1 = process;
    block.param2 = 0;
    block.param3 = 0;
    block.flag4 = 0;
    Call(pa_selector::GetProcessInfo, block);
    if (block.error != 0)
        return;
    pa_detail::TextOut(block.text2, name);
    if (state)
        *state = int32_t(block.param2);
    if (time)
        *time = int32_t(block.param3);
}

void PA_FreezeProcess(int32_t process)
{
    ProcessCall(pa_selector::FreezeProcess, process);
}

void PA_UnfreezeProcess(int32_t process)
{
    ProcessCall(pa_selector::UnfreezeProcess, process);
}

// The last error is cleared after the call, so polling this in a loop reports no failure; an
// earlier error is lost too and must be read before.
bool PA_IsProcessDying()
{
    HostCallBlock block{};
    block.param1 = 0;
    Call(pa_selector::IsProcessDying, block);
    pa_detail::SetLastError(0);
    return block.flag1 != 0;
}

void PA_KillProcess()
{
    Simple(pa_selector::KillProcess);
}

void PA_PutProcessToSleep(int32_t process, int32_t time)
{
    HostCallBlock block{};
    block.param1 = process;
    block.param2 = time;
    Call(pa_selector::PutProcessToSleep, block);
}

int32_t PA_GetCurrentProcessNumber()
{
    HostCallBlock block{};
    Call(pa_selector::GetCurrentProcessNumber, block);
    return int32_t(block.param1);
}

// Shares its selector with PA_GetFrontWindowProcess; a window in handle with -1 in param2 asks
// about that window.
int32_t PA_GetWindowProcess(PA_WindowRef window)
{
    HostCallBlock block{};
    block.handle = window;
    block.param2 = -1;
    Call(pa_selector::GetWindowProcess, block);
    return int32_t(block.param1);
}

int32_t PA_GetFrontWindowProcess(char flag)
{
    HostCallBlock block{};
    block.handle = nullptr;
    // Any nonzero flag becomes 1, so the -1 that PA_GetWindowProcess sends cannot slip through: a
    // flag of -1 or 5 goes out as 1.
    block.param2 = flag != 0 ? 1 : 0;
    Call(pa_selector::GetWindowProcess, block);
    return int32_t(block.param1);
}

void PA_SetWindowProcess(PA_WindowRef window, int32_t process)
{
    HostCallBlock block{};
    block.handle = window;
    block.param1 = process;
    Call(pa_selector::SetWindowProcess, block);
}

void PA_Yield()
{
    Simple(pa_selector::Yield);
}

void PA_YieldAbsolute()
{
    Simple(pa_selector::YieldAbsolute);
}

char PA_WaitNextEvent(PA_Event* event)
{
    HostCallBlock block{};
    block.handle = event;
    block.param1 = 65535;
    block.param2 = 3;
    block.param3 = 0;
    Call(pa_selector::WaitNextEvent, block);
    // Just the low byte of param4 counts: 256 would answer 0, and 257 would answer 1.
    return char(block.param4 & 0xFF);
}

void PA_UpdateProcessVariable(int32_t process)
{
    ProcessCall(pa_selector::UpdateProcessVariable, process);
}

void PA_BringProcessToFront(int32_t process)
{
    ProcessCall(pa_selector::BringProcessToFront, process);
}

int32_t PA_NewProcess(PA_Procedure procedure, int32_t stackSize, const PA_Unichar* name)
{
    HostCallBlock block{};
    block.handle = reinterpret_cast<void*>(procedure);
    block.param3 = stackSize;
    pa_detail::TextIn(block.text2, name);
    // param1 has two roles: it takes this tag to the host and is read as the function's answer
    // after the call.
    block.param1 = pa_detail::FourCC("MACH");
    Call(pa_selector::NewProcess, block);
    return int32_t(block.param1);
}

void PA_PostMacEvent(int32_t process, PA_Event* event)
{
    HostCallBlock block{};
    block.param1 = process;
    block.handle = event;
    Call(pa_selector::PostMacEvent, block);
}

// The procedure and its data travel as bare pointers, so what data points to must live until the
// host has run the procedure.
void PA_RunInMainProcess(PA_RunProcedure procedure, void* data)
{
    HostCallBlock block{};
    block.pointer1 = reinterpret_cast<void*>(procedure);
    block.pointer2 = data;
    Call(pa_selector::RunInMainProcess, block);
}
