#pragma once
// The interface of every component the component manager creates, in the
// process or in a component library. Its operations keep this order.
//
// A requirements record (handed between libraries, native byte order) is a
// block of the memory manager that the caller frees with VMemory::DisposePtr:
//   offset  0  int32   format mark, valid from 0x10000
//   offset  4  uint32  record size in bytes, valid from 52
//   offset 20  uint32  the component's own version
//   offset 40  int32   number of requirements
//   offset 44  8 bytes each: uint32 required component type, uint32 minimum
//              version (0xFFFFFFFF: any)

#include "toolbox/foundation/VTypes.h"

namespace vemo {

class CComponent {
public:
    virtual int32 Retain(const char* tag = nullptr) = 0;
    virtual int32 Release(const char* tag = nullptr) = 0;
    // The references held; the manager never asks.
    virtual int32 GetRefCount() const = 0;
    // A new requirements record, or null.
    virtual void* GetRequirements() = 0;
    virtual uint32 GetComponentType() const = 0;
    virtual uint32 GetComponentFamily() const = 0;

protected:
    virtual ~CComponent() = default;
};

// The creator of a component: (type, family) to a new reference or null.
using VComponentCreator = CComponent* (*)(uint32 type, uint32 family);

// Entry points of a component library, found by these names.
using VComponentLibraryMain = void (*)(uint32 selector, class VLibrary* library);
using VComponentLibraryGetNthType = bool (*)(int32 n, uint32& type);
using VComponentLibraryCreate = CComponent* (*)(uint32 type, uint32 family);

}  // namespace vemo
