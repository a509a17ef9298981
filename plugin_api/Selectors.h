#pragma once
// The host callback selectors, each under one name: the one table, kept in
// Selectors.def, that the layer calls the host with and that a host of the
// plug-ins (the test host) answers by.

#include <cstddef>
#include <cstdint>

namespace pa_selector {

#define PA_SELECTOR(name, selector) constexpr int32_t name = selector;
#include "plugin_api/Selectors.def"
#undef PA_SELECTOR

struct Entry {
    const char* name;
    int32_t selector;
};

// Every selector with its name, from the lowest up.
constexpr Entry kAll[] = {
#define PA_SELECTOR(name, selector) {#name, selector},
#include "plugin_api/Selectors.def"
#undef PA_SELECTOR
};

// The name of a selector, or null for one the layer does not use.
constexpr const char* NameOf(int32_t selector)
{
    for (const Entry& entry : kAll)
        if (entry.selector == selector)
            return entry.name;
    return nullptr;
}

}  // namespace pa_selector
