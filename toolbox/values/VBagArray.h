#pragma once
// A reference-counted list of bags, positions from 1. Each entry holds one
// reference; no operation stores a null bag.

#include <vector>

#include "toolbox/foundation/IRefCountable.h"
#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VString.h"

namespace vemo {

class VStream;
class VValueBag;

class VBagArray : public VObject, public IRefCountable {
public:
    // Empty, with one reference for the creator.
    VBagArray() = default;
    // Deep: every bag copied.
    VBagArray(const VBagArray& other);
    VBagArray& operator=(const VBagArray&) = delete;

    int32 GetCount() const { return static_cast<int32>(fBags.size()); }
    // The bag at a position, or null outside 1..count (borrowed).
    VValueBag* GetNth(int32 position) const;
    // The bag at a position, retained; out of range a new empty bag.
    VValueBag* RetainNth(int32 position) const;
    // Appends the bag (retained); false for null or when memory runs out.
    bool AddTail(VValueBag* bag);
    // Inserts before the position (below 1: first; beyond the end: last).
    bool AddNth(VValueBag* bag, int32 position);
    // Replaces the bag at a position; nothing out of range or for null.
    void SetNth(VValueBag* bag, int32 position);
    // Releases the bag at a position and removes the entry.
    void DeleteNth(int32 position);
    // Removes the first entry holding the bag and releases it.
    void Delete(VValueBag* bag);
    // The first position holding the bag, or 0.
    int32 Find(const VValueBag* bag) const;
    // Releases every bag.
    void Destroy();

    // int32 count, then each bag's minimal form with indexes.
    VError WriteToStreamMinimal(VStream* stream) const;
    // Appends the bags read; nests at most `depthLeft` levels of elements.
    VError ReadFromStreamMinimal(VStream* stream, int32 depthLeft = 512);

    // The list as a JSON array of the bags' objects.
    VError _GetJSONString(VString& text, int32& indent, bool pretty, uint32 options) const;

protected:
    ~VBagArray() override;

private:
    friend class VValueBag;

    std::vector<VValueBag*> fBags;
};

}  // namespace vemo
