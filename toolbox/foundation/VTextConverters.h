#pragma once
// The process-wide registry of text converters: hands out the converter of a
// character set, names the sets (the character-set table), reads and writes
// byte-order marks, recognises UTF-8 and guesses the set of unmarked bytes.
//
// The registry is made by the first call of Get, which must not race with
// another, and is then only read. The shared converters keep no state and
// may be used by several tasks at once.

#include <vector>

#include "toolbox/foundation/VObject.h"

namespace vemo {

class VFromUnicodeConverter;
class VString;
class VToUnicodeConverter;

// One row of the character-set table. Several rows share a set; the first
// row of a set holds its canonical name.
struct VCharSetNameEntry {
    CharSet fCharSet;
    int32 fMIBEnum;  // the IANA MIB enum
    const UniChar* fUniName;
    const char* fName;  // the same name as 8-bit text
    int32 fWeb;         // 1 when the name is offered as a web character set
};

class VTextConverters : public VObject {
public:
    static VTextConverters* Get();
    ~VTextConverters() override;
    VTextConverters(const VTextConverters&) = delete;
    VTextConverters& operator=(const VTextConverters&) = delete;

    // The rows of the table, ending with a row whose names are null.
    static const VCharSetNameEntry* GetCharSetTable();

    // Name and MIB lookups; names compare with ASCII case folding, whatever
    // the dialect. Nothing found gives 0 or an empty name.
    void GetNameFromCharSet(CharSet charSet, VString& name) const;
    CharSet GetCharSetFromName(const VString& name) const;
    int32 GetMIBEnumFromCharSet(CharSet charSet) const;
    int32 GetMIBEnumFromName(const VString& name) const;
    CharSet GetCharSetFromMIBEnum(int32 mibEnum) const;
    void GetNameFromMIBEnum(int32 mibEnum, VString& name) const;
    // Every row whose set differs from the row before, sorted by name.
    void EnumCharsets(std::vector<VString>& names, std::vector<CharSet>& charSets) const;
    // The rows offered as web character sets, in table order.
    void EnumWebCharsets(std::vector<VString>& names, std::vector<CharSet>& charSets) const;

    // A converter for the set with one reference for the caller; never null.
    // A set that nothing converts gives a void converter (IsValid false).
    VToUnicodeConverter* RetainToUnicodeConverter(CharSet charSet);
    VFromUnicodeConverter* RetainFromUnicodeConverter(CharSet charSet);
    // The shared UTF-8 converters, borrowed.
    VToUnicodeConverter* GetStdLibToUnicodeConverter() const { return fUTF8ToUnicode; }
    VFromUnicodeConverter* GetStdLibFromUnicodeConverter() const { return fUTF8FromUnicode; }

    // Replaces the text by the decoded bytes. False, with VE_CONVERSION_FAILED, when the
    // set has no converter or the bytes could not all be converted (a
    // character cut by the end of the input, an odd UTF-16 byte); the text
    // then holds what was converted.
    bool ConvertToVString(const void* bytes, size_t byteCount, CharSet charSet, VString& text);
    // Encodes the text into the buffer, as much as fits, with one Convert.
    bool ConvertFromVString(const VString& text, int32* unitsRead, void* buffer, size_t bufferBytes,
                            size_t* bytesWritten, CharSet charSet);

    // Recognises a byte-order mark; both outputs are optional.
    static bool ParseBOM(const void* bytes, size_t byteCount, size_t* bomBytes, CharSet* charSet);
    // The mark of a set and its size, or null and 0.
    static const uint8* GetBOMForCharSet(CharSet charSet, size_t* bomBytes);
    // True when the bytes are well-formed UTF-8 (RFC 3629) ending on a whole
    // character; true for no bytes.
    static bool DetectUTF8(const uint8* bytes, int32 byteCount);
    // Guesses the set of unmarked bytes from their first 2048; *charSet
    // gives the caller's current set and receives the guess. False when
    // there is none (*charSet left alone).
    static bool GuessCharsetWithNoBom(const void* bytes, int32 byteCount, CharSet* charSet, bool tryUTF8);

private:
    VTextConverters();
    // The shared converter of a set, or null.
    VToUnicodeConverter* _SharedToUnicode(CharSet charSet) const;
    VFromUnicodeConverter* _SharedFromUnicode(CharSet charSet) const;

    static VTextConverters* sInstance;

    VToUnicodeConverter* fSystemToUnicode;
    VFromUnicodeConverter* fSystemFromUnicode;
    VToUnicodeConverter* fNullToUnicode;
    VFromUnicodeConverter* fNullFromUnicode;
    VToUnicodeConverter* fSwapToUnicode;
    VFromUnicodeConverter* fSwapFromUnicode;
    VToUnicodeConverter* fRawToUnicode;
    VFromUnicodeConverter* fRawFromUnicode;
    VToUnicodeConverter* fUTF32ToUnicode;
    VFromUnicodeConverter* fUTF32FromUnicode;
    VToUnicodeConverter* fUTF8ToUnicode;
    VFromUnicodeConverter* fUTF8FromUnicode;
};

}  // namespace vemo
