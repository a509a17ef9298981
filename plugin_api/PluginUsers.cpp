/*
 * Asks the host about its users and groups, with one host call per function. The two list
 * functions share List and differ only in the selector they pass.
 */
#include "plugin_api/PluginUsers.h"

#include "plugin_api/HostCall.h"
#include "plugin_api/Selectors.h"

using pa_detail::Call;

namespace {

// Passes the caller's own record for the host to fill, so names must stay valid during the call.
// Counts the host does not set come out as 0.
PA_Variable* List(int32_t selector, PA_Variable* names, int32_t* a, int32_t* b)
{
    HostCallBlock block{};
    block.handle = names;
    block.param1 = 0;
    block.param2 = 0;
    Call(selector, block);
    if (a)
        *a = int32_t(block.param1);
    if (b)
        *b = int32_t(block.param2);
    return names;
}

}  // namespace

void PA_GetUserName(PA_Unichar* name)
{
    HostCallBlock block{};
    block.text1[0] = 0;
    Call(pa_selector::GetUserName, block);
    pa_detail::TextOut(block.text1, name);
    // Done last, so a failed name query leaves no error behind.
    pa_detail::SetLastError(0);
}

int32_t PA_GetCurrentUserID()
{
    HostCallBlock block{};
    Call(pa_selector::GetCurrentUserID, block);
    return int32_t(block.param1);
}

PA_Variable* PA_GetUsersArray(PA_Variable* names, int32_t* a, int32_t* b)
{
    return List(pa_selector::GetUsersArray, names, a, b);
}

PA_Variable* PA_GetGroupsArray(PA_Variable* names, int32_t* a, int32_t* b)
{
    return List(pa_selector::GetGroupsArray, names, a, b);
}

int32_t PA_CountConnectedUsers()
{
    HostCallBlock block{};
    Call(pa_selector::CountConnectedUsers, block);
    return int32_t(block.param1);
}
