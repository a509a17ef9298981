#pragma once
// An object that saves itself into a bag and loads from one.

#include "toolbox/foundation/VTypes.h"

namespace vemo {

class VBagLoader;
class VString;
class VValueBag;

class IBaggable {
public:
    virtual ~IBaggable() = default;

    // The default loads without the loader.
    virtual VError LoadFromBagWithLoader(const VValueBag& bag, VBagLoader* loader, void* context);
    // The default loads nothing and answers 0.
    virtual VError LoadFromBag(const VValueBag& bag);
    // Fills the bag and sets the name under which it is to be stored.
    virtual VError SaveToBag(VValueBag& bag, VString& kindName) const = 0;
};

}  // namespace vemo
