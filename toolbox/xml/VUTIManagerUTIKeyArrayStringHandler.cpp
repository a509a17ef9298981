/*
 * Reads the strings of one array and adds each to a shared VUTI, as a parent, an extension, an OS
 * type or a MIME type according to the key given at construction. StartElement returns the same
 * object, so it sees the ends of the strings and of the array. Text pieces gather in the buffer
 * for that key, and EndElement delivers and empties it.
 */
#include "toolbox/xml/VUTIManagerUTIKeyArrayStringHandler.h"

#include "toolbox/xml/VUTI.h"
#include "toolbox/xml/VUTIManagerXMLHandler.h"

namespace vemo {

namespace {

bool Is(const VString& text, const char* fixed)
{
    return VUTIManagerXMLHandler::Is(text, fixed);
}

}  // namespace

VUTIManagerUTIKeyArrayStringHandler::VUTIManagerUTIKeyArrayStringHandler(VUTI* uti, const VString& key)
    : fUTI(uti), fKey(key)
{
    fUTI->Retain();
}

VUTIManagerUTIKeyArrayStringHandler::~VUTIManagerUTIKeyArrayStringHandler()
{
    fUTI->Release();
}

IXMLHandler* VUTIManagerUTIKeyArrayStringHandler::StartElement(const VString& name)
{
    if (Is(name, "string"))
        fInText = true;
    fCurrentElement = name;
    Retain();
    return this;
}

void VUTIManagerUTIKeyArrayStringHandler::SetText(const VString& text)
{
    if (text.IsEmpty() || !fInText || !Is(fCurrentElement, "string"))
        return;
    if (Is(fKey, "UTTypeConformsTo"))
        fConformsTo.AppendString(text);
    else if (Is(fKey, "public.filename-extension"))
        fExtension.AppendString(text);
    else if (Is(fKey, "com.apple.ostype"))
        fOSType.AppendString(text);
    else if (Is(fKey, "public.mime-type"))
        fMIMEType.AppendString(text);
}

void VUTIManagerUTIKeyArrayStringHandler::EndElement(const VString& /*name*/)
{
    if (Is(fCurrentElement, "string")) {
        if (Is(fKey, "UTTypeConformsTo") && !fConformsTo.IsEmpty()) {
            auto* parent = new VUTI();
            parent->SetTemporary(true);
            parent->SetIdentifier(fConformsTo);
            fUTI->AddParentUTI(parent);
            // Gives up the reference from new, so the parent lives on only through what
            // AddParentUTI keeps.
            parent->Release();
        } else if (Is(fKey, "public.filename-extension") && !fExtension.IsEmpty()) {
            fUTI->AddExtension(fExtension);
        } else if (Is(fKey, "com.apple.ostype") && !fOSType.IsEmpty()) {
            fUTI->AddOSType(fOSType);
        } else if (Is(fKey, "public.mime-type") && !fMIMEType.IsEmpty()) {
            fUTI->AddMIMEType(fMIMEType);
        }
    }
    // Emptied at every end: fCurrentElement still says "string" when the array itself ends, and
    // only the empty buffer keeps the last entry from being added twice.
    fConformsTo.Clear();
    fExtension.Clear();
    fOSType.Clear();
    fMIMEType.Clear();
    fInText = false;
}

}  // namespace vemo
