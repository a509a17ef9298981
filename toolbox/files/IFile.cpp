/*
 * Builds the text, JSON and copy operations of a file on its GetContent and SetContent, so they
 * work for any kind of file. JSON passes through the string forms, which convert the character set
 * and line ends in memory and then read or write the content as one block. The string forms return
 * the last error gathered by a local error context.
 */
#include "toolbox/files/IFile.h"

#include <cstring>

#include "toolbox/foundation/StErrorContextInstaller.h"
#include "toolbox/foundation/VCppMemMgr.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VFromUnicodeConverter.h"
#include "toolbox/foundation/StStringConverter.h"
#include "toolbox/foundation/VTextConverters.h"
#include "toolbox/json/VJSONValue.h"

namespace vemo {

void IFile::GetNameWithoutExtension(VString& out) const
{
    GetPath().GetFileName(out, false);
}

VError IFile::CopyContentTo(const IFile* destination) const
{
    VMemoryBuffer<> content;
    const VError error = GetContent(content);
    // A null destination is not an error of its own: the result is that of the read.
    if (error != VE_OK || destination == nullptr)
        return error;
    return destination->SetContent(content.GetDataPtr(), static_cast<size_t>(content.GetDataSize()));
}

VError IFile::GetContentAsString(VString& out, CharSet charSet, ECarriageReturnMode mode) const
{
    StErrorContextInstaller errors(true, false);
    VMemoryBuffer<> content;
    if (GetContent(content) != VE_OK) {
        // A failed read leaves empty text, not the caller's earlier value.
        out.Clear();
        return errors.GetLastError();
    }
    out.FromBlockWithOptionalBOM(content.GetDataPtr(), static_cast<size_t>(content.GetDataSize()), charSet);
    out.ConvertCarriageReturns(mode);
    return errors.GetLastError();
}

VError IFile::SetContentAsString(const VString& text, CharSet charSet, ECarriageReturnMode mode, bool withBOM) const
{
    StErrorContextInstaller errors(true, false);
    VString converted(text);
    converted.ConvertCarriageReturns(mode);
    VFromUnicodeConverter* converter = VTextConverters::Get()->RetainFromUnicodeConverter(charSet);
    // A converter can exist and still be invalid, in which case its reference has to be released
    // before leaving.
    if (converter == nullptr || !converter->IsValid()) {
        if (converter != nullptr)
            converter->Release();
        _ThrowError(VE_STREAM_NO_TEXT_CONVERTER);
        return errors.GetLastError();
    }
    void* block = nullptr;
    size_t used = 0;
    VCppMemMgr* manager = VObject::GetMainMemMgr();
    if (converter->ConvertRealloc(converted.GetCPointer(), converted.GetLength(), block, used, 0)) {
        size_t bomBytes = 0;
        const uint8* bom = withBOM ? VTextConverters::GetBOMForCharSet(charSet, &bomBytes) : nullptr;
        // Empty text gets no mark, so it is written as zero bytes even when withBOM is set. In
        // UTF-8, five bytes of text with the three-byte mark make one block of eight.
        if (used > 0 && bom != nullptr && bomBytes > 0) {
            // The mark and the text in one write, so the file never holds
            // one without the other.
            void* whole = manager->Malloc(bomBytes + used, false, MakeOsType("cnvb"));
            if (whole == nullptr) {
                _ThrowError(VE_MEMORY_FULL);
            } else {
                std::memcpy(whole, bom, bomBytes);
                std::memcpy(static_cast<char*>(whole) + bomBytes, block, used);
                SetContent(whole, bomBytes + used);
                manager->Free(whole);
            }
        } else {
            SetContent(block, used);
        }
    } else {
        _ThrowError(VE_STREAM_TEXT_CONVERSION_FAILURE);
    }
    // Runs after a failed conversion too, since that may already have allocated the block.
    if (block != nullptr)
        manager->Free(block);
    converter->Release();
    return errors.GetLastError();
}

VError IFile::GetContentAsJSON(VJSONValue& out, CharSet charSet) const
{
    VString text;
    const VError error = GetContentAsString(text, charSet, eCRM_NATIVE);
    if (error != VE_OK)
        return error;
    // Parsing into a local value leaves out unchanged when the text is not valid JSON.
    VJSONValue parsed;
    const VError parseError = parsed.ParseFromString(text, false, false);
    if (parseError == VE_OK)
        out = parsed;
    return parseError;
}

VError IFile::SetContentAsJSON(const VJSONValue& value, CharSet charSet, ECarriageReturnMode mode, bool withBOM) const
{
    VString text;
    const VError error = value.Stringify(text, 9);
    // A value that cannot be turned into text returns here, before the file is touched.
    if (error != VE_OK)
        return error;
    return SetContentAsString(text, charSet, mode, withBOM);
}

}  // namespace vemo
