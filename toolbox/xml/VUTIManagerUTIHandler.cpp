/*
 * Collects one declaration into a new VUTI as its elements go by. A key's text gathers in
 * fLastKey, and the element that starts next decides what becomes of it: strings are read here,
 * while the conformance array and the tag dict go to handlers that fill the same VUTI. The
 * fOpenElements stack tells the end of an inner element from the end of the declaration, which is
 * when the type goes to the manager.
 */
#include "toolbox/xml/VUTIManagerUTIHandler.h"

#include "toolbox/xml/VUTI.h"
#include "toolbox/xml/VUTIManager.h"
#include "toolbox/xml/VUTIManagerUTIKeyArrayStringHandler.h"
#include "toolbox/xml/VUTIManagerUTIKeyUTISpecificationHandler.h"
#include "toolbox/xml/VUTIManagerXMLHandler.h"

namespace vemo {

namespace {

bool Is(const VString& text, const char* fixed)
{
    return VUTIManagerXMLHandler::Is(text, fixed);
}

}  // namespace

VUTIManagerUTIHandler::VUTIManagerUTIHandler(VUTIManager* manager) : fManager(manager), fUTI(new VUTI()) {}

VUTIManagerUTIHandler::~VUTIManagerUTIHandler()
{
    fUTI->Release();
}

IXMLHandler* VUTIManagerUTIHandler::StartElement(const VString& name)
{
    fCurrentElement = name;
    fOpenElements.push_back(name);
    IXMLHandler* result = nullptr;
    if (fLastKey.IsEmpty()) {
        fValueKey.Clear();
    } else if (Is(name, "string") && (Is(fLastKey, "UTTypeIdentifier") || Is(fLastKey, "UTTypeDescription"))) {
        fValueKey = fLastKey;
    } else if (Is(name, "array") && Is(fLastKey, "UTTypeConformsTo")) {
        result = new VUTIManagerUTIKeyArrayStringHandler(fUTI, fLastKey);
        // The array's end goes to the new handler, not to this one, so its entry must be taken off
        // or the declaration's own end would pass for an inner one.
        fOpenElements.pop_back();
    } else if (Is(name, "dict") && Is(fLastKey, "UTTypeTagSpecification")) {
        result = new VUTIManagerUTIKeyUTISpecificationHandler(fManager, fUTI);
        fOpenElements.pop_back();
    } else {
        fValueKey.Clear();
    }
    if (Is(name, "key") || Is(name, "string"))
        fInText = true;
    // A key counts only for the element right after it, so a string inside a skipped array finds
    // no key and its text is dropped.
    fLastKey.Clear();
    if (result == nullptr) {
        Retain();
        result = this;
    }
    return result;
}

void VUTIManagerUTIHandler::SetText(const VString& text)
{
    if (text.IsEmpty() || !fInText)
        return;
    if (Is(fCurrentElement, "key")) {
        fLastKey.AppendString(text);
    } else if (Is(fCurrentElement, "string")) {
        if (Is(fValueKey, "UTTypeIdentifier")) {
            // Text may come in pieces, so each is added to what the type already holds: "public."
            // and then "text" give "public.text".
            VString identifier = fUTI->GetIdentifier();
            identifier.AppendString(text);
            fUTI->SetIdentifier(identifier);
        } else if (Is(fValueKey, "UTTypeDescription")) {
            VString description = fUTI->GetDescription();
            description.AppendString(text);
            fUTI->SetDescription(description);
        }
    }
}

void VUTIManagerUTIHandler::EndElement(const VString& /*name*/)
{
    if (!fOpenElements.empty()) {
        fInText = false;
        fOpenElements.pop_back();
        return;
    }
    if (fManager != nullptr)
        fManager->AddNewUTI(fUTI);
    fInText = false;
}

}  // namespace vemo
