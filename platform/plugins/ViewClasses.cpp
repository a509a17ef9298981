/*
 * Keeps a process-wide table from class name to the function that answers for
 * resignFirstResponder. One mutex guards both the table and the pointer inside each entry. A
 * ViewClass pointer from FindViewClass or DefineViewClassForTests stays valid until
 * ForgetViewClassesForTests clears the table.
 */
#include "platform/plugins/ViewClasses.h"

#include <map>
#include <memory>
#include <mutex>

namespace vemo::platform {

struct ViewClass {
    ResignFirstResponderImp resign = nullptr;
};

namespace {

std::mutex& ClassesMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, std::unique_ptr<ViewClass>, std::less<>>& Classes()
{
    // The transparent comparator lets FindViewClass search with a string_view without building a
    // std::string.
    static std::map<std::string, std::unique_ptr<ViewClass>, std::less<>> classes;
    return classes;
}

}  // namespace

ViewClass* FindViewClass(std::string_view name)
{
    std::lock_guard lock(ClassesMutex());
    auto it = Classes().find(name);
    return it == Classes().end() ? nullptr : it->second.get();
}

ResignFirstResponderImp SetResignFirstResponderImp(ViewClass* viewClass, ResignFirstResponderImp imp)
{
    if (!viewClass)
        return nullptr;
    std::lock_guard lock(ClassesMutex());
    const ResignFirstResponderImp previous = viewClass->resign;
    viewClass->resign = imp;
    return previous;
}

bool ResignFirstResponder(ViewClass* viewClass, void* view)
{
    // The pointer is copied under the lock and called after its release: the mutex is not
    // recursive, so an implementation calling back into these functions would otherwise deadlock.
    ResignFirstResponderImp imp = nullptr;
    {
        std::lock_guard lock(ClassesMutex());
        imp = viewClass ? viewClass->resign : nullptr;
    }
    // A responder without its own implementation gives up its status.
    return imp ? imp(view) : true;
}

ViewClass* DefineViewClassForTests(std::string name, ResignFirstResponderImp imp)
{
    std::lock_guard lock(ClassesMutex());
    // Defining a known name again reuses its entry, so pointers handed out earlier see the new
    // implementation.
    auto& slot = Classes()[std::move(name)];
    if (!slot)
        slot = std::make_unique<ViewClass>();
    slot->resign = imp;
    return slot.get();
}

void ForgetViewClassesForTests()
{
    std::lock_guard lock(ClassesMutex());
    Classes().clear();
}

}  // namespace vemo::platform
