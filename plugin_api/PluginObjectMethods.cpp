#include "plugin_api/PluginObjectMethods.h"

#include <cstring>
#include <limits>

#include "plugin_api/HostCall.h"
#include "plugin_api/Selectors.h"
#include "plugin_api/PluginEntry.h"

namespace {

// The host's code for memory it cannot give.
constexpr int16_t kMemoryFull = -108;

PA_Variable Cleared()
{
    PA_Variable v;
    std::memset(static_cast<void*>(&v), 0, sizeof v);
    return v;
}

void PutAddress(char* array, int64_t index, const void* address)
{
    std::memcpy(array + index * 8, &address, sizeof address);
}

PA_Variable ExecuteMethod(uint8_t kind, void* target, const PA_Unichar* method, PA_Variable* parameters, int32_t count)
{
    PA_Variable result = Cleared();
    const int64_t n = count > 0 ? count : 0;
    // The host's handle sizes are 32-bit: an address array that does not fit
    // is refused as a handle the host could not make.
    const int64_t bytes = (n + 2) * 8;
    if (bytes > std::numeric_limits<int32_t>::max()) {
        pa_detail::SetLastError(kMemoryFull);
        return result;
    }
    PA_Handle h = pa_detail::NewHandle(int32_t(bytes));
    if (!h)
        return result;
    result.kind = eVK_Undefined;
    char* array = pa_detail::LockHandle(h);
    // The method is not run with an unwritten address array.
    if (!array) {
        const int32_t code = PA_GetLastError();
        pa_detail::DisposeHandle(h);
        pa_detail::SetLastError(int16_t(code));
        return result;
    }
    PA_Variable targetRecord = Cleared();
    targetRecord.kind = kind;
    targetRecord.value.pointer = target;
    PutAddress(array, 0, &targetRecord);

    // The host's rule decides who frees the name's unistring.
    PA_Variable nameRecord = Cleared();
    nameRecord.kind = eVK_Text;
    nameRecord.value.text = PA_CreateUnistring(method);
    PutAddress(array, 1, &nameRecord);

    if (parameters && n > 0)
        for (int64_t j = 0; j < n; ++j)
            PutAddress(array, j + 2, parameters + j);

    HostCallBlock block{};
    block.pointer1 = array;
    block.pointer2 = &result;
    block.param2 = n + 2;
    pa_detail::Call(pa_selector::ExecuteMemberMethod, block);
    const int16_t code = block.error;
    pa_detail::UnlockHandle(h);
    pa_detail::DisposeHandle(h);
    pa_detail::SetLastError(code);
    return result;
}

}  // namespace

PA_Variable PA_ExecuteObjectMethod(PA_ObjectRef o, const PA_Unichar* method, PA_Variable* parameters, int32_t count)
{
    return ExecuteMethod(eVK_Object, o, method, parameters, count);
}

PA_Variable PA_ExecuteCollectionMethod(PA_CollectionRef c, const PA_Unichar* method, PA_Variable* parameters,
                                       int32_t count)
{
    return ExecuteMethod(eVK_Collection, c, method, parameters, count);
}
