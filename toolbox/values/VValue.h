#pragma once
// Root of the typed values (text, scalars, times, blobs, arrays, bags) and the
// process-wide registry of value infos by value kind.

#include "toolbox/foundation/VObject.h"
#include "toolbox/values/VCompareOptions.h"

namespace vemo {

class VBlob;
class VJSONValue;
class VStream;
class VString;
class VValueInfo;
class VValueSingle;

// The 16-bit number naming a kind of value.
using ValueKind = uint16;

inline constexpr ValueKind VK_EMPTY = 0;
inline constexpr ValueKind VK_BOOLEAN = 1;
inline constexpr ValueKind VK_BYTE = 2;
inline constexpr ValueKind VK_WORD = 3;
inline constexpr ValueKind VK_LONG = 4;
inline constexpr ValueKind VK_LONG8 = 5;
inline constexpr ValueKind VK_REAL = 6;
inline constexpr ValueKind VK_TIME = 8;
inline constexpr ValueKind VK_DURATION = 9;
inline constexpr ValueKind VK_STRING = 10;
inline constexpr ValueKind VK_BLOB = 11;
inline constexpr ValueKind VK_UUID = 13;
inline constexpr ValueKind VK_ARRAY_BOOLEAN = 100;
inline constexpr ValueKind VK_ARRAY_BYTE = 101;
inline constexpr ValueKind VK_ARRAY_WORD = 102;
inline constexpr ValueKind VK_ARRAY_LONG = 103;
inline constexpr ValueKind VK_ARRAY_LONG8 = 104;
inline constexpr ValueKind VK_ARRAY_REAL = 105;
inline constexpr ValueKind VK_ARRAY_TIME = 107;
inline constexpr ValueKind VK_ARRAY_DURATION = 108;
inline constexpr ValueKind VK_ARRAY_STRING = 109;
inline constexpr ValueKind VK_ARRAY_BLOB = 110;
inline constexpr ValueKind VK_ARRAY_IMAGE = 111;
inline constexpr ValueKind VK_BAG = 200;
inline constexpr ValueKind VK_DEFAULT = 65535;

// Bits of the flags byte. The bits above 0x02 belong to the subclasses.
inline constexpr uint8 kValueFlagNull = 0x01;
inline constexpr uint8 kValueFlagDirty = 0x02;

class VValue : public VObject {
public:
    // Not null, dirty.
    VValue() = default;
    VValue(const VValue&) = default;
    VValue& operator=(const VValue&) = default;
    ~VValue() override = default;

    // The info of the value's kind. Abstract classes answer the default info
    // of kind 65535, registered on the first such call.
    virtual const VValueInfo* GetValueInfo() const;
    virtual void Clear();
    virtual const VValueSingle* IsVValueSingle() const;
    virtual VValueSingle* IsVValueSingle();

    // Kinds without a JSON text form push and answer VE_UNIMPLEMENTED.
    virtual VError FromJSONString(const VString& text, uint32 options);
    virtual VError GetJSONString(VString& text, uint32 options) const;
    virtual VError FromJSONValue(const VJSONValue& json);
    // Sets the JSON value to undefined first.
    virtual VError GetJSONValue(VJSONValue& json, uint32 options) const;

    // Comparisons with a value, or with packed data, of the same kind; the
    // caller guarantees the kind. The base compares everything equal.
    virtual CompareResult CompareToSameKindWithOptions(const VValue* other, const VCompareOptions& options) const;
    virtual bool EqualToSameKindWithOptions(const VValue* other, const VCompareOptions& options) const;
    virtual CompareResult CompareToSameKindPtrWithOptions(const void* data, const VCompareOptions& options) const;
    virtual bool EqualToSameKindPtrWithOptions(const void* data, const VCompareOptions& options) const;
    virtual CompareResult Swap_CompareToSameKindPtrWithOptions(const void* data, const VCompareOptions& options) const;
    virtual CompareResult CompareToSameKind(const VValue* other, bool diacritical) const;
    virtual CompareResult CompareBeginingToSameKind(const VValue* other, bool diacritical) const;
    virtual bool EqualToSameKind(const VValue* other, bool diacritical) const;
    // Copies a value of the same kind; false when the kind does not support it.
    virtual bool FromValueSameKind(const VValue* other);
    virtual CompareResult CompareToSameKindPtr(const void* data, bool diacritical) const;
    virtual CompareResult Swap_CompareToSameKindPtr(const void* data, bool diacritical) const;
    virtual CompareResult CompareBeginingToSameKindPtr(const void* data, bool diacritical) const;
    virtual CompareResult IsTheBeginingToSameKindPtr(const void* data, bool diacritical) const;
    virtual bool EqualToSameKindPtr(const void* data, bool diacritical) const;
    // Wildcard forms; only text overrides them.
    virtual CompareResult CompareToSameKind_Like(const VValue* other, bool diacritical) const;
    virtual CompareResult CompareBeginingToSameKind_Like(const VValue* other, bool diacritical) const;
    virtual bool EqualToSameKind_Like(const VValue* other, bool diacritical) const;
    virtual CompareResult CompareToSameKindPtr_Like(const void* data, bool diacritical) const;
    virtual CompareResult Swap_CompareToSameKindPtr_Like(const void* data, bool diacritical) const;
    virtual CompareResult CompareBeginingToSameKindPtr_Like(const void* data, bool diacritical) const;
    virtual CompareResult IsTheBeginingToSameKindPtr_Like(const void* data, bool diacritical) const;
    virtual bool EqualToSameKindPtr_Like(const void* data, bool diacritical) const;
    virtual bool Swap_EqualToSameKindPtr_Like(const void* data, bool diacritical) const;

    // Packed form: loads from or writes to raw data and answers the address
    // just after it. `maxBytes` 0 means no limit; no kind uses `reserved`,
    // which the signature keeps for callers of the older interface.
    virtual const void* LoadFromPtr(const void* data, bool reserved);
    virtual void* WriteToPtr(void* data, bool reserved, size_t maxBytes) const;
    virtual size_t GetSpace(uint64& extra, size_t maxBytes) const;

    virtual bool CanBeStreamed() const;
    virtual size_t GetFullSpaceOnDisk(uint64& extra) const;
    // Stream form; both answer the stream's error.
    virtual VError ReadFromStream(VStream* stream, int32 param);
    virtual VError WriteToStream(VStream* stream, int32 param) const;
    virtual size_t GetStreamSpace() const;
    virtual VError Flush(void* owner, void* context) const;

    // Hooks for an outside record store; no value of the toolbox uses them.
    virtual void SetReservedBlobNumber(int32 number);
    virtual VValue* FullyClone(bool forPush) const;
    virtual void RestoreFromPop(void* context);
    virtual void Detach(bool mayBeDeleted);
    virtual bool WillContainBlobData() const;
    virtual void SetOutsidePath(const VString& path, bool isRelative);
    virtual void GetOutsidePath(VString& path, bool* isRelative);
    virtual void SetOutsideSuffixe(const VString& suffix);
    virtual bool IsOutsidePath();
    virtual bool IsStoredOnDisk();
    virtual VError ReloadFromOutsidePath();
    virtual bool ForcePathIfEmpty() const;
    virtual void SetForcePathIfEmpty(bool force);
    virtual void ResetOutsidePath();
    virtual void SetHintRecNum(int32 table, int32 field, int32 record, bool reserved);
    virtual void AssociateRecord(void* record, int32 field);
    virtual bool HasInternalPropertyChanged() const;
    virtual void ResetInternalPropertyChanged();
    virtual void AddJSONStamp();
    virtual VError ReadRawFromStream(VStream* stream, int32 param);
    virtual VBlob* GetDataBlob() const;

    // A new copy owned by the caller.
    virtual VValue* Clone() const = 0;
    virtual bool CanBeEvaluated() const;

    bool IsNull() const { return (fFlags & kValueFlagNull) != 0; }
    bool IsDirty() const { return (fFlags & kValueFlagDirty) != 0; }
    // Changing the null flag calls DoNullChanged and, when the value was not
    // dirty yet, marks it dirty (DoDirtyChanged).
    void SetNull(bool null);
    void SetDirty(bool dirty);

    // The registry: filled by the value infos' constructors during static
    // initialisation, emptied by their destructors, read by any task.
    static void RegisterValueInfo(const VValueInfo* info);
    static void UnregisterValueInfo(const VValueInfo* info);
    static const VValueInfo* ValueInfoFromValueKind(ValueKind kind);
    // A new empty value of the kind, owned by the caller; null for an
    // unregistered kind.
    static VValue* NewValueFromValueKind(ValueKind kind);
    // -1 and 1 are exchanged; every other result is returned unchanged.
    static CompareResult InvertCompResult(CompareResult result)
    {
        return result == CR_SMALLER ? CR_BIGGER : result == CR_BIGGER ? CR_SMALLER : result;
    }

protected:
    // Hooks called when the null or the dirty flag changes.
    virtual void DoNullChanged();
    virtual void DoDirtyChanged();
    // The end of a write: the null flag as given (with its hooks), then the
    // dirty bit set directly, without a hook.
    void _MarkWritten(bool null)
    {
        SetNull(null);
        fFlags |= kValueFlagDirty;
    }

    uint8 fFlags = kValueFlagDirty;
};

}  // namespace vemo
