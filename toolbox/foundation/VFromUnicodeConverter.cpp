/*
 * Turns UTF-16 units into bytes of a character set and appends them to a block that grows on
 * demand, either a raw memory-manager block or a VMemoryBuffer. Both ways run the same two loops:
 * the outer one estimates the room for the units still unread and grows the block, the inner one
 * calls the virtual Convert until the input is used up or a call writes nothing. Progress is kept
 * in a count of units read and a count of bytes used, so a new round resumes where the last one
 * stopped.
 */
#include "toolbox/foundation/VFromUnicodeConverter.h"

#include "toolbox/foundation/VCppMemMgr.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VString.h"

namespace vemo {

namespace {

void ThrowMemFailure()
{
    const VString text("mem failure");
    _ThrowError(VE_CONVERSION_FAILED, &text);
}

// Bytes that the units are estimated to take, times the factor; 0 when that
// cannot be expressed.
size_t Estimate(int32 units, int32 charSize, uint64 factor)
{
    // Worked in 64 bits, so adding 2 to a large int32 count cannot overflow; the 2 keeps room for
    // an empty input too. 10 units at 3 bytes with factor 2 give 12 * 3 * 2 = 72.
    const uint64 estimate =
        (static_cast<uint64>(units) + 2) * static_cast<uint64>(charSize > 0 ? charSize : 1) * factor;
    return estimate > (SIZE_MAX >> 2) ? 0 : static_cast<size_t>(estimate);
}

// A round in which not even one character fitted doubles the estimate; one
// that still reads nothing at this factor converts nothing.
constexpr uint64 kLargestFactor = 64;

void ThrowNothingConverted()
{
    const VString text("no character fits the estimated room");
    _ThrowError(VE_CONVERSION_FAILED, &text);
}

}  // namespace

bool VFromUnicodeConverter::ConvertRealloc(const UniChar* source, int32 sourceUnits, void*& buffer, size_t& usedBytes,
                                           size_t extraBytes)
{
    if (sourceUnits < 0)
        return false;
    int32 done = 0;
    uint64 factor = 1;
    do {
        const size_t estimate = Estimate(sourceUnits - done, GetCharSize(), factor);
        // An estimate is at most SIZE_MAX >> 2, so taking it from SIZE_MAX >> 1 cannot wrap.
        if (estimate == 0 || usedBytes > (SIZE_MAX >> 1) - estimate - extraBytes) {
            ThrowMemFailure();
            return false;
        }
        const size_t needed = usedBytes + estimate;
        VCppMemMgr* manager = VObject::GetMainMemMgr();
        void* block = buffer == nullptr ? manager->Malloc(needed + extraBytes, false, MakeOsType("cnvb"))
                                        : manager->Realloc(buffer, needed + extraBytes);
        if (block == nullptr) {
            ThrowMemFailure();
            return false;
        }
        // Stored only after the null test, so a failed growth leaves the caller's pointer and
        // usedBytes as they were before it.
        buffer = block;
        const int32 roundStart = done;
        size_t written = 0;
        do {
            int32 read = 0;
            written = 0;
            // The room offered leaves out extraBytes, which stay free behind the output.
            if (!Convert(source + done, sourceUnits - done, &read, static_cast<char*>(buffer) + usedBytes,
                         needed - usedBytes, &written))
                return false;
            done += read;
            usedBytes += written;
        } while (done < sourceUnits && written > 0);
        // Out of room with units left: grow by their estimate and go on.
        if (done >= sourceUnits)
            break;
        // The factor doubles only after a round that read nothing: 1, 2, 4 up to 64 are tried, and
        // 128 gives up.
        if (done == roundStart && (factor *= 2) > kLargestFactor) {
            ThrowNothingConverted();
            return false;
        }
    } while (true);
    return true;
}

bool VFromUnicodeConverter::ConvertToBuffer(const UniChar* source, int32 sourceUnits, VMemoryBuffer<>& buffer,
                                            size_t extraBytes)
{
    if (sourceUnits < 0)
        return false;
    const size_t oldSize = static_cast<size_t>(buffer.GetDataSize());
    size_t used = oldSize;
    int32 done = 0;
    uint64 factor = 1;
    do {
        const size_t estimate = Estimate(sourceUnits - done, GetCharSize(), factor);
        if (estimate == 0 || used > (SIZE_MAX >> 1) - estimate - extraBytes) {
            ThrowMemFailure();
            return false;
        }
        const size_t needed = used + estimate;
        buffer.SetDataSize(used);
        if (!buffer.SetAllocatedSize(needed + extraBytes)) {
            ThrowMemFailure();
            return false;
        }
        const int32 roundStart = done;
        size_t written = 0;
        do {
            int32 read = 0;
            written = 0;
            if (!Convert(source + done, sourceUnits - done, &read, static_cast<char*>(buffer.GetDataPtr()) + used,
                         needed - used, &written)) {
                buffer.SetDataSize(used);
                return false;
            }
            done += read;
            used += written;
        } while (done < sourceUnits && written > 0);
        if (done >= sourceUnits)
            break;
        if (done == roundStart && (factor *= 2) > kLargestFactor) {
            buffer.SetDataSize(used);
            ThrowNothingConverted();
            return false;
        }
    } while (true);
    // The size takes in extraBytes as well: 5 old bytes, 7 written and 2 extra give 14.
    buffer.SetDataSize(used + extraBytes);
    return true;
}

}  // namespace vemo
