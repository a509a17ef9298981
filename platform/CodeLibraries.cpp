/*
 * Wraps dlopen, dlclose and dlsym, rejecting names the C interface cannot carry and returning the
 * loader's error as text.
 */
#include "platform/CodeLibraries.h"

#include <dlfcn.h>

#include <mutex>

namespace vemo::platform {

namespace {

// dlerror's text belongs to the thread, but one open and its text are kept
// together here.
std::mutex& LoaderLock()
{
    static std::mutex lock;
    return lock;
}

}  // namespace

void* OpenCodeLibrary(const std::string& path, std::string& reason)
{
    reason.clear();
    // c_str() would end at an embedded NUL, and the loader would open a different, shorter path.
    if (path.empty() || path.find('\0') != std::string::npos) {
        reason = "invalid path";
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(LoaderLock());
    ::dlerror();
    // The dlerror call just before drops any older message, so the text read after a failure
    // belongs to this open.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (handle == nullptr) {
        const char* text = ::dlerror();
        reason = text != nullptr ? text : "unknown error";
    }
    return handle;
}

void CloseCodeLibrary(void* handle)
{
    if (handle != nullptr)
        ::dlclose(handle);
}

void* FindCodeSymbol(void* handle, const std::string& name)
{
    if (handle == nullptr || name.empty() || name.find('\0') != std::string::npos)
        return nullptr;
    return ::dlsym(handle, name.c_str());
}

}  // namespace vemo::platform
