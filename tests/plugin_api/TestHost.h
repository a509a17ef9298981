#pragma once
// A host of our own for the plug-ins: it answers the host callback from a
// model of handles, unistrings, pictures, objects, collections and variables,
// and records every call.
//
// Ownership rule of the model: a record always owns what it holds. Setting a
// property or an element (-701) gives the container its own copy: a new
// unistring for a text, one more reference to a picture, object or
// collection; reading one (-702) gives the caller's record its own copy the
// same way. The caller's record therefore still owns its value after a set
// and must be cleared (-410), which releases only the caller's reference.
// A picture, object or collection is freed when its last reference goes.
// A member-method call (-720) takes over the unistring of the method name.

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plugin_api/PluginTypes.h"

namespace vemo::testhost {

struct HostCall {
    int32_t selector;
    HostCallBlock in;   // the block as the plug-in handed it over
    HostCallBlock out;  // the block as the host gave it back
};

class TestHost {
public:
    // The new host answers the callback until it is destroyed.
    TestHost();
    ~TestHost();
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    static void Callback(int32_t selector, HostCallBlock* block);

    // Runs the start handshake on an entry point; answers the int32 that the
    // plug-in wrote at offset 20 of the start record. untouched tells whether
    // every other byte of the record kept its value.
    int32_t Start(PA_EntryPoint entry, int32_t selector, bool* untouched = nullptr);

    // The record of calls.
    const std::vector<HostCall>& Calls() const { return fCalls; }
    void ClearCalls() { fCalls.clear(); }
    size_t CountOf(int32_t selector) const;
    std::vector<int32_t> Selectors() const;
    // The last call of the selector, or null.
    const HostCall* Last(int32_t selector) const;

    // An answer that replaces the model for one selector.
    void SetAnswer(int32_t selector, std::function<void(HostCallBlock&)> answer);
    // Consulted before every call: a non-zero code is written as the block's
    // error and the host does nothing else.
    void SetFault(std::function<int16_t(int32_t selector, const HostCallBlock&)> fault);

    // Application information (selector -56 with "FAST").
    int32_t fVersion = 0x1800;
    int64_t fFlags = 0;
    bool fDatabaseLocked = false;
    std::u16string fStructureName = u"Structure";
    std::u16string fDataName = u"Data";

    // Handles.
    PA_Handle NewHandle(std::string_view bytes);
    std::string HandleBytes(PA_Handle h) const;
    bool IsHandle(PA_Handle h) const { return fHandles.count(h) != 0; }
    size_t LiveHandles() const { return fHandles.size(); }

    // Unistrings.
    PA_Unistring NewUnistring(std::u16string_view text);
    static std::u16string Text(const PA_Unistring& u);
    bool IsUnistring(const PA_Unichar* text) const { return fTexts.count(const_cast<PA_Unichar*>(text)) != 0; }
    size_t LiveUnistrings() const { return fTexts.size(); }

    // Pictures.
    PA_Picture NewPicture(std::string_view bytes);
    std::string PictureBytes(PA_Picture p) const;
    int References(const void* reference) const;
    size_t LivePictures() const { return fPictures.size(); }

    // Objects and collections.
    PA_ObjectRef NewObject();
    PA_CollectionRef NewCollection();
    size_t LiveObjects() const { return fNodes.size(); }
    // A property's value, read without a copy (kind 5 when missing).
    PA_Variable Peek(PA_ObjectRef o, std::u16string_view name) const;
    PA_Variable PeekElement(PA_CollectionRef c, size_t i) const;
    size_t Length(PA_CollectionRef c) const;
    // The JSON text of a value, as commands 1217 and 1228 write it.
    std::string Json(const PA_Variable& v) const;

    // Variables by name (-19/-20, and -125/-126 for "<>" names).
    std::map<std::u16string, PA_Variable> fVariables;
    std::map<std::u16string, PA_Variable> fLocalVariables;

    // Sorts and queries (-13, -14): the criteria lines of the last one, and
    // the error code it reports in its block.
    std::vector<PA_CriteriaLine> fCriteria;
    int16_t fCriteriaError = 0;

    // Fields of the current record (-17 reads, -18 writes), by table and
    // field: the block of the last write. A blob handle written is the
    // host's from then on.
    std::map<std::pair<int16_t, int16_t>, HostCallBlock> fFields;

    // Packed records by table (-26 answers a new handle, -27 copies).
    std::map<int16_t, std::string> fPackedRecords;

    // The current user (-403).
    std::u16string fUserName;

    // Frees (releases) what a record holds, as -410 does.
    void Release(PA_Variable& v);

    // Frees and releases of things the host never made, or made and freed
    // already: a sound plug-in leaves this at 0.
    int fBadReleases = 0;

private:
    struct Handle;
    struct Picture;
    struct Node;

    void Answer(int32_t selector, HostCallBlock& b);
    void Memory(HostCallBlock& b);
    void Transfer(HostCallBlock& b);
    void Command(HostCallBlock& b);
    void Property(int32_t selector, HostCallBlock& b);
    void Tokens(int32_t selector, HostCallBlock& b);
    void Method(HostCallBlock& b);
    void ReleaseUnistring(const PA_Unistring& u);
    void Retain(const void* reference);
    void ReleaseReference(const void* reference);
    // A copy of a record that owns its own value.
    PA_Variable Copy(const PA_Variable& v);
    void ReleaseElements(uint8_t kind, char* data, int64_t count);
    Handle* FindHandle(const void* h) const;
    Node* FindNode(const void* o) const;

    // JSON text in.
    bool ParseJson(std::u16string_view text, PA_Variable& out);
    bool ParseValue(std::u16string_view text, size_t& at, PA_Variable& out);

    std::vector<HostCall> fCalls;
    std::map<int32_t, std::function<void(HostCallBlock&)>> fAnswers;
    std::function<int16_t(int32_t, const HostCallBlock&)> fFault;
    std::map<PA_Handle, std::unique_ptr<Handle>> fHandles;
    std::map<PA_Unichar*, std::unique_ptr<PA_Unichar[]>> fTexts;
    std::map<const void*, std::unique_ptr<Picture>> fPictures;
    std::map<const void*, std::unique_ptr<Node>> fNodes;
    TestHost* fPrevious = nullptr;
};

// A record of the kind with zeros elsewhere.
PA_Variable Record(uint8_t kind);

}  // namespace vemo::testhost
