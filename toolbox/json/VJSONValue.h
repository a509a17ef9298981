#pragma once
// A JSON value: a small record copied by value that holds null, false, true,
// undefined, a number, a calendar date, text (a VString buffer shared with
// the strings it came from) or one counted reference to a VJSONObject or a
// VJSONArray, so that a change made through one copy of a container value is
// seen through every other.
//
// Every value carries a stamp: a number taken from the process-wide counter
// sStamp when the value is made or copy-assigned, compared by callers to see
// whether a stored value changed.

#include <atomic>
#include <cstring>
#include <set>
#include <utility>
#include <vector>
#include <unordered_set>

#include "toolbox/foundation/VInlineString.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/foundation/VTypes.h"

namespace vemo {

class IFile;
class VCompareOptions;
class VJSONArray;
class VJSONObject;
class VJSONStamp;
class VTime;
class VValueSingle;

enum JSONType : int32 {
    JSON_null = 0,
    JSON_false = 1,
    JSON_true = 2,
    JSON_string = 3,
    JSON_number = 4,
    JSON_object = 5,
    JSON_array = 6,
    JSON_undefined = 7,
    // A calendar date: year × 65536 + month × 256 + day, in UTC.
    JSON_date = 8,
};

class VJSONValue {
public:
    // Undefined.
    VJSONValue() noexcept;
    // A value of that type: a new empty object or array, the empty string,
    // the number 0, the zero date; no payload for the others.
    explicit VJSONValue(JSONType type);
    // Hold the container with a reference of their own; null gives null.
    explicit VJSONValue(VJSONObject* object) noexcept;
    explicit VJSONValue(VJSONArray* array) noexcept;
    // The text, sharing its buffer when it has a shared one; a null VString
    // gives null.
    explicit VJSONValue(const VString& text);
    // Shares the record's buffer.
    explicit VJSONValue(const VInlineString& text) noexcept;
    explicit VJSONValue(double number) noexcept : fType(JSON_number), fStamp(NewStamp()), fNumber(number) {}
    // The time's UTC date; a null time gives null.
    explicit VJSONValue(const VTime& time);
    VJSONValue(const VJSONValue& other) noexcept;
    // Takes the source's stamp; the source keeps its type without payload and
    // may then only be assigned or destroyed.
    VJSONValue(VJSONValue&& other) noexcept : fType(other.fType), fStamp(other.fStamp), fNumber(0)
    {
        _TakePayload(other);
    }
    // Takes a fresh stamp.
    VJSONValue& operator=(const VJSONValue& other) noexcept;
    // Takes the source's stamp.
    VJSONValue& operator=(VJSONValue&& other) noexcept;
    ~VJSONValue()
    {
        // Only text and containers hold something to release.
        if (fType == JSON_string || fType == JSON_object || fType == JSON_array)
            _Dispose();
    }

    // Releases the payload; the value is not used afterwards but to be
    // assigned or destroyed.
    void _Dispose() noexcept;
    // The empty value of the kind: true becomes false, text empty, a number
    // 0, a date 0, an object or array null. The stamp stays.
    void Clear() noexcept;

    JSONType GetType() const noexcept { return fType; }
    bool IsBool() const noexcept { return fType == JSON_false || fType == JSON_true; }
    bool IsNumber() const noexcept { return fType == JSON_number; }
    bool IsString() const noexcept { return fType == JSON_string; }
    bool IsObject() const noexcept { return fType == JSON_object; }
    bool IsArray() const noexcept { return fType == JSON_array; }
    bool IsNull() const noexcept { return fType == JSON_null; }
    bool IsUndefined() const noexcept { return fType == JSON_undefined; }
    bool IsDate() const noexcept { return fType == JSON_date; }
    // Null or undefined.
    bool IsNullOrUndefined() const noexcept { return fType == JSON_null || fType == JSON_undefined; }

    int32 GetStamp() const noexcept { return fStamp; }
    // A fresh stamp: unique in the process and rising on each thread. Each
    // thread takes its stamps from the counter in blocks, so that making a
    // value costs no atomic operation.
    static int32 NewStamp() noexcept
    {
        if (tStampsLeft == 0)
            return _NewStampBlock();
        --tStampsLeft;
        return static_cast<int32>(tNextStamp++);
    }
    void TouchStamp() noexcept { fStamp = NewStamp(); }

    // The container held, or null; borrowed.
    VJSONObject* GetObject() const noexcept { return fType == JSON_object ? fObject : nullptr; }
    VJSONArray* GetArray() const noexcept { return fType == JSON_array ? fArray : nullptr; }
    // The same with one reference for the caller.
    VJSONObject* RetainObject() const noexcept;
    VJSONArray* RetainArray() const noexcept;
    // The text record of a string value (empty for any other).
    const VInlineString& GetInlineString() const noexcept { return fType == JSON_string ? fString : sEmptyInline; }

    // true gives 1, a number itself, a string the number it spells ("0x" or
    // "0X" then hexadecimal digits, else a decimal number); anything else 0.
    double GetNumber() const;
    // True for true, objects, arrays, non-empty text, numbers other than 0
    // (NaN too) and dates other than the zero date.
    bool GetBool() const noexcept;
    // The text form: a string's own text, "true"/"false", the number's JSON
    // text, "[object Object]", an array's elements joined with commas, a
    // date's "YYYY-MM-DD"; null and undefined clear `out`. Answers 0 but for
    // an array that holds itself (vemo 900, pushed).
    VError GetString(VString& out, std::unordered_set<const VJSONArray*>* seen = nullptr) const;
    // A date at 00:00 UTC, a string's time, else a null time.
    void GetTime(VTime& out) const;
    // A date's fields and true; anything else three zeros and false.
    bool GetDate(int16* year, int16* month, int16* day) const noexcept;

    void SetNull() noexcept;
    void SetUndefined() noexcept;
    void SetBool(bool value) noexcept;
    void SetNumber(double number) noexcept;
    // A null VString makes the value null.
    void SetString(const VString& text);
    void SetString(const VInlineString& text) noexcept;
    // Null makes the value null.
    void SetObject(VJSONObject* object) noexcept;
    void SetArray(VJSONArray* array) noexcept;
    // The time's UTC day; a null time makes the value null.
    void SetTime(const VTime& time);
    // A date of those fields, unchecked.
    void SetDate(int16 year, int16 month, int16 day) noexcept;

    // The named property of an object; undefined for anything else.
    VJSONValue GetProperty(const VString& name) const;
    // Sets the property of an object; nothing for anything else.
    void SetProperty(const VString& name, const VJSONValue& value);

    // Readers of the value at a property path of an object root: true only
    // for true there; the number there truncated to 32 bits, else 0; the
    // text there and true, else false with `out` untouched.
    static bool GetBoolByPath(const VJSONValue& root, const VString& path);
    static int32 GetLongByPath(const VJSONValue& root, const VString& path);
    static bool GetStringByPath(const VJSONValue& root, const VString& path, VString& out);

    // A new value of the kind that the caller owns: VBoolean, VString, VReal,
    // VTime; a null VString for null and undefined, and for objects and arrays
    // unless `withMarkers` asks for their four-unit marker text.
    VValueSingle* CreateVValue(bool withMarkers) const;

    // -1, 0 or 1; values of different types order by type (null and undefined
    // are equal), containers by identity then address.
    CompareResult CompareTo(const VJSONValue& other, const VCompareOptions& options) const;
    // Same type and same content, containers compared member by member
    // (cycles end: a pair of containers met again counts as equal).
    bool DeepEqualTo(const VJSONValue& other, const VCompareOptions& options) const;

    // Stores of a value into a container that may carry a stamp record:
    // raises the record and gives it to the value's containers.
    static void CheckAndUpdateJsonStamp(const VJSONValue& value, VJSONStamp* stamp)
    {
        // Most containers carry no record: nothing to do, and no call.
        if (stamp != nullptr)
            _UpdateJsonStamp(value, stamp);
    }
    static void _UpdateJsonStamp(const VJSONValue& value, VJSONStamp* stamp);
    static void _ChangeJSONStamp(const VJSONValue& value, VJSONStamp* stamp, std::set<const void*>& visited);

    // Deep equality with the pairs of containers compared so far: a pair met
    // again counts as equal (it is being compared, or was found equal), so
    // cycles end. The pairs still to compare wait on a stack of the walk's
    // own (`pending`), so that any depth fits: a container's step compares
    // its scalars and pushes its pairs of containers.
    using DeepEqualVisited = std::set<std::pair<const void*, const void*>>;
    using DeepEqualPending = std::vector<std::pair<VJSONValue, VJSONValue>>;
    static bool _DeepEqualTo(const VJSONValue& a, const VJSONValue& b, const VCompareOptions& options,
                             DeepEqualVisited& visited);
    // One member pair of a container's step: false when they differ; a pair
    // of containers is pushed.
    static bool _DeepEqualMember(const VJSONValue& a, const VJSONValue& b, const VCompareOptions& options,
                                 DeepEqualPending& pending);

    // The value's JSON text by VJSONWriter with those flags (see
    // VJSONWriter.h). With 0x800 what only the binary form can hold (the
    // writer's 900, 911, 914 or 916 under the added flags 0x18100) is
    // written in that form (VJSONBinaryWriter), as the text of an object
    // whose one property "__PRIVATE_BINARY_OBJECT" holds its Base64.
    VError Stringify(VString& out, uint32 options) const;

    // Reads the text with VJSONImporter (see VJSONImporter.h): options 0,
    // with `convertDates` 0xC0 ("!!" and ISO dates), and with both flags
    // 0x240 (only "!!YYYY-MM-DD!!" dates).
    [[nodiscard]] VError ParseFromString(const VString& text, bool convertDates, bool anyDateForm);
    // The file's JSON text (VJSONImporter::ParseFile) with options 0, or 0xC0
    // with `convertDates`.
    [[nodiscard]] VError LoadFromFile(const IFile* file, bool convertDates);
    // The value's text as the file's content (VJSONWriter::StringifyValueToFile).
    [[nodiscard]] VError SaveToFile(const IFile* file, uint32 options) const;

    static const VJSONValue sUndefined;
    static const VJSONValue sNull;
    static const VJSONValue sTrue;
    static const VJSONValue sFalse;
    static const VJSONValue sLastType;  // type code 9, one past the last type
    static const VString sUndefinedString;
    static const VString sNullString;
    static const VString sTrueString;
    static const VString sFalseString;
    static const VString sObjectString;

    // The process-wide stamp counter: the last stamp handed to a thread's
    // block; wraps silently.
    static std::atomic<int32> sStamp;

private:
    // Takes the thread's next block of stamps and answers its first.
    static int32 _NewStampBlock() noexcept;
    // The next stamp of this thread's block and how many are left in it.
    static inline thread_local uint32 tNextStamp = 0;
    static inline thread_local uint32 tStampsLeft = 0;

    struct LastTypeTag {};
    explicit VJSONValue(LastTypeTag) noexcept;

    void _CopyPayload(const VJSONValue& other) noexcept;
    void _TakePayload(VJSONValue& other) noexcept
    {
        std::memcpy(static_cast<void*>(&fString), &other.fString, sizeof fString);
        // The source keeps its type without payload.
        other.fString = VInlineString{};
    }

    static const VInlineString sEmptyInline;

    JSONType fType;
    int32 fStamp;
    union {
        double fNumber;
        VJSONObject* fObject;  // one reference; null only after a move
        VJSONArray* fArray;    // one reference; null only after a move
        VInlineString fString;
        int32 fDate;
    };
};

}  // namespace vemo
