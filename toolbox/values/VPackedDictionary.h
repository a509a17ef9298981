#pragma once
// Packed dictionaries: short 8-bit keys mapped to values, the whole table in a
// few flat vectors, so that a bag with a handful of attributes costs a few
// allocations and streams its tables as raw blocks.
//
// The key store holds, for every key in slot order, one length byte and the
// key bytes. Lookup scans up to five keys; from the sixth on a hash index,
// built on demand, finds a key by open addressing. Keys keep their insertion
// order.
//
// Two instances: the attributes of a bag (key to single value, the values
// packed one after another in a vector of 16-bit units, the backstore) and
// the elements of a bag (key to a reference-counted list of bags).

#include <cstddef>
#include <memory>
#include <vector>

#include "toolbox/foundation/VMemory.h"
#include "toolbox/foundation/VTypes.h"
#include "toolbox/values/StPackedDictionaryKey.h"
#include "toolbox/values/VValue.h"

namespace vemo {

class VBagArray;
class VValueBag;
class VStream;
class VValueSingle;

// The hash index. Its stored form is a number of buckets holding slot
// indexes from 0 (kEmptyBucket for none), every slot in the first empty
// bucket at or after its home bucket (the key's hash modulo the bucket
// count), wrapping, put in slot order; the bucket count grows by the sizing
// bands only when an append finds every bucket taken. In memory the index
// keeps that bucket count, and finds keys through a table of its own: open
// addressing over a hash of every key byte, at most three quarters full, so
// that a lookup costs a few probes whatever the keys and their number; the
// stored buckets are placed only when the index is written. Of two equal keys
// the first put is met first. No bucket count means no index. Most
// dictionaries never have one: the member is one pointer.
class _VHashKeyMap {
public:
    static constexpr uint32 kEmptyBucket = 0xFFFFFFFFu;

    _VHashKeyMap() = default;
    _VHashKeyMap(const _VHashKeyMap& other) { *this = other; }
    _VHashKeyMap& operator=(const _VHashKeyMap& other);

    // The number of buckets for a number of keys.
    static size_t _ComputeHashVectorSize(size_t count);
    // The hash that the table in memory finds a key by.
    static uint32 LookupHash(const void* bytes, size_t length);

    bool IsEmpty() const { return fBlock == nullptr; }
    void Clear() { fBlock.reset(); }
    size_t GetBucketCount() const { return fBlock == nullptr ? 0 : fBlock[kBucketCount]; }

    // An index of `buckets` stored buckets with room for `keys` keys and no
    // key yet; false (and no index) when memory runs out.
    bool Rebuild(size_t buckets, size_t keys);
    // Adds the slot of a key of that lookup hash after the others, the
    // stored bucket count growing as the bands say once the keys outnumber
    // it; false (the index unchanged) when memory runs out.
    bool Put(uint32 lookupHash, uint32 index);
    // Calls `matches(slot)` on the slots of that lookup hash in the order
    // they were added and answers the first it accepts; kEmptyBucket when
    // none does.
    template <class Matches>
    uint32 Find(uint32 lookupHash, Matches&& matches) const
    {
        const uint32 mask = fBlock[kMask];
        const uint32* entries = _Entries();
        uint32 position = lookupHash & mask;
        for (uint32 walked = 0; walked <= mask; ++walked) {
            const uint32 slot = entries[2 * position];
            if (slot == kEmptyBucket)
                break;
            if (entries[2 * position + 1] == lookupHash && matches(slot))
                return slot;
            position = (position + 1) & mask;
        }
        return kEmptyBucket;
    }

    // The stored buckets for keys of these hashes (GetHashCode) in slot
    // order, at most `bucketCount` of them.
    static std::vector<uint32> PlaceInBuckets(const std::vector<uint32>& hashes, size_t bucketCount);
    // int32 bucket count, then the buckets of the keys of these hashes.
    VError WriteToStream(VStream* stream, const std::vector<uint32>& hashes) const;
    // Reads the bucket count that WriteToStream wrote and passes over the
    // buckets: the caller puts its keys again into that many buckets
    // (`outBuckets`), so that stored buckets are never trusted. A count too
    // small for `slotCount` slots, or one the stream cannot hold, is refused
    // as malformed (`outMalformed`).
    static VError ReadBucketCount(VStream* stream, size_t slotCount, size_t& outBuckets, bool& outMalformed);

private:
    // The block: the stored bucket count, the table's mask (its size less
    // one, a power of two), the keys in it, then per entry the slot index
    // (kEmptyBucket for none) and the key's lookup hash.
    enum : size_t { kBucketCount = 0, kMask = 1, kUsed = 2, kHeader = 3 };
    // Blocks of the process memory manager.
    struct Dispose {
        void operator()(uint32* block) const { VMemory::DisposePtr(block); }
    };
    using Block = std::unique_ptr<uint32[], Dispose>;
    static Block _NewBlock(size_t tableSize);
    static size_t _TableSizeFor(size_t keys);
    uint32* _Entries() const { return fBlock.get() + kHeader; }
    // Puts the entry in the first free place of the table from its hash.
    static void _Insert(uint32* entries, uint32 mask, uint32 lookupHash, uint32 index);

    Block fBlock;
};

// One stored value of the attribute dictionary.
struct _VPackedDictionary_with_backstore_slot {
    // A bag's attributes come in one block of their own.
    static constexpr size_t kInlineRoom = 0;

    // Offsets within the store's parts, whose counts are 32-bit.
    uint32 fKeyOffset = 0;
    uint32 fValueOffset = 0;         // in 16-bit units
    VValueSingle* fValue = nullptr;  // owned cache, or null
};

// One element name of the element dictionary.
struct _VPackedDictionary_slot {
    // Room inside the dictionary for the first element name or two.
    static constexpr size_t kInlineRoom = 48;
    // The low bit of fEntry: the entry is a single bag, not a list.
    static constexpr uintptr_t kSingleBag = 1;

    size_t fKeyOffset = 0;
    // The name's element list, or the one bag of a name that never had a
    // second one nor was asked for its list (tagged kSingleBag), with one
    // reference on either; 0 for none. Most names hold one bag: they cost no
    // list until a list is needed.
    uintptr_t fEntry = 0;
};

// Bytes inside a store for its first block; none for kRoom 0.
template <size_t kRoom>
struct _VPackedInlineRoom {
    void* Get() { return fBytes; }
    alignas(8) char fBytes[kRoom];
};
template <>
struct _VPackedInlineRoom<0> {
    void* Get() { return nullptr; }
};

// The slots, backstore units and key bytes of one dictionary in a single
// block, in that order, each part with room of its own: a dictionary costs
// one block however its parts grow, and one exact reservation fills a new
// one without any further allocation. A first block that fits in
// Slot::kInlineRoom bytes lies inside the store itself. The parts hold plain
// data, moved by copying bytes. Growth throws std::bad_alloc.
template <class Slot>
class _VPackedStore {
public:
    _VPackedStore() = default;
    // The copy has exactly the room its contents take.
    _VPackedStore(const _VPackedStore& other) { *this = other; }
    _VPackedStore& operator=(const _VPackedStore& other);
    ~_VPackedStore() { _FreeBlock(); }
    void Swap(_VPackedStore& other) noexcept;

    size_t SlotCount() const { return fSlotCount; }
    size_t KeyBytes() const { return fKeyCount; }
    size_t UnitCount() const { return fUnitCount; }
    Slot* Slots() const { return static_cast<Slot*>(fBlock); }
    uint16* Units() const
    {
        return fBlock == nullptr ? nullptr
                                 : reinterpret_cast<uint16*>(static_cast<char*>(fBlock) + fSlotRoom * sizeof(Slot));
    }
    uint8* Keys() const
    {
        return fBlock == nullptr ? nullptr : reinterpret_cast<uint8*>(Units() + fUnitRoom);
    }

    // Room for that many slots, key bytes and units in all, exactly.
    void Reserve(size_t slots, size_t keyBytes, size_t units);
    // The counts; new entries are zeroed. Room grows by doubling.
    void SetSlotCount(size_t count);
    void SetKeyBytes(size_t count);
    void SetUnitCount(size_t count);
    void EraseSlot(size_t index);
    void EraseKeyBytes(size_t offset, size_t count);
    void EraseUnits(size_t offset, size_t count);
    // Whether that many more slots, key bytes and units fit without growth.
    bool HasRoomFor(size_t slots, size_t keyBytes, size_t units) const
    {
        return fSlotRoom - fSlotCount >= slots && fKeyRoom - fKeyCount >= keyBytes && fUnitRoom - fUnitCount >= units;
    }
    // Adds that many entries to each part within the room (HasRoomFor),
    // leaving their contents to the caller.
    void ExtendWithinRoom(size_t slots, size_t keyBytes, size_t units)
    {
        fSlotCount += static_cast<uint32>(slots);
        fKeyCount += static_cast<uint32>(keyBytes);
        fUnitCount += static_cast<uint32>(units);
    }
    // Adds one slot, `keyBytes` key bytes and `units` units within the room
    // (HasRoomFor, so never on an empty store), and answers where they lie;
    // their contents are left to the caller.
    struct Appended {
        Slot* fSlot;
        uint8* fKey;
        uint16* fUnits;
    };
    Appended AppendWithinRoom(size_t keyBytes, size_t units)
    {
        char* block = static_cast<char*>(fBlock);
        auto* unitBase = reinterpret_cast<uint16*>(block + size_t{fSlotRoom} * sizeof(Slot));
        auto* keyBase = reinterpret_cast<uint8*>(unitBase + fUnitRoom);
        const Appended appended{static_cast<Slot*>(fBlock) + fSlotCount, keyBase + fKeyCount, unitBase + fUnitCount};
        ++fSlotCount;
        fKeyCount += static_cast<uint32>(keyBytes);
        fUnitCount += static_cast<uint32>(units);
        return appended;
    }
    // Room for one more slot and `keyBytes` more key bytes, both parts grown
    // at once by doubling.
    void GrowForKey(size_t keyBytes);
    // Empties every part; the room stays.
    void Clear() { fSlotCount = fKeyCount = fUnitCount = 0; }

private:
    static uint32 _Grown(size_t room, size_t count);
    void _Rebuild(size_t slotRoom, size_t keyRoom, size_t unitRoom);
    bool _IsInline() const { return Slot::kInlineRoom > 0 && fBlock == fInline.Get(); }
    void _FreeBlock()
    {
        if (!_IsInline())
            VMemory::DisposePtr(fBlock);
    }

    void* fBlock = nullptr;
    uint32 fSlotCount = 0;
    uint32 fSlotRoom = 0;
    uint32 fKeyCount = 0;
    uint32 fKeyRoom = 0;
    uint32 fUnitCount = 0;
    uint32 fUnitRoom = 0;
    [[no_unique_address]] mutable _VPackedInlineRoom<Slot::kInlineRoom> fInline;
};

// The common part of both dictionaries: the keys, the slots and the index.
// Lookups build the index lazily, so even const operations change it. The
// dictionaries live inside their bag and are never used through a base: they
// have no virtual functions, so that a bag's attributes cost no table pointer.
template <class Slot>
class VPackedDictionary_base {
public:
    using iterator = Slot*;

    VPackedDictionary_base() = default;
    // Keys and slots copied, index left empty.
    VPackedDictionary_base(const VPackedDictionary_base& other) : fStore(other.fStore) {}
    VPackedDictionary_base& operator=(const VPackedDictionary_base&) = default;

    size_t GetCount() const { return fStore.SlotCount(); }
    bool IsEmpty() const { return fStore.SlotCount() == 0; }
    // The key bytes of the slot at a position from 0.
    const char* GetKeyBytesAt(size_t index) const
    {
        return reinterpret_cast<const char*>(fStore.Keys() + fStore.Slots()[index].fKeyOffset + 1);
    }
    size_t GetKeyLengthAt(size_t index) const { return fStore.Keys()[fStore.Slots()[index].fKeyOffset]; }
    // Position from 0 of the key, or GetCount() when absent.
    size_t FindIndex(const StPackedDictionaryKey& key) const;

    // The slot of the key, or the end of the slots.
    iterator _Find(const StPackedDictionaryKey& key) const { return fStore.Slots() + FindIndex(key); }
    iterator _End() const { return fStore.Slots() + fStore.SlotCount(); }
    // Appends the key (its offset set here) and the slot; the end of the slots
    // when the key is not storable or memory runs out (nothing added).
    iterator _AppendKeyAndSlot(const StPackedDictionaryKey& key, const Slot& slot) const;
    // Removes the key bytes and the slot at a position; drops the index.
    void _RemoveKeyAndSlot(size_t index) const;
    void _ClearKeys() const
    {
        fStore.SetSlotCount(0);
        fStore.SetKeyBytes(0);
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
    ~VPackedDictionary_base() = default;

    uint32 _HashAt(size_t index) const
    {
        return StPackedDictionaryKey::GetHashCode(GetKeyBytesAt(index), GetKeyLengthAt(index));
    }
    void _BuildIndexIfNeeded() const;
    uint32 _LookupHashAt(size_t index) const
    {
        return _VHashKeyMap::LookupHash(GetKeyBytesAt(index), GetKeyLengthAt(index));
    }
    // An index of `buckets` stored buckets over every slot; false (and no
    // index) when it cannot be made.
    bool _FillIndex(size_t buckets) const;

    // Key store (per key a length byte and the key bytes), slots and, for
    // the attributes, the backstore.
    mutable _VPackedStore<Slot> fStore;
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
    ~VPackedDictionary_with_backstore();

    // Room for that many more keys, key bytes (length bytes included) and
    // backstore units, so that the appends that follow allocate nothing. A
    // hint: nothing happens when memory runs out.
    void Reserve(size_t slots, size_t keyBytes, size_t units);
    // True when the key exists (its value is then replaced).
    bool SetExistingValue(const StPackedDictionaryKey& key, const VValueSingle& value);
    // Adds the key without looking for it; false when the key is not
    // storable (longer than 255 bytes) or memory runs out.
    bool Append(const StPackedDictionaryKey& key, const VValueSingle& value);
    // The same for a string value given as UTF-16 code units, without a
    // VString: the record is the one a VString of these units writes.
    bool AppendString(const StPackedDictionaryKey& key, const UniChar* units, int32 length)
    {
        return AppendString(key.GetKey(), key.GetKeyLength(), units, length);
    }
    // The same with the key's bytes: no hash is taken unless the index needs
    // it.
    bool AppendString(const char* keyBytes, size_t keyLength, const UniChar* units, int32 length);
    // String values in UTF-16 code units under keys given as bytes.
    struct StringEntry {
        const char* fKey;
        size_t fKeyLength;
        const UniChar* fUnits;
        int32 fLength;
    };
    // Appends the entries in order as AppendString would, after room for all
    // of them was reserved at once; false (nothing added) when a key is not
    // storable or memory runs out.
    bool AppendStrings(const StringEntry* entries, size_t count);
    // Units a string record of `length` code units takes.
    static size_t GetStringUnits(int32 length) { return 3 + static_cast<size_t>(length); }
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

    // A copy of the backstore, for inspection.
    std::vector<uint16> GetBackstore() const
    {
        return std::vector<uint16>(fStore.Units(), fStore.Units() + fStore.UnitCount());
    }

private:
    // Appends the key with a slot whose record of `units` units follows the
    // backstore's end: the record's place to fill, or null (nothing added)
    // when memory runs out or the key cannot be stored.
    uint16* _AppendRecord(const StPackedDictionaryKey& key, size_t units);
    size_t _RecordEnd(size_t index) const;
    void _SwapRecords(bool toStream) const;
    void _DeleteCachedValues() const;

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
    ~VPackedDictionary();

    // The key's list (not retained), or null. A name that holds a single bag
    // gets its list here; null when memory runs out.
    VBagArray* GetValue(const StPackedDictionaryKey& key) const;
    VBagArray* GetListAt(size_t index) const { return _ListOf(fStore.Slots()[index]); }
    // The bags of the slot at a position, read without making its list.
    size_t GetBagCountAt(size_t index) const;
    // The bag at a position from 0 among them (not retained).
    VValueBag* GetBagAt(size_t index, size_t position) const;
    // The list (retained) becomes the key's, the key added when absent; the
    // previous list is released. False when the key cannot be stored.
    bool SetValue(const StPackedDictionaryKey& key, VBagArray* list);
    // The list (retained) becomes the slot's, the previous one released.
    void SetListAt(size_t index, VBagArray* list);
    // Appends the key with the list (retained); false when it cannot.
    bool Append(const StPackedDictionaryKey& key, VBagArray* list);
    // Appends the key with the one bag (retained); false when it cannot.
    bool AppendBag(const StPackedDictionaryKey& key, VValueBag* bag);
    // Adds the bag (retained) after the slot's bags; false when memory runs
    // out.
    bool AddBagAt(size_t index, VValueBag* bag);
    // Releases the slot's list and removes the key.
    void RemoveAt(size_t index);
    void ClearAll();

    // Key block, then per name an int32 count and the bags. Reads nest at most
    // `depthLeft` levels of elements.
    VError ReadFromStream(VStream* stream, int32 depthLeft = 512);

private:
    // The slot's list, made from its single bag when it holds one. Readers
    // may share a dictionary, so the list takes the slot's place atomically:
    // the first one made wins.
    static VBagArray* _ListOf(_VPackedDictionary_slot& slot);
    static void _ReleaseEntry(uintptr_t entry);
};

}  // namespace vemo
