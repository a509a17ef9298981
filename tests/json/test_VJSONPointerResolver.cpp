/*
 * Checks how "$ref" objects are replaced by the values they point to, within one document and
 * across files. A resolver is built from a root document plus an optional folder, file system
 * namespace and file cache. ResolveOnePointer then puts the target of one reference into an output
 * value, while ResolveRecursively walks a value and replaces references in place. Failures are
 * gathered in the resolver's error list, which Codes and Property read back, so tests that need a
 * clean list make a new resolver for each case.
 */
#include "toolbox/json/VJSONPointerResolver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/json/JSONTestText.h"
#include "tests/support/TempFolder.h"
#include "toolbox/files/VFile.h"
#include "toolbox/files/VFileSystemNamespace.h"
#include "toolbox/files/VFolder.h"
#include "toolbox/json/VJSONArray.h"
#include "toolbox/json/VJSONFileCache.h"
#include "toolbox/json/VJSONImporter.h"
#include "toolbox/json/VJSONObject.h"

namespace vemo {
namespace {

VJSONValue Parse(const char* text)
{
    VJSONValue value;
    // A parse failure is recorded with the offending text but does not stop the test, which goes
    // on with whatever the value then holds.
    EXPECT_EQ(VJSONImporter::ParseString(VString(text), value, 0x3), VE_OK) << text;
    return value;
}

VJSONValue Reference(const char* text)
{
    VJSONValue reference(JSON_object);
    // The reference is built in code rather than parsed, so the text needs no JSON escaping and
    // the property name is the resolver's own constant.
    reference.SetProperty(VJSONPointerResolver::sRefPropertyName, VJSONValue(VString(text)));
    return reference;
}

// The codes of the resolver's error entries, in order.
std::vector<int> Codes(const VJSONPointerResolver& resolver)
{
    std::vector<int> codes;
    // The list may be null, in which case the result is empty just as for a list without entries.
    if (const VJSONArray* errors = resolver.GetErrors()) {
        for (size_t i = 0; i < errors->GetCount(); ++i)
            codes.push_back(static_cast<int>(errors->GetAt(i).GetProperty(VString("code")).GetNumber()));
    }
    return codes;
}

std::string Property(const VJSONPointerResolver& resolver, size_t index, const char* name)
{
    // Needs an existing entry at this index, as the list is dereferenced directly. The row loop
    // below therefore asks for details only where codes are expected.
    return test::TextOf(resolver.GetErrors()->GetAt(index).GetProperty(VString(name)));
}

VFolder* RetainFolder(const std::filesystem::path& path)
{
    // A path such as temp.Path() / "root" ends without a slash, so one is added to make it a
    // folder path. Each caller hands the new object straight to a VRefPtr.
    return new VFolder(VFilePath(VString((path.string() + "/").c_str()), FPS_POSIX));
}

TEST(VJSONPointerResolver, Pointers)
{
    // The names are chosen to exercise the escapes: "b/c" can only be written as "b~1c", the empty
    // name is reached by "#/", and "~1" is written as "~01". The reference under "p" points to a
    // place below itself.
    const VJSONValue document =
        Parse(R"({"a":[{"b/c":5}],"":7,"~1":8,"arr":[1,2,3],"n":1,"p":{"$ref":"#/p/x"}})");
    // "#/a/0/b~1c" goes to the array "a", its element 0, then the name "b/c", and finds 5. An
    // index must be in plain decimal form: "01" gives 907, while 5 is well formed but past the end
    // of three elements and gives 906. The very long index also gives 906, so it must not wrap
    // round to a small number.
    const struct {
        const char* reference;
        bool nested;
        const char* result;  // JSONText, "undefined" when it failed
        std::vector<int> codes;
    } rows[] = {
        {"#/a/0/b~1c", false, "5", {}},
        {"#/", false, "7", {}},
        {"#/~01", false, "8", {}},  // '~01' is '~1', not '/'
        {"#/arr/0", false, "1", {}},
        {"#/arr/01", false, "undefined", {907}},
        {"#/arr/", false, "undefined", {907}},
        {"#/arr/x", false, "undefined", {907}},
        {"#/arr/-", false, "undefined", {909}},
        {"#/arr/5", false, "undefined", {906}},
        {"#/arr/99999999999999999999999", false, "undefined", {906}},
        {"#a/b", false, "undefined", {907}},
        {"#/missing", false, "undefined", {906}},
        {"#/n/x", false, "undefined", {910}},
        {"hTTp://host/doc.json#/a", false, "undefined", {909}},
        {" https:x", false, "undefined", {909}},
        {"file:/etc/passwd", false, "undefined", {909}},
        {"/abs.json#/a", false, "undefined", {913}},
        {"rel.json#/a", false, "undefined", {913}},  // no folder to read it from
        // The inner reference meets itself, then the outer walk finds nothing.
        {"#/p/x", true, "undefined", {908, 906}},
    };
    for (const auto& row : rows) {
        // Without a folder, namespace or cache only references into the document can succeed. A
        // new resolver per row keeps one row's errors out of the next.
        VRefPtr<VJSONPointerResolver> resolver(new VJSONPointerResolver(document, nullptr, nullptr, nullptr));
        VJSONValue reference = Reference(row.reference);
        VJSONValue out;
        // True says that the object was a reference, not that it was resolved; the failing rows
        // return true as well. Failure shows in the undefined output and in the error list.
        EXPECT_TRUE(resolver->ResolveOnePointer(reference.GetObject(), row.nested, out)) << row.reference;
        EXPECT_EQ(test::JSONText(out), row.result) << row.reference;
        EXPECT_EQ(Codes(*resolver), row.codes) << row.reference;
        if (!row.codes.empty()) {
            EXPECT_EQ(Property(*resolver, 0, "component"), "vemo") << row.reference;
            // Only the first entry is examined. In the "#/p/x" row that may be the inner
            // reference's entry, but both references have the same text, so the check holds either
            // way.
            EXPECT_EQ(Property(*resolver, 0, "pointerURI"), row.reference) << row.reference;
            EXPECT_FALSE(Property(*resolver, 0, "message").empty()) << row.reference;
        }
    }
    // "/abs.json" names no file without a namespace: the path is reported
    // as given.
    VRefPtr<VJSONPointerResolver> resolver(new VJSONPointerResolver(document, nullptr, nullptr, nullptr));
    VJSONValue out;
    // The temporary VJSONValue keeps the reference object alive until the end of the full
    // expression, which covers the call.
    resolver->ResolveOnePointer(Reference("/abs.json").GetObject(), false, out);
    EXPECT_EQ(Property(*resolver, 0, "referredPath"), "/abs.json");

    // '#' is the document itself; an object whose "$ref" is no text is no
    // reference.
    EXPECT_TRUE(resolver->ResolveOnePointer(Reference("#").GetObject(), false, out));
    // Comparing object pointers shows that "#" yields the document's own object and not a copy.
    EXPECT_EQ(out.GetObject(), document.GetObject());
    VJSONValue number = Parse(R"({"$ref":1})");
    EXPECT_FALSE(resolver->ResolveOnePointer(number.GetObject(), false, out));
    // An object that is no reference comes back unchanged in the output, so a caller can use the
    // output whatever the return value.
    EXPECT_EQ(out.GetObject(), number.GetObject());
    document.GetObject()->ClearInternalProperties();
}

TEST(VJSONPointerResolver, PatchMergesOverTheTarget)
{
    VJSONValue document = Parse(R"({"base":{"x":1,"y":1},"r":{"$ref":"#/base","y":2},"s":{"$ref":"#/base"},)"
                                R"("list":[{"$ref":"#/base/x"},{"$ref":"#/none"}]})");
    VRefPtr<VJSONPointerResolver> resolver(new VJSONPointerResolver(document, nullptr, nullptr, nullptr));
    // The true argument turns merging on. For "r" the target gives x 1 and y 1, then the
    // reference's own y 2 goes over it, making {"x":1,"y":2}.
    resolver->ResolveRecursively(document, true, nullptr);
    EXPECT_EQ(test::JSONText(document.GetProperty(VString("r"))), R"({"x":1,"y":2})");
    // The target has to stay as it was. Merging into it directly would also change what "s" sees,
    // since "s" becomes this same object.
    EXPECT_EQ(test::JSONText(document.GetProperty(VString("base"))), R"({"x":1,"y":1})");
    // A reference with no other property becomes its target itself.
    EXPECT_EQ(document.GetProperty(VString("s")).GetObject(), document.GetProperty(VString("base")).GetObject());
    // In arrays an unresolved reference becomes undefined.
    EXPECT_EQ(test::JSONText(document.GetProperty(VString("list"))), "[1,undefined]");
    // Only "#/none" fails. The other array element leads to the number 1, so a target need not be
    // an object even with merging on.
    EXPECT_EQ(Codes(*resolver), std::vector<int>{906});
}

// A reference whose target is itself a reference ends at the value the
// chain leads to, whatever the order the walk meets them in; a chain that
// comes back to itself is a cycle.
TEST(VJSONPointerResolver, ChainsOfReferencesEndAtTheirValue)
{
    // In the merging row, "b" first becomes "c" with y set to 2, giving x 0, y 2, z 0. "a" then
    // puts its x 1 over that result and ends as x 1, y 2, z 0. In the row that ends at nothing,
    // both links fail and each adds its own 906, while the reference objects stay where they were.
    const struct {
        const char* document;
        bool patch;
        const char* resolved;
        std::vector<int> codes;
    } rows[] = {
        {R"({"a":{"$ref":"#/b"},"b":{"$ref":"#/c"},"c":5})", false, R"({"a":5,"b":5,"c":5})", {}},
        {R"({"a":{"$ref":"#/b"},"b":{"$ref":"#/c"},"c":{"v":1}})",
         false,
         R"({"a":{"v":1},"b":{"v":1},"c":{"v":1}})",
         {}},
        {R"({"list":[{"$ref":"#/b"}],"b":{"$ref":"#/c"},"c":"end"})",
         false,
         R"({"list":["end"],"b":"end","c":"end"})",
         {}},
        // With patch, each link's own properties go over what it leads to.
        {R"({"a":{"$ref":"#/b","x":1},"b":{"$ref":"#/c","y":2},"c":{"x":0,"y":0,"z":0}})",
         true,
         R"({"a":{"x":1,"y":2,"z":0},"b":{"x":0,"y":2,"z":0},"c":{"x":0,"y":0,"z":0}})",
         {}},
        // A chain that ends at nothing.
        {R"({"a":{"$ref":"#/b"},"b":{"$ref":"#/none"}})",
         false,
         R"({"a":{"$ref":"#/b"},"b":{"$ref":"#/none"}})",
         {906, 906}},
        // Two references that lead to each other.
        {R"({"a":{"$ref":"#/b"},"b":{"$ref":"#/a"}})", false, "", {908}},
        {R"({"a":{"$ref":"#/b","x":1},"b":{"$ref":"#/a","y":2}})", true, "", {908}},
    };
    for (const auto& row : rows) {
        VJSONValue document = Parse(row.document);
        VRefPtr<VJSONPointerResolver> resolver(new VJSONPointerResolver(document, nullptr, nullptr, nullptr));
        resolver->ResolveRecursively(document, row.patch, nullptr);
        const std::string text = test::JSONText(document);
        // An empty expected text means the result is not compared. The two cycle rows use this, as
        // they fix only that the cycle is reported.
        if (*row.resolved != 0) {
            EXPECT_EQ(text, row.resolved) << row.document;
        }
        std::vector<int> codes = Codes(*resolver);
        // For a cycle it is enough that 908 occurs somewhere, so further entries are allowed. The
        // other rows compare the whole list, including order and repeats.
        if (row.codes == std::vector<int>{908}) {
            EXPECT_NE(std::find(codes.begin(), codes.end(), 908), codes.end()) << row.document << " " << text;
        } else {
            EXPECT_EQ(codes, row.codes) << row.document;
        }
        document.GetObject()->ClearInternalProperties();
    }
}

TEST(VJSONPointerResolver, ReferencesAcrossFiles)
{
    test::TempFolder temp;
    // The six references cover a nested file, the same file in another spelling, a loop through
    // two files, malformed JSON, an absent file and an absolute path.
    temp.Write("main.json", R"({"ext":{"$ref":"sub/other.json#/v"},"same":{"$ref":"SUB/OTHER.json#/z"},)"
                            R"("loop":{"$ref":"loop.json#/a"},"broken":{"$ref":"bad.json"},)"
                            R"("absent":{"$ref":"none.json#/x"},"abs":{"$ref":"/etc/hostname"}})");
    // "#/z" must be looked up in this file, where it is 42; main.json has no "z". "../leaf.json"
    // starts from the folder "sub" and names a whole file, as it has no "#" part.
    temp.Write("sub/other.json", R"({"v":{"w":{"$ref":"#/z"},"up":{"$ref":"../leaf.json"}},"z":42})");
    temp.Write("leaf.json", R"("leaf")");
    // The loop runs from "loop" in main.json to "a" here and back to "loop" in main.json, so it
    // can only be noticed across resolvers, not within a single document.
    temp.Write("loop.json", R"({"a":{"$ref":"main.json#/loop"}})");
    temp.Write("bad.json", "{oops");
    VRefPtr<VFolder> folder(RetainFolder(temp.Path()));
    VRefPtr<VFile> mainFile(folder->RetainRelativeFile(VString("main.json"), FPS_POSIX));
    VJSONValue document;
    ASSERT_EQ(VJSONImporter::ParseFile(mainFile.Get(), document, 0x3), VE_OK);

    VRefPtr<VJSONFileCache> cache(new VJSONFileCache());
    // No namespace is given, so relative paths are taken from the folder and the absolute path
    // "/etc/hostname" is refused whether or not that file exists.
    VRefPtr<VJSONPointerResolver> resolver(new VJSONPointerResolver(document, folder.Get(), nullptr, cache.Get()));
    // The optional list collects the files met during the walk; the tests that pass nullptr do
    // without it.
    std::vector<VRefPtr<IFile>> files;
    resolver->ResolveRecursively(document, false, &files);

    // Relative paths from the referring file's folder, references inside the
    // referred document by its own resolver.
    EXPECT_EQ(test::JSONText(document.GetProperty(VString("ext"))), R"({"w":42,"up":"leaf"})");
    // This machine's volume tells names apart by case: the second spelling
    // names no file.
    EXPECT_EQ(test::JSONText(document.GetProperty(VString("same"))), R"({"$ref":"SUB/OTHER.json#/z"})");
    // Failures keep the reference object in place.
    EXPECT_EQ(test::JSONText(document.GetProperty(VString("broken"))), R"({"$ref":"bad.json"})");
    EXPECT_EQ(test::JSONText(document.GetProperty(VString("abs"))), R"({"$ref":"/etc/hostname"})");
    const std::vector<int> codes = Codes(*resolver);
    // Only the presence of these codes is checked, so the order in which the walk meets the
    // failures may change freely.
    for (int code : {912, 913, 908}) {
        EXPECT_NE(std::find(codes.begin(), codes.end(), code), codes.end()) << code;
    }
    // Files opened: main, other, leaf, loop, bad and none, and the second
    // spelling of other.
    EXPECT_GE(files.size(), 6u);
    // The cache began empty and was filled by the resolver while it read files. The entry is found
    // under the file's full path, not under the relative text of the reference.
    EXPECT_FALSE(cache->GetValue(VFilePath(VString((temp.Path() / "sub/other.json").c_str()), FPS_POSIX))
                     .IsUndefined());
    document.GetObject()->ClearInternalProperties();
}

// Where names differ by case, so do files: each reference gets its own
// file's content, and the file cache keeps both.
TEST(VJSONPointerResolver, NamesThatDifferByCaseAreTwoFiles)
{
    test::TempFolder temp;
    temp.Write("a.json", R"({"v":"lower"})");
    // On a volume that ignores case this write would replace the first file, so the test needs one
    // that tells the names apart.
    temp.Write("A.json", R"({"v":"upper"})");
    // The document comes from a string and has no file of its own; the folder given to the
    // resolver is what its relative references start from.
    VJSONValue document = Parse(R"({"l":{"$ref":"a.json#/v"},"u":{"$ref":"A.json#/v"}})");
    VRefPtr<VFolder> folder(RetainFolder(temp.Path()));
    VRefPtr<VJSONFileCache> cache(new VJSONFileCache());
    VRefPtr<VJSONPointerResolver> resolver(new VJSONPointerResolver(document, folder.Get(), nullptr, cache.Get()));
    resolver->ResolveRecursively(document, false, nullptr);
    EXPECT_EQ(test::JSONText(document), R"({"l":"lower","u":"upper"})");
    EXPECT_EQ(Codes(*resolver), std::vector<int>{});
    const VFilePath lower(VString((temp.Path() / "a.json").c_str()), FPS_POSIX);
    const VFilePath upper(VString((temp.Path() / "A.json").c_str()), FPS_POSIX);
    EXPECT_EQ(test::JSONText(cache->GetValue(lower)), R"({"v":"lower"})");
    EXPECT_EQ(test::JSONText(cache->GetValue(upper)), R"({"v":"upper"})");
    // Storing undefined makes this path read as not cached. The other spelling must keep its
    // value, which shows that the two are separate entries.
    cache->SetValue(upper, VJSONValue(JSON_undefined));
    EXPECT_TRUE(cache->GetValue(upper).IsUndefined());
    EXPECT_FALSE(cache->GetValue(lower).IsUndefined());
}

TEST(VJSONPointerResolver, NamedFileSystemDecides)
{
    test::TempFolder temp;
    temp.Write("root/in.json", R"({"v":1})");
    temp.Write("root/sub/deep.json", R"({"v":2})");
    // This file exists beside "root" but outside it. A reference to it must therefore fail because
    // of where it lies, not because the file is absent.
    temp.Write("outside.json", R"({"v":3})");
    VRefPtr<VFolder> root(RetainFolder(temp.Path() / "root"));
    VRefPtr<VFolder> sub(RetainFolder(temp.Path() / "root/sub"));
    VRefPtr<VFileSystemNamespace> fileSystems(new VFileSystemNamespace());
    // From here "/data/in.json" means root/in.json: the first path part picks the file system and
    // the rest is taken from its folder.
    ASSERT_EQ(fileSystems->RegisterFileSystem(VString("data"), root.Get(), 0), VE_OK);

    // Relative rows start from root/sub, so "../in.json" arrives at root/in.json, still inside
    // "data". "../../outside.json" climbs one folder more and leaves it, as does
    // "/data/../outside.json". "/other" matches no registered name.
    const struct {
        const char* reference;
        const char* result;
    } rows[] = {
        {"/data/in.json#/v", "1"},
        {"/data/sub/deep.json#/v", "2"},
        {"deep.json#/v", "2"},  // relative to the folder, inside the file system
        {"../in.json#/v", "1"},
        {"../../outside.json#/v", "undefined"},  // leads out of every file system
        {"/data/../outside.json#/v", "undefined"},
        {"/other/in.json#/v", "undefined"},
    };
    for (const auto& row : rows) {
        // The root document is just null, because each row names a file and none points into the
        // document. The null cache shows that files can be read without one.
        VRefPtr<VJSONPointerResolver> resolver(
            new VJSONPointerResolver(VJSONValue(JSON_null), sub.Get(), fileSystems.Get(), nullptr));
        VJSONValue out;
        EXPECT_TRUE(resolver->ResolveOnePointer(Reference(row.reference).GetObject(), false, out)) << row.reference;
        EXPECT_EQ(test::JSONText(out), row.result) << row.reference;
        if (std::string(row.result) == "undefined") {
            // Exactly one entry is expected, so a refused path must not add a second error by
            // being tried as a file as well.
            EXPECT_EQ(Codes(*resolver), std::vector<int>{913}) << row.reference;
        }
    }
}

}  // namespace
}  // namespace vemo
