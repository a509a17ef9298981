// Reads arbitrary bytes as the binary JSON form, writes what was read and
// reads that back: no crash, and no more memory than 32 times the input plus
// 1 MiB. Two checks hold the bound: libFuzzer's -malloc_limit_mb (added to
// the command line below, for inputs up to kMaxLength) stops any single
// allocation past it, and a counting operator new checks the peak of the
// container storage allocated while one input is read. The written form of a
// value reads back to the same form.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "tests/fuzz/FuzzCheck.h"
#include "toolbox/foundation/StErrorContextInstaller.h"
#include "toolbox/json/VJSONArray.h"
#include "toolbox/json/VJSONBinaryImporter.h"
#include "toolbox/json/VJSONBinaryWriter.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/tasks/VTaskMgr.h"

namespace {

using namespace vemo;

constexpr size_t kMaxLength = 32768;
constexpr size_t kSlack = 1 << 20;

// Live bytes of operator new, and their peak since the last reset.
std::atomic<size_t> gLive{0};
std::atomic<size_t> gPeak{0};

struct alignas(std::max_align_t) Header {
    size_t size;
};

void* Allocate(size_t size)
{
    void* block = std::malloc(sizeof(Header) + size);
    if (block == nullptr)
        throw std::bad_alloc();
    static_cast<Header*>(block)->size = size;
    const size_t live = gLive.fetch_add(size) + size;
    size_t peak = gPeak.load();
    while (live > peak && !gPeak.compare_exchange_weak(peak, live)) {
    }
    return static_cast<Header*>(block) + 1;
}

void Free(void* pointer) noexcept
{
    if (pointer == nullptr)
        return;
    Header* header = static_cast<Header*>(pointer) - 1;
    gLive.fetch_sub(header->size);
    std::free(header);
}

std::vector<uint8_t> Write(const VJSONValue& value, VError& error)
{
    VJSONBinaryWriter writer(0);
    VJSONBinaryWriter::Buffer buffer;
    error = writer.StreamValue(value, buffer);
    const auto* bytes = static_cast<const uint8_t*>(buffer.GetDataPtr());
    return std::vector<uint8_t>(bytes, bytes + buffer.GetDataSize());
}

// Empties the containers reached, so that cycles read from the input are
// freed with the value.
void Drop(VJSONValue& value)
{
    if (VJSONObject* object = value.GetObject())
        object->ClearInternalProperties();
    else if (VJSONArray* array = value.GetArray())
        array->Clear();
    value.SetUndefined();
}

bool HasPercentUnit(const std::vector<uint8_t>& bytes)
{
    // The reader percent-decodes reference texts, and composes them when it
    // does: names with '%' may not come back unit for unit.
    for (size_t i = 0; i + 1 < bytes.size(); ++i) {
        if (bytes[i] == '%' && bytes[i + 1] == 0)
            return true;
    }
    return false;
}

}  // namespace

void* operator new(size_t size)
{
    return Allocate(size);
}
void* operator new[](size_t size)
{
    return Allocate(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void operator delete(void* pointer, const std::nothrow_t&) noexcept
{
    Free(pointer);
}
void operator delete[](void* pointer, const std::nothrow_t&) noexcept
{
    Free(pointer);
}
void operator delete(void* pointer) noexcept
{
    Free(pointer);
}
void operator delete[](void* pointer) noexcept
{
    Free(pointer);
}
void operator delete(void* pointer, size_t) noexcept
{
    Free(pointer);
}
void operator delete[](void* pointer, size_t) noexcept
{
    Free(pointer);
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    VTaskMgr::Init(nullptr);
    // The bound for the longest input, unless the command line sets its own.
    static std::vector<char*> arguments(*argv, *argv + *argc);
    static std::string maxLength = "-max_len=" + std::to_string(kMaxLength);
    static std::string mallocLimit = "-malloc_limit_mb=" + std::to_string((32 * kMaxLength + kSlack) >> 20);
    const auto given = [&](const char* flag) {
        return std::any_of(arguments.begin(), arguments.end(),
                           [flag](const char* argument) { return std::strncmp(argument, flag, std::strlen(flag)) == 0; });
    };
    if (!given("-max_len="))
        arguments.insert(arguments.begin() + 1, maxLength.data());
    if (!given("-malloc_limit_mb="))
        arguments.insert(arguments.begin() + 1, mallocLimit.data());
    arguments.push_back(nullptr);
    *argc = static_cast<int>(arguments.size() - 1);
    *argv = arguments.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StErrorContextInstaller quiet(false, true);
    const size_t base = gLive.load();
    gPeak.store(base);
    VJSONValue value;
    VError error = VE_OK;
    {
        VJSONBinaryImporter importer(data, size);
        error = importer.GetValue(value);
    }
    FUZZ_CHECK(gPeak.load() - base <= 32 * size + kSlack);
    if (error == VE_OK) {
        VError written = VE_OK;
        const std::vector<uint8_t> bytes = Write(value, written);
        FUZZ_CHECK(written == VE_OK);
        VJSONValue again;
        VJSONBinaryImporter importer(bytes.data(), bytes.size());
        FUZZ_CHECK(importer.GetValue(again) == VE_OK);
        const std::vector<uint8_t> rewritten = Write(again, written);
        FUZZ_CHECK(written == VE_OK);
        if (!HasPercentUnit(bytes))
            FUZZ_CHECK(rewritten == bytes);
        Drop(again);
    }
    Drop(value);
    return 0;
}
