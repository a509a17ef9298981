#include "toolbox/foundation/VMemStats.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/CallStack.h"
#include "toolbox/files/VStream.h"
#include "toolbox/foundation/VString.h"

namespace vemo {

void VMemStats::Clear()
{
    fFreeMem = 0;
    fUsedMem = 0;
    fNbPages = 0;
    fNbObjects = 0;
    fNbSmallBlocks = 0;
    fNbFreeSmallBlocks = 0;
    fNbUsedSmallBlocks = 0;
    fNbBigBlocks = 0;
    fNbFreeBigBlocks = 0;
    fNbUsedBigBlocks = 0;
    fBiggestBlock = 0;
    fBiggestFreeBlock = 0;
}

void VMemStats::Dump() {}

namespace {

void Put(VStream* stream, const std::string& text)
{
    stream->PutText(VString(text.c_str()));
}

std::string Decimal(uint64 value)
{
    return std::to_string(value);
}

std::string Decimal(int32 value)
{
    return std::to_string(value);
}

}  // namespace

VError VMemStats::DumpToStream(VStream* stream)
{
    if (stream == nullptr)
        return VE_OK;
    Put(stream, "Used Mem = " + Decimal(fUsedMem) + "\n");
    Put(stream, "Free Mem = " + Decimal(fFreeMem) + "\n");
    Put(stream, "Biggest Free Block = " + Decimal(fBiggestFreeBlock) + "\n");
    Put(stream, "\n\n");
    Put(stream, "Nb Objects = " + Decimal(fNbObjects) + "\n");
    Put(stream, "\n\n");
    for (const auto& [type, info] : fObjectsByClass)
        Put(stream,
            std::string(type->name()) + " : " + Decimal(info.fCount) + "   ,  mem = " + Decimal(info.fSize) + "\n");
    Put(stream, "\n\n");
    Put(stream, "Blocks by Tags");
    Put(stream, "\n\n");
    for (const auto& [tag, info] : fBlocksByTag) {
        const auto code = static_cast<uint32>(tag);
        // The tag's four characters in reading order; a zero byte would end
        // the text early, so it shows as a space.
        char characters[5];
        for (int i = 0; i < 4; ++i) {
            const char c = static_cast<char>((code >> (24 - 8 * i)) & 0xFF);
            characters[i] = c != 0 ? c : ' ';
        }
        characters[4] = 0;
        Put(stream,
            std::string(characters) + " : " + Decimal(info.fCount) + "   ,  mem = " + Decimal(info.fSize) + "\n");
    }
    return VE_OK;
}

const std::type_info* VMemStats::_FindClass(const void* object)
{
    // The object's first word is its virtual table, preceded by the address
    // of the class's type information. A block flagged as an object may not
    // hold one yet (it is being built), so both addresses must lie in a
    // loaded image before anything is read from them.
    const void* vtable;
    std::memcpy(&vtable, object, sizeof vtable);
    if (auto found = fClassByVTable.find(vtable); found != fClassByVTable.end())
        return found->second;
    const std::type_info* type = nullptr;
    if (vtable != nullptr && reinterpret_cast<uintptr_t>(vtable) % alignof(void*) == 0 &&
        platform::IsInLoadedImage(vtable) &&
        platform::IsInLoadedImage(static_cast<const char*>(vtable) - sizeof(void*))) {
        const void* info;
        std::memcpy(&info, static_cast<const char*>(vtable) - sizeof(void*), sizeof info);
        if (info != nullptr && reinterpret_cast<uintptr_t>(info) % alignof(void*) == 0 &&
            platform::IsInLoadedImage(info))
            type = static_cast<const std::type_info*>(info);
    }
    fClassByVTable.emplace(vtable, type);
    return type;
}

void VMemStats::AddUsedBlock(const void* user, uint64 size, bool isObject, OsType tag)
{
    if (isObject) {
        ++fNbObjects;
        if (const std::type_info* type = _FindClass(user)) {
            VObjectInfo& info = fObjectsByClass[type];
            ++info.fCount;
            info.fSize += size;
            return;
        }
    }
    VObjectInfo& info = fBlocksByTag[tag];
    ++info.fCount;
    info.fSize += size;
}

}  // namespace vemo
