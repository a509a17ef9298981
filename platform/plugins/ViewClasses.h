#pragma once
// The host's view classes as a plug-in may adjust them: a class looked up by
// its name, and the implementation of its resignFirstResponder replaced for
// every instance in the process.
//
// On Linux the host's classes are not visible to the plug-in: no class is
// found, so nothing is ever replaced. Tests define classes of their own.

#include <string>
#include <string_view>

namespace vemo::platform {

struct ViewClass;
// Answers whether the view gives up first-responder status.
using ResignFirstResponderImp = bool (*)(void* view);

// The class of that name; null when there is none.
ViewClass* FindViewClass(std::string_view name);
// Makes imp the implementation of resignFirstResponder of the class and
// answers the implementation it replaced.
ResignFirstResponderImp SetResignFirstResponderImp(ViewClass* viewClass, ResignFirstResponderImp imp);
// Runs resignFirstResponder of the class for a view of it.
bool ResignFirstResponder(ViewClass* viewClass, void* view);

// Test seam: defines a class with its implementation (replacing one of the
// same name), or forgets every class defined.
ViewClass* DefineViewClassForTests(std::string name, ResignFirstResponderImp imp);
void ForgetViewClassesForTests();

}  // namespace vemo::platform
