#pragma once
// The system's registry of document types: the freedesktop.org shared MIME
// database (/usr/share/mime, package shared-mime-info). A type is named by
// its MIME type ("text/plain"); its extensions come from the database's
// filename patterns, its parents from its subclass lines (and the implicit
// parents: text/plain of every text type, application/octet-stream of every
// type but the inode ones). Aliases lead to their canonical type.

#include <string>
#include <vector>

namespace vemo::platform {

struct TypeDeclaration {
    std::string id;                       // the canonical MIME type
    std::string description;              // the untranslated comment
    std::vector<std::string> extensions;  // preferred first, without the dot
    std::vector<std::string> parents;     // the declared parents
};
// False when the database does not know the type.
bool DeclareType(const std::string& id, TypeDeclaration& out);
// The type the database prefers for a filename extension (compared ignoring
// ASCII case); empty when none.
std::string PreferredTypeForExtension(const std::string& extension);
// Whether type `a` is `b` or descends from it.
bool TypeConformsTo(const std::string& a, const std::string& b);

// Test seam: reads the database below `folder` from now on; empty goes back
// to the system's.
void SetTypeDatabaseForTests(std::string folder);

}  // namespace vemo::platform
