#pragma once
// The JSON text reader: into values (Parse, ParseString) or straight into
// value bags (JSONObjectToBag).
//
// In a bag, scalar properties become attributes, object properties child
// elements carrying "____objectunic" = true, array properties element lists
// (object items as child bags, scalar items as bags holding the one
// attribute "____FakeArrayElement"); "__CDATA" becomes the text content "<>".
//
// JSONObjectToBag reads an object straight into a bag, leniently (names may
// be bare, a missing closing brace and a trailing comma pass): a quoted
// "YYYY-MM-DD" (or under 0x200 "!!YYYY-MM-DD!!") becomes a time, null a
// null string, true and false booleans, a bare word with "." a real, any
// other bare word a 64-bit integer.
//
// Parse and ParseString read JSON text into a VJSONValue, leniently unless
// told otherwise: bare words become strings, a string may run to the end of
// the text, and text after the first value is ignored. Options:
//   0x1 on failure the output is undefined (else it holds the partial value)
//   0x2 strict: bare words other than numbers, true, false and null, unquoted
//       names and unterminated strings are errors
//   0x4 invalid tokens (551, 554) are not reported; the parse still fails
//   0x8 keep the map of every property path to its "line" and "offset"
//   0x40 "!!...!!" strings become dates (with 0x200 only "!!YYYY-MM-DD!!")
//   0x80 "YYYY-MM-DD" strings become dates
//   0x100 shared graph: every object and array parsed is shared under one
//       storage locker made by the importer
// Failures push 551 (invalid token), 552 (unterminated string), 553
// (trailing comma) or 554 (unexpected end), then 550 with the "source",
// "line" and "position" of the offending unit, and answer 550. Containers
// nest at most 512 deep: deeper text fails with 550.

#include <memory>

#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/values/StPackedDictionaryKey.h"

namespace vemo {

class IFile;
class VJSONObject;
class VJSONValue;
class VStorageLocker;
class VValueBag;

// Token kinds of the tokenizer.
enum JsonToken : int32 {
    jsonNone = 0,  // the end of the text
    jsonBeginObject = 1,
    jsonEndObject = 2,
    jsonBeginArray = 3,
    jsonEndArray = 4,
    jsonSeparator = 5,
    jsonAssigment = 6,
    jsonString = 7,  // a quoted string or a bare word
};

class VJSONImporter : public VObject {
public:
    VJSONImporter(const VString& text, uint32 options);
    ~VJSONImporter() override;
    VJSONImporter(const VJSONImporter&) = delete;
    VJSONImporter& operator=(const VJSONImporter&) = delete;

    // One value from the read position.
    [[nodiscard]] VError Parse(VJSONValue& out);
    static VError ParseString(const VString& text, VJSONValue& out, uint32 options);
    // The file's content read as UTF-8 (a byte-order mark wins), line ends
    // kept, then parsed with the file's POSIX path as the errors' "source".
    // A null file gives undefined and 0; a read error is returned with the
    // output left as it was.
    [[nodiscard]] static VError ParseFile(const IFile* file, VJSONValue& out, uint32 options);

    // Under 0x8: property paths ("a", "a.b", "a.b[0]") to {"line", "offset"},
    // and "}" for the end of a whole object text; null otherwise.
    VJSONObject* GetPathsLines() const { return fPathsLines.Get(); }

    // The next token; `text` receives the unescaped string or bare word.
    JsonToken GetNextJSONToken(VString& text, bool* quoted, VError* error);
    JsonToken GetNextJSONToken(VError* error);

    // "__symbols": where a caller may keep the path map in a document.
    static const VString sNameOfThePropertyWithPathsAndLines;

    // Reads the text, which must start with an object, into the bag (see
    // above); 550 after the error that stopped it, the bag keeping what was
    // set before.
    VError JSONObjectToBag(VValueBag& bag);

private:
    UniChar _GetNextChar(bool& atEnd);
    // The next token, its text left as a view (fTokenUnits, fTokenLength)
    // of the input when it needs no unescaping, else of fToken.
    JsonToken _NextToken(VError* error);
    JsonToken _NextQuoted(VError* error);
    // The text in its slot of fNames, shared with the earlier names and
    // values of the same text (valid until the next call).
    const VString& _SharedText(const UniChar* units, int32 length);
    VError _ParseValue(VJSONValue& out, int32 depth);
    VError _FillBag(VValueBag& bag, int32 depth);
    void _SetBagScalar(VValueBag& bag, const StPackedDictionaryKey& key, const VString& text, bool quoted);
    VError _Share(VError error, const VJSONValue& container);
    VError _ParseObjectValue(VJSONValue& out, int32 depth);
    VError _ParseObject(VJSONValue& out, int32 depth, bool& binaryName);
    VError _ParseArray(VJSONValue& out, int32 depth);
    VError _TokenToValue(VJSONValue& out, const char* expected);
    void _RecordPathLine(int32 offset);
    VString _GetStartTokenFirstChar() const;
    VError _Fail(VError specific, const char* key1, const VString& value1, const char* key2, const char* value2);

    VString fText;
    uint32 fOptions;
    int32 fLength;
    const UniChar* fPos;
    const UniChar* fStart;
    const UniChar* fEnd;
    const UniChar* fTokenStart;
    VString fSource;
    VString fPath;
    VRefPtr<VJSONObject> fPathsLines;
    VRefPtr<VStorageLocker> fLocker;  // under 0x100, made on first need
    int32 fLine = 1;
    const UniChar* fLineStart;
    bool fStrictBangDates;
    // The text of the last string token or bare word.
    const UniChar* fTokenUnits = nullptr;
    int32 fTokenLength = 0;
    bool fTokenQuoted = false;
    bool fTokenInInput = true;  // else the text is fToken's
    VString fToken;  // the unescaped text of a string with escapes
    // Member names and short string values met so far, by a hash of their
    // text: one met again shares that text instead of a copy of its own.
    std::unique_ptr<VString[]> fNames;
};

}  // namespace vemo
