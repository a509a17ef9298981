/*
 * Scans a JSON text token by token for its first array and keeps the array's own strings as texts,
 * converting them only when a typed copy is asked for. Parsing sets the error, the elements and
 * the count together, and the conversion methods just read that state, so a text must be parsed
 * before they have anything to give.
 */
#include "toolbox/json/VJSONArrayReader.h"

#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/json/VJSONImporter.h"

namespace vemo {

int32 VJSONArrayReader::FromJSONString(const VString& text)
{
    fError = VE_OK;
    fElements.clear();
    fCount = 0;
    if (text.IsEmpty()) {
        fError = VE_JSON_PARSE_FAILED;
        return 0;
    }
    VJSONImporter importer(text, 0);
    VString token;
    bool quoted = false;
    JsonToken kind;
    // Whatever precedes the first "[" is skipped, so {"a": ["x"]} yields "x". If there is none,
    // the next loop does not run and the text is rejected.
    do {
        kind = importer.GetNextJSONToken(token, &quoted, nullptr);
    } while (kind != jsonNone && kind != jsonBeginArray);
    bool closed = false;
    // The depth below the array being read. In ["a", ["b"], "d"] it is 1 around "b", so only "a"
    // and "d" are kept, and the "]" met at depth 0 ends the scan.
    int32 innerArrays = 0;
    while (kind != jsonNone && !closed) {
        kind = importer.GetNextJSONToken(token, &quoted, nullptr);
        if (kind == jsonBeginArray) {
            ++innerArrays;
        } else if (kind == jsonEndArray) {
            if (innerArrays == 0)
                closed = true;
            else
                --innerArrays;
        } else if (kind == jsonString && innerArrays == 0) {
            fElements.push_back(token);
        }
    }
    if (!closed) {
        // The text ended before the closing bracket: elements found so far are dropped, and fCount
        // is still 0 from the start.
        fError = VE_JSON_PARSE_FAILED;
        fElements.clear();
        return 0;
    }
    fCount = static_cast<int32>(fElements.size());
    return fCount;
}

int32 VJSONArrayReader::GetCountOfElements(VError* outError) const
{
    if (outError != nullptr)
        *outError = fError;
    return fCount;
}

VError VJSONArrayReader::ToArrayShort(int16* out) const
{
    if (fError == VE_OK && out != nullptr)
        for (size_t i = 0; i < fElements.size(); ++i)
            out[i] = fElements[i].GetWord();
    return fError;
}

VError VJSONArrayReader::ToArrayLong(int32* out) const
{
    if (fError == VE_OK && out != nullptr)
        for (size_t i = 0; i < fElements.size(); ++i)
            out[i] = fElements[i].GetLong();
    return fError;
}

VError VJSONArrayReader::ToArrayReal(double* out) const
{
    if (fError == VE_OK && out != nullptr)
        for (size_t i = 0; i < fElements.size(); ++i)
            out[i] = fElements[i].GetReal();
    return fError;
}

VError VJSONArrayReader::ToArrayBool(uint8* out) const
{
    if (fError == VE_OK && out != nullptr) {
        // Whatever is not "true" becomes 0, without an error: "TRUE" gives 1, but "1" and "yes"
        // give 0.
        const VString trueText("true");
        for (size_t i = 0; i < fElements.size(); ++i)
            out[i] = fElements[i].EqualToString(trueText, false) ? 1 : 0;
    }
    return fError;
}

VError VJSONArrayReader::ToArrayString(std::vector<VString>& out, bool append) const
{
    if (!append)
        out.clear();
    if (fError == VE_OK)
        out.insert(out.end(), fElements.begin(), fElements.end());
    return fError;
}

}  // namespace vemo
