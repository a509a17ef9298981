/*
 * Keeps small dictionaries in one memory block of slots, 16-bit value units and length-prefixed
 * keys, with a hash index beside it once there are more than five keys. One dictionary stores
 * values as packed records and makes value objects on demand; an object, once present, overrides
 * its record until _Pack writes it back. The other stores reference-counted bags or bag lists.
 * Both share the key handling of VPackedDictionary_base, where slots, keys and records all stay in
 * append order; removal and reading rely on that. The index is only an aid: when memory for it
 * runs out, lookups scan the slots.
 */
#include "toolbox/values/VPackedDictionary.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>

#include "toolbox/files/VStream.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/values/VBagArray.h"
#include "toolbox/values/VValueBag.h"
#include "toolbox/values/VValueInfo.h"
#include "toolbox/values/VValueSingle.h"

namespace vemo {

namespace {

// Bands of the index size: the first band whose bound is above the key count
// gives the bucket count.
struct Band {
    uint64 bound;
    uint64 buckets;
};
// Bounds must rise, since the first match wins. Each bucket count is at least its bound, so an
// index sized from here keeps at least one bucket empty.
constexpr Band kBands[] = {
    {5, 5},
    {9, 11},
    {18, 23},
    {30, 41},
    {48, 67},
    {77, 113},
    {124, 199},
    {200, 317},
    {323, 521},
    {522, 839},
    {844, 1361},
    {1365, 2207},
    {2208, 3571},
    {3572, 5779},
    {5779, 9349},
    {9350, 15121},
    {15128, 24473},
    {24477, 39607},
    {39604, 64081},
    {64080, 103681},
    {103683, 167759},
    {167762, 271429},
    {271444, 439199},
    {439205, 710641},
    {710648, 1149857},
    {1149852, 1860503},
    {1860499, 3010349},
    {3010350, 4870843},
    {4870848, 7881193},
    {7881197, 12752029},
    {12752044, 20633237},
    {20633240, 33385273},
    {33385283, 54018521},
    {54018522, 87403763},
    {87403804, 141422317},
    {141422325, 228826121},
    {228826128, 370248451},
    {370248452, 599074561},
    {599074579, 969323023},
    {969323030, 1568397599},
    {1568397608, 2537720629},
};
constexpr uint64 kLastBuckets = 4106118251u;

// The tags of the dictionaries' blocks in the memory manager.
constexpr OsType kStoreTag = MakeOsType("dict");
constexpr OsType kIndexTag = MakeOsType("dixi");

// Dictionaries with more keys than this have a hash index.
constexpr size_t kLinearLimit = 5;

uint16 Swap16(uint16 v)
{
    return __builtin_bswap16(v);
}

uint32 Swap32(uint32 v)
{
    return __builtin_bswap32(v);
}

VError GetByte(VStream* stream, uint8& value)
{
    return stream->GetData(&value, 1);
}

// For a size that runs past the data: reads to the end, so that the stream
// reports the short read as it does for any truncated data.
VError ReadPastEnd(VStream* stream)
{
    uint8 scratch[256];
    VError error = VE_OK;
    // One small buffer is reused, so a huge claimed size costs no memory. The loop ends only when
    // GetData reports an error.
    do {
        error = stream->GetData(scratch, sizeof scratch);
    } while (error == VE_OK);
    return error;
}

// Reads a signed 32-bit number and takes it as unsigned, so a negative count turns into a very
// large one (-1 becomes 4294967295) and falls to the callers' upper limits.
VError ReadCount(VStream* stream, uint32& value)
{
    int32 raw = 0;
    const VError error = stream->GetLong(raw);
    value = static_cast<uint32>(raw);
    return error;
}

bool IsSingleKind(ValueKind kind)
{
    // Relies on the numbering of the kinds: those from VK_ARRAY_BOOLEAN upwards are not held as
    // attribute values.
    return kind < VK_ARRAY_BOOLEAN;
}

int32 LoadInt32(const void* data)
{
    int32 v = 0;
    // Lengths follow a 16-bit kind and may lie at an address that is not a multiple of four, so
    // they are copied rather than read through an int32 pointer.
    std::memcpy(&v, data, sizeof v);
    return v;
}

// Bytes of the record at `record` (kind unit included) when it fits in
// `available` bytes and its length fields are sound; 0 otherwise. `swapped`
// tells that the data is still in the opposite byte order.
size_t CheckedRecordBytes(const uint16* record, size_t available, bool swapped)
{
    if (available < 2)
        return 0;
    // Only a local copy of the kind is swapped; the record itself stays as it is, so a failed
    // check changes nothing.
    const ValueKind kind = swapped ? Swap16(record[0]) : record[0];
    size_t bytes = 0;
    // The fixed sizes are 2 bytes of kind plus the packed data, for example 2 + 4 = 6 for a long.
    switch (kind) {
        case VK_BOOLEAN:
        case VK_BYTE: bytes = 3; break;
        case VK_WORD: bytes = 4; break;
        case VK_LONG: bytes = 6; break;
        case VK_LONG8:
        case VK_REAL:
        case VK_DURATION: bytes = 10; break;
        case VK_STRING:
        case VK_BLOB: {
            // A 32-bit length, then code units (strings) or bytes (blobs).
            if (available < 6)
                return 0;
            int32 length = LoadInt32(record + 1);
            if (swapped)
                length = static_cast<int32>(Swap32(static_cast<uint32>(length)));
            if (length < 0) {
                if (kind == VK_STRING)
                    return 0;
                length = 0;  // a blob reads a negative length as empty
            }
            // A string of 5 code units takes 6 + 10 = 16 bytes, a blob of 5 bytes takes 11.
            // Callers round odd sizes up to whole units, so that blob occupies 6 units.
            bytes = 6 + static_cast<size_t>(length) * (kind == VK_STRING ? 2 : 1);
            break;
        }
        default: {
            const VValueInfo* info = VValue::ValueInfoFromValueKind(kind);
            if (info == nullptr) {
                // An unknown kind counts as a bare kind unit without data. It stays in the
                // dictionary, but no value object can be made from it.
                bytes = 2;
            } else if (!IsSingleKind(kind)) {
                return 0;  // no attribute holds such a value
            } else {
                // The remaining single kinds have packed data of one size.
                bytes = 2 + info->GetSizeOfValueDataPtr(nullptr);
            }
            break;
        }
    }
    return bytes <= available ? bytes : 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// _VHashKeyMap

size_t _VHashKeyMap::_ComputeHashVectorSize(size_t count)
{
    // Five keys are not below the bound 5 but below 9, so they get 11 buckets; nine keys get 23.
    for (const Band& band : kBands) {
        if (count < band.bound)
            return static_cast<size_t>(band.buckets);
    }
    return static_cast<size_t>(kLastBuckets);
}

uint32 _VHashKeyMap::LookupHash(const void* bytes, size_t length)
{
    // Eight bytes at a time, each word mixed in by a multiplication and a
    // shift, so that keys that differ anywhere spread over the table.
    const auto* data = static_cast<const uint8*>(bytes);
    // The length goes into the start value because the tail is padded with zeros: without it, a
    // key and the same key followed by a zero byte could hash alike.
    uint64 h = 0x9E3779B97F4A7C15ull ^ length;
    size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64 word = 0;
        std::memcpy(&word, data + i, 8);
        h = (h ^ word) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    // The last 0 to 7 bytes, padded with zeros to a full word. This step runs even when nothing is
    // left over, so short keys are mixed as well.
    uint64 word = 0;
    std::memcpy(&word, data + i, length - i);
    h = (h ^ word) * 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 29;
    h *= 0xFF51AFD7ED558CCDull;
    // The high half is taken because multiplication carries influence upwards. This hash serves
    // the table in memory only; the stored buckets are placed by the hashes from _HashAt.
    return static_cast<uint32>(h >> 32);
}

size_t _VHashKeyMap::_TableSizeFor(size_t keys)
{
    // Finds the smallest power of two, from 8 up, that the keys fill to at most three quarters: 6
    // keys fit in 8 entries, 7 need 16. A power of two lets a mask replace the modulo.
    size_t size = 8;
    while (size - size / 4 < keys)
        size *= 2;
    return size;
}

// Allocates the header words followed by pairs of slot index and hash, all marked empty, or
// answers null when memory runs out. kBucketCount is not set here: each caller must fill it in.
_VHashKeyMap::Block _VHashKeyMap::_NewBlock(size_t tableSize)
{
    Block block(static_cast<uint32*>(VMemory::NewPtr((kHeader + 2 * tableSize) * sizeof(uint32), kIndexTag)));
    if (block != nullptr) {
        block[kMask] = static_cast<uint32>(tableSize - 1);
        block[kUsed] = 0;
        std::fill_n(block.get() + kHeader, 2 * tableSize, kEmptyBucket);
    }
    return block;
}

_VHashKeyMap& _VHashKeyMap::operator=(const _VHashKeyMap& other)
{
    if (this == &other)
        return *this;
    // The old index goes first, so a failed allocation throws and leaves this map empty. The table
    // holds indexes and hashes but no pointers, so a plain copy of the block works.
    Clear();
    if (other.fBlock != nullptr) {
        const size_t words = kHeader + 2 * (size_t{other.fBlock[kMask]} + 1);
        fBlock.reset(static_cast<uint32*>(VMemory::NewPtr(words * sizeof(uint32), kIndexTag)));
        if (fBlock == nullptr)
            throw std::bad_alloc();
        std::memcpy(fBlock.get(), other.fBlock.get(), words * sizeof(uint32));
    }
    return *this;
}

bool _VHashKeyMap::Rebuild(size_t buckets, size_t keys)
{
    // Starts an empty table with room for `keys` entries; the caller then puts them in. `buckets`
    // is only remembered for the stream form and does not size the table. On failure the map stays
    // empty.
    Clear();
    if (keys >= 0x7FFFFFFFu)
        return false;
    fBlock = _NewBlock(_TableSizeFor(keys));
    if (fBlock == nullptr)
        return false;
    fBlock[kBucketCount] = static_cast<uint32>(buckets);
    return true;
}

void _VHashKeyMap::_Insert(uint32* entries, uint32 mask, uint32 lookupHash, uint32 index)
{
    // Probes forward from the home position, wrapping at the end. The loop ends only because the
    // table is kept at most three quarters full. Of two entries with the same hash, the later one
    // lands further along the path, which is why the order of insertion matters.
    uint32 position = lookupHash & mask;
    while (entries[2 * position] != kEmptyBucket)
        position = (position + 1) & mask;
    entries[2 * position] = index;
    entries[2 * position + 1] = lookupHash;
}

bool _VHashKeyMap::Put(uint32 lookupHash, uint32 index)
{
    // Counts the new entry before the fill check: a table of 8 takes 6 entries and doubles to 16
    // on the seventh.
    const size_t used = size_t{fBlock[kUsed]} + 1;
    size_t tableSize = size_t{fBlock[kMask]} + 1;
    if (used > tableSize - tableSize / 4) {
        // A table twice as large, its entries put again in the order they
        // were added (slot order), so that equal keys keep their order.
        if (used >= 0x7FFFFFFFu)
            return false;
        // The larger table is completed on the side and replaces the old one only at the end, so
        // each failure on the way leaves the present index intact.
        Block grown = _NewBlock(2 * tableSize);
        if (grown == nullptr)
            return false;
        const uint32 mask = grown[kMask];
        std::vector<std::pair<uint32, uint32>> entries;
        try {
            entries.reserve(used - 1);
        } catch (const std::bad_alloc&) {
            return false;
        }
        const uint32* old = _Entries();
        for (size_t i = 0; i < tableSize; ++i) {
            if (old[2 * i] != kEmptyBucket)
                entries.emplace_back(old[2 * i], old[2 * i + 1]);
        }
        // Pairs sort by slot index first, which restores the append order that probing and
        // wrapping had mixed up.
        std::sort(entries.begin(), entries.end());
        for (const auto& [slot, hash] : entries)
            _Insert(grown.get() + kHeader, mask, hash, slot);
        grown[kBucketCount] = fBlock[kBucketCount];
        grown[kUsed] = fBlock[kUsed];
        fBlock = std::move(grown);
        tableSize *= 2;
    }
    _Insert(_Entries(), fBlock[kMask], lookupHash, index);
    // The stored bucket count moves only when it is exceeded: an index made with 11 buckets for 6
    // keys keeps them through key 11, and key 12 takes it to 23.
    fBlock[kUsed] = static_cast<uint32>(used);
    // The stored buckets are full: the next band, as a rebuild would size it.
    if (used > fBlock[kBucketCount])
        fBlock[kBucketCount] = static_cast<uint32>(std::min<size_t>(_ComputeHashVectorSize(used), 0xFFFFFFFFu));
    return true;
}

std::vector<uint32> _VHashKeyMap::PlaceInBuckets(const std::vector<uint32>& hashes, size_t bucketCount)
{
    // Each key goes to the first empty bucket at or after its home bucket.
    // `next` leads from a taken bucket towards the first empty one after it
    // (an empty bucket leads to itself), its paths halved as they are
    // walked, so that long runs of taken buckets are crossed in a few steps.
    std::vector<uint32> buckets(bucketCount, kEmptyBucket);
    std::vector<uint32> next(bucketCount);
    for (size_t i = 0; i < bucketCount; ++i)
        next[i] = static_cast<uint32>(i);
    // With 5 buckets, hashes 7, 12 and 3 have homes 2, 2 and 3. The first takes bucket 2, the
    // second moves on to 3, and the third finds 3 taken and gets 4. The limit on `i` matters: once
    // all buckets are taken, `next` has no end and the walk would circle forever.
    for (size_t i = 0; i < hashes.size() && i < bucketCount; ++i) {
        uint32 position = static_cast<uint32>(hashes[i] % bucketCount);
        while (next[position] != position) {
            next[position] = next[next[position]];
            position = next[position];
        }
        buckets[position] = static_cast<uint32>(i);
        // A taken bucket points to its neighbour, and the last one to the first, so runs wrap
        // around the end.
        next[position] = position + 1 == bucketCount ? 0 : position + 1;
    }
    return buckets;
}

VError _VHashKeyMap::WriteToStream(VStream* stream, const std::vector<uint32>& hashes) const
{
    const size_t count = GetBucketCount();
    // Writes the bucket count, then one slot index per bucket, with kEmptyBucket for empty ones.
    // `hashes` must be in slot order, since the position in it becomes the stored index.
    stream->PutLong(static_cast<int32>(count));
    if (count == 0)
        return stream->GetLastError();
    const std::vector<uint32> buckets = PlaceInBuckets(hashes, count);
    return stream->PutLongs(reinterpret_cast<const int32*>(buckets.data()), static_cast<int32>(count));
}

VError _VHashKeyMap::ReadBucketCount(VStream* stream, size_t slotCount, size_t& outBuckets, bool& outMalformed)
{
    outBuckets = 0;
    uint32 count = 0;
    const VError error = ReadCount(stream, count);
    if (error != VE_OK)
        return error;
    // Fewer buckets than slots cannot hold all the keys. A count of 0 passes only when there are
    // no slots. `outMalformed` is only ever raised here, so the caller must start it at false.
    if (count > 0x7FFFFFFFu || (slotCount > 0 && count < slotCount)) {
        outMalformed = true;
        return VE_OK;
    }
    if (count == 0)
        return VE_OK;
    // Dividing the bytes left, rather than multiplying the count, leaves no product to overflow.
    if (count > StreamBytesLeft(stream) / 4)
        return ReadPastEnd(stream);
    outBuckets = count;
    return stream->SetPosByOffset(static_cast<int64>(count) * 4);
}

// ---------------------------------------------------------------------------
// _VPackedStore

template <class Slot>
_VPackedStore<Slot>& _VPackedStore<Slot>::operator=(const _VPackedStore& other)
{
    if (this == &other)
        return *this;
    // Everything that can throw happens on a local copy, so a failure leaves this store as it was;
    // after the swap the copy takes the old block away. Slots are copied byte for byte, pointers
    // included: the owning dictionary must clear or retain those afterwards.
    _VPackedStore copy;
    copy._Rebuild(other.fSlotCount, other.fKeyCount, other.fUnitCount);
    copy.fSlotCount = other.fSlotCount;
    copy.fKeyCount = other.fKeyCount;
    copy.fUnitCount = other.fUnitCount;
    if (other.fSlotCount > 0)
        std::memcpy(copy.Slots(), other.Slots(), other.fSlotCount * sizeof(Slot));
    if (other.fUnitCount > 0)
        std::memcpy(copy.Units(), other.Units(), other.fUnitCount * sizeof(uint16));
    if (other.fKeyCount > 0)
        std::memcpy(copy.Keys(), other.Keys(), other.fKeyCount);
    Swap(copy);
    return *this;
}

template <class Slot>
void _VPackedStore<Slot>::Swap(_VPackedStore& other) noexcept
{
    // Both answers are needed before the pointers move, because an inline block's pointer refers
    // to its own object. When this one is inline and the other is on the heap, this takes the heap
    // pointer, and the other receives the bytes and is pointed at its own inline room.
    const bool mine = _IsInline();
    const bool theirs = other._IsInline();
    if constexpr (Slot::kInlineRoom > 0) {
        // Only a block that lies inside is carried over.
        constexpr size_t kRoom = Slot::kInlineRoom;
        if (mine && theirs) {
            char bytes[kRoom];
            std::memcpy(bytes, fInline.fBytes, kRoom);
            std::memcpy(fInline.fBytes, other.fInline.fBytes, kRoom);
            std::memcpy(other.fInline.fBytes, bytes, kRoom);
        } else if (mine) {
            std::memcpy(other.fInline.fBytes, fInline.fBytes, kRoom);
        } else if (theirs) {
            std::memcpy(fInline.fBytes, other.fInline.fBytes, kRoom);
        }
    }
    std::swap(fBlock, other.fBlock);
    if (mine)
        other.fBlock = other.fInline.Get();
    if (theirs)
        fBlock = fInline.Get();
    std::swap(fSlotCount, other.fSlotCount);
    std::swap(fSlotRoom, other.fSlotRoom);
    std::swap(fKeyCount, other.fKeyCount);
    std::swap(fKeyRoom, other.fKeyRoom);
    std::swap(fUnitCount, other.fUnitCount);
    std::swap(fUnitRoom, other.fUnitRoom);
}

template <class Slot>
uint32 _VPackedStore<Slot>::_Grown(size_t room, size_t count)
{
    // At least doubles, so repeated appends rarely rebuild: room 10 with 11 needed becomes 20,
    // with 50 needed becomes 50. The result is capped at 32 bits, the width of the room fields.
    const size_t grown = std::max<size_t>(count, 2 * room);
    if (count > 0xFFFFFFFFu)
        throw std::bad_alloc();
    return static_cast<uint32>(std::min<size_t>(grown, 0xFFFFFFFFu));
}

// Moves the contents into a block with the given rooms, which must be no smaller than the present
// counts. Pointers obtained earlier from Slots, Units or Keys are invalid afterwards. Both throws
// come before the old block is touched, so a failure changes nothing.
template <class Slot>
void _VPackedStore<Slot>::_Rebuild(size_t slotRoom, size_t keyRoom, size_t unitRoom)
{
    if (slotRoom > 0xFFFFFFFFu || keyRoom > 0xFFFFFFFFu || unitRoom > 0xFFFFFFFFu)
        throw std::bad_alloc();
    const size_t bytes = slotRoom * sizeof(Slot) + unitRoom * sizeof(uint16) + keyRoom;
    // Only the first block may lie inside: a later one would overlap it.
    void* block = bytes == 0                                            ? nullptr
                  : fBlock == nullptr && bytes <= Slot::kInlineRoom ? fInline.Get()
                                                                      : VMemory::NewPtr(bytes, kStoreTag);
    if (block == nullptr && bytes > 0)
        throw std::bad_alloc();
    auto* slots = static_cast<Slot*>(block);
    // Slots come first, then the 16-bit units, then the key bytes: with the strictest alignment
    // first, no padding is needed between them.
    auto* units = reinterpret_cast<uint16*>(static_cast<char*>(block) + slotRoom * sizeof(Slot));
    auto* keys = reinterpret_cast<uint8*>(units + unitRoom);
    if (fSlotCount > 0)
        std::memcpy(slots, Slots(), fSlotCount * sizeof(Slot));
    if (fUnitCount > 0)
        std::memcpy(units, Units(), fUnitCount * sizeof(uint16));
    if (fKeyCount > 0)
        std::memcpy(keys, Keys(), fKeyCount);
    // The old block can go only now, after its three parts have been copied out.
    _FreeBlock();
    fBlock = block;
    fSlotRoom = static_cast<uint32>(slotRoom);
    fKeyRoom = static_cast<uint32>(keyRoom);
    fUnitRoom = static_cast<uint32>(unitRoom);
}

template <class Slot>
void _VPackedStore<Slot>::Reserve(size_t slots, size_t keyBytes, size_t units)
{
    // Rooms never shrink here and are taken exactly as asked, without doubling, which suits
    // callers that know the final sizes.
    if (slots > fSlotRoom || keyBytes > fKeyRoom || units > fUnitRoom)
        _Rebuild(std::max<size_t>(slots, fSlotRoom), std::max<size_t>(keyBytes, fKeyRoom),
                 std::max<size_t>(units, fUnitRoom));
}

// Makes room for one more slot and its key bytes in a single rebuild, doubling only the part that
// ran out. The counts stay unchanged.
template <class Slot>
void _VPackedStore<Slot>::GrowForKey(size_t keyBytes)
{
    const size_t slots = static_cast<size_t>(fSlotCount) + 1;
    const size_t keys = static_cast<size_t>(fKeyCount) + keyBytes;
    if (slots > fSlotRoom || keys > fKeyRoom)
        _Rebuild(slots > fSlotRoom ? _Grown(fSlotRoom, slots) : fSlotRoom,
                 keys > fKeyRoom ? _Grown(fKeyRoom, keys) : fKeyRoom, fUnitRoom);
}

template <class Slot>
void _VPackedStore<Slot>::SetSlotCount(size_t count)
{
    if (count > fSlotRoom)
        _Rebuild(_Grown(fSlotRoom, count), fKeyRoom, fUnitRoom);
    // Slots gained start from a default Slot. Slots dropped are merely forgotten, so whatever they
    // own must be released beforehand.
    if (count > fSlotCount)
        std::fill(Slots() + fSlotCount, Slots() + count, Slot{});
    fSlotCount = static_cast<uint32>(count);
}

template <class Slot>
void _VPackedStore<Slot>::SetKeyBytes(size_t count)
{
    if (count > fKeyRoom)
        _Rebuild(fSlotRoom, _Grown(fKeyRoom, count), fUnitRoom);
    // Room left over from an earlier shrink can hold old bytes, so the part gained is cleared.
    if (count > fKeyCount)
        std::memset(Keys() + fKeyCount, 0, count - fKeyCount);
    fKeyCount = static_cast<uint32>(count);
}

template <class Slot>
void _VPackedStore<Slot>::SetUnitCount(size_t count)
{
    if (count > fUnitRoom)
        _Rebuild(fSlotRoom, fKeyRoom, _Grown(fUnitRoom, count));
    if (count > fUnitCount)
        std::memset(Units() + fUnitCount, 0, (count - fUnitCount) * sizeof(uint16));
    fUnitCount = static_cast<uint32>(count);
}

template <class Slot>
void _VPackedStore<Slot>::EraseSlot(size_t index)
{
    Slot* slots = Slots();
    // Closes the gap without releasing what the slot pointed to. `index` must be below the count.
    std::memmove(slots + index, slots + index + 1, (fSlotCount - index - 1) * sizeof(Slot));
    --fSlotCount;
}

template <class Slot>
void _VPackedStore<Slot>::EraseKeyBytes(size_t offset, size_t count)
{
    uint8* keys = Keys();
    // Only the bytes move: the caller must correct the key offsets of the slots behind. The same
    // holds for EraseUnits and the value offsets.
    std::memmove(keys + offset, keys + offset + count, fKeyCount - offset - count);
    fKeyCount -= static_cast<uint32>(count);
}

template <class Slot>
void _VPackedStore<Slot>::EraseUnits(size_t offset, size_t count)
{
    uint16* units = Units();
    std::memmove(units + offset, units + offset + count, (fUnitCount - offset - count) * sizeof(uint16));
    fUnitCount -= static_cast<uint32>(count);
}

// The member bodies live in this file, so the store must be instantiated here for both slot types.
template class _VPackedStore<_VPackedDictionary_with_backstore_slot>;
template class _VPackedStore<_VPackedDictionary_slot>;

// ---------------------------------------------------------------------------
// VPackedDictionary_base

template <class Slot>
bool VPackedDictionary_base<Slot>::_FillIndex(size_t buckets) const
{
    const size_t count = fStore.SlotCount();
    if (!fHashMap.Rebuild(buckets, count))
        return false;
    for (size_t i = 0; i < count; ++i) {
        if (!fHashMap.Put(_LookupHashAt(i), static_cast<uint32>(i))) {
            // An index holding only some of the keys would make the others look absent, so it is
            // all or nothing.
            fHashMap.Clear();
            return false;
        }
    }
    return true;
}

// Makes the index on first need. A failure is ignored on purpose, since FindIndex copes without
// one.
template <class Slot>
void VPackedDictionary_base<Slot>::_BuildIndexIfNeeded() const
{
    if (fHashMap.IsEmpty() && fStore.SlotCount() > kLinearLimit)
        _FillIndex(_VHashKeyMap::_ComputeHashVectorSize(fStore.SlotCount()));
}

template <class Slot>
size_t VPackedDictionary_base<Slot>::FindIndex(const StPackedDictionaryKey& key) const
{
    // The slot count doubles as the "not found" answer, and callers compare the result with it.
    const size_t count = fStore.SlotCount();
    if (!key.IsStorable())
        return count;  // no stored key is that long
    _BuildIndexIfNeeded();
    const uint8* keys = fStore.Keys();
    const Slot* slots = fStore.Slots();
    // A stored key is one length byte followed by its bytes. Comparing lengths first keeps a key
    // from matching a longer one that begins with it.
    const auto matches = [&](size_t i) {
        const uint8* stored = keys + slots[i].fKeyOffset;
        return stored[0] == key.GetKeyLength() &&
               (key.GetKeyLength() == 0 || std::memcmp(stored + 1, key.GetKey(), key.GetKeyLength()) == 0);
    };
    if (fHashMap.IsEmpty()) {
        // Scans from the front, so of two equal keys the one appended first is found.
        for (size_t i = 0; i < count; ++i) {
            if (matches(i))
                return i;
        }
        return count;
    }
    const uint32 found = fHashMap.Find(_VHashKeyMap::LookupHash(key.GetKey(), key.GetKeyLength()),
                                       [&](uint32 slot) { return slot < count && matches(slot); });
    return found == _VHashKeyMap::kEmptyBucket ? count : found;
}

template <class Slot>
typename VPackedDictionary_base<Slot>::iterator VPackedDictionary_base<Slot>::_AppendKeyAndSlot(
    const StPackedDictionaryKey& key, const Slot& slot) const
{
    // Adds without looking for an equal key: a caller that wants unique keys must search first.
    // The slot limit matches the one in the index.
    const size_t index = fStore.SlotCount();
    if (!key.IsStorable() || index >= 0x7FFFFFFFu)
        return _End();
    const size_t keyOffset = fStore.KeyBytes();
    try {
        // All the room is obtained before any count changes, which is what lets a failure leave
        // the store untouched.
        fStore.GrowForKey(1 + key.GetKeyLength());
    } catch (const std::bad_alloc&) {
        return _End();  // nothing added
    }
    fStore.ExtendWithinRoom(1, 1 + key.GetKeyLength(), 0);
    uint8* stored = fStore.Keys() + keyOffset;
    stored[0] = static_cast<uint8>(key.GetKeyLength());
    if (key.GetKeyLength() > 0)
        std::memcpy(stored + 1, key.GetKey(), key.GetKeyLength());
    Slot& added = fStore.Slots()[index];
    added = slot;
    // The key offset of the slot passed in is ignored; the key's real place at the old end of the
    // key bytes takes over.
    added.fKeyOffset = keyOffset;
    if (!fHashMap.IsEmpty() &&
        !fHashMap.Put(_VHashKeyMap::LookupHash(key.GetKey(), key.GetKeyLength()), static_cast<uint32>(index)))
        fHashMap.Clear();  // out of memory: lookups scan until an index can be made
    return fStore.Slots() + index;
}

template <class Slot>
void VPackedDictionary_base<Slot>::_RemoveKeyAndSlot(size_t index) const
{
    Slot* slots = fStore.Slots();
    const size_t offset = slots[index].fKeyOffset;
    // The length byte goes along with the key. With "a", "bcd" and "e" at offsets 0, 2 and 6,
    // removing "bcd" erases 4 bytes and moves "e" to 2. Lowering only the later slots is enough
    // because keys lie in slot order.
    const size_t bytes = static_cast<size_t>(fStore.Keys()[offset]) + 1;
    fStore.EraseKeyBytes(offset, bytes);
    for (size_t i = index + 1; i < fStore.SlotCount(); ++i)
        slots[i].fKeyOffset -= bytes;
    fStore.EraseSlot(index);
    // Every index entry behind the removed slot would now name the wrong one, so the index is
    // dropped and made again by a later lookup.
    fHashMap.Clear();
}

// Writes the slot count, the size of the key bytes, the bytes themselves and a flag; the bucket
// index follows only when the flag is 1. Small dictionaries without an index write 0 even when
// `withIndex` is set.
template <class Slot>
VError VPackedDictionary_base<Slot>::_WriteKeysToStream(VStream* stream, bool withIndex) const
{
    if (withIndex)
        _BuildIndexIfNeeded();
    stream->PutLong(static_cast<int32>(fStore.SlotCount()));
    stream->PutLong(static_cast<int32>(fStore.KeyBytes()));
    stream->PutData(fStore.Keys(), fStore.KeyBytes());
    const uint8 flag = withIndex && !fHashMap.IsEmpty() ? 1 : 0;
    stream->PutData(&flag, 1);
    if (flag != 0) {
        // These hashes decide the bucket positions in the stored form, so they come from _HashAt
        // and not from the lookup hash of the table in memory.
        std::vector<uint32> hashes(fStore.SlotCount());
        for (size_t i = 0; i < hashes.size(); ++i)
            hashes[i] = _HashAt(i);
        fHashMap.WriteToStream(stream, hashes);
    }
    return stream->GetLastError();
}

// Reads what _WriteKeysToStream wrote. Unsound contents are reported through `outMalformed` with
// VE_OK, stream and memory failures through the answer. Keys may be left half read in either case,
// so both callers clear the dictionary.
template <class Slot>
VError VPackedDictionary_base<Slot>::_ReadKeysFromStream(VStream* stream, bool& outMalformed) const
{
    _ClearKeys();
    uint32 count = 0;
    uint32 size = 0;
    ReadCount(stream, count);
    VError error = ReadCount(stream, size);
    if (error != VE_OK)
        return error;
    // Every key takes at least its length byte, and the bytes must be there.
    if (size > 0x7FFFFFFFu || count > size) {
        outMalformed = true;
        return VE_OK;
    }
    // The claimed size is checked against the stream before anything is allocated for it.
    if (size > StreamBytesLeft(stream))
        return ReadPastEnd(stream);
    try {
        fStore.SetKeyBytes(size);
        fStore.SetSlotCount(count);
    } catch (const std::bad_alloc&) {
        _ClearKeys();
        return VE_MEMORY_FULL;
    }
    error = stream->GetData(fStore.Keys(), size);
    if (error != VE_OK)
        return error;
    // The length bytes must walk exactly over the key bytes, one per slot.
    size_t offset = 0;
    const uint8* keys = fStore.Keys();
    for (size_t i = 0; i < count; ++i) {
        // Checked before the length byte is read, so the walk does not look beyond the key bytes.
        // With lengths 1 and 2 it goes 0, 2, 5, and 5 must then be exactly the size read.
        if (offset >= size) {
            outMalformed = true;
            return VE_OK;
        }
        fStore.Slots()[i].fKeyOffset = offset;
        offset += static_cast<size_t>(keys[offset]) + 1;
    }
    if (offset != size) {
        outMalformed = true;
        return VE_OK;
    }
    uint8 flag = 0;
    error = GetByte(stream, flag);
    if (error != VE_OK)
        return error;
    if (flag == 1) {
        // The stored buckets are passed over: the keys are put again into as
        // many buckets, which gives the same index when the stored one was
        // sound and a sound one when it was not.
        size_t buckets = 0;
        error = _VHashKeyMap::ReadBucketCount(stream, count, buckets, outMalformed);
        if (error != VE_OK || outMalformed)
            return error;
        if (buckets > 0)
            _FillIndex(buckets);
    } else if (flag != 0) {
        outMalformed = true;
        return VE_OK;
    }
    // Covers keys stored without an index, and an index that could not be made just above.
    _BuildIndexIfNeeded();
    return VE_OK;
}

template class VPackedDictionary_base<_VPackedDictionary_with_backstore_slot>;
template class VPackedDictionary_base<_VPackedDictionary_slot>;

// ---------------------------------------------------------------------------
// VPackedValue_VValueSingle

size_t VPackedValue_VValueSingle::GetRecordBytes(const uint16* record)
{
    // For records already in the store: with no limit on the available bytes and native byte
    // order, only the length fields decide.
    return CheckedRecordBytes(record, SIZE_MAX, false);
}

size_t VPackedValue_VValueSingle::GetUnitsFor(const VValueSingle& value)
{
    uint64 extra = 0;
    // Data bytes plus 2 for the kind, rounded up to whole 16-bit units: a 1-byte boolean takes (1
    // + 3) / 2 = 2 units, a 4-byte long 3.
    return (value.GetSpace(extra, 0) + 3) / 2;
}

// The record must have room for GetUnitsFor(value) units; nothing is checked here.
void VPackedValue_VValueSingle::WriteRecord(const VValueSingle& value, uint16* record)
{
    record[0] = value.GetValueInfo()->GetKind();
    value.WriteToPtr(record + 1, false, 0);
}

bool VPackedValue_VValueSingle::SaveValueCheckSpace(const VValueSingle& value, uint16* record)
{
    uint64 extra = 0;
    // Overwrites only when the byte size is exactly the same, so the records behind need not move.
    // The kind may change: a duration can replace a 64-bit integer, both being 10 bytes.
    if (GetRecordBytes(record) != value.GetSpace(extra, 0) + 2)
        return false;
    WriteRecord(value, record);
    return true;
}

// ---------------------------------------------------------------------------
// VPackedDictionary_with_backstore

VPackedDictionary_with_backstore::VPackedDictionary_with_backstore(const VPackedDictionary_with_backstore& other)
    : VPackedDictionary_base()
{
    *this = other;
}

VPackedDictionary_with_backstore& VPackedDictionary_with_backstore::operator=(
    const VPackedDictionary_with_backstore& other)
{
    if (this == &other)
        return *this;
    // Newer values may exist only as cached objects. Packing the source first brings its records
    // up to date, so copying the store is enough. This changes the source's caches though it is
    // const.
    if (other.fDirty != 0) {
        other._Pack();
        other.fDirty = 0;
    }
    _DeleteCachedValues();
    fStore = other.fStore;
    fHashMap = other.fHashMap;
    fDirty = 0;
    for (size_t i = 0; i < fStore.SlotCount(); ++i)
        fStore.Slots()[i].fValue = nullptr;  // the cached values stay with the source
    return *this;
}

VPackedDictionary_with_backstore::~VPackedDictionary_with_backstore()
{
    _DeleteCachedValues();
}

// Drops the objects without writing them back: a change not yet packed is lost, so callers either
// pack first or discard the contents anyway.
void VPackedDictionary_with_backstore::_DeleteCachedValues() const
{
    for (size_t i = 0; i < fStore.SlotCount(); ++i) {
        auto& slot = fStore.Slots()[i];
        delete slot.fValue;
        slot.fValue = nullptr;
    }
}

void VPackedDictionary_with_backstore::ClearAll()
{
    // Has to come first, while the slots still name the objects to delete.
    _DeleteCachedValues();
    _ClearKeys();
    fStore.SetUnitCount(0);
    fDirty = 0;
}

size_t VPackedDictionary_with_backstore::_RecordEnd(size_t index) const
{
    // A record ends where the next slot's begins, which holds because records lie in slot order;
    // the last one runs to the end of the units.
    return index + 1 < fStore.SlotCount() ? fStore.Slots()[index + 1].fValueOffset : fStore.UnitCount();
}

void VPackedDictionary_with_backstore::Reserve(size_t slots, size_t keyBytes, size_t units)
{
    try {
        fStore.Reserve(fStore.SlotCount() + slots, fStore.KeyBytes() + keyBytes, fStore.UnitCount() + units);
    } catch (const std::bad_alloc&) {
        // the appends grow the store as they go
    }
}

bool VPackedDictionary_with_backstore::Append(const StPackedDictionaryKey& key, const VValueSingle& value)
{
    if (!key.IsStorable())
        return false;
    // Equal keys are not looked for. The record pointer is valid only until the store grows again,
    // so it is filled at once.
    uint16* record = _AppendRecord(key, VPackedValue_VValueSingle::GetUnitsFor(value));
    if (record == nullptr)
        return false;
    VPackedValue_VValueSingle::WriteRecord(value, record);
    return true;
}

uint16* VPackedDictionary_with_backstore::_AppendRecord(const StPackedDictionaryKey& key, size_t units)
{
    const size_t offset = fStore.UnitCount();
    try {
        // The units are added first and taken back if the key cannot be added, so a failure leaves
        // no record without a slot. Added units are zeroed, which also sets the spare byte of an
        // odd-sized record.
        fStore.SetUnitCount(offset + units);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    _VPackedDictionary_with_backstore_slot slot;
    slot.fValueOffset = offset;
    if (_AppendKeyAndSlot(key, slot) == _End()) {
        fStore.SetUnitCount(offset);
        return nullptr;
    }
    return fStore.Units() + offset;
}

bool VPackedDictionary_with_backstore::AppendString(const char* keyBytes, size_t keyLength, const UniChar* units,
                                                    int32 length)
{
    if (keyLength > StPackedDictionaryKey::kMaxLength || length < 0)
        return false;
    const size_t size = GetStringUnits(length);
    const size_t offset = fStore.UnitCount();
    const size_t index = fStore.SlotCount();
    uint16* record = nullptr;
    // The direct path skips the index, so it is open only while there is none; otherwise
    // _AppendRecord enters the key there too.
    if (fHashMap.IsEmpty() && index < 0x7FFFFFFFu && fStore.HasRoomFor(1, 1 + keyLength, size)) {
        // Room reserved ahead and no index to keep: the key, the slot and
        // the record are written in place.
        const size_t keyOffset = fStore.KeyBytes();
        // Both offsets had to be taken before this call, which moves the ends they are read from.
        const auto appended = fStore.AppendWithinRoom(1 + keyLength, size);
        appended.fKey[0] = static_cast<uint8>(keyLength);
        if (keyLength > 0)
            std::memcpy(appended.fKey + 1, keyBytes, keyLength);
        appended.fSlot->fKeyOffset = keyOffset;
        appended.fSlot->fValueOffset = offset;
        appended.fSlot->fValue = nullptr;
        record = appended.fUnits;
    } else {
        // The key object only refers to the caller's bytes here, which must stay valid during the
        // call.
        record = _AppendRecord(StPackedDictionaryKey(keyBytes, keyLength, StPackedDictionaryKey::NoCopy{}), size);
        if (record == nullptr)
            return false;
    }
    // The kind, the 32-bit count, then the code units: 6 + 2 * length
    // bytes, a whole number of units.
    record[0] = VK_STRING;
    std::memcpy(record + 1, &length, sizeof length);
    if (length > 0)
        std::memcpy(record + 3, units, static_cast<size_t>(length) * sizeof(UniChar));
    return true;
}

bool VPackedDictionary_with_backstore::AppendStrings(const StringEntry* entries, size_t count)
{
    // The first pass checks every entry and adds up the sizes, and a single reservation follows.
    // Refusals therefore all come before the first append: either the whole batch goes in or
    // nothing does.
    size_t keyBytes = 0;
    size_t units = 0;
    for (size_t i = 0; i < count; ++i) {
        if (entries[i].fKeyLength > StPackedDictionaryKey::kMaxLength || entries[i].fLength < 0)
            return false;
        keyBytes += 1 + entries[i].fKeyLength;
        units += GetStringUnits(entries[i].fLength);
    }
    if (fStore.SlotCount() + count >= 0x7FFFFFFFu)
        return false;
    try {
        fStore.Reserve(fStore.SlotCount() + count, fStore.KeyBytes() + keyBytes, fStore.UnitCount() + units);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!fHashMap.IsEmpty()) {
        // The index takes every key: one at a time.
        for (size_t i = 0; i < count; ++i)
            AppendString(entries[i].fKey, entries[i].fKeyLength, entries[i].fUnits, entries[i].fLength);
        return true;
    }
    // No index exists on this path and none is made; the next lookup builds it when there are
    // enough keys.
    for (size_t i = 0; i < count; ++i) {
        const StringEntry& entry = entries[i];
        const size_t keyOffset = fStore.KeyBytes();
        const size_t offset = fStore.UnitCount();
        const auto appended = fStore.AppendWithinRoom(1 + entry.fKeyLength, GetStringUnits(entry.fLength));
        appended.fKey[0] = static_cast<uint8>(entry.fKeyLength);
        if (entry.fKeyLength > 0)
            std::memcpy(appended.fKey + 1, entry.fKey, entry.fKeyLength);
        appended.fSlot->fKeyOffset = keyOffset;
        appended.fSlot->fValueOffset = offset;
        appended.fSlot->fValue = nullptr;
        // The kind, the 32-bit count, then the code units.
        appended.fUnits[0] = VK_STRING;
        std::memcpy(appended.fUnits + 1, &entry.fLength, sizeof entry.fLength);
        if (entry.fLength > 0)
            std::memcpy(appended.fUnits + 3, entry.fUnits, static_cast<size_t>(entry.fLength) * sizeof(UniChar));
    }
    return true;
}

bool VPackedDictionary_with_backstore::SetExistingValue(const StPackedDictionaryKey& key, const VValueSingle& value)
{
    const size_t index = FindIndex(key);
    if (index == fStore.SlotCount())
        return false;
    auto& slot = fStore.Slots()[index];
    // Without a cached object, a value of equal size goes straight into the record. Nothing is out
    // of date then, so fDirty stays as it is. With an object present the record is left alone,
    // because readers prefer the object.
    if (slot.fValue == nullptr &&
        VPackedValue_VValueSingle::SaveValueCheckSpace(value, fStore.Units() + slot.fValueOffset))
        return true;
    // The caller may have changed the cached object itself and handed it back; it then only needs
    // marking as newer than its record.
    if (slot.fValue == &value) {
        // nothing to copy
    } else if (slot.fValue != nullptr && slot.fValue->GetValueInfo()->GetKind() == value.GetValueInfo()->GetKind() &&
               slot.fValue->FromValueSameKind(&value)) {
        // taken over in place
    } else {
        VValueSingle* copy = static_cast<VValue*>(value.Clone())->IsVValueSingle();
        delete slot.fValue;
        slot.fValue = copy;
    }
    // From here on the record is out of date until _Pack writes the object back.
    fDirty = 1;
    return true;
}

ValueKind VPackedDictionary_with_backstore::GetKindAt(size_t index) const
{
    const auto& slot = fStore.Slots()[index];
    // The object is asked first, since its kind may differ from that of the older record.
    if (slot.fValue != nullptr)
        return slot.fValue->GetValueInfo()->GetKind();
    return fStore.Units()[slot.fValueOffset];
}

// Makes the value object on first request and keeps it in the slot, which owns it: callers must
// not delete it. A new object agrees with its record, so fDirty is not set. Answers null for kinds
// that cannot be held.
VValueSingle* VPackedDictionary_with_backstore::GetValueObjectAt(size_t index) const
{
    auto& slot = fStore.Slots()[index];
    if (slot.fValue != nullptr)
        return slot.fValue;
    const uint16* record = fStore.Units() + slot.fValueOffset;
    const VValueInfo* info = VValue::ValueInfoFromValueKind(record[0]);
    if (info == nullptr || !IsSingleKind(record[0]))
        return nullptr;
    // The smart pointer disposes of the new object when it proves not to be a single value;
    // otherwise ownership passes to the slot below.
    std::unique_ptr<VValue> made(info->LoadFromPtr(record + 1, false));
    if (made == nullptr || made->IsVValueSingle() == nullptr)
        return nullptr;
    slot.fValue = made.release()->IsVValueSingle();
    return slot.fValue;
}

void VPackedDictionary_with_backstore::SetValueObjectAt(size_t index, VValueSingle* value)
{
    auto& slot = fStore.Slots()[index];
    // Takes ownership of `value`. Handing back the object already there must not delete it, and
    // merely marks the dictionary as changed.
    if (slot.fValue != value)
        delete slot.fValue;
    slot.fValue = value;
    fDirty = 1;
}

bool VPackedDictionary_with_backstore::GetValue(const StPackedDictionaryKey& key, VValueSingle& value) const
{
    const size_t index = FindIndex(key);
    if (index == fStore.SlotCount())
        return false;
    const auto& slot = fStore.Slots()[index];
    if (slot.fValue != nullptr) {
        slot.fValue->GetValue(value);
        return true;
    }
    const uint16* record = fStore.Units() + slot.fValueOffset;
    const VValueInfo* info = VValue::ValueInfoFromValueKind(record[0]);
    // The answer tells whether the key exists, so an unreadable record still gives true and leaves
    // `value` unchanged.
    if (info == nullptr || !IsSingleKind(record[0]))
        return true;
    // When the kinds agree, the record is loaded directly and no object is made; other kinds
    // convert through a cached one.
    if (value.GetValueInfo()->GetKind() == record[0]) {
        value.LoadFromPtr(record + 1, false);
        return true;
    }
    if (VValueSingle* cached = GetValueObjectAt(index))
        cached->GetValue(value);
    return true;
}

void VPackedDictionary_with_backstore::Clear(const StPackedDictionaryKey& key)
{
    const size_t index = FindIndex(key);
    if (index == fStore.SlotCount())
        return;
    auto& slot = fStore.Slots()[index];
    delete slot.fValue;
    slot.fValue = nullptr;
    const size_t begin = slot.fValueOffset;
    // Must be worked out before anything moves, as it reads the next slot's offset. Later records
    // then shift down by this many units, and the slot itself goes last, while `index` still names
    // it.
    const size_t units = _RecordEnd(index) - begin;
    fStore.EraseUnits(begin, units);
    for (size_t i = index + 1; i < fStore.SlotCount(); ++i)
        fStore.Slots()[i].fValueOffset -= units;
    _RemoveKeyAndSlot(index);
}

void VPackedDictionary_with_backstore::_Pack() const
{
    // First tries to write each object over its own record. The new store below is needed only
    // when one of them changed size; records already overwritten by then do no harm, as the
    // objects still take precedence.
    bool allFit = true;
    for (size_t i = 0; i < fStore.SlotCount() && allFit; ++i) {
        const auto& slot = fStore.Slots()[i];
        if (slot.fValue != nullptr &&
            !VPackedValue_VValueSingle::SaveValueCheckSpace(*slot.fValue, fStore.Units() + slot.fValueOffset))
            allFit = false;
    }
    if (allFit)
        return;
    // A new store: the same keys and slots, the records written anew.
    const size_t count = fStore.SlotCount();
    // The exact total is reserved in advance, so the new store need not grow while records are
    // written.
    size_t total = 0;
    for (size_t i = 0; i < count; ++i) {
        const auto& slot = fStore.Slots()[i];
        total += slot.fValue != nullptr
                     ? VPackedValue_VValueSingle::GetUnitsFor(*slot.fValue)
                     : (VPackedValue_VValueSingle::GetRecordBytes(fStore.Units() + slot.fValueOffset) + 1) / 2;
    }
    _VPackedStore<_VPackedDictionary_with_backstore_slot> packed;
    packed.Reserve(count, fStore.KeyBytes(), total);
    packed.SetSlotCount(count);
    packed.SetKeyBytes(fStore.KeyBytes());
    // The slots bring their object pointers and key offsets along: cached objects remain in use,
    // and the offsets hold because the key bytes are copied unchanged.
    if (count > 0)
        std::memcpy(packed.Slots(), fStore.Slots(), count * sizeof(_VPackedDictionary_with_backstore_slot));
    if (fStore.KeyBytes() > 0)
        std::memcpy(packed.Keys(), fStore.Keys(), fStore.KeyBytes());
    for (size_t i = 0; i < count; ++i) {
        // The slot is read anew after each growth of the store.
        const VValueSingle* value = packed.Slots()[i].fValue;
        const size_t offset = packed.UnitCount();
        if (value != nullptr) {
            packed.SetUnitCount(offset + VPackedValue_VValueSingle::GetUnitsFor(*value));
            VPackedValue_VValueSingle::WriteRecord(*value, packed.Units() + offset);
        } else {
            // The copied slot still has the old offset at this point, and it leads to the record
            // in the old store. It is replaced only after the copy.
            const uint16* record = fStore.Units() + packed.Slots()[i].fValueOffset;
            const size_t units = (VPackedValue_VValueSingle::GetRecordBytes(record) + 1) / 2;
            packed.SetUnitCount(offset + units);
            std::memcpy(packed.Units() + offset, record, units * sizeof(uint16));
        }
        packed.Slots()[i].fValueOffset = offset;
    }
    // The index stays valid, since keys and slot numbers are the same as before. Clearing fDirty
    // is left to the callers.
    fStore.Swap(packed);
}

void VPackedDictionary_with_backstore::_SwapRecords(bool toStream) const
{
    for (size_t i = 0; i < fStore.SlotCount(); ++i) {
        uint16* record = fStore.Units() + fStore.Slots()[i].fValueOffset;
        // The kind has to be known in native order: before the swap when going to the stream,
        // after it when coming back. The direction also goes to ByteSwapPtr, which converts the
        // data itself.
        const ValueKind kind = toStream ? record[0] : Swap16(record[0]);
        record[0] = Swap16(record[0]);
        if (const VValueInfo* info = VValue::ValueInfoFromValueKind(kind))
            info->ByteSwapPtr(record + 1, toStream);
    }
}

VError VPackedDictionary_with_backstore::WriteToStream(VStream* stream, bool withIndex) const
{
    // Only the records are written, so changed objects must be packed into them first.
    if (fDirty != 0) {
        _Pack();
        fDirty = 0;
    }
    _WriteKeysToStream(stream, withIndex);
    stream->PutLong(static_cast<int32>(fStore.UnitCount()));
    if (!stream->NeedSwap()) {
        stream->PutData(fStore.Units(), fStore.UnitCount() * 2);
    } else {
        // The store's own units are swapped in place for the write and then swapped back, so the
        // dictionary must not be read meanwhile. The way back runs whether or not the write
        // succeeded.
        _SwapRecords(true);
        stream->PutData(fStore.Units(), fStore.UnitCount() * 2);
        _SwapRecords(false);
    }
    return stream->GetLastError();
}

VError VPackedDictionary_with_backstore::ReadFromStream(VStream* stream)
{
    // The old contents are gone even when reading fails: the dictionary ends up either fully read
    // or empty.
    ClearAll();
    VError error = stream->GetLastError();
    if (error != VE_OK)
        return error;
    bool malformed = false;
    error = _ReadKeysFromStream(stream, malformed);
    uint32 units = 0;
    if (error == VE_OK && !malformed) {
        // The limit on the units keeps their byte size below 2^31, and the size is compared with
        // what the stream has left before memory is taken.
        error = ReadCount(stream, units);
        if (error == VE_OK && units > 0x3FFFFFFFu)
            malformed = true;
        else if (error == VE_OK && units * 2ull > StreamBytesLeft(stream))
            error = ReadPastEnd(stream);
    }
    if (error == VE_OK && !malformed) {
        try {
            fStore.SetUnitCount(units);
        } catch (const std::bad_alloc&) {
            error = VE_MEMORY_FULL;
        }
        if (error == VE_OK)
            error = stream->GetData(fStore.Units(), static_cast<size_t>(units) * 2);
    }
    if (error == VE_OK && !malformed) {
        // Every record must lie inside the backstore, checked before its
        // data is touched.
        const bool swap = stream->NeedSwap();
        const size_t total = fStore.UnitCount();
        size_t offset = 0;
        for (size_t i = 0; i < fStore.SlotCount(); ++i) {
            auto& slot = fStore.Slots()[i];
            slot.fValue = nullptr;
            // Value offsets are not part of the stream: they are found again by walking the
            // records in slot order.
            slot.fValueOffset = offset;
            uint16* record = fStore.Units() + offset;
            // Running out of units before running out of slots gives 0 as well, so a dictionary
            // with more keys than records is refused.
            const size_t bytes = offset < total ? CheckedRecordBytes(record, (total - offset) * 2, swap) : 0;
            if (bytes == 0) {
                malformed = true;
                break;
            }
            if (swap) {
                // The kind is turned first, since it decides how the data behind it is swapped.
                record[0] = Swap16(record[0]);
                if (const VValueInfo* info = VValue::ValueInfoFromValueKind(record[0]))
                    info->ByteSwapPtr(record + 1, false);
            }
            offset += (bytes + 1) / 2;
        }
    }
    if (error == VE_OK && malformed)
        error = VE_STREAM_BAD_SIGNATURE;
    if (error != VE_OK)
        ClearAll();
    return error;
}

// ---------------------------------------------------------------------------
// VPackedDictionary

namespace {

// An element slot's entry: a list, a single bag (tagged), or 0.
bool IsSingleBag(uintptr_t entry)
{
    // The tag shares the word with the pointer, so it must be a bit that the alignment of bags and
    // lists leaves clear.
    return (entry & _VPackedDictionary_slot::kSingleBag) != 0;
}

VValueBag* SingleBagOf(uintptr_t entry)
{
    return reinterpret_cast<VValueBag*>(entry & ~_VPackedDictionary_slot::kSingleBag);
}

VBagArray* ListOf(uintptr_t entry)
{
    // Valid only for an untagged entry; 0 gives a null pointer.
    return reinterpret_cast<VBagArray*>(entry);
}

// The entry of a slot that takes the bag (retained) as its single bag.
uintptr_t RetainedSingleEntry(VValueBag* bag)
{
    bag->Retain();
    return reinterpret_cast<uintptr_t>(bag) | _VPackedDictionary_slot::kSingleBag;
}

}  // namespace

VPackedDictionary::VPackedDictionary(const VPackedDictionary& other) : VPackedDictionary_base(other)
{
    // The base copied the entries as plain words, so each one needs a reference of its own here.
    // Bags and lists are shared between the copies, not duplicated.
    for (size_t i = 0; i < fStore.SlotCount(); ++i) {
        const uintptr_t entry = fStore.Slots()[i].fEntry;
        if (IsSingleBag(entry))
            SingleBagOf(entry)->Retain();
        else if (entry != 0)
            ListOf(entry)->Retain();
    }
}

VPackedDictionary::~VPackedDictionary()
{
    ClearAll();
}

void VPackedDictionary::_ReleaseEntry(uintptr_t entry)
{
    if (IsSingleBag(entry))
        SingleBagOf(entry)->Release();
    else if (entry != 0)
        ListOf(entry)->Release();
}

// Answers the slot's list, first turning a single bag into a list of one. Readers may do this at
// the same time, so the entry is exchanged atomically. Null means an empty slot or no memory; in
// the latter case the bag stays in place.
VBagArray* VPackedDictionary::_ListOf(_VPackedDictionary_slot& slot)
{
    std::atomic_ref<uintptr_t> entry(slot.fEntry);
    uintptr_t seen = entry.load(std::memory_order_acquire);
    if (!IsSingleBag(seen))
        return ListOf(seen);
    auto* list = new (std::nothrow) VBagArray();
    if (list == nullptr)
        return nullptr;
    VValueBag* bag = SingleBagOf(seen);
    if (!list->AddTail(bag)) {
        list->Release();
        return nullptr;
    }
    // The list took a reference of its own: the slot's goes with the tag.
    if (entry.compare_exchange_strong(seen, reinterpret_cast<uintptr_t>(list), std::memory_order_acq_rel,
                                      std::memory_order_acquire)) {
        bag->Release();
        return list;
    }
    // Another thread was first: the failed exchange has put its entry in `seen`, so the list made
    // here is dropped and the other one answered.
    list->Release();
    return ListOf(seen);
}

void VPackedDictionary::ClearAll()
{
    // The lists are released once the dictionary is empty: a release may
    // come back to it.
    _VPackedStore<_VPackedDictionary_slot> old;
    old.Swap(fStore);
    fHashMap.Clear();
    for (size_t i = 0; i < old.SlotCount(); ++i)
        _ReleaseEntry(old.Slots()[i].fEntry);
}

// Looking up can change the slot's form from bag to list, even though the method is const. The
// list is not retained for the caller.
VBagArray* VPackedDictionary::GetValue(const StPackedDictionaryKey& key) const
{
    const size_t index = FindIndex(key);
    return index == fStore.SlotCount() ? nullptr : _ListOf(fStore.Slots()[index]);
}

size_t VPackedDictionary::GetBagCountAt(size_t index) const
{
    const uintptr_t entry = fStore.Slots()[index].fEntry;
    if (IsSingleBag(entry))
        return 1;
    return entry == 0 ? 0 : static_cast<size_t>(ListOf(entry)->GetCount());
}

VValueBag* VPackedDictionary::GetBagAt(size_t index, size_t position) const
{
    const uintptr_t entry = fStore.Slots()[index].fEntry;
    // A single bag is the answer whatever the position, and an empty slot has no list to ask, so
    // `position` must be below GetBagCountAt(index).
    if (IsSingleBag(entry))
        return SingleBagOf(entry);
    // GetNth counts from 1, positions here from 0.
    return ListOf(entry)->GetNth(static_cast<int32>(position + 1));
}

void VPackedDictionary::SetListAt(size_t index, VBagArray* list)
{
    const uintptr_t old = fStore.Slots()[index].fEntry;
    if (old == reinterpret_cast<uintptr_t>(list))
        return;
    // The new list is retained and stored before the old entry is released, so a release that
    // comes back to this dictionary finds the slot already up to date.
    if (list != nullptr)
        list->Retain();
    fStore.Slots()[index].fEntry = reinterpret_cast<uintptr_t>(list);
    _ReleaseEntry(old);
}

bool VPackedDictionary::Append(const StPackedDictionaryKey& key, VBagArray* list)
{
    _VPackedDictionary_slot slot;
    // The key goes in with an empty entry, and the list is retained only after that worked, so a
    // failure leaves no extra reference.
    if (_AppendKeyAndSlot(key, slot) == _End())
        return false;
    SetListAt(fStore.SlotCount() - 1, list);
    return true;
}

bool VPackedDictionary::AppendBag(const StPackedDictionaryKey& key, VValueBag* bag)
{
    _VPackedDictionary_slot slot;
    if (_AppendKeyAndSlot(key, slot) == _End())
        return false;
    // Stores the bag without a list around it, which saves an allocation for elements that occur
    // once. `bag` must not be null.
    fStore.Slots()[fStore.SlotCount() - 1].fEntry = RetainedSingleEntry(bag);
    return true;
}

bool VPackedDictionary::AddBagAt(size_t index, VValueBag* bag)
{
    _VPackedDictionary_slot& slot = fStore.Slots()[index];
    // The first bag goes in directly; a second one makes _ListOf create the list that then holds
    // both.
    if (slot.fEntry == 0) {
        slot.fEntry = RetainedSingleEntry(bag);
        return true;
    }
    VBagArray* list = _ListOf(slot);
    return list != nullptr && list->AddTail(bag);
}

bool VPackedDictionary::SetValue(const StPackedDictionaryKey& key, VBagArray* list)
{
    const size_t index = FindIndex(key);
    // A null list does not remove the key: the key stays, or is added, with an empty slot.
    if (index == fStore.SlotCount())
        return Append(key, list);
    SetListAt(index, list);
    return true;
}

void VPackedDictionary::RemoveAt(size_t index)
{
    // The entry is saved because the slot disappears, and released last, when the dictionary is
    // consistent again.
    const uintptr_t entry = fStore.Slots()[index].fEntry;
    _RemoveKeyAndSlot(index);
    _ReleaseEntry(entry);
}

VError VPackedDictionary::ReadFromStream(VStream* stream, int32 depthLeft)
{
    ClearAll();
    VError error = stream->GetLastError();
    if (error != VE_OK)
        return error;
    bool malformed = false;
    error = _ReadKeysFromStream(stream, malformed);
    if (error == VE_OK && malformed)
        error = VE_STREAM_BAD_SIGNATURE;
    if (error == VE_OK) {
        for (size_t i = 0; i < fStore.SlotCount(); ++i)
            fStore.Slots()[i].fEntry = 0;
        for (size_t i = 0; i < fStore.SlotCount() && error == VE_OK; ++i) {
            VBagArray* list = new (std::nothrow) VBagArray();
            if (list == nullptr) {
                error = VE_MEMORY_FULL;
                break;
            }
            // The slot takes over the new list's reference before the list is read, so ClearAll
            // also releases a list whose reading failed halfway. Lists follow the keys in slot
            // order, one per key.
            fStore.Slots()[i].fEntry = reinterpret_cast<uintptr_t>(list);
            error = list->ReadFromStreamMinimal(stream, depthLeft);
        }
    }
    if (error != VE_OK)
        ClearAll();
    return error;
}

}  // namespace vemo
