// The parser's exports: its arguments and entries as JSON, and its options as
// the OPTIONS section of a manual page.

#include "toolbox/logging/VCommandLineParser.h"

namespace vemo {

using Private::CommandLineParser::VOptionBase;

namespace {

// Appends one line: the tabs, the parts, a line feed.
void AppendLine(VString& out, int tabs, std::initializer_list<VString> parts)
{
    for (int i = 0; i < tabs; ++i)
        out.AppendUniChar(u'\t');
    for (const VString& part : parts)
        out.AppendString(part);
    out.AppendUniChar(u'\n');
}

// The text JSON-escaped, without the quotes.
VString Escaped(const VString& text)
{
    VString escaped;
    text.GetJSONString(escaped, 0);
    return escaped;
}

// Escapes nothing: text that may hold quotes, backslashes or control characters must go through
// Escaped first. The option names are passed as they are.
VString Quoted(const VString& text)
{
    VString quoted("\"");
    quoted.AppendString(text);
    quoted.AppendUniChar(u'"');
    return quoted;
}

// The characters are dropped, not replaced by a space, so "a", a line feed and "b" give "ab". A
// manual page is read line by line, and a line feed inside a heading or a description would start
// a new line that could be taken for a request.
VString WithoutLineFeedsAndTabs(const VString& text)
{
    VString result;
    const UniChar* units = text.GetCPointer();
    for (int32 i = 0; i < text.GetLength(); ++i) {
        if (units[i] != u'\n' && units[i] != u'\t')
            result.AppendUniChar(units[i]);
    }
    return result;
}

}  // namespace

// Builds the text by hand, one AppendLine per line, with two objects, "arguments" and "options",
// each holding a count and a list. Hidden entries are written too, unlike in the manual page.
void VCommandLineParser::ExportAsJSON(VString* out) const
{
    if (out == nullptr)
        return;
    const std::vector<VString>& arguments = fInfos.GetArguments();
    const std::vector<VOptionBase*>& entries = fInfos.GetEntries();
    out->Clear();
    AppendLine(*out, 0, {VString("{")});
    AppendLine(*out, 1, {VString("\"arguments\": {")});
    AppendLine(*out, 2,
               {VString("\"count\": "), ToString(static_cast<unsigned long long>(arguments.size())), VString(",")});
    AppendLine(*out, 2, {VString("\"values\": [")});
    // JSON allows no comma after the last item, so with three arguments only the first two lines
    // get one.
    for (size_t i = 0; i < arguments.size(); ++i)
        AppendLine(*out, 3, {Quoted(Escaped(arguments[i])), VString(i + 1 < arguments.size() ? "," : "")});
    AppendLine(*out, 2, {VString("]")});
    AppendLine(*out, 1, {VString("},")});
    AppendLine(*out, 1, {VString("\"options\": {")});
    AppendLine(*out, 2,
               {VString("\"count\": "), ToString(static_cast<unsigned long long>(entries.size())), VString(",")});
    AppendLine(*out, 2, {VString("\"values\": [")});
    for (size_t i = 0; i < entries.size(); ++i) {
        const VOptionBase& entry = *entries[i];
        AppendLine(*out, 3, {VString("{")});
        // The members written before the last one can end with a comma without a test, because a
        // "paragraph" or a "description" always closes the object. A new member must therefore go
        // before those two.
        if (entry.HasShortName())
            AppendLine(*out, 4, {VString("\"shortName\": "), Quoted(VString(entry.GetShortName())), VString(",")});
        if (entry.IsParagraph()) {
            AppendLine(*out, 4, {VString("\"paragraph\": "), Quoted(Escaped(entry.GetDescription()))});
        } else {
            if (!entry.GetLongName().IsEmpty())
                AppendLine(*out, 4, {VString("\"longName\": "), Quoted(entry.GetLongName()), VString(",")});
            // Written only when true; a reader must take its absence as false.
            if (entry.TakesValue())
                AppendLine(*out, 4, {VString("\"requiresValue\": true,")});
            AppendLine(*out, 4, {VString("\"description\": "), Quoted(Escaped(entry.GetDescription()))});
        }
        AppendLine(*out, 3, {VString(i + 1 < entries.size() ? "}," : "}")});
    }
    AppendLine(*out, 2, {VString("]")});
    AppendLine(*out, 1, {VString("}")});
    AppendLine(*out, 0, {VString("}")});
}

void VCommandLineParser::ExportAsManPage(VString* out) const
{
    if (out == nullptr)
        return;
    AppendLine(*out, 0, {VString(".SH OPTIONS")});
    bool optionWritten = false;
    for (const VOptionBase* entry : fInfos.GetEntries()) {
        if (entry->IsHidden())
            continue;
        // A paragraph becomes a subsection heading (.SS). Hidden options do not set optionWritten,
        // so a paragraph that follows only hidden ones is left out as well.
        if (entry->IsParagraph()) {
            // Paragraphs before the first option are left out.
            if (optionWritten) {
                const VString text = WithoutLineFeedsAndTabs(entry->GetDescription());
                AppendLine(*out, 0, {VString(".SS "), Quoted(Escaped(text))});
            }
            continue;
        }
        const bool hasLong = !entry->GetLongName().IsEmpty();
        // The .BR request sets its arguments in bold and roman by turns. An option -o with the
        // long name output and a value gives .BR \-o ", " \-\-output=\fIVALUE\fR, so the comma is
        // roman and VALUE is italic. With both names the value is shown once, after the long one;
        // "\-" prints a real minus sign.
        VString names(".BR ");
        if (entry->HasShortName()) {
            names.AppendCString("\\-");
            names.AppendUniChar(entry->GetShortName());
            if (hasLong)
                names.AppendCString(" \", \" ");
            else if (entry->TakesValue())
                names.AppendCString(" \\fIVALUE\\fR");
        }
        if (hasLong) {
            names.AppendCString("\\-\\-");
            names.AppendString(entry->GetLongName());
            if (entry->TakesValue())
                names.AppendCString("=\\fIVALUE\\fR");
        }
        // The order is fixed by .TP: the next line is the tag, and the text after it is the
        // indented description.
        AppendLine(*out, 0, {VString(".TP")});
        AppendLine(*out, 0, {names});
        AppendLine(*out, 0, {WithoutLineFeedsAndTabs(entry->GetDescription())});
        optionWritten = true;
    }
}

}  // namespace vemo
