/*
 * Walks a property list with one object for its elements until an array follows one of the two
 * wanted keys, then hands that array to a VUTIManagerArrayHandler with the same manager.
 */
#include "toolbox/xml/VUTIManagerXMLHandler.h"

#include "toolbox/xml/VUTIManagerArrayHandler.h"

namespace vemo {

bool VUTIManagerXMLHandler::Is(const VString& text, const char* fixed)
{
    return text.EqualToString(VString(fixed), false);
}

IXMLHandler* VUTIManagerXMLHandler::StartElement(const VString& name)
{
    if ((Is(fLastKey, "UTExportedTypeDeclarations") || Is(fLastKey, "UTImportedTypeDeclarations")) && Is(name, "array"))
        return new VUTIManagerArrayHandler(fManager);
    if (Is(name, "key"))
        fInKey = true;
    fCurrentElement = name;
    fLastKey.Clear();
    Retain();
    return this;
}

void VUTIManagerXMLHandler::SetText(const VString& text)
{
    // After a key has ended fCurrentElement still says "key", so fInKey is what keeps the white
    // space behind it out of fLastKey.
    if (!text.IsEmpty() && fInKey && Is(fCurrentElement, "key"))
        fLastKey.AppendString(text);
}

void VUTIManagerXMLHandler::EndElement(const VString& /*name*/)
{
    fInKey = false;
}

}  // namespace vemo
