/*
 * Reads a tag dict into a shared VUTI. A key's text gathers in fLastKey and holds for the next
 * element alone: a string is read here into the buffer of its tag class, while an array goes to a
 * VUTIManagerUTIKeyArrayStringHandler that gets the key and the same type. EndElement then adds
 * the gathered tag.
 */
#include "toolbox/xml/VUTIManagerUTIKeyUTISpecificationHandler.h"

#include "toolbox/xml/VUTI.h"
#include "toolbox/xml/VUTIManagerUTIKeyArrayStringHandler.h"
#include "toolbox/xml/VUTIManagerXMLHandler.h"

namespace vemo {

namespace {

bool Is(const VString& text, const char* fixed)
{
    return VUTIManagerXMLHandler::Is(text, fixed);
}

}  // namespace

VUTIManagerUTIKeyUTISpecificationHandler::VUTIManagerUTIKeyUTISpecificationHandler(VUTIManager* manager, VUTI* uti)
    : fManager(manager), fUTI(uti)
{
    fUTI->Retain();
}

VUTIManagerUTIKeyUTISpecificationHandler::~VUTIManagerUTIKeyUTISpecificationHandler()
{
    fUTI->Release();
}

IXMLHandler* VUTIManagerUTIKeyUTISpecificationHandler::StartElement(const VString& name)
{
    fCurrentElement = name;
    if (Is(name, "key") || Is(name, "string"))
        fInText = true;
    IXMLHandler* result = nullptr;
    if (Is(name, "string") && !fLastKey.IsEmpty()) {
        // Another class clears fTagClass, so that its string is not stored under the class of an
        // earlier key.
        if (Is(fLastKey, "public.filename-extension") || Is(fLastKey, "public.mime-type") ||
            Is(fLastKey, "com.apple.ostype"))
            fTagClass = fLastKey;
        else
            fTagClass.Clear();
    } else if (Is(name, "array") && !fLastKey.IsEmpty()) {
        result = new VUTIManagerUTIKeyArrayStringHandler(fUTI, fLastKey);
    }
    fLastKey.Clear();
    if (result == nullptr) {
        Retain();
        result = this;
    }
    return result;
}

void VUTIManagerUTIKeyUTISpecificationHandler::SetText(const VString& text)
{
    if (text.IsEmpty() || !fInText)
        return;
    if (Is(fCurrentElement, "key")) {
        fLastKey.AppendString(text);
    } else if (Is(fCurrentElement, "string")) {
        if (Is(fTagClass, "public.filename-extension"))
            fExtension.AppendString(text);
        else if (Is(fTagClass, "com.apple.ostype"))
            fOSType.AppendString(text);
        else if (Is(fTagClass, "public.mime-type"))
            fMIMEType.AppendString(text);
    }
}

void VUTIManagerUTIKeyUTISpecificationHandler::EndElement(const VString& /*name*/)
{
    // In a regular dict at most one buffer holds text here, since a string has one tag class and
    // the buffers are cleared at each end. The end of a key finds all three empty and adds
    // nothing.
    if (!fExtension.IsEmpty())
        fUTI->AddExtension(fExtension);
    else if (!fOSType.IsEmpty())
        fUTI->AddOSType(fOSType);
    else if (!fMIMEType.IsEmpty())
        fUTI->AddMIMEType(fMIMEType);
    fInText = false;
    fExtension.Clear();
    fOSType.Clear();
    fMIMEType.Clear();
}

}  // namespace vemo
