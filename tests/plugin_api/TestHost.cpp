/*
 * Stands in for the host application that a plug-in calls back into: it records the calls that
 * reach it and answers them from memory. Start hands the plug-in's entry point a record holding
 * the address of Callback, which finds the current host through a file-wide pointer and picks a
 * fault, a scripted answer or the built-in one. Answer passes the larger groups of selectors on to
 * Memory, Transfer, Property, Tokens, Method and Command. Handles, texts, pictures, objects and
 * collections live in maps keyed by the address the plug-in sees, so a pointer is looked up before
 * it is used as one of them. Release, Copy and Retain keep those maps in step, and fBadReleases
 * counts releases of things the maps do not know.
 */
#include "tests/plugin_api/TestHost.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <tuple>

#include "plugin_api/Selectors.h"

namespace vemo::testhost {

namespace {

// The callback's signature has no room for a context pointer, so the host in charge has to be
// reachable from here. The constructor sets it and the destructor puts the earlier one back.
TestHost* sCurrent = nullptr;

// These four values go into the error field of the call block. The first two report failed memory
// requests and unknown or mismatched references, the third a command, method or parameter list
// that cannot be served, the fourth JSON that does not parse or has the wrong type.
constexpr int16_t kMemoryError = -108;
constexpr int16_t kBadReference = -10;
constexpr int16_t kBadCommand = 1;
constexpr int16_t kJsonError = 2;

constexpr int64_t kFast = 0x46415354;

// Decides whether the value of a variable is read as an array header with an elements handle.
// Release, Copy and ClearVariable depend on it, so a new array kind has to be added here and in
// ElementSize together.
bool IsArrayKind(uint8_t kind)
{
    switch (kind) {
        case 13:
        case 14:
        case 15:
        case 16:
        case 17:
        case 19:
        case 20:
        case 22:
        case 31:
        case 32:
        case 34:
        case 39: return true;
        default: return false;
    }
}

// Gives the distance in bytes between two elements, which is how element i is found at data + i *
// size. Kind 22 counts as an array but gets 0 here, so code that walks elements must not step
// through it by this size.
size_t ElementSize(uint8_t kind)
{
    switch (kind) {
        case 13: return 16;
        case 14:
        case 19:
        case 39: return 8;
        case 15: return 2;
        case 16:
        case 32: return 4;
        case 17: return 6;
        case 20: return 42;
        case 31: return 12;
        case 34: return 20;
        default: return 0;
    }
}

// Goes through memcpy because the address may not be aligned for T. In an array of kind 31, for
// example, elements are 12 bytes long with a pointer at offset 4, so element 0 has its pointer at
// byte 4, where a direct 8-byte read would be undefined.
template <typename T>
T Load(const void* p)
{
    T value{};
    std::memcpy(&value, p, sizeof value);
    return value;
}

// Counterpart of Load for writing, with the same freedom from alignment. T is deduced from the
// value, so a null pointer has to be stored as Store<void*> to write a full pointer.
template <typename T>
void Store(void* p, const T& value)
{
    std::memcpy(p, &value, sizeof value);
}

// Works through UTF-16 units and joins a high surrogate with the low one after it before encoding.
// The number of output bytes follows from the size of the code point: U+00E9 takes the two-byte
// branch and becomes C3 A9.
void AppendUtf8(std::string& out, std::u16string_view text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            // For the pair D83D DE00 this gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which
            // the last branch below writes as F0 9F 98 80. The extra increment of i keeps the low
            // surrogate from being encoded again.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
}

// Converts to UTF-8 first and escapes afterwards. That is sound because bytes of a multi-byte
// sequence are 0x80 or above and so cannot be mistaken for a quote, a backslash or a control
// character.
void AppendJsonString(std::string& out, std::u16string_view text)
{
    out += '"';
    std::string utf8;
    AppendUtf8(utf8, text);
    for (char c : utf8) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (uint8_t(c) < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", unsigned(uint8_t(c)));
            out += escape;
        } else {
            out += c;
        }
    }
    out += '"';
}

std::u16string Widen(std::string_view ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

}  // namespace

// Backs one handle. The plug-in holds the address of the data member, not of the bytes, so the
// bytes can move on a resize while the handle itself stays the same.
struct TestHost::Handle {
    char* data = nullptr;
    std::vector<char> bytes;  // one byte more than size, so data is never null
    size_t size = 0;
    uint8_t state = 0;

    // Builds a zero-filled buffer, copies over what fits and swaps it in, so growing from 3 to 5
    // bytes keeps the 3 and adds 2 zeros. Pointers taken from data before the call are invalid
    // afterwards, even when the size does not change.
    void Resize(size_t n)
    {
        std::vector<char> fresh(n + 1, 0);
        if (std::min(n, size) > 0)
            std::memcpy(fresh.data(), bytes.data(), std::min(n, size));
        bytes.swap(fresh);
        size = n;
        data = bytes.data();
    }
};

struct TestHost::Picture {
    std::string bytes;
    // Starts at one for whoever created the picture; ReleaseReference drops the picture when this
    // reaches zero.
    int references = 1;
};

// Serves both objects and collections: an object fills properties, a collection fills elements.
// The node owns the variables in either list, and they are released when its last reference goes.
struct TestHost::Node {
    bool collection = false;
    // A vector and not a map, so properties keep the order in which they were added, and Json
    // writes them in that order. Names are found by a linear search.
    std::vector<std::pair<std::u16string, PA_Variable>> properties;
    std::vector<PA_Variable> elements;
    int references = 1;
};

// Clears the whole structure before setting the kind, so that pointers, counts and the marker
// start at zero whichever member of the value is read later. Kind 5 is the empty state: lookups
// that find nothing return it and Release leaves it behind.
PA_Variable Record(uint8_t kind)
{
    PA_Variable v;
    std::memset(static_cast<void*>(&v), 0, sizeof v);
    v.kind = kind;
    return v;
}

// Makes the new host the current one and remembers the one before, so hosts can be nested. They
// have to be destroyed in the reverse order of their creation, or the current pointer is set back
// to the wrong host.
TestHost::TestHost() : fPrevious(sCurrent)
{
    sCurrent = this;
}

TestHost::~TestHost()
{
    sCurrent = fPrevious;
}

// Static so that its address can be given to the plug-in as a plain function pointer. With no
// current host or no block it returns at once, and nothing is recorded.
void TestHost::Callback(int32_t selector, HostCallBlock* block)
{
    TestHost* host = sCurrent;
    if (!host || !block)
        return;
    // The block is changed in place by the answer, so its state on entry has to be copied now.
    // Pointers in it are copied as pointers; what they point to may differ by the time a test
    // looks.
    HostCall call{selector, *block, {}};
    // The fault function is asked before anything else. A result other than zero becomes the
    // call's error and skips both the scripted and the built-in answer, so the host's state stays
    // as it was.
    const int16_t fault = host->fFault ? host->fFault(selector, *block) : int16_t(0);
    if (fault != 0)
        block->error = fault;
    else if (auto answer = host->fAnswers.find(selector); answer != host->fAnswers.end())
        answer->second(*block);
    else
        host->Answer(selector, *block);
    call.out = *block;
    // Recorded after the answer is complete. If an answer itself leads to another host call, that
    // inner call therefore appears first in fCalls.
    host->fCalls.push_back(call);
}

// Runs the plug-in's entry point once with a 64-byte record and returns the 32-bit result it
// leaves at offset 20. When untouched is given, it also reports whether the plug-in kept its hands
// off the rest of the record.
int32_t TestHost::Start(PA_EntryPoint entry, int32_t selector, bool* untouched)
{
    unsigned char record[64];
    // A fill other than zero makes stray writes of zero visible. It also means that an entry point
    // that writes no result yields 0xA5A5A5A5, that is -1515870811, and not a result that looks
    // like zero.
    std::memset(record, 0xA5, sizeof record);
    PA_HostCallback callback = &TestHost::Callback;
    // The callback address goes in before the snapshot below is taken; the other way round, the
    // comparison would blame the plug-in for it.
    std::memcpy(record + 24, &callback, sizeof callback);
    unsigned char before[64];
    std::memcpy(before, record, sizeof record);
    int64_t data = 0;
    int64_t result = 0;
    entry(selector, record, &data, &result);
    // Compares bytes 0 to 19 and 24 to 63. Only the four bytes of the result at offset 20 may
    // change.
    if (untouched) {
        *untouched = std::memcmp(record, before, 20) == 0 && std::memcmp(record + 24, before + 24, 40) == 0;
    }
    return Load<int32_t>(record + 20);
}

size_t TestHost::CountOf(int32_t selector) const
{
    return size_t(
        std::count_if(fCalls.begin(), fCalls.end(), [&](const HostCall& c) { return c.selector == selector; }));
}

std::vector<int32_t> TestHost::Selectors() const
{
    std::vector<int32_t> selectors;
    for (const HostCall& c : fCalls)
        selectors.push_back(c.selector);
    return selectors;
}

// Searches from the end, so the latest call with this selector wins. The result points into fCalls
// and is not a copy; it is null when there was no such call.
const HostCall* TestHost::Last(int32_t selector) const
{
    for (auto it = fCalls.rbegin(); it != fCalls.rend(); ++it)
        if (it->selector == selector)
            return &*it;
    return nullptr;
}

// Replaces the built-in answer for this selector altogether. A scripted answer has to fill in
// every field the plug-in expects, and a second call for the same selector replaces the first.
void TestHost::SetAnswer(int32_t selector, std::function<void(HostCallBlock&)> answer)
{
    fAnswers[selector] = std::move(answer);
}

void TestHost::SetFault(std::function<int16_t(int32_t, const HostCallBlock&)> fault)
{
    fFault = std::move(fault);
}

// Creates a handle with a copy of the bytes. Empty input still gives a valid handle of size 0,
// whose data points at the one spare byte.
PA_Handle TestHost::NewHandle(std::string_view bytes)
{
    auto handle = std::make_unique<Handle>();
    handle->Resize(bytes.size());
    if (!bytes.empty())
        std::memcpy(handle->data, bytes.data(), bytes.size());
    // The address of the data member is both the handle the plug-in gets and the key in fHandles.
    // Moving the unique_ptr into the map leaves the Handle object where it is, so this address
    // stays good.
    PA_Handle h = &handle->data;
    fHandles[h] = std::move(handle);
    return h;
}

std::string TestHost::HandleBytes(PA_Handle h) const
{
    const Handle* handle = FindHandle(h);
    return handle ? std::string(handle->data, handle->size) : std::string();
}

// Compares the address with the known keys and does not follow it, so a stale or foreign pointer
// gives null instead of a bad read.
TestHost::Handle* TestHost::FindHandle(const void* h) const
{
    auto it = fHandles.find(static_cast<PA_Handle>(const_cast<void*>(h)));
    return it == fHandles.end() ? nullptr : it->second.get();
}

// Allocates one unit more than the text for a closing zero, which length does not count: "abc" has
// length 3 in 4 units. The text pointer is the key in fTexts, and ReleaseUnistring needs that same
// pointer to free it.
PA_Unistring TestHost::NewUnistring(std::u16string_view text)
{
    auto units = std::make_unique<PA_Unichar[]>(text.size() + 1);
    std::copy(text.begin(), text.end(), units.get());
    units[text.size()] = 0;
    PA_Unistring u{};
    u.length = int32_t(text.size());
    u.text = units.get();
    fTexts[units.get()] = std::move(units);
    return u;
}

// Goes by length and not by the closing zero, so zeros inside the text survive. A null pointer or
// a length of zero or less gives an empty string.
std::u16string TestHost::Text(const PA_Unistring& u)
{
    if (!u.text || u.length <= 0)
        return {};
    return std::u16string(u.text, size_t(u.length));
}

// A null text is fine and does nothing. Anything else must still be in fTexts, so releasing the
// same text twice counts as a bad release the second time.
void TestHost::ReleaseUnistring(const PA_Unistring& u)
{
    if (!u.text)
        return;
    PA_Unichar* const text = u.text;
    if (fTexts.erase(text) == 0)
        ++fBadReleases;
}

PA_Picture TestHost::NewPicture(std::string_view bytes)
{
    auto picture = std::make_unique<Picture>();
    picture->bytes = std::string(bytes);
    const void* key = picture.get();
    fPictures[key] = std::move(picture);
    return static_cast<PA_Picture>(const_cast<void*>(key));
}

std::string TestHost::PictureBytes(PA_Picture p) const
{
    auto it = fPictures.find(p);
    return it == fPictures.end() ? std::string() : it->second->bytes;
}

// Gives 0 for a reference that is unknown or already gone, which lets a test tell that something
// was really freed.
int TestHost::References(const void* reference) const
{
    if (auto it = fPictures.find(reference); it != fPictures.end())
        return it->second->references;
    if (const Node* node = FindNode(reference))
        return node->references;
    return 0;
}

void TestHost::Retain(const void* reference)
{
    if (!reference)
        return;
    if (auto it = fPictures.find(reference); it != fPictures.end())
        ++it->second->references;
    else if (Node* node = FindNode(reference))
        ++node->references;
    else
        ++fBadReleases;
}

// Takes one reference away from a picture, an object or a collection. Null is ignored and an
// unknown address is counted in fBadReleases.
void TestHost::ReleaseReference(const void* reference)
{
    if (!reference)
        return;
    if (auto it = fPictures.find(reference); it != fPictures.end()) {
        if (--it->second->references == 0)
            fPictures.erase(it);
        return;
    }
    auto it = fNodes.find(reference);
    if (it == fNodes.end()) {
        ++fBadReleases;
        return;
    }
    if (--it->second->references > 0)
        return;
    // The node is taken out of the map before its children are released. Those releases can come
    // back into this function and erase further entries, and the children still have to be
    // readable meanwhile.
    std::unique_ptr<Node> node = std::move(it->second);
    fNodes.erase(it);
    for (auto& property : node->properties)
        Release(property.second);
    for (auto& element : node->elements)
        Release(element);
}

PA_ObjectRef TestHost::NewObject()
{
    auto node = std::make_unique<Node>();
    const void* key = node.get();
    fNodes[key] = std::move(node);
    return static_cast<PA_ObjectRef>(const_cast<void*>(key));
}

PA_CollectionRef TestHost::NewCollection()
{
    auto node = std::make_unique<Node>();
    node->collection = true;
    const void* key = node.get();
    fNodes[key] = std::move(node);
    return static_cast<PA_CollectionRef>(const_cast<void*>(key));
}

TestHost::Node* TestHost::FindNode(const void* o) const
{
    auto it = fNodes.find(o);
    return it == fNodes.end() ? nullptr : it->second.get();
}

// Returns the stored variable as it is, without a copy or an extra reference. The node still owns
// it, so the caller must not release it. A missing property or an unknown object gives kind 5.
PA_Variable TestHost::Peek(PA_ObjectRef o, std::u16string_view name) const
{
    if (const Node* node = FindNode(o))
        for (const auto& property : node->properties)
            if (property.first == name)
                return property.second;
    return Record(5);
}

PA_Variable TestHost::PeekElement(PA_CollectionRef c, size_t i) const
{
    const Node* node = FindNode(c);
    return node && i < node->elements.size() ? node->elements[i] : Record(5);
}

size_t TestHost::Length(PA_CollectionRef c) const
{
    const Node* node = FindNode(c);
    return node ? node->elements.size() : 0;
}

// Frees what the elements point to, but not the block that holds them; Release does that
// afterwards. Kinds whose elements are plain values fall through to the default and need nothing.
void TestHost::ReleaseElements(uint8_t kind, char* data, int64_t count)
{
    const size_t size = ElementSize(kind);
    // Runs from 0 to count inclusive because arrays carry an element zero in front of the counted
    // ones. With a count of 2 there are three elements to release.
    for (int64_t i = 0; i <= count; ++i) {
        char* element = data + size_t(i) * size;
        switch (kind) {
            case 13: {
                // Nested array: just the first 16 bytes of a variable are stored per element. They
                // are spread into a full variable for the recursive Release, and the emptied head
                // is written back.
                PA_Variable sub = Record(5);
                std::memcpy(&sub, element, 16);
                Release(sub);
                std::memcpy(element, &sub, 16);
                break;
            }
            case 19:
            case 39:
                ReleaseReference(Load<void*>(element));
                Store<void*>(element, nullptr);
                break;
            case 31:
                // Elements of kind 31 keep a handle at offset 4. A null there means there is
                // nothing to free.
                if (void* h = Load<void*>(element + 4)) {
                    if (fHandles.erase(static_cast<PA_Handle>(h)) == 0)
                        ++fBadReleases;
                }
                break;
            case 34:
                ReleaseUnistring(Load<PA_Unistring>(element));
                std::memset(element, 0, sizeof(PA_Unistring));
                break;
            default: break;
        }
    }
}

// Frees what the variable owns according to its kind and leaves it as kind 5. A second Release of
// the same variable then does nothing, whereas a second Release through an earlier bitwise copy is
// counted as bad.
void TestHost::Release(PA_Variable& v)
{
    switch (v.kind) {
        case 33:
            ReleaseUnistring(v.value.text);
            v.value.text = PA_Unistring{};
            break;
        case 10:
        case 38:
        case 42:
            ReleaseReference(v.value.pointer);
            v.value.pointer = nullptr;
            break;
        case 30: {
            const PA_Handle blob = v.value.blob.handle;
            if (blob && fHandles.erase(blob) == 0)
                ++fBadReleases;
            v.value.blob = PA_BlobValue{};
            break;
        }
        default:
            if (IsArrayKind(v.kind)) {
                // The elements go first, while the block that holds their pointers still exists.
                // An array without a handle is accepted as empty; a handle that is not known
                // counts as a bad release.
                if (Handle* handle = FindHandle(v.value.array.elements)) {
                    ReleaseElements(v.kind, handle->data, v.value.array.count);
                    const PA_Handle elements = v.value.array.elements;
                    fHandles.erase(elements);
                } else if (v.value.array.elements) {
                    ++fBadReleases;
                }
                v.value.array = PA_ArrayHeader{};
            }
            break;
    }
    v.kind = 5;
    v.marker = 0;
}

// Makes a variable that can be released independently of the source. Texts, blobs and arrays are
// duplicated, while pictures, objects and collections are shared by adding a reference.
PA_Variable TestHost::Copy(const PA_Variable& v)
{
    PA_Variable copy = v;
    switch (v.kind) {
        case 33: copy.value.text = NewUnistring(Text(v.value.text)); break;
        case 10:
        case 38:
        case 42: Retain(v.value.pointer); break;
        case 30:
            copy.value.blob.handle = v.value.blob.handle ? NewHandle(HandleBytes(v.value.blob.handle)) : nullptr;
            break;
        default:
            if (IsArrayKind(v.kind) && FindHandle(v.value.array.elements)) {
                // Duplicates the block byte for byte, so at first the new elements still hold the
                // source's pointers. The loop below has to replace or retain each of these, or
                // both arrays would free the same things.
                PA_Handle h = NewHandle(HandleBytes(v.value.array.elements));
                copy.value.array.elements = h;
                char* data = *h;
                const size_t size = ElementSize(v.kind);
                // Includes element zero, as ReleaseElements does. Kind 22 is left out because it
                // has no element size and the copied bytes are all it needs.
                for (int64_t i = 0; i <= v.value.array.count && v.kind != 22; ++i) {
                    char* element = data + size_t(i) * size;
                    switch (v.kind) {
                        case 13: {
                            PA_Variable sub = Record(5);
                            std::memcpy(&sub, element, 16);
                            // Copies the nested array and puts the new head over the old one.
                            // Handles created on the way do not move the block that data points
                            // to, as each handle has a buffer of its own.
                            PA_Variable subCopy = Copy(sub);
                            std::memcpy(element, &subCopy, 16);
                            break;
                        }
                        case 19:
                        case 39: Retain(Load<void*>(element)); break;
                        case 31:
                            if (void* old = Load<void*>(element + 4))
                                Store<void*>(element + 4, NewHandle(HandleBytes(static_cast<PA_Handle>(old))));
                            break;
                        case 34: Store(element, NewUnistring(Text(Load<PA_Unistring>(element)))); break;
                        default: break;
                    }
                }
            }
            break;
    }
    return copy;
}

// Built-in answers, reached when neither a fault nor a scripted answer applies. Results go back
// through the same block that brought the arguments, and a selector not handled here leaves the
// block unchanged.
void TestHost::Answer(int32_t selector, HostCallBlock& b)
{
    switch (selector) {
        case pa_selector::Memory: Memory(b); break;
        case pa_selector::Transfer: Transfer(b); break;
        case pa_selector::CreateUnistring: {
            const auto* text = static_cast<const PA_Unichar*>(b.handle);
            b.unistring = NewUnistring(text ? std::u16string_view(text) : std::u16string_view());
            break;
        }
        case pa_selector::SetUnistring: {
            const auto* text = static_cast<const PA_Unichar*>(b.handle);
            // The old text is released after the new one has been made, since the source pointer
            // may lie inside the old text.
            const PA_Unistring old = b.unistring;
            b.unistring = NewUnistring(text ? std::u16string_view(text) : std::u16string_view());
            ReleaseUnistring(old);
            break;
        }
        case pa_selector::DisposeUnistring: ReleaseUnistring(b.unistring); break;
        case pa_selector::GetStringVariable: {
            const auto* v = static_cast<const PA_Variable*>(b.handle);
            if (!v) {
                b.error = kBadReference;
            } else if (v->kind == 33) {
                b.unistring = v->value.text;
            } else if (v->kind == 9 || v->kind == 11) {
                b.unistring = NewUnistring(Widen(std::to_string(v->value.longint)));
            } else {
                b.unistring = NewUnistring(u"");
            }
            break;
        }
        // Takes two pointers with their lengths in units and puts the sign of the comparison into
        // param1, over the first pointer. The comparison is by UTF-16 unit, so "B" sorts before
        // "a" and a prefix before the longer text.
        case pa_selector::Compare: {
            std::u16string_view a(reinterpret_cast<const PA_Unichar*>(b.param1), b.param1 ? size_t(b.param3) : 0);
            std::u16string_view c(reinterpret_cast<const PA_Unichar*>(b.param2), b.param2 ? size_t(b.param4) : 0);
            const int order = a.compare(c);
            b.param1 = order < 0 ? -1 : order > 0 ? 1 : 0;
            break;
        }
        case pa_selector::ClearVariable: {
            auto* v = static_cast<PA_Variable*>(b.pointer1);
            if (!v) {
                b.error = kBadReference;
            } else if (IsArrayKind(v->kind)) {
                // An element of an array of arrays is only 16 bytes long.
                PA_Variable head = Record(5);
                std::memcpy(&head, v, 16);
                Release(head);
                std::memcpy(v, &head, 16);
            } else {
                Release(*v);
            }
            break;
        }
        case pa_selector::CopyVariable: {
            const auto* from = static_cast<const PA_Variable*>(b.pointer1);
            auto* to = static_cast<PA_Variable*>(b.pointer2);
            if (from && to)
                *to = Copy(*from);
            else
                b.error = kBadReference;
            break;
        }
        case pa_selector::ApplicationInfo:
            // One marker value in param3 selects the short form with flags, version and lock
            // state. Any other value asks for the two names.
            if (b.param3 == kFast) {
                b.param1 = fFlags;
                b.param2 = fVersion;
                // The lock state travels as bit 30 of the handle field, which here holds a number
                // and not a pointer.
                b.handle = reinterpret_cast<void*>(intptr_t(fDatabaseLocked ? 1 << 30 : 0));
            } else {
                std::u16string_view s = fStructureName, d = fDataName;
                // At most 255 units are copied and the closing zero follows, so the destination
                // needs room for 256.
                std::copy(s.begin(), s.begin() + std::min<size_t>(s.size(), 255), b.text1);
                b.text1[std::min<size_t>(s.size(), 255)] = 0;
                std::copy(d.begin(), d.begin() + std::min<size_t>(d.size(), 255), b.text2);
                b.text2[std::min<size_t>(d.size(), 255)] = 0;
            }
            break;
        case pa_selector::GetVariable:
        case pa_selector::GetLocalVariable:
        case pa_selector::SetVariable:
        case pa_selector::SetLocalVariable: {
            // Process-wide and local variables share the code below and differ just in the map
            // they use.
            auto& variables = (selector == pa_selector::GetVariable || selector == pa_selector::SetVariable)
                                  ? fVariables
                                  : fLocalVariables;
            auto* v = static_cast<PA_Variable*>(b.handle);
            const std::u16string name(b.text1);
            if (!v) {
                b.error = kBadReference;
            } else if (selector == pa_selector::GetVariable || selector == pa_selector::GetLocalVariable) {
                // A read hands out the stored variable itself, without copying what it points to,
                // so the map remains the owner. An unknown name gives kind 5 and no error.
                auto it = variables.find(name);
                *v = it == variables.end() ? Record(5) : it->second;
            } else {
                // The flag decides whether the old value is released before it is replaced. The
                // new value is taken over as it is, so from here on the map owns what it points
                // to.
                auto it = variables.find(name);
                if (it != variables.end() && b.flag5)
                    Release(it->second);
                variables[name] = *v;
            }
            break;
        }
        case pa_selector::CreatePicture: {
            const auto* bytes = static_cast<const char*>(b.pointer1);
            b.picture = NewPicture(bytes ? std::string_view(bytes, size_t(b.param1)) : std::string_view());
            break;
        }
        case pa_selector::DisposePicture: ReleaseReference(b.picture); break;
        // Makes a separate picture with the same bytes and its own count of one, unlike Retain,
        // which shares the existing one. An unknown picture gives null.
        case pa_selector::DuplicatePicture: {
            const PA_Picture p = b.picture;
            b.picture = fPictures.count(p) ? NewPicture(PictureBytes(p)) : nullptr;
        } break;
        // Writes into a handle the caller already owns, resizing it to fit. The handle must
        // therefore exist beforehand, and data pointers taken from it earlier no longer hold.
        case pa_selector::GetPictureData:
            if (Handle* handle = FindHandle(b.handle)) {
                const std::string bytes = PictureBytes(b.picture);
                handle->Resize(bytes.size());
                std::memcpy(handle->data, bytes.data(), bytes.size());
                b.unistring = NewUnistring(u"");
            } else {
                b.error = kBadReference;
            }
            break;
        // Hands the same picture back as the native one and adds no reference.
        case pa_selector::CreateNativePictureForScreen:
        case pa_selector::CreateNativePictureForPrinting: b.handle = b.picture; break;
        case pa_selector::ExecuteCommandByID: Command(b); break;
        case pa_selector::SetProperty:
        case pa_selector::GetProperty: Property(selector, b); break;
        case pa_selector::OrderBy:
        case pa_selector::Query: {
            // The block is the image at the start of the criteria handle; the
            // lines follow it.
            fCriteria.clear();
            // Reads lineCount lines directly behind the block in memory, which is why the block
            // must be passed on by reference: a copy of it would not have the lines after it. Load
            // is used since nothing ensures their alignment.
            const char* lines = reinterpret_cast<const char*>(&b) + sizeof(HostCallBlock);
            for (int16_t i = 0; i < b.lineCount; ++i)
                fCriteria.push_back(Load<PA_CriteriaLine>(lines + size_t(i) * sizeof(PA_CriteriaLine)));
            b.error = fCriteriaError;
            break;
        }
        case pa_selector::GetField: {
            auto it = fFields.find({b.table, b.field});
            if (it == fFields.end()) {
                b.error = kBadReference;
                break;
            }
            const HostCallBlock& stored = it->second;
            // The caller gets its own copy of the text, whereas the blob handle and the picture
            // are the stored ones.
            b.unistring = stored.unistring.text ? NewUnistring(Text(stored.unistring)) : PA_Unistring{};
            b.blobHandle = stored.blobHandle;
            b.picture = stored.picture;
            b.real = stored.real;
            b.longint = stored.longint;
            b.integer = stored.integer;
            std::memcpy(b.date, stored.date, sizeof b.date);
            b.pointer1 = stored.pointer1;
            break;
        }
        case pa_selector::SetField: {
            HostCallBlock& stored = fFields[{b.table, b.field}];
            // Frees what the field held before. A blob is kept if the caller passes the same
            // handle again, because erasing it would leave the new value pointing at nothing.
            if (stored.unistring.text)
                ReleaseUnistring(stored.unistring);
            if (stored.blobHandle && stored.blobHandle != b.blobHandle)
                fHandles.erase(stored.blobHandle);
            // Keeps the whole block as the field's value and then gives it a text of its own, as
            // the caller's text may be disposed of after the call. The blob handle is taken over
            // without a copy.
            stored = b;
            stored.unistring = b.unistring.text ? NewUnistring(Text(b.unistring)) : PA_Unistring{};
            break;
        }
        case pa_selector::GetPackedRecord: {
            auto it = fPackedRecords.find(b.table);
            // Each request makes a new handle for the caller, so changing or freeing it does not
            // affect the stored record. A table with no record gives a null handle and no error.
            b.handle = it == fPackedRecords.end() ? nullptr : NewHandle(it->second);
            break;
        }
        case pa_selector::SetPackedRecord:
            // A null handle is allowed and stores an empty record. A later read then gives a
            // handle of size 0 and not null, because the table now has an entry.
            if (b.handle && !FindHandle(b.handle))
                b.error = kBadReference;
            else
                fPackedRecords[b.table] = b.handle ? HandleBytes(static_cast<PA_Handle>(b.handle)) : std::string();
            break;
        case pa_selector::Tokenize:
        case pa_selector::Detokenize:
        case pa_selector::ByteSwapTokens:
        case pa_selector::ExecuteTokens:
        case pa_selector::ExecuteTokensAsFunction: Tokens(selector, b); break;
        case pa_selector::GetUserName: {
            const size_t n = std::min<size_t>(fUserName.size(), 255);
            std::copy(fUserName.begin(), fUserName.begin() + n, b.text1);
            b.text1[n] = 0;
            break;
        }
        case pa_selector::ExecuteMemberMethod: Method(b); break;
        default: break;
    }
}

// Tokens are the UTF-16 units of the code, byte for byte; swapping them
// swaps each pair of bytes.
void TestHost::Tokens(int32_t selector, HostCallBlock& b)
{
    switch (selector) {
        case pa_selector::Tokenize: {
            const std::u16string code = Text(b.unistring);
            // Empty code is an error here, not an empty handle.
            if (code.empty()) {
                b.error = kBadCommand;
                break;
            }
            // The length is given in bytes, two per unit, so a code of 3 units makes a handle of
            // 6. The handle goes back as a number in param1, and the caller has to free it.
            b.param1 = reinterpret_cast<int64_t>(
                NewHandle(std::string_view(reinterpret_cast<const char*>(code.data()), code.size() * 2)));
            break;
        }
        case pa_selector::Detokenize: {
            const std::string bytes = HandleBytes(reinterpret_cast<PA_Handle>(b.param1));
            // Integer division drops an odd last byte: 7 bytes give 3 units. An unknown handle
            // reads as no bytes and gives an empty text.
            std::u16string code(bytes.size() / 2, u'\0');
            std::memcpy(code.data(), bytes.data(), code.size() * 2);
            b.unistring = NewUnistring(code);
            break;
        }
        case pa_selector::ByteSwapTokens:
            if (Handle* handle = FindHandle(reinterpret_cast<void*>(b.param1))) {
                // Stops before an unpaired last byte. Swapping twice brings the original bytes
                // back.
                for (size_t i = 0; i + 1 < handle->size; i += 2)
                    std::swap(handle->data[i], handle->data[i + 1]);
            } else {
                b.error = kBadReference;
            }
            break;
        case pa_selector::ExecuteTokensAsFunction:
            if (auto* result = reinterpret_cast<PA_Variable*>(b.param1)) {
                *result = Record(9);
                // The result depends on nothing but the size of the token handle in bytes, so a
                // test can tell from it which tokens arrived.
                result->value.longint = int32_t(HandleBytes(static_cast<PA_Handle>(b.handle)).size());
            }
            break;
        default: break;
    }
}

// Member methods: "push" on a collection appends copies of its parameters
// and answers the new length; "keys" on an object answers the number of
// its properties. Anything else is an unknown method.
void TestHost::Method(HostCallBlock& b)
{
    auto* result = static_cast<PA_Variable*>(b.pointer2);
    const int64_t count = b.param2;
    // Target and method name take the first two places of the parameter list, so a valid call has
    // a count of at least 2.
    if (!result || count < 2 || !b.pointer1) {
        b.error = kBadReference;
        return;
    }
    auto param = [&](int64_t j) { return Load<PA_Variable*>(static_cast<char*>(b.pointer1) + j * 8); };
    PA_Variable* target = param(0);
    PA_Variable* name = param(1);
    Node* node = target ? FindNode(target->value.pointer) : nullptr;
    // The kind of the target has to agree with the node it points to: a collection must come as
    // kind 42, and an object must not.
    if (!node || !name || name->kind != 33 || node->collection != (target->kind == 42)) {
        b.error = kBadReference;
        return;
    }
    // The name is copied out before its unistring is released. This happens before the method is
    // looked up, so the text is used up for an unknown method too.
    const std::u16string method = Text(name->value.text);
    // The host takes the method name's unistring over.
    ReleaseUnistring(name->value.text);
    name->value.text = PA_Unistring{};
    if (node->collection && method == u"push") {
        // Method arguments start at index 2, after target and name. Pushing two values onto a
        // collection of three gives a call count of 4 and the answer 5.
        for (int64_t j = 2; j < count; ++j)
            node->elements.push_back(Copy(*param(j)));
        *result = Record(9);
        result->value.longint = int32_t(node->elements.size());
    } else if (!node->collection && method == u"keys") {
        *result = Record(9);
        result->value.longint = int32_t(node->properties.size());
    } else {
        b.error = kBadCommand;
    }
}

void TestHost::Memory(HostCallBlock& b)
{
    // Operation 1 creates a handle and so needs none on entry. The others need a known one, and
    // after the check below the cases may use it without testing for null.
    Handle* handle = b.param1 == 1 ? nullptr : FindHandle(b.handle);
    if (b.param1 != 1 && !handle) {
        // Operation 2 frees the handle, so an unknown handle there is a bad release as well as an
        // error.
        if (b.param1 == 2)
            ++fBadReleases;
        b.error = kMemoryError;
        return;
    }
    switch (b.param1) {
        case 1:
            if (b.param2 < 0) {
                b.error = kMemoryError;
                b.handle = nullptr;
            } else {
                b.handle = NewHandle(std::string(size_t(b.param2), '\0'));
            }
            break;
        case 2: fHandles.erase(static_cast<PA_Handle>(b.handle)); break;
        case 3:
            if (b.param2 < 0)
                b.error = kMemoryError;
            else
                handle->Resize(size_t(b.param2));
            break;
        case 4: b.param2 = int64_t(handle->size); break;
        case 5:
            // The top bit of the state marks the handle as locked; operation 6 clears it and
            // leaves the other seven bits alone. The address of the data is returned with the
            // lock.
            handle->state |= 0x80;
            b.param3 = reinterpret_cast<int64_t>(handle->data);
            break;
        case 6: handle->state &= 0x7F; break;
        case 7: b.param2 = handle->state; break;
        case 8: handle->state = uint8_t(b.param2); break;
        default: b.error = kMemoryError; break;
    }
}

void TestHost::Transfer(HostCallBlock& b)
{
    // Operation 4 copies out of a handle and 5 copies into a new one. The length is reported back
    // by the first and supplied by the caller for the second.
    if (b.param1 == 4) {
        Handle* handle = FindHandle(b.handle);
        if (!handle) {
            b.error = kBadReference;
            return;
        }
        // A null destination asks for the length alone.
        if (b.param3)
            std::memcpy(reinterpret_cast<void*>(b.param3), handle->data, handle->size);
        b.param4 = int64_t(handle->size);
    } else if (b.param1 == 5) {
        // A null source is accepted when the length is zero, which gives an empty handle. A
        // negative length has to be caught here, as the cast to size_t would make it huge.
        if (b.param4 < 0 || (!b.param3 && b.param4 > 0)) {
            b.error = kMemoryError;
            return;
        }
        b.handle = NewHandle(std::string_view(reinterpret_cast<const char*>(b.param3), size_t(b.param4)));
    } else {
        b.error = kBadCommand;
    }
}

// Reads or writes one property of an object by name, or one element of a collection by its
// zero-based index. Values are copied both ways, so the caller and the node each own, and must
// release, their side.
void TestHost::Property(int32_t selector, HostCallBlock& b)
{
    Node* node = FindNode(b.pointer1);
    auto* record = static_cast<PA_Variable*>(b.pointer2);
    if (!node || !record || node->collection != (b.integer == 42)) {
        b.error = kBadReference;
        return;
    }
    if (!node->collection) {
        const std::u16string name = Text(b.unistring);
        auto it = std::find_if(node->properties.begin(), node->properties.end(),
                               [&](const auto& p) { return p.first == name; });
        if (selector == pa_selector::GetProperty) {
            *record = it == node->properties.end() ? Record(5) : Copy(it->second);
        } else if (it != node->properties.end()) {
            // Copies the new value before releasing the old one. If both are the same object with
            // a single reference, releasing first would destroy it before it could be retained.
            PA_Variable stored = Copy(*record);
            Release(it->second);
            it->second = stored;
        } else {
            node->properties.emplace_back(name, Copy(*record));
        }
        return;
    }
    const int32_t i = b.longint;
    // Index -1 means that the name counts and not a position. On a collection only "length" has a
    // value; it can be read but not set.
    if (i == -1) {
        if (selector == pa_selector::SetProperty) {
            b.error = kBadReference;
        } else if (Text(b.unistring) == u"length") {
            *record = Record(9);
            record->value.longint = int32_t(node->elements.size());
        } else {
            *record = Record(5);
        }
        return;
    }
    if (i < 0) {
        b.error = kBadReference;
        return;
    }
    // Reading past the end gives kind 5 and no error, and the collection does not grow.
    if (selector == pa_selector::GetProperty) {
        *record = size_t(i) < node->elements.size() ? Copy(node->elements[size_t(i)]) : Record(5);
        return;
    }
    PA_Variable stored = Copy(*record);
    // Writing past the end fills the gap with kind 255, the kind ParseValue uses for null. Setting
    // index 3 in a collection of one element makes four, with null at 1 and 2.
    if (size_t(i) >= node->elements.size())
        node->elements.resize(size_t(i) + 1, Record(255));
    Release(node->elements[size_t(i)]);
    node->elements[size_t(i)] = stored;
}

// Builds JSON text recursively. Kinds without a case of their own, among them 5 and 255, and
// objects or collections whose node is unknown come out as null.
std::string TestHost::Json(const PA_Variable& v) const
{
    std::string out;
    char number[40];
    switch (v.kind) {
        // Fifteen significant digits keep short decimals short: 0.1 is written as 0.1, and 3.0 as
        // 3.
        case 1: std::snprintf(number, sizeof number, "%.15g", v.value.real); return number;
        case 6: return v.value.boolean ? "true" : "false";
        case 9:
        case 11: return std::to_string(v.value.longint);
        case 33: AppendJsonString(out, Text(v.value.text)); return out;
        case 38:
        case 42: {
            const Node* node = FindNode(v.value.pointer);
            if (!node)
                return "null";
            if (node->collection) {
                out += '[';
                for (size_t i = 0; i < node->elements.size(); ++i)
                    out += (i ? "," : "") + Json(node->elements[i]);
                return out + ']';
            }
            out += '{';
            for (size_t i = 0; i < node->properties.size(); ++i) {
                if (i)
                    out += ',';
                AppendJsonString(out, node->properties[i].first);
                out += ':' + Json(node->properties[i].second);
            }
            return out + '}';
        }
        case 16:
        case 34:
        case 39: {
            const Handle* handle = FindHandle(v.value.array.elements);
            out += '[';
            // Starts at 1 because element zero is not part of the counted contents. An array
            // without a known handle is written as [].
            for (int32_t i = 1; handle && i <= v.value.array.count; ++i) {
                if (i > 1)
                    out += ',';
                const char* element = handle->data + size_t(i) * ElementSize(v.kind);
                if (v.kind == 16) {
                    out += std::to_string(Load<int32_t>(element));
                } else if (v.kind == 34) {
                    AppendJsonString(out, Text(Load<PA_Unistring>(element)));
                } else {
                    // Wraps the bare pointer in an object variable so that the recursion can write
                    // it. A null pointer finds no node and gives null.
                    PA_Variable object = Record(38);
                    object.value.pointer = Load<void*>(element);
                    out += Json(object);
                }
            }
            return out + ']';
        }
        default: return "null";
    }
}

namespace {

void SkipSpace(std::u16string_view text, size_t& at)
{
    while (at < text.size() && (text[at] == u' ' || text[at] == u'\n' || text[at] == u'\t' || text[at] == u'\r'))
        ++at;
}

bool ParseString(std::u16string_view text, size_t& at, std::u16string& out)
{
    if (at >= text.size() || text[at] != u'"')
        return false;
    ++at;
    while (at < text.size() && text[at] != u'"') {
        char16_t c = text[at++];
        if (c == u'\\') {
            if (at >= text.size())
                return false;
            const char16_t e = text[at++];
            switch (e) {
                case u'n': c = u'\n'; break;
                case u't': c = u'\t'; break;
                case u'r': c = u'\r'; break;
                case u'b': c = u'\b'; break;
                case u'f': c = u'\f'; break;
                case u'u': {
                    if (at + 4 > text.size())
                        return false;
                    unsigned value = 0;
                    for (int k = 0; k < 4; ++k) {
                        const char16_t h = text[at++];
                        value <<= 4;
                        if (h >= u'0' && h <= u'9')
                            value |= unsigned(h - u'0');
                        else if (h >= u'a' && h <= u'f')
                            value |= unsigned(h - u'a' + 10);
                        else if (h >= u'A' && h <= u'F')
                            value |= unsigned(h - u'A' + 10);
                        else
                            return false;
                    }
                    c = char16_t(value);
                    break;
                }
                default: c = e; break;
            }
        }
        out += c;
    }
    if (at >= text.size())
        return false;
    ++at;
    return true;
}

}  // namespace

// Recursive-descent parser that moves the position past one value and leaves what follows to the
// caller. On failure out may already hold a partly filled object or collection, so the caller has
// to release it.
bool TestHost::ParseValue(std::u16string_view text, size_t& at, PA_Variable& out)
{
    SkipSpace(text, at);
    if (at >= text.size())
        return false;
    const char16_t c = text[at];
    if (c == u'{' || c == u'[') {
        const bool collection = c == u'[';
        out = Record(collection ? 42 : 38);
        out.value.pointer = collection ? static_cast<void*>(NewCollection()) : static_cast<void*>(NewObject());
        // This pointer stays valid while nested values create further nodes, since each node is
        // allocated separately and the map holds only the pointer to it.
        Node* node = FindNode(out.value.pointer);
        ++at;
        SkipSpace(text, at);
        if (at < text.size() && text[at] == (collection ? u']' : u'}')) {
            ++at;
            return true;
        }
        // After a comma the loop demands another key or value, so [1,] is refused: the closing
        // bracket is no number and yields no digits.
        for (;;) {
            std::u16string key;
            if (!collection) {
                SkipSpace(text, at);
                if (!ParseString(text, at, key))
                    return false;
                SkipSpace(text, at);
                if (at >= text.size() || text[at] != u':')
                    return false;
                ++at;
            }
            PA_Variable value = Record(5);
            if (!ParseValue(text, at, value)) {
                // The failed value is not yet part of the node, so releasing the outer value would
                // miss it. Entries added earlier belong to the node and go with it.
                Release(value);
                return false;
            }
            if (collection)
                node->elements.push_back(value);
            else
                node->properties.emplace_back(key, value);
            SkipSpace(text, at);
            if (at < text.size() && text[at] == u',') {
                ++at;
                continue;
            }
            if (at < text.size() && text[at] == (collection ? u']' : u'}')) {
                ++at;
                return true;
            }
            return false;
        }
    }
    if (c == u'"') {
        std::u16string s;
        if (!ParseString(text, at, s))
            return false;
        out = Record(33);
        out.value.text = NewUnistring(s);
        return true;
    }
    // Compares just the length of the word and does not look at what follows. In "truex" the x is
    // left over and makes the caller fail.
    for (const auto& [word, kind, value] :
         {std::tuple{u"true", 6, 1}, std::tuple{u"false", 6, 0}, std::tuple{u"null", 255, 0}}) {
        const std::u16string_view w(word);
        if (text.substr(at, w.size()) == w) {
            at += w.size();
            out = Record(uint8_t(kind));
            out.value.boolean = uint8_t(value);
            return true;
        }
    }
    std::string digits;
    // Collects the characters a number may contain and lets strtod judge the result. For "1-2"
    // strtod stops at the minus, so the check of the end pointer below refuses it.
    while (at < text.size() && (std::u16string_view(u"+-.eE0123456789").find(text[at]) != std::u16string_view::npos))
        digits += char(text[at++]);
    if (digits.empty())
        return false;
    char* end = nullptr;
    const double number = std::strtod(digits.c_str(), &end);
    if (!end || *end != 0)
        return false;
    // Numbers are read as reals whether or not they have a fraction. Code that needs a longint
    // converts it, as command 1218 does.
    out = Record(1);
    out.value.real = number;
    return true;
}

// Accepts exactly one value, with white space around it. On failure everything created on the way
// is released and out is left as kind 5, so the caller has nothing to clean up.
bool TestHost::ParseJson(std::u16string_view text, PA_Variable& out)
{
    size_t at = 0;
    out = Record(5);
    if (!ParseValue(text, at, out)) {
        Release(out);
        return false;
    }
    SkipSpace(text, at);
    // Anything left after the value, such as the second number in "1 2", makes the text invalid,
    // although a complete value has already been built and has to be freed.
    if (at != text.size()) {
        Release(out);
        return false;
    }
    return true;
}

// Runs one of the commands the host knows by number. The parameters are an array of pointers to
// variables, and a command's result is written to the variable in pointer2.
void TestHost::Command(HostCallBlock& b)
{
    auto* result = static_cast<PA_Variable*>(b.pointer2);
    const int64_t count = b.param2;
    if (!result || count < 0 || (count > 0 && !b.pointer1)) {
        b.error = kBadReference;
        return;
    }
    // Gives null for an index beyond the parameters passed, so a command can test for a missing
    // parameter the same way it tests for a wrong one.
    auto param = [&](int64_t j) -> PA_Variable* {
        return j < count ? Load<PA_Variable*>(static_cast<char*>(b.pointer1) + j * 8) : nullptr;
    };
    PA_Variable* p0 = param(0);
    PA_Variable* p1 = param(1);
    auto nodeOf = [&](PA_Variable* p) -> Node* { return p && p->kind == 38 ? FindNode(p->value.pointer) : nullptr; };
    auto nameOf = [&](PA_Variable* p) { return p && p->kind == 33 ? Text(p->value.text) : std::u16string(); };
    auto findProperty = [&](Node* node, const std::u16string& name) {
        return std::find_if(node->properties.begin(), node->properties.end(),
                            [&](const auto& property) { return property.first == name; });
    };

    switch (b.param1) {
        case 827:
            *result = Record(9);
            result->value.longint = 0x5A5A;
            break;
        case 1471:
            *result = Record(38);
            result->value.object = NewObject();
            break;
        case 1472:
            *result = Record(42);
            result->value.collection = NewCollection();
            break;
        case 1217:
        case 1228: {
            if (!p0) {
                b.error = kBadCommand;
                break;
            }
            const std::string json = Json(*p0);
            *result = Record(33);
            result->value.text = NewUnistring(Widen(json));
            break;
        }
        // Parses text into a value of the kind that the second parameter names. The caller owns
        // the result, as it is moved over without a copy.
        case 1218: {
            if (!p0 || p0->kind != 33 || !p1 || p1->kind != 9) {
                b.error = kBadCommand;
                break;
            }
            PA_Variable value = Record(5);
            if (!ParseJson(Text(p0->value.text), value)) {
                b.error = kJsonError;
                break;
            }
            // The parser yields only reals, so a request for kind 9 has to be met by conversion,
            // which cuts off the fraction: 3.7 becomes 3. Other mismatches fail in the check
            // below.
            if (value.kind == 1 && p1->value.longint == 9) {
                const double real = value.value.real;
                value = Record(9);
                value.value.longint = int32_t(real);
            }
            if (value.kind != p1->value.longint) {
                Release(value);
                b.error = kJsonError;
                break;
            }
            *result = value;
            break;
        }
        // Fills an existing array of objects from a JSON collection. The array keeps its handle,
        // so the caller's variable stays valid while size and count change.
        case 1219: {
            if (!p0 || p0->kind != 33 || !p1 || p1->kind != 39 || !FindHandle(p1->value.array.elements)) {
                b.error = kBadCommand;
                break;
            }
            PA_Variable value = Record(5);
            const bool parsed = ParseJson(Text(p0->value.text), value);
            Node* list = parsed && value.kind == 42 ? FindNode(value.value.pointer) : nullptr;
            if (!list) {
                Release(value);
                b.error = kJsonError;
                break;
            }
            Handle* handle = FindHandle(p1->value.array.elements);
            char* data = handle->data;
            // Drops the old references while the old count still says how many there are. Element
            // zero is left out here and survives the resize, which keeps the leading bytes.
            for (int32_t i = 1; i <= p1->value.array.count; ++i)
                ReleaseReference(Load<void*>(data + size_t(i) * 8));
            // One slot more than the collection has, for element zero: three objects need 4 * 8 =
            // 32 bytes. The data pointer taken above is stale after this, so the loop below reads
            // it from the handle again.
            handle->Resize((list->elements.size() + 1) * 8);
            for (size_t i = 0; i < list->elements.size(); ++i) {
                const PA_Variable& element = list->elements[i];
                // Members of the collection that are not objects become null in the array, so the
                // positions still match the JSON.
                void* object = element.kind == 38 ? element.value.pointer : nullptr;
                // The array needs a reference of its own, because releasing the parsed collection
                // below takes away the one the collection held.
                Retain(object);
                Store(handle->data + (i + 1) * 8, object);
            }
            p1->value.array.count = int32_t(list->elements.size());
            Release(value);
            break;
        }
        // Makes a copy one level deep: texts and arrays among the properties are duplicated, but
        // nested objects are shared with the source, so a change inside one shows in both.
        case 1225: {
            Node* node = nodeOf(p0);
            if (!node) {
                b.error = kBadCommand;
                break;
            }
            *result = Record(38);
            result->value.object = NewObject();
            Node* copy = FindNode(result->value.object);
            for (const auto& property : node->properties)
                copy->properties.emplace_back(property.first, Copy(property.second));
            break;
        }
        // Three commands that take an object and a property name: 1226 removes the property, 1230
        // reports its kind and 1231 whether it exists.
        case 1226:
        case 1230:
        case 1231: {
            Node* node = nodeOf(p0);
            if (!node || !p1 || p1->kind != 33) {
                b.error = kBadCommand;
                break;
            }
            auto it = findProperty(node, nameOf(p1));
            const bool found = it != node->properties.end();
            if (b.param1 == 1226) {
                if (found) {
                    // Erasing the pair from the vector would not free what its variable points to,
                    // so it is released first. Removing a property that does not exist is no
                    // error.
                    Release(it->second);
                    node->properties.erase(it);
                }
            } else if (b.param1 == 1230) {
                *result = Record(9);
                // The host reports texts with its older code 2.
                result->value.longint = !found ? 5 : it->second.kind == 33 ? 2 : it->second.kind;
            } else {
                *result = Record(6);
                result->value.boolean = found ? 1 : 0;
            }
            break;
        }
        default: b.error = kBadCommand; break;
    }
}

}  // namespace vemo::testhost
