#pragma once
// Packed dictionaries: short 8-bit keys mapped to values, the whole table in a
// few flat vectors, so that a bag with a handful of attributes costs a few
// allocations and streams its tables as raw blocks.
//
// The key store holds, for every key in slot order, one length byte and the
// key bytes. Lookup scans up to five keys; from the sixth on a hash index,
// built on demand, gives the slot a scan starts from. Keys keep their
// insertion order.
//
// Two instances: the attributes of a bag (key to single value, the values
// packed one after another in a vector of 16-bit units, the backstore) and
// the elements of a bag (key to a reference-counted list of bags).

#include <cstddef>
#include <vector>

#include "toolbox/foundation/VObject.h"
#include "toolbox/values/StPackedDictionaryKey.h"
#include "toolbox/values/VValue.h"

namespace vemo {

class VBagArray;
class VStream;
class VValueSingle;

// Stored buckets: slot indexes from 0, kEmptyBucket for none. No bucket means
// no index.
class _VHashKeyMap {
public:
    static constexpr uint32 kEmptyBucket = 0xFFFFFFFFu;

    // The number of buckets for a number of keys.
    static size_t _ComputeHashVectorSize(size_t count);

    bool IsEmpty() const { return fBuckets.empty(); }
    void Clear() { fBuckets.clear(); }
    size_t GetBucketCount() const { return fBuckets.size(); }
    uint32 GetBucket(size_t position) const { return fBuckets[position]; }

    // Empty buckets for the count; false (and no index) when they cannot be
    // allocated.
    bool Rebuild(size_t count);
    // The index in the first empty bucket from hash modulo the bucket count
    // on, wrapping; false when every bucket is taken.
    bool Put(uint32 hash, uint32 index);

    // int32 bucket count, then the buckets.
    VError WriteToStream(VStream* stream) const;
    // Reads what WriteToStream wrote. Buckets that could not make a sound
    // index over `slotCount` slots leave the index empty; a bucket count the
    // stream cannot hold is refused as malformed (`outMalformed`).
    VError Rebuild(VStream* stream, size_t slotCount, bool& outMalformed);

    // Slot index of every present key exactly once, in its home bucket or
    // after it.
    bool IsSoundFor(const std::vector<uint32>& hashes) const;

private:
    std::vector<uint32> fBuckets;
};

// One stored value of the attribute dictionary.
struct _VPackedDictionary_with_backstore_slot {
    size_t fKeyOffset = 0;
    size_t fValueOffset = 0;         // in 16-bit units
    VValueSingle* fValue = nullptr;  // owned cache, or null
};

// One element name of the element dictionary.
struct _VPackedDictionary_slot {
    size_t fKeyOffset = 0;
    VBagArray* fList = nullptr;  // one reference, or null
};

// The common part of both dictionaries: the keys, the slots and the index.
// Lookups build the index lazily, so even const operations change it.
template <class Slot>
class VPackedDictionary_base : public VObject {
public:
    using SlotVector = std::vector<Slot>;
    using iterator = typename SlotVector::iterator;

    VPackedDictionary_base() = default;
    // Keys and slots copied, index left empty.
    VPackedDictionary_base(const VPackedDictionary_base& other) : fKeys(other.fKeys), fSlots(other.fSlots) {}

    size_t GetCount() const { return fSlots.size(); }
    bool IsEmpty() const { return fSlots.empty(); }
    // The key bytes of the slot at a position from 0.
    const char* GetKeyBytesAt(size_t index) const
    {
        return reinterpret_cast<const char*>(fKeys.data() + fSlots[index].fKeyOffset + 1);
    }
    size_t GetKeyLengthAt(size_t index) const { return fKeys[fSlots[index].fKeyOffset]; }
    // Position from 0 of the key, or GetCount() when absent.
    size_t FindIndex(const StPackedDictionaryKey& key) const;

    // The slot of the key, or the end of the slots.
    iterator _Find(const StPackedDictionaryKey& key) const { return fSlots.begin() + FindIndex(key); }
    // Appends the key (its offset set here) and the slot; the end of the slots
    // when the key is not storable or memory runs out (nothing added).
    iterator _AppendKeyAndSlot(const StPackedDictionaryKey& key, const Slot& slot) const;
    // Removes the key bytes and the slot at a position; drops the index.
    void _RemoveKeyAndSlot(size_t index) const;
    void _ClearKeys() const
    {
        fKeys.clear();
        fSlots.clear();
        fHashMap.Clear();
    }

    // Key block: int32 key count, int32 key store size, the key store, a
    // uint8 index flag and, with it, the index.
    VError _WriteKeysToStream(VStream* stream, bool withIndex) const;
    // Reads a key block; a block that does not hold together sets
    // `outMalformed` (the caller clears the dictionary).
    VError _ReadKeysFromStream(VStream* stream, bool& outMalformed) const;

    // The index, for inspection.
    const _VHashKeyMap& GetHashMap() const { return fHashMap; }

protected:
    uint32 _HashAt(size_t index) const
    {
        return StPackedDictionaryKey::GetHashCode(GetKeyBytesAt(index), GetKeyLengthAt(index));
    }
    void _BuildIndexIfNeeded() const;
    bool _FillIndex(size_t count) const;

    mutable std::vector<uint8> fKeys;
    mutable SlotVector fSlots;
    mutable _VHashKeyMap fHashMap;
};

// Packing of one attribute value: the value's kind in one 16-bit unit, then
// its packed data, padded to whole units.
class VPackedValue_VValueSingle {
public:
    // Bytes of the stored record (kind unit included), from its kind.
    static size_t GetRecordBytes(const uint16* record);
    // Units a record written from the value takes.
    static size_t GetUnitsFor(const VValueSingle& value);
    static void WriteRecord(const VValueSingle& value, uint16* record);
    // Rewrites the record in place when the packed sizes match exactly.
    static bool SaveValueCheckSpace(const VValueSingle& value, uint16* record);
};

// The attribute dictionary of a bag.
class VPackedDictionary_with_backstore : public VPackedDictionary_base<_VPackedDictionary_with_backstore_slot> {
public:
    VPackedDictionary_with_backstore() = default;
    VPackedDictionary_with_backstore(const VPackedDictionary_with_backstore& other);
    VPackedDictionary_with_backstore& operator=(const VPackedDictionary_with_backstore& other);
    ~VPackedDictionary_with_backstore() override;

    // Room for that many more keys and key bytes (length bytes included), so
    // that the appends that follow grow neither. A hint: nothing happens when
    // memory runs out.
    void Reserve(size_t slots, size_t keyBytes);
    // True when the key exists (its value is then replaced).
    bool SetExistingValue(const StPackedDictionaryKey& key, const VValueSingle& value);
    // Adds the key without looking for it; false when the key is not
    // storable (longer than 255 bytes) or memory runs out.
    bool Append(const StPackedDictionaryKey& key, const VValueSingle& value);
    // True when the key exists; the stored value converts into `value`.
    bool GetValue(const StPackedDictionaryKey& key, VValueSingle& value) const;
    // Removes the key and its value.
    void Clear(const StPackedDictionaryKey& key);
    // Removes everything.
    void ClearAll();

    // The value object of the slot at a position from 0: the cached value, or
    // one made from the record and cached; null for a kind without info.
    VValueSingle* GetValueObjectAt(size_t index) const;
    // Makes `value` (owned from now on) the cached value of the slot.
    void SetValueObjectAt(size_t index, VValueSingle* value);
    ValueKind GetKindAt(size_t index) const;

    bool IsDirty() const { return fDirty != 0; }
    void SetDirty() { fDirty = 1; }
    // Brings every record up to date with its cached value.
    void _Pack() const;

    // Stream form: the key block, int32 unit count, the backstore.
    VError WriteToStream(VStream* stream, bool withIndex) const;
    VError ReadFromStream(VStream* stream);

    // The backstore, for inspection.
    const std::vector<uint16>& GetBackstore() const { return fBackstore; }

private:
    size_t _RecordEnd(size_t index) const;
    void _SwapRecords(bool toStream) const;
    void _DeleteCachedValues() const;

    mutable std::vector<uint16> fBackstore;
    mutable uint8 fDirty = 0;
};

// The element dictionary of a bag.
class VPackedDictionary : public VPackedDictionary_base<_VPackedDictionary_slot> {
public:
    VPackedDictionary() = default;
    // Keys and slots copied, each list retained once more (the bag copy then
    // replaces every list by a deep copy).
    VPackedDictionary(const VPackedDictionary& other);
    VPackedDictionary& operator=(const VPackedDictionary&) = delete;
    ~VPackedDictionary() override;

    // The key's list (not retained), or null.
    VBagArray* GetValue(const StPackedDictionaryKey& key) const;
    VBagArray* GetListAt(size_t index) const { return fSlots[index].fList; }
    // The list (retained) becomes the key's, the key added when absent; the
    // previous list is released. False when the key cannot be stored.
    bool SetValue(const StPackedDictionaryKey& key, VBagArray* list);
    // The list (retained) becomes the slot's, the previous one released.
    void SetListAt(size_t index, VBagArray* list);
    // Appends the key with the list (retained); false when it cannot.
    bool Append(const StPackedDictionaryKey& key, VBagArray* list);
    // Releases the slot's list and removes the key.
    void RemoveAt(size_t index);
    void ClearAll();

    // Key block, then per name an int32 count and the bags. Reads nest at most
    // `depthLeft` levels of elements.
    VError ReadFromStream(VStream* stream, int32 depthLeft = 512);
};

}  // namespace vemo
