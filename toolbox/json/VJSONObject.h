#pragma once
// A JSON object: a reference-counted set of named properties whose values are
// VJSONValues. Names are VStrings compared by exact code units; each property
// carries its insertion index (0 to n-1), so that ordered walks, merging and
// cloning follow the order in which properties were first set.
//
// An object never holds undefined: storing undefined removes the property.
// An object that stores containers, or is stored by one, is a member of a
// VJSONGraph (see VJSONGraph.h).
//
// Besides its own properties an object may have a class (VJSONClass: member
// functions, getters and setters), a native implementation (IJSONObject,
// asked first by most operations) and a storage locker (VStorageLocker,
// which makes it a shared object: only the task holding the locker's use,
// through a VJSONUser, may change it). An object made without a class gets
// the root class "Object" of the process class store when there is one.

#include <atomic>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "toolbox/foundation/IRefCountable.h"
#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/json/VJSONValue.h"

namespace vemo {

class IJSONObject;
class VDBLanguageContext;
class VJSONArray;
class VJSONClass;
class VJSONCloner;
class VJSONGraph;
class VJSONStamp;
class VStorageLocker;
enum EJSONStatus : int32;

class VJSONObject : public VObject, public IRefCountable {
public:
    // One own property. The table keeps its properties in insertion order:
    // a property's insertion index is its position.
    struct Property {
        Property(const VString& name, const VJSONValue& value);
        Property(const VString& name, VJSONValue&& value);
        Property(const Property& other);
        Property(Property&& other) noexcept;
        Property& operator=(const Property& other);
        Property& operator=(Property&& other) noexcept;
        ~Property() { VString::ReleaseInlineString(fName); }

        // The name, sharing the stored text.
        VString GetName() const { return VString(fName); }
        // Exact code units.
        bool HasName(const VString& name) const noexcept { return HasName(name.GetCPointer(), name.GetLength()); }
        bool HasName(const UniChar* units, int32 length) const noexcept
        {
            // Names stored from one VString share its buffer: the same
            // pointer is the same text.
            if (fName.fLength != length)
                return false;
            if (length == 0 || fName.fString == units)
                return true;
            return fName.fString[0] == units[0] &&
                   std::char_traits<UniChar>::compare(fName.fString, units, static_cast<size_t>(length)) == 0;
        }

        VInlineString fName;  // one reference on the name's text
        VJSONValue fValue;
    };
    using Table = std::vector<Property>;

    // The own properties in insertion order: up to four in the object
    // itself, so that a small object takes no block for its table, then all
    // in one block that grows to 12 and then doubles.
    class PropertyTable {
    public:
        PropertyTable() noexcept = default;
        // Takes the other's properties, leaving it empty.
        PropertyTable(PropertyTable&& other) noexcept;
        PropertyTable(const PropertyTable&) = delete;
        PropertyTable& operator=(const PropertyTable&) = delete;
        PropertyTable& operator=(PropertyTable&&) = delete;
        ~PropertyTable();

        size_t size() const noexcept { return fSize; }
        bool empty() const noexcept { return fSize == 0; }
        Property& operator[](size_t position) noexcept { return fData[position]; }
        const Property& operator[](size_t position) const noexcept { return fData[position]; }
        Property& back() noexcept { return fData[fSize - 1]; }
        Property* begin() noexcept { return fData; }
        Property* end() noexcept { return fData + fSize; }
        const Property* begin() const noexcept { return fData; }
        const Property* end() const noexcept { return fData + fSize; }

        // Appends a property (std::bad_alloc when the table cannot grow,
        // nothing changed); the arguments may be read from the table.
        template <class Value>
        void emplace_back(const VString& name, Value&& value);
        void pop_back() noexcept;
        // The later properties move up one place.
        void erase(size_t position) noexcept;
        void clear() noexcept;

    private:
        static constexpr uint32 kInline = 4;
        Property* _Room() noexcept { return reinterpret_cast<Property*>(fRoom); }
        bool _IsInline() const noexcept { return fData == reinterpret_cast<const Property*>(fRoom); }

        Property* fData = reinterpret_cast<Property*>(fRoom);
        uint32 fSize = 0;
        uint32 fCapacity = kInline;
        alignas(Property) unsigned char fRoom[kInline * sizeof(Property)];
    };

    // Empty, with one reference for the creator. An uncounted object is left
    // out of the task monitoring.
    explicit VJSONObject(bool uncounted = false);
    // With the class of `classObject` (null: the process's "Object"), the
    // implementation and the locker (each retained when given).
    VJSONObject(VJSONObject* classObject, IJSONObject* implementation, VStorageLocker* locker, bool uncounted);
    // `shared` makes a new provisional storage locker that the object alone
    // holds.
    VJSONObject(VJSONObject* classObject, IJSONObject* implementation, bool shared);
    VJSONObject(const VJSONObject&) = delete;
    VJSONObject& operator=(const VJSONObject&) = delete;

    int32 Retain(const char* tag = nullptr) const override;
    int32 Release(const char* tag = nullptr) const override;

    // Own properties.
    VJSONValue GetOwnProperty(const VString& name) const;
    VJSONValue _GetOwnProperty(const VString& name) const;
    bool HasOwnProperty(const VString& name) const;
    bool _HasOwnProperty(const VString& name) const;
    bool SetOwnProperty(const VString& name, const VJSONValue& value);
    bool _SetOwnProperty(const VString& name, const VJSONValue& value);
    void RemoveOwnProperty(const VString& name);
    void _RemoveOwnProperty(const VString& name);
    // Empties the table (a loop left under a removed value is freed).
    void ClearInternalProperties();
    // A copy of the table, in insertion order.
    Table GetInternalProperties() const;
    // The number of own properties.
    size_t GetOwnPropertyCount() const noexcept { return fTable.size(); }
    bool IsEmpty() const;

    // Properties as callers see them.
    VJSONValue GetProperty(const VString& name, VDBLanguageContext* context = nullptr) const;
    // An undefined value removes the property.
    bool SetProperty(const VString& name, const VJSONValue& value, VDBLanguageContext* context = nullptr);
    // The same, taking the value's payload over when it is stored as an own
    // property (no extra reference is taken and dropped).
    bool SetProperty(const VString& name, VJSONValue&& value, VDBLanguageContext* context = nullptr);
    void RemoveProperty(const VString& name);
    bool HasProperty(const VString& name, VDBLanguageContext* context = nullptr) const;
    // Stores the empty value of the property's kind (true becomes false, an
    // object null, ...); an absent property stays absent.
    bool ClearProperty(const VString& name, VDBLanguageContext* context = nullptr);
    void Clear();
    // Sets the pairs in order until one fails.
    bool SetProperties(const std::vector<std::pair<VString, VJSONValue>>& pairs, VDBLanguageContext* context = nullptr);

    // Property paths: names and indexes separated by "." or in brackets
    // ("a.b[2].c" is "a.b.2.c"), spaces around the parts dropped. See
    // VJSONObject_Paths.cpp.
    static VError ExtractPath(const VString& path, std::vector<VString>& parts);
    VJSONValue GetPropertyWithPath(const VString& path, VDBLanguageContext* context = nullptr) const;
    VJSONValue GetPropertyWithPath(const std::vector<VString>& parts, VDBLanguageContext* context = nullptr) const;
    // Makes the missing containers on the way (an array before a part of
    // digits, else an object).
    bool SetPropertyWithPath(const VString& path, const VJSONValue& value, VDBLanguageContext* context = nullptr);
    bool SetPropertiesWithPaths(const std::vector<std::pair<VString, VJSONValue>>& pairs);
    uint32 GetPropertyStampWithPath(const VString& path) const;
    void TouchPropertyStampWithPath(const VString& path);

    // Stamps.
    uint32 GetPropertyStamp(const VString& name) const;
    void TouchPropertyStamp(const VString& name);
    void SetJSONStamp(VJSONStamp* record);
    VJSONStamp* GetJSONStamp() const noexcept { return fStamp; }

    // The implementation's class name, else the class's, else "Shared
    // Object" for a shared object and "Object" for any other.
    void GetClassName(VString& out) const;
    // No class, or a class without superclass.
    bool IsGenericObject() const noexcept;
    // A storage locker, or an implementation that answers IJSON_IsSharable.
    bool IsShared() const;
    // "[object Object]".
    void GetString(VString& out) const;
    // The implementation's description, else the object's JSON text.
    void GetDescription(VString& out, bool truncate, VDBLanguageContext* context = nullptr) const;

    // Class and implementation.
    VJSONClass* GetClass() const noexcept { return fClass; }
    // The class object of the object's class (not retained), or null.
    VJSONObject* GetClassObject() const noexcept;
    VJSONObject* _GetPrototype() const noexcept;
    // A null class or the current one changes nothing.
    void _SetClass(VJSONClass* newClass);
    // Ends the object's use of its class (for the class store's end).
    void _DropClass();
    bool IsInstanceOf(const VJSONClass* candidate) const noexcept;
    // OSRT -10745 and false unless `classObject` is a class object.
    bool IsInstanceOf(const VJSONObject* classObject) const;
    IJSONObject* GetImplementation() const noexcept { return fImpl; }
    // Gives the object its native implementation (retained; null for none),
    // for a reader that learns it after the object is made.
    void _SetImplementation(IJSONObject* implementation);
    int32 GetConstructionLevel() const noexcept { return fConstructionLevel; }
    void SetConstructionLevel(int32 level) noexcept { fConstructionLevel = level; }
    bool IsInConstruction() const noexcept { return fInConstruction != 0; }
    void SetInConstruction(bool on) noexcept { fInConstruction = on ? 1 : 0; }

    // Calls the object's implementation as a function with a context made
    // of the arguments (see VJSONFunctionContext); 1 and `result` untouched
    // without implementation.
    EJSONStatus CallAsFunction(VJSONObject* thisObject, VJSONArray* thisArray, std::vector<VJSONValue>* parameters,
                               VJSONValue& result, void* baseContext, VDBLanguageContext* context);
    // A native implementation declares or withdraws a container it keeps.
    void ConnectImplementationProperty(const VJSONValue& value);
    void DisconnectImplementationProperty(const VJSONValue& value);

    // Reads by index of a native implementation; undefined and 0 without.
    VJSONValue GetPropertyByIndex(size_t index, EJSONStatus* status = nullptr) const;
    uint64 GetCountPropertiesByIndex(EJSONStatus* status = nullptr) const;

    // Same own properties, deep-equal values; the order plays no part.
    bool DeepEqualTo(const VJSONObject* other, const VCompareOptions& options) const;
    // One step of VJSONValue::_DeepEqualTo.
    bool _DeepEqualStep(const VJSONObject* other, const VCompareOptions& options, VJSONValue::DeepEqualVisited& visited,
                        VJSONValue::DeepEqualPending& pending) const;
    // Sets the source's own properties here, in their order; with
    // `onlyMissing` the names this object has stay. Containers are shared,
    // not copied. Answers 0.
    VError MergeWith(const VJSONObject* source, bool onlyMissing);
    // A copy into `value`, containers cloned through the cloner.
    VError Clone(VJSONValue& value, VJSONCloner& cloner) const;
    // The target's own properties become clones of this object's.
    VError CloneProperties(VJSONCloner& cloner, VJSONObject* target) const;

    // Sharing. A locker's shared ID, negated while it is provisional or
    // root; 0 without locker.
    int32 GetSharedID() const;
    VRefPtr<VStorageLocker> GetStorageLocker() const;
    void SetStorageLocker(VStorageLocker* locker);
    // Without lock (the caller holds StGraphLocker::sMutex).
    void _SetStorageLocker(VStorageLocker* locker);
    bool _SetStorageLockerDeep(VStorageLocker* locker);
    bool _CanMakeShared(VStorageLocker* locker) const;
    VStorageLocker* _GetStorageLocker() const noexcept { return fLocker; }
    // When this object is shared and the value is a container that can
    // join its locker, the value and what it holds take the locker.
    void MakeValueSharedIfNecessary(VJSONValue& value);

    // Graph. True with a storage locker, else the graph's shared flag.
    bool IsSharedGraph() const noexcept;
    void MakeGraphShared() noexcept;
    VJSONGraph* GetGraph() const noexcept { return fGraph; }
    int32 GetGraphRefCount() const noexcept { return fGraphRefCount; }
    // Unlinks every own container value and answers the graph (null without).
    VJSONGraph* DisconnectAll();
    // Unlinks and destroys every own value, without lock: breaks cycles.
    void ClearFromGraph();

    // While sTaskToMonitor is not 0, counted objects made on that task add
    // one to sTaskCounter and those destroyed on it subtract one.
    static std::atomic<uint32> sTaskToMonitor;
    static std::atomic<int32> sTaskCounter;

private:
    friend class VJSONGraph;
    friend class VJSONArray;
    friend class VJSONPropertyWalk;
    friend class VJSONPropertyIterator;

    ~VJSONObject() override;
    // Through VJSONGraph::Destroy, so that deep trees go without recursion.
    void DoOnRefCountZero() override;

    bool _LockingCondition() const noexcept;
    // The ownership check of changes to a shared object (OSRT -10719).
    bool _CheckOwner() const;
    void _Construct(VJSONObject* classObject, IJSONObject* implementation, VStorageLocker* locker);
    void _Unlink(const VJSONValue& value) noexcept;
    void _Link(const VJSONValue& value);
    void _RemoveInternalProperty(size_t position);
    // The position of the name in the table, or -1.
    ptrdiff_t _Find(const VString& name, size_t hash) const noexcept;
    // Hashes the name only when the table has an index.
    ptrdiff_t _Find(const VString& name) const noexcept
    {
        return fIndex.empty() ? _FindInOrder(name) : _Find(name, hasher_VString()(name));
    }
    ptrdiff_t _FindInOrder(const VString& name) const noexcept;
    // SetProperty and _SetOwnProperty, for a value copied or taken over.
    template <class Value>
    bool _SetProperty(const VString& name, Value&& value, VDBLanguageContext* context);
    template <class Value>
    bool _StoreOwnProperty(const VString& name, Value&& value);
    // Appends a property (the name is absent).
    template <class Value>
    void _Append(const VString& name, Value&& value);
    void _IndexPosition(size_t position) noexcept;
    void _RebuildIndex();

    // Properties in insertion order, and from 17 properties on an
    // open-addressing index over their positions (position + 1, 0 empty;
    // a power-of-two size at least twice the count), by hasher_VString.
    // Small tables are searched in order.
    PropertyTable fTable;
    std::vector<uint32> fIndex;
    VJSONGraph* fGraph = nullptr;       // one reference while a member
    VJSONObject* fGraphPrev = nullptr;  // the graph's member list
    VJSONObject* fGraphNext = nullptr;
    bool fGraphListed = false;
    VJSONStamp* fStamp = nullptr;  // one reference, or null
    IJSONObject* fImpl = nullptr;       // one reference, or null
    VStorageLocker* fLocker = nullptr;  // one reference, or null
    VJSONClass* fClass = nullptr;       // one use of the class, or null
    int32 fConstructionLevel = 0;
    int32 fGraphRefCount = 0;
    uint8 fInConstruction = 0;
    uint8 fUncounted = 0;
    bool fCounted = false;
};

template <class Value>
void VJSONObject::PropertyTable::emplace_back(const VString& name, Value&& value)
{
    if (fSize < fCapacity) {
        new (fData + fSize) Property(name, std::forward<Value>(value));
        ++fSize;
        return;
    }
    // The new property is made in the new block before the others move, as
    // its value may be one of them.
    const uint32 capacity = fCapacity < 12 ? 12 : fCapacity * 2;
    auto* block = static_cast<Property*>(::operator new(capacity * sizeof(Property)));
    new (block + fSize) Property(name, std::forward<Value>(value));
    for (uint32 i = 0; i < fSize; ++i) {
        new (block + i) Property(std::move(fData[i]));
        fData[i].~Property();
    }
    if (!_IsInline())
        ::operator delete(fData);
    fData = block;
    fCapacity = capacity;
    ++fSize;
}

// True when the text is empty or all ASCII digits: a path part that makes
// an array rather than an object.
bool isvalidnumber(const VString& text);

}  // namespace vemo
