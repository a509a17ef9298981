/*
 * Supplies the default behaviour of a handler of XML events: children get no handler, attributes
 * and text are dropped, and external entities are looked up in a folder set beforehand. Events
 * arrive as raw code units, which the default forms turn into strings for the simpler overloads,
 * so a subclass can override either level. A style-sheet instruction is split into names and
 * values, reported between a start and an end event.
 */
#include "toolbox/xml/IXMLHandler.h"

#include <xercesc/util/XMLChar.hpp>

#include "toolbox/files/VFile.h"
#include "toolbox/files/VFolder.h"
#include "toolbox/xml/VXMLParser.h"

namespace vemo {

namespace {

// One pair of enclosing quotes removed, then spaces and tabs at both ends.
void StripQuotesAndTrim(VString& word)
{
    // Positions count from 1. Only a matching pair is removed; for two quotes with nothing between
    // them the length becomes 0 and the loops below do nothing.
    const int32 length = word.GetLength();
    if (length >= 2) {
        const UniChar first = word.GetUniChar(1);
        const UniChar last = word.GetUniChar(length);
        if ((first == u'"' && last == u'"') || (first == u'\'' && last == u'\''))
            word.SubString(2, length - 2);
    }
    int32 begin = 1;
    int32 end = word.GetLength();
    while (begin <= end && (word.GetUniChar(begin) == u' ' || word.GetUniChar(begin) == u'\t'))
        ++begin;
    while (end >= begin && (word.GetUniChar(end) == u' ' || word.GetUniChar(end) == u'\t'))
        --end;
    // If only blanks are left, begin stops one past end and the length is 0.
    word.SubString(begin, end - begin + 1);
}

}  // namespace

IXMLHandler* IXMLHandler::StartElement(const VString& /*elementName*/)
{
    return nullptr;
}

void IXMLHandler::EndElement(const VString& /*elementName*/) {}

void IXMLHandler::SetAttribute(const VString& /*name*/, const VString& /*value*/) {}

void IXMLHandler::SetText(const VString& /*text*/) {}

// Names, values and text pieces are mostly short: strings with room of
// their own hold them without a block.
IXMLHandler* IXMLHandler::StartElementUnits(const UniChar* name, int32 length)
{
    // The string is a temporary that ends with the call, so an override that needs the name later
    // must keep a copy.
    return StartElement(VStr63(name, length));
}

void IXMLHandler::EndElementUnits(const UniChar* name, int32 length)
{
    EndElement(VStr63(name, length));
}

void IXMLHandler::SetAttributeUnits(const UniChar* name, int32 nameLength, const UniChar* value, int32 valueLength)
{
    SetAttribute(VStr63(name, nameLength), VStr63(value, valueLength));
}

void IXMLHandler::SetTextUnits(const UniChar* text, int32 length)
{
    SetText(VStr63(text, length));
}

bool IXMLHandler::ResolveEntity(const VString& systemID, VFilePath& file)
{
    return VXMLParser::ResolveEntityFromFolder(fEntitiesPathPrefix, fEntitiesFolder, systemID, file);
}

VFile* IXMLHandler::ResolveEntity(const VString& systemID)
{
    VFilePath file;
    return ResolveEntity(systemID, file) ? new VFile(file) : nullptr;
}

void IXMLHandler::processingInstruction(const VString& target, const VString& data)
{
    if (target.IsEmpty() || data.IsEmpty() || !target.EqualToString(VString("xml-stylesheet"), true))
        return;
    StartStyleSheet();
    VString name;
    VString word;
    // True from an equals sign until the value behind it is complete; it decides whether a
    // finished word is a name or a value.
    bool afterEquals = false;
    const UniChar* units = data.GetCPointer();
    const int32 length = data.GetLength();
    for (int32 i = 0; i < length; ++i) {
        const UniChar c = units[i];
        if (WCharIsSpace(c)) {
            if (word.IsEmpty())
                continue;
            StripQuotesAndTrim(word);
            if (afterEquals) {
                if (!name.IsEmpty())
                    SetStyleSheetAttribute(name, word);
                afterEquals = false;
            } else {
                name = word;
            }
            word.Clear();
        } else if (c == u'=') {
            // In href = "a.xsl" the space has already moved href into name, so an empty word must
            // not overwrite it.
            if (!word.IsEmpty())
                name = word;
            word.Clear();
            afterEquals = true;
        } else {
            word.AppendUniChar(c);
        }
    }
    // A last value with no space behind it is still pending when the loop ends. A trailing word
    // without an equals sign is dropped.
    if (!word.IsEmpty() && afterEquals) {
        StripQuotesAndTrim(word);
        if (!name.IsEmpty())
            SetStyleSheetAttribute(name, word);
    }
    EndStyleSheet();
}

void IXMLHandler::StartStyleSheet() {}

void IXMLHandler::SetStyleSheetAttribute(const VString& /*name*/, const VString& /*value*/) {}

void IXMLHandler::EndStyleSheet() {}

void IXMLHandler::SetEntitiesLocalFolder(const VString& pathPrefix, const VFilePath& folder)
{
    fEntitiesPathPrefix = pathPrefix;
    fEntitiesFolder = folder;
}

void IXMLHandler::SetEntitiesLocalFolder(const VString& pathPrefix, const VFolder* folder)
{
    SetEntitiesLocalFolder(pathPrefix, folder != nullptr ? folder->GetPath() : VFilePath());
}

bool IXMLHandler::WCharIsSpace(UniChar c)
{
    return c == 32 || c == 9 || c == 10 || c == 12 || c == 13;
}

bool IXMLHandler::IsXMLChar(UniChar c)
{
    // Looks at one unit alone: half of a surrogate pair answers false, though XML allows the
    // character the pair stands for.
    return XERCES_CPP_NAMESPACE::XMLChar1_0::isXMLChar(c);
}

}  // namespace vemo
