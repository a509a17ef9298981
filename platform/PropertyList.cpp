/*
 * Turns property-list XML into a map from top-level keys to the text of their scalar values, and
 * reads size-limited regular files whole. Parsing is one forward pass: a cursor moves over the
 * text, and the parser alternates between reading character data up to the next '<' and reading
 * the tag there. The first failed step ends the parse with nullopt, so a partly filled list is
 * never returned. Reading from disk first gathers all the bytes under a limit, then hands them to
 * the same parser.
 */
#include "platform/PropertyList.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>

#include "platform/SystemErrorText.h"
#include "platform/UTF8.h"

namespace vemo::platform {

namespace {

// A minimal XML tokenizer over the plist grammar: elements, text, comments,
// processing instructions and the DOCTYPE declaration.
class PlistReader {
public:
    explicit PlistReader(std::string_view text) : fText(text) {}

    struct Tag {
        std::string name;
        bool closing = false;
        bool empty = false;  // <true/>
    };

    // Skips white space, comments, declarations and processing instructions.
    bool SkipMisc()
    {
        for (;;) {
            SkipSpace();
            // The order of the tests matters: "<!--" also starts with "<!", and a comment such as
            // "<!-- a > b -->" would end at its inner '>' if the declaration branch took it.
            if (Starts("<!--")) {
                if (!SkipPast("-->"))
                    return false;
            } else if (Starts("<?")) {
                if (!SkipPast("?>"))
                    return false;
            } else if (Starts("<!")) {
                if (!SkipPast(">"))
                    return false;
            } else {
                return true;
            }
        }
    }

    // Reads one tag and leaves the cursor just behind its '>', so character data that follows is
    // kept with its leading spaces. Fails at the end of the text, on an empty name or on an
    // unclosed quote.
    bool ReadTag(Tag& tag)
    {
        if (!SkipMisc() || !Starts("<"))
            return false;
        ++fPos;
        // Callers reuse one Tag for many reads, so flags left from the tag before must be cleared.
        tag = Tag{};
        if (fPos < fText.size() && fText[fPos] == '/') {
            tag.closing = true;
            ++fPos;
        }
        size_t start = fPos;
        while (fPos < fText.size() &&
               (std::isalnum(static_cast<unsigned char>(fText[fPos])) || fText[fPos] == '-' || fText[fPos] == '_'))
            ++fPos;
        tag.name.assign(fText.substr(start, fPos - start));
        if (tag.name.empty())
            return false;
        // Attributes (version="1.0") are skipped; quoted values may hold '>'.
        while (fPos < fText.size() && fText[fPos] != '>') {
            const char c = fText[fPos];
            if (c == '"' || c == '\'') {
                const size_t close = fText.find(c, fPos + 1);
                if (close == std::string_view::npos)
                    return false;
                fPos = close + 1;
                continue;
            }
            // Only a '/' directly before '>' marks an empty element. Quoted values were jumped
            // over above, so a "/>" inside an attribute does not count.
            if (c == '/' && fPos + 1 < fText.size() && fText[fPos + 1] == '>')
                tag.empty = true;
            ++fPos;
        }
        if (fPos >= fText.size())
            return false;
        ++fPos;
        return true;
    }

    // Reads character data up to the next '<', decoding entities and CDATA.
    bool ReadText(std::string& out)
    {
        out.clear();
        while (fPos < fText.size()) {
            if (Starts("<![CDATA[")) {
                const size_t end = fText.find("]]>", fPos + 9);
                if (end == std::string_view::npos)
                    return false;
                out.append(fText.substr(fPos + 9, end - fPos - 9));
                fPos = end + 3;
                continue;
            }
            if (Starts("<!--")) {
                if (!SkipPast("-->"))
                    return false;
                continue;
            }
            const char c = fText[fPos];
            if (c == '<')
                return true;
            if (c == '&') {
                if (!ReadEntity(out))
                    return false;
                continue;
            }
            out.push_back(c);
            ++fPos;
        }
        return false;
    }

    // Skips one value whose opening tag has just been read.
    bool SkipValue(const Tag& open)
    {
        if (open.empty)
            return true;
        int depth = 1;
        while (depth > 0) {
            std::string ignored;
            if (!ReadText(ignored))
                return false;
            Tag tag;
            if (!ReadTag(tag))
                return false;
            if (tag.closing)
                --depth;
            else if (!tag.empty)
                ++depth;
        }
        return true;
    }

private:
    bool Starts(std::string_view s) const { return fText.substr(fPos, s.size()) == s; }

    void SkipSpace()
    {
        while (fPos < fText.size() && std::isspace(static_cast<unsigned char>(fText[fPos])))
            ++fPos;
    }

    bool SkipPast(std::string_view end)
    {
        const size_t found = fText.find(end, fPos);
        if (found == std::string_view::npos)
            return false;
        fPos = found + end.size();
        return true;
    }

    bool ReadEntity(std::string& out)
    {
        // The distance limit allows at most 11 characters between '&' and ';', so a stray '&' is
        // refused instead of pairing with a distant semicolon.
        const size_t semi = fText.find(';', fPos);
        if (semi == std::string_view::npos || semi - fPos > 12)
            return false;
        const std::string_view name = fText.substr(fPos + 1, semi - fPos - 1);
        fPos = semi + 1;
        if (name == "amp")
            out.push_back('&');
        else if (name == "lt")
            out.push_back('<');
        else if (name == "gt")
            out.push_back('>');
        else if (name == "quot")
            out.push_back('"');
        else if (name == "apos")
            out.push_back('\'');
        else if (name.size() > 1 && name[0] == '#') {
            // For "&#x41;" the name is "#x41", the digits are "41" and base 16 gives 65, the
            // letter A.
            const bool hex = name[1] == 'x' || name[1] == 'X';
            const std::string digits(name.substr(hex ? 2 : 1));
            if (digits.empty())
                return false;
            size_t used = 0;
            unsigned long cp = 0;
            // std::stoul throws when it finds no number or one too large; both become an ordinary
            // parse failure.
            try {
                cp = std::stoul(digits, &used, hex ? 16 : 10);
            } catch (...) {
                return false;
            }
            // A partial conversion such as "65z" stops after two characters and is refused. Zero,
            // surrogates and values above 0x10FFFF are refused too.
            if (used != digits.size() || cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
                return false;
            AppendUTF8(out, static_cast<char32_t>(cp));
        } else {
            return false;
        }
        return true;
    }

    // A view, not a copy: the text must outlive the reader.
    std::string_view fText;
    // Never passes the end of fText; substr in Starts would throw std::out_of_range if it did.
    size_t fPos = 0;
};

// Elements whose text is stored as written; "data" therefore stays in its encoded form.
bool IsScalar(const std::string& name)
{
    return name == "string" || name == "integer" || name == "real" || name == "date" || name == "data";
}

}  // namespace

std::optional<PropertyList> PropertyList::Parse(std::string_view xml)
{
    PlistReader reader(xml);
    PlistReader::Tag tag;
    if (!reader.ReadTag(tag) || tag.closing || tag.name != "plist" || tag.empty)
        return std::nullopt;
    if (!reader.ReadTag(tag) || tag.closing || tag.name != "dict")
        return std::nullopt;

    PropertyList list;
    if (tag.empty)
        return list;
    for (;;) {
        // Text between the elements of the dictionary is read only to reach the next tag, then
        // dropped.
        std::string ignored;
        if (!reader.ReadText(ignored) || !reader.ReadTag(tag))
            return std::nullopt;
        if (tag.closing) {
            if (tag.name != "dict")
                return std::nullopt;
            break;
        }
        if (tag.name != "key" || tag.empty)
            return std::nullopt;
        std::string key;
        if (!reader.ReadText(key) || !reader.ReadTag(tag) || !tag.closing || tag.name != "key")
            return std::nullopt;

        if (!reader.ReadText(ignored) || !reader.ReadTag(tag) || tag.closing)
            return std::nullopt;
        if (tag.name == "true" || tag.name == "false") {
            // Accepts the long form <true></true> as well as <true/>.
            if (!tag.empty && !reader.SkipValue(tag))
                return std::nullopt;
            list.fValues.insert_or_assign(key, tag.name);
        } else if (IsScalar(tag.name)) {
            std::string value;
            if (!tag.empty) {
                // The next ReadTag overwrites tag, so the opening name is copied to compare with
                // the closing one.
                const std::string name = tag.name;
                if (!reader.ReadText(value) || !reader.ReadTag(tag) || !tag.closing || tag.name != name)
                    return std::nullopt;
            }
            list.fValues.insert_or_assign(key, std::move(value));
        } else if (tag.name == "dict" || tag.name == "array") {
            if (!reader.SkipValue(tag))
                return std::nullopt;
            // The last entry for a repeated key decides: a scalar stored earlier must not survive
            // when the key comes again with a container.
            list.fValues.erase(key);
        } else {
            return std::nullopt;
        }
    }
    return list;
}

bool ReadRegularFile(const std::string& path, std::size_t limit, std::string& bytes, std::string* error)
{
    bytes.clear();
    // Every failure goes through here, so the caller never sees a partly read file in bytes.
    const auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        bytes.clear();
        return false;
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return fail(PosixErrorText(errno));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return fail(PosixErrorText(errno));
    if (!S_ISREG(info.st_mode))
        return fail("not a regular file");
    // Refuses an oversized file before any buffer is allocated for it. The size is only a first
    // estimate, since the file can change while it is read.
    if (info.st_size < 0 || static_cast<unsigned long long>(info.st_size) > limit)
        return fail("larger than " + std::to_string(limit) + " bytes");
    bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    // One byte past the limit tells a file that grew beyond it.
    const std::size_t room = limit < SIZE_MAX ? limit + 1 : limit;
    for (;;) {
        // A full buffer must grow before the next read, because a read of zero bytes would look
        // like the end of the file. With a limit of 1000 and a file of 100 bytes, the buffer grows
        // from 100 to 1001, the next read returns 0, and the result is cut back to 100.
        if (done == bytes.size()) {
            if (done > limit)
                return fail("larger than " + std::to_string(limit) + " bytes");
            bytes.resize(std::min(room, std::max<std::size_t>(done * 2, done + 4096)));
        }
        const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return fail(PosixErrorText(errno));
        }
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    return true;
}

std::optional<PropertyList> PropertyList::ReadFile(const std::string& path, std::string* error)
{
    std::string content;
    if (!ReadRegularFile(path, kPropertyListLimit, content, error))
        return std::nullopt;
    std::optional<PropertyList> list = Parse(content);
    // A read failure has already set its own reason; this one covers only text that did not parse.
    if (!list && error)
        *error = "no property list";
    return list;
}

std::optional<std::string> PropertyList::GetString(std::string_view key) const
{
    const auto found = fValues.find(key);
    if (found == fValues.end())
        return std::nullopt;
    return found->second;
}

}  // namespace vemo::platform
