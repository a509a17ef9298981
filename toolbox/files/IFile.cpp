#include "toolbox/files/IFile.h"

#include <string_view>

#include "toolbox/foundation/StErrorContextInstaller.h"
#include "toolbox/foundation/StStringConverter.h"
#include "toolbox/foundation/VErrorBase.h"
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
    if (error != VE_OK || destination == nullptr)
        return error;
    return destination->SetContent(content.GetDataPtr(), static_cast<size_t>(content.GetDataSize()));
}

VError IFile::GetContentAsString(VString& out, CharSet charSet, ECarriageReturnMode mode) const
{
    StErrorContextInstaller errors(true, false);
    VMemoryBuffer<> content;
    if (GetContent(content) != VE_OK) {
        out.Clear();
        return errors.GetLastError();
    }
    out.FromBlockWithOptionalBOM(content.GetDataPtr(), static_cast<size_t>(content.GetDataSize()), charSet);
    out.ConvertCarriageReturns(mode);
    return errors.GetLastError();
}

VError IFile::GetContentAsJSON(VJSONValue& out, CharSet charSet) const
{
    VString text;
    const VError error = GetContentAsString(text, charSet, eCRM_NATIVE);
    if (error != VE_OK)
        return error;
    VJSONValue parsed;
    const VError parseError = parsed.ParseFromString(text, false, false);
    if (parseError == VE_OK)
        out = parsed;
    return parseError;
}

VError IFile::SetContentAsString(const VString& text, CharSet charSet, ECarriageReturnMode mode, bool withBOM) const
{
    StErrorContextInstaller errors(true, false);
    VString converted(text);
    converted.ConvertCarriageReturns(mode);
    StStringConverter<char> bytes(converted, charSet, eCRM_NATIVE);
    if (!bytes.IsOK()) {
        _ThrowError(VE_STREAM_NO_TEXT_CONVERTER);
        return errors.GetLastError();
    }
    size_t bomBytes = 0;
    const uint8* bom = withBOM ? VTextConverters::GetBOMForCharSet(charSet, &bomBytes) : nullptr;
    if (bytes.GetSize() == 0 || bom == nullptr || bomBytes == 0) {
        SetContent(bytes.GetCPointer(), bytes.GetSize());
        return errors.GetLastError();
    }
    VMemoryBuffer<> block;
    if (!block.AddData(bom, bomBytes) || !block.AddData(bytes.GetCPointer(), bytes.GetSize())) {
        _ThrowError(VE_MEMORY_FULL);
        return errors.GetLastError();
    }
    SetContent(block.GetDataPtr(), static_cast<size_t>(block.GetDataSize()));
    return errors.GetLastError();
}

VError IFile::SetContentAsJSON(const VJSONValue& value, CharSet charSet, ECarriageReturnMode mode, bool withBOM) const
{
    VString text;
    const VError error = value.Stringify(text, 9);
    if (error != VE_OK)
        return error;
    return SetContentAsString(text, charSet, mode, withBOM);
}

}  // namespace vemo
