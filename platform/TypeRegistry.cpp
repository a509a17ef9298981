/*
 * Answers questions about MIME types from an index of one database folder, built at the first
 * query. The Database constructor reads the aliases, subclasses and globs2 files into maps, while
 * Knows and Description open a type's own XML file on demand. The public queries lock gMutex, get
 * the index from TheDatabase and work on it under that lock. The index is kept until
 * SetTypeDatabaseForTests drops it, so later edits to the three files go unseen until then.
 */
#include "platform/TypeRegistry.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>

namespace vemo::platform {

namespace {

std::string Lower(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

struct Pattern {
    int weight;
    size_t order;
    std::string type;
    std::string extension;
};

// The database as read once from its folder.
struct Database {
    std::map<std::string, std::string> aliases;                  // alias to canonical
    std::map<std::string, std::vector<std::string>> parents;     // type to parents
    std::map<std::string, std::vector<std::string>> extensions;  // type to extensions, preferred first
    std::map<std::string, std::string> byExtension;              // lower-case extension to preferred type
    std::set<std::string> types;                                 // every type named
    std::string folder;

    // A file that cannot be opened yields no entries, so a missing folder gives an empty index
    // rather than an error.
    explicit Database(std::string root) : folder(std::move(root))
    {
        std::ifstream aliasFile(folder + "/aliases");
        for (std::string alias, canonical; aliasFile >> alias >> canonical;)
            aliases.emplace(alias, canonical);
        std::ifstream subclassFile(folder + "/subclasses");
        for (std::string child, parent; subclassFile >> child >> parent;) {
            parents[child].push_back(parent);
            types.insert(child);
            types.insert(parent);
        }
        std::ifstream globs(folder + "/globs2");
        std::vector<Pattern> patterns;
        size_t order = 0;
        for (std::string line; std::getline(globs, line);) {
            if (line.empty() || line[0] == '#')
                continue;
            // The line "50:text/plain:*.txt" splits into weight 50, the type and the glob;
            // whatever follows a third colon is ignored.
            std::istringstream fields(line);
            std::string weight, type, glob;
            if (!std::getline(fields, weight, ':') || !std::getline(fields, type, ':') ||
                !std::getline(fields, glob, ':'))
                continue;
            // Recorded before the pattern is judged, so a type whose globs are all of another form
            // is still known.
            types.insert(type);
            // Only plain "*.ext" patterns name an extension.
            if (glob.size() < 3 || glob.compare(0, 2, "*.") != 0 || glob.find_first_of("*?[", 2) != std::string::npos)
                continue;
            // Inner dots stay: "*.tar.gz" gives "tar.gz".
            patterns.push_back({std::atoi(weight.c_str()), order++, type, glob.substr(2)});
        }
        // Stability matters: patterns of equal weight keep their file order, and the first one for
        // an extension wins below. Weights 50, 80, 50 come out as 80, then the two 50s as read.
        std::stable_sort(patterns.begin(), patterns.end(),
                         [](const Pattern& a, const Pattern& b) { return a.weight > b.weight; });
        for (const Pattern& pattern : patterns) {
            std::vector<std::string>& list = extensions[pattern.type];
            if (std::find(list.begin(), list.end(), pattern.extension) == list.end())
                list.push_back(pattern.extension);
            // emplace does not overwrite, so the heaviest pattern claims the extension. The key is
            // folded, while the type's own list keeps "C" and "c" apart.
            byExtension.emplace(Lower(pattern.extension), pattern.type);
        }
    }

    // Follows a single step: an alias of an alias is not resolved further. An unlisted name comes
    // back unchanged.
    std::string Canonical(const std::string& id) const
    {
        const auto found = aliases.find(id);
        return found == aliases.end() ? id : found->second;
    }

    bool Knows(const std::string& id) const
    {
        if (types.count(id) != 0)
            return true;
        std::ifstream declaration(folder + "/" + id + ".xml");
        return declaration.good();
    }

    // Translated comments carry a language attribute and so do not match the bare tag searched
    // for. XML escapes stay undecoded.
    std::string Description(const std::string& id) const
    {
        std::ifstream file(folder + "/" + id + ".xml");
        const std::string text((std::istreambuf_iterator<char>(file)), {});
        const size_t start = text.find("<comment>");
        if (start == std::string::npos)
            return {};
        const size_t end = text.find("</comment>", start);
        return end == std::string::npos ? std::string() : text.substr(start + 9, end - start - 9);
    }

    // The declared parents and the implicit ones.
    std::vector<std::string> AllParents(const std::string& id) const
    {
        std::vector<std::string> all;
        if (const auto found = parents.find(id); found != parents.end())
            all = found->second;
        if (id.compare(0, 5, "text/") == 0 && id != "text/plain")
            all.push_back("text/plain");
        if (id.find('/') != std::string::npos && id.compare(0, 6, "inode/") != 0 && id != "application/octet-stream")
            all.push_back("application/octet-stream");
        return all;
    }
};

std::mutex gMutex;
std::string gRoot;
std::unique_ptr<Database> gDatabase;

// The reference holds only while gMutex stays locked, since a reset destroys the index.
const Database& TheDatabase()
{
    // The caller holds gMutex.
    const std::string folder = gRoot.empty() ? std::string("/usr/share/mime") : gRoot;
    if (!gDatabase || gDatabase->folder != folder)
        gDatabase = std::make_unique<Database>(folder);
    return *gDatabase;
}

}  // namespace

bool DeclareType(const std::string& id, TypeDeclaration& out)
{
    std::lock_guard<std::mutex> lock(gMutex);
    const Database& database = TheDatabase();
    const std::string canonical = database.Canonical(id);
    // A MIME type is "media/subtype": nothing that could climb out of the
    // database's folder.
    const size_t slash = canonical.find('/');
    // Knows comes last because it builds a path from the name. The checks look at the resolved
    // name, so an alias's target is covered too.
    if (slash == 0 || slash == std::string::npos || canonical.find('/', slash + 1) != std::string::npos ||
        canonical.find("..") != std::string::npos || !database.Knows(canonical))
        return false;
    out = TypeDeclaration();
    out.id = canonical;
    out.description = database.Description(canonical);
    if (const auto found = database.extensions.find(canonical); found != database.extensions.end())
        out.extensions = found->second;
    if (const auto found = database.parents.find(canonical); found != database.parents.end())
        out.parents = found->second;
    return true;
}

std::string PreferredTypeForExtension(const std::string& extension)
{
    std::lock_guard<std::mutex> lock(gMutex);
    const Database& database = TheDatabase();
    const auto found = database.byExtension.find(Lower(extension));
    return found == database.byExtension.end() ? std::string() : found->second;
}

// Walks the parent graph depth first; seen keeps cycles and shared ancestors from being expanded
// twice. The type need not be known: "text/x-demo", with no entry at all, still reaches text/plain
// through its implicit parent.
bool TypeConformsTo(const std::string& a, const std::string& b)
{
    std::lock_guard<std::mutex> lock(gMutex);
    const Database& database = TheDatabase();
    const std::string target = database.Canonical(b);
    std::vector<std::string> pending = {database.Canonical(a)};
    std::set<std::string> seen;
    while (!pending.empty()) {
        const std::string type = pending.back();
        pending.pop_back();
        if (type == target)
            return true;
        if (!seen.insert(type).second)
            continue;
        // The target is canonical, so parents must be too before they can compare equal.
        for (const std::string& parent : database.AllParents(type))
            pending.push_back(database.Canonical(parent));
    }
    return false;
}

void SetTypeDatabaseForTests(std::string folder)
{
    std::lock_guard<std::mutex> lock(gMutex);
    gRoot = std::move(folder);
    gDatabase.reset();
}

}  // namespace vemo::platform
