#pragma once
// A file seen through its interface: its content as bytes, deletion and
// size. The copy operations join it with the file copies.

#include <cstddef>

#include "toolbox/files/IFileSystemObject.h"
#include "toolbox/foundation/VMemoryBuffer.h"
#include "toolbox/foundation/VString.h"

namespace vemo {

class VJSONValue;

class IFile : public IFileSystemObject {
public:
    // The whole content.
    virtual VError GetContent(VMemoryBuffer<>& out) const = 0;
    // Up to `size` bytes from the start; outRead may be null.
    virtual VError GetData(void* buffer, size_t size, size_t* outRead) const = 0;
    // The file holds exactly these bytes afterwards; missing parent folders
    // are made.
    virtual VError SetContent(const void* data, size_t size) const = 0;
    virtual VError AppendContent(const void* data, size_t size) const = 0;
    virtual VError Delete() const = 0;
    virtual bool IsWritable() const = 0;
    virtual VError GetSize(int64* out) const = 0;

    // The file name without its extension.
    void GetNameWithoutExtension(VString& out) const override;
    // This file's content written into the destination; the first error.
    VError CopyContentTo(const IFile* destination) const;
    // The content as text in the character set (a byte-order mark wins),
    // line ends converted by `mode`; cleared when the file cannot be read.
    VError GetContentAsString(VString& out, CharSet charSet, ECarriageReturnMode mode) const;
    // Writes the text, line ends converted by `mode`, in the character set
    // with one SetContent; with `withBOM` the set's byte-order mark goes first
    // (an empty text makes an empty file, without a mark). A set that has no
    // converter gives VE_STREAM_NO_TEXT_CONVERTER and writes nothing.
    VError SetContentAsString(const VString& text, CharSet charSet, ECarriageReturnMode mode, bool withBOM) const;
    // The content as text, parsed as JSON; `out` is left when it cannot be
    // read or parsed.
    VError GetContentAsJSON(VJSONValue& out, CharSet charSet) const;
    // The value's pretty, quoted JSON text (Stringify with 9) as the content;
    // nothing is written when the value cannot be written as text.
    VError SetContentAsJSON(const VJSONValue& value, CharSet charSet, ECarriageReturnMode mode, bool withBOM) const;
};

}  // namespace vemo
