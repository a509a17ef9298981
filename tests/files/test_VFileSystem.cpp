/*
 * Exercises named file systems laid over a disk folder, and the namespaces that find them by name,
 * on real trees built in temporary folders. A file system hands out a root folder object, and what
 * is reached from it keeps the file system while its resolved path stays under the root. The
 * namespace tests add lookups through a parent, parsing of texts such as /data/docs/a.txt, and
 * JSON definitions. The start-up test runs this same program as a child with a filter that selects
 * the empty test at the end, so that filter and the test's name must agree.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "platform/Bundle.h"
#include "tests/support/TempFolder.h"
#include "toolbox/files/VFile.h"
#include "toolbox/files/VFileSystem.h"
#include "toolbox/files/VFileSystemNamespace.h"
#include "toolbox/files/VFolder.h"
#include "toolbox/foundation/StErrorContextInstaller.h"
#include "toolbox/foundation/VErrorContext.h"
#include "toolbox/json/VJSONObject.h"

#include <sys/wait.h>

namespace vemo {
namespace {

namespace fs = std::filesystem;

// Adds the slash that marks a folder path. Callers must pass a path without one, as base / "data"
// is.
VRefPtr<VFolder> Folder(const fs::path& path)
{
    return VRefPtr<VFolder>(new VFolder(VString((path.string() + "/").c_str()), FPS_POSIX));
}

// Answers an empty string for a null object, so a lookup that failed shows up as a mismatch
// against the expected path and does not crash the test.
std::string Posix(const IFileSystemObject* object)
{
    VString text;
    if (object != nullptr)
        object->GetPlatformPath(text, FPS_POSIX);
    return to_string(text);
}

TEST(VFileSystem, NamesAndQuota)
{
    test::TempFolder temp;
    VRefPtr<VFolder> root = Folder(temp.Path());
    StErrorContextInstaller errors(true, true);
    // A name with a slash could not be told apart from a path such as /name/rest, and an empty one
    // names nothing. Both give null plus the error through the last argument.
    for (const char* bad : {"a/b", ""}) {
        VError error = VE_OK;
        EXPECT_EQ(VFileSystem::Create(VString(bad), root.Get(), 0, 0, 0, &error), nullptr);
        EXPECT_EQ(error, VE_FILE_SYSTEM_INVALID_NAME);
    }
    VRefPtr<VFileSystem> home(VFileSystem::Create(VString(".USER_HOME_DIRECTORY"), root.Get(), 0x10, 0, 0, nullptr));
    ASSERT_TRUE(home);
    // Without quota accounting even a request for 1 is an error, not a silent success.
    EXPECT_EQ(home->Request(1), VE_FILE_SYSTEM_NO_QUOTA_ACCOUNTING);

    // Created with a quota of 100 of which 95 are used, so 5 are left.
    VRefPtr<VFileSystem> quota(VFileSystem::Create(VString("q"), root.Get(), kFileSystemQuota, 100, 95, nullptr));
    EXPECT_EQ(quota->Request(10), VE_FILE_SYSTEM_QUOTA_EXCEEDED);
    // The refused request for 10 has taken nothing: the 5 are still there, and the next request
    // uses them up exactly.
    EXPECT_EQ(quota->GetAvailable(), 5u);
    EXPECT_EQ(quota->Request(5), VE_OK);
    EXPECT_EQ(quota->GetAvailable(), 0u);
    // Giving back 50 lowers the use from 100 to 50, which leaves 50 available.
    EXPECT_EQ(quota->Relinquish(50), VE_OK);
    EXPECT_EQ(quota->GetAvailable(), 50u);
    // With the quota option set, a quota of 0 means no limit: a request for 1073741824 passes.
    VRefPtr<VFileSystem> unlimited(VFileSystem::Create(VString("u"), root.Get(), kFileSystemQuota, 0, 0, nullptr));
    EXPECT_EQ(unlimited->Request(1u << 30), VE_OK);
}

TEST(VFileSystem, AccessCheckUsesRealPathsExactly)
{
    test::TempFolder temp;
    // The temporary folder may itself be reached through a link. Resolving it first keeps the
    // paths below comparable with resolved ones.
    const fs::path base = fs::canonical(temp.Path());
    temp.Write("Root/docs/a.txt", "a");
    temp.Write("RootX/b.txt", "b");
    temp.Write("secret/s.txt", "s");
    // Both out- links lie under Root but point into secret; in-file points to a file inside Root.
    fs::create_symlink(base / "secret/s.txt", base / "Root/out-file");
    fs::create_directory_symlink(base / "secret", base / "Root/out-dir");
    // A relative link target is resolved from the folder that holds the link, here Root.
    fs::create_symlink("docs/a.txt", base / "Root/in-file");
    VRefPtr<VFolder> root = Folder(base / "Root");
    VRefPtr<VFileSystem> data(VFileSystem::Create(VString("data"), root.Get(), 0, 0, 0, nullptr));
    // The answer follows where a path really leads. RootX begins with the text of Root but is a
    // sibling, so a bare prefix comparison would wrongly accept it; Root/../secret starts inside
    // and climbs out; new/not-yet.txt shows that the target need not exist.
    const struct {
        std::string path;
        bool authorized;
    } cases[] = {
        {base.string() + "/Root/", true},
        {base.string() + "/Root/docs/a.txt", true},
        {base.string() + "/Root/new/not-yet.txt", true},
        {base.string() + "/Root/in-file", true},
        {base.string() + "/root/docs/a.txt", false},  // case counts
        {base.string() + "/RootX/b.txt", false},
        {base.string() + "/Root/out-file", false},
        {base.string() + "/Root/out-dir/s.txt", false},
        {base.string() + "/Root/../secret/s.txt", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(data->IsAuthorized(VFilePath(VString(c.path.c_str()), FPS_POSIX)), c.authorized) << c.path;
}

TEST(VFileSystem, FoldersAndFilesKeepTheirFileSystem)
{
    test::TempFolder temp;
    const fs::path base = fs::canonical(temp.Path());
    temp.Write("data/docs/a.txt", "a");
    temp.Write("data/top.txt", "t");
    temp.Write("secret/s.txt", "s");
    fs::create_directory_symlink(base / "secret", base / "data/out-dir");
    fs::create_symlink(base / "secret/s.txt", base / "data/leak.txt");
    VRefPtr<VFolder> plain = Folder(base / "data");
    VRefPtr<VFileSystem> data(VFileSystem::Create(VString("data"), plain.Get(), 0, 0, 0, nullptr));
    VRefPtr<VFolder> root(data->RetainRootFolder());
    // The root folder handed out by the file system refers back to it, while the plain folder it
    // was created from does not, although both name the same place on disk.
    EXPECT_EQ(root->GetFileSystem(), data.Get());
    // On a file system the path is written as its name and the part below the root; without one it
    // is the full disk path.
    EXPECT_EQ(to_string(root->GetPathWithFileSystem()), "/data/");
    EXPECT_EQ(to_string(plain->GetPathWithFileSystem()), base.string() + "/data/");

    // Folders made from a folder on the file system keep it inside the root.
    VRefPtr<VFolder> docs(root->RetainRelativeFolder(VString("docs"), FPS_POSIX));
    ASSERT_TRUE(docs);
    EXPECT_EQ(docs->GetFileSystem(), data.Get());
    EXPECT_EQ(to_string(docs->GetPathWithFileSystem()), "/data/docs/");
    // The constructor picks up the parent's file system just as RetainRelativeFolder does.
    VRefPtr<VFolder> made(new VFolder(*root, VString("docs"), FPS_POSIX));
    EXPECT_EQ(made->GetFileSystem(), data.Get());
    // From data/docs, "../.." reaches the folder above the root. The constructor still makes the
    // object but leaves the file system off; the Retain functions below answer null in such cases.
    VRefPtr<VFolder> above(new VFolder(*docs, VString("../.."), FPS_POSIX));
    EXPECT_EQ(above->GetFileSystem(), nullptr);
    EXPECT_EQ(Posix(above.Get()), base.string() + "/");
    VRefPtr<VFolder> linked(new VFolder(*root, VString("out-dir"), FPS_POSIX));
    EXPECT_EQ(linked->GetFileSystem(), nullptr);  // the link leads out of the root
    EXPECT_FALSE(VRefPtr<VFolder>(root->RetainRelativeFolder(VString("out-dir"), FPS_POSIX)));
    EXPECT_FALSE(VRefPtr<VFolder>(docs->RetainRelativeFolder(VString("../../secret"), FPS_POSIX)));
    // A full path is no way out either: /tmp/ is not under the root, so the answer is null.
    EXPECT_FALSE(VRefPtr<VFolder>(docs->RetainRelativeFolder(VString("/tmp/"), FPS_POSIX)));
    // Another file system given for the relative folder.
    VRefPtr<VFileSystem> wide(VFileSystem::Create(VString("wide"), Folder(base).Get(), 0, 0, 0, nullptr));
    // The text leads from data/docs to secret. It is checked against the root of wide, which is
    // the whole temporary folder, so the call that failed above now succeeds and the result
    // belongs to wide.
    VRefPtr<VFolder> secret(docs->RetainRelativeFolder(VString("../../secret"), FPS_POSIX, wide.Get()));
    ASSERT_TRUE(secret);
    EXPECT_EQ(to_string(secret->GetPathWithFileSystem()), "/wide/secret/");

    // Files likewise, through the folder and through its interface.
    VRefPtr<VFile> a(docs->RetainRelativeFile(VString("a.txt"), FPS_POSIX));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->GetFileSystem(), data.Get());
    EXPECT_EQ(to_string(a->GetPathWithFileSystem()), "/data/docs/a.txt");
    // Called through the interface to check that the result carries the file system on that route
    // too.
    const IFolder* asInterface = docs.Get();
    VRefPtr<IFile> viaInterface(asInterface->_RetainRelativeIFile(VString("a.txt"), FPS_POSIX));
    ASSERT_TRUE(viaInterface);
    EXPECT_EQ(viaInterface->GetFileSystem(), data.Get());
    EXPECT_EQ(VRefPtr<VFile>(new VFile(*docs, VString("a.txt"), FPS_POSIX))->GetFileSystem(), data.Get());
    // As with folders, constructing a file outside the root gives an object without a file system.
    EXPECT_EQ(VRefPtr<VFile>(new VFile(*docs, VString("../../secret/s.txt"), FPS_POSIX))->GetFileSystem(), nullptr);
    // The link itself lies in the root, but its target is in secret, so it is refused.
    EXPECT_FALSE(VRefPtr<VFile>(root->RetainRelativeFile(VString("leak.txt"), FPS_POSIX)));

    // Parents: kept while authorized; at the root, none or (sandboxed) null.
    VRefPtr<VFolder> parent(a->RetainParentFolder(true));
    ASSERT_TRUE(parent);
    EXPECT_EQ(parent->GetFileSystem(), data.Get());
    VRefPtr<VFile> top(root->RetainRelativeFile(VString("top.txt"), FPS_POSIX));
    // The parent of a file directly under the root is the root itself, which is still authorized.
    EXPECT_EQ(VRefPtr<VFolder>(top->RetainParentFolder(true))->GetFileSystem(), data.Get());
    // One step further up, true answers null, whereas false answers the real parent folder without
    // a file system.
    EXPECT_FALSE(VRefPtr<VFolder>(root->RetainParentFolder(true)));
    VRefPtr<VFolder> outside(root->RetainParentFolder(false));
    ASSERT_TRUE(outside);
    EXPECT_EQ(outside->GetFileSystem(), nullptr);
    EXPECT_EQ(Posix(outside.Get()), base.string() + "/");

    // Renamed and copied objects land on the file system.
    StErrorContextInstaller errors(true, true);
    VFolder* renamed = nullptr;
    ASSERT_EQ(docs->Rename(VString("papers"), &renamed), VE_OK);
    // The smart pointer takes over the reference that Rename put in the raw pointer; the same is
    // done for the copy below.
    VRefPtr<VFolder> papers(renamed);
    EXPECT_EQ(to_string(papers->GetPathWithFileSystem()), "/data/papers/");
    // Fetched again through the renamed folder, since the file now lies under papers.
    VRefPtr<VFile> moved(papers->RetainRelativeFile(VString("a.txt"), FPS_POSIX));
    VFile* copied = nullptr;
    ASSERT_EQ(moved->CopyTo(*root, &copied, 0), VE_OK);
    VRefPtr<VFile> copy(copied);
    EXPECT_EQ(to_string(copy->GetPathWithFileSystem()), "/data/a.txt");
}

TEST(VFileSystem, ListingsStayInsideTheRoot)
{
    test::TempFolder temp;
    const fs::path base = fs::canonical(temp.Path());
    temp.Write("data/a.txt", "a");
    temp.Write("data/sub/b.txt", "b");
    temp.Write("secret/s.txt", "s");
    fs::create_directory_symlink(base / "secret", base / "data/out-dir");
    fs::create_symlink(base / "secret/s.txt", base / "data/leak.txt");
    fs::create_symlink("a.txt", base / "data/in.txt");
    VRefPtr<VFileSystem> data(VFileSystem::Create(VString("data"), Folder(base / "data").Get(), 0, 0, 0, nullptr));
    VRefPtr<VFolder> root(data->RetainRootFolder());

    // Runs one listing, checks that each item belongs to the file system, and gathers the paths. A
    // set is used because the order on disk is not fixed, and paths that occur twice fall
    // together.
    const auto names = [&](uint32 options, bool folders) {
        std::set<std::string> out;
        const auto add = [&](const IFileSystemObject* item) {
            EXPECT_EQ(item->GetFileSystem(), data.Get()) << Posix(item);
            out.insert(to_string(item->GetPathWithFileSystem()));
            return true;
        };
        if (folders)
            root->IterateFolders([&](IFolder* item, IFileAttributeAccessor*) { return add(item); }, options);
        else
            root->IterateFiles([&](IFile* item, IFileAttributeAccessor*) { return add(item); }, options);
        return out;
    };
    // The second row differs from the first by resolving links: leak.txt and out-dir drop out, and
    // in.txt becomes a.txt, which the set holds once. The last row also goes down into sub.
    const struct {
        uint32 options;
        bool folders;
        std::set<std::string> expected;
    } cases[] = {
        // Links delivered as themselves lie inside the root.
        {0x04, false, {"/data/a.txt", "/data/in.txt", "/data/leak.txt", "/data/out-dir"}},
        // Resolved, the ones that lead out are left out.
        {0x14, false, {"/data/a.txt"}},
        {0x12, true, {"/data/sub/"}},
        {0x13 | 0x02, false, {"/data/a.txt", "/data/sub/b.txt"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(names(c.options, c.folders), c.expected) << c.options;

    std::vector<VRefPtr<IFile>> files;
    std::vector<VRefPtr<IFolder>> folders;
    static_cast<const IFolder*>(root.Get())->GetElements(&files, &folders, false);
    // The same four entries as in the first row above: a.txt and the three links, out-dir
    // included, since links count as files here.
    EXPECT_EQ(files.size(), 4u);
    // Only sub is a real folder. This has to hold before the first element is read.
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(folders[0]->GetFileSystem(), data.Get());
}

TEST(VFileSystem, NestedFileSystemsShareOneCache)
{
    test::TempFolder temp;
    temp.Write("outer/inner/a.txt", "a");
    VRefPtr<VFileSystem> outer(VFileSystem::Create(VString("outer"), Folder(temp.Path() / "outer").Get(),
                                                   kFileSystemAttributesCache, 0, 0, nullptr));
    // Guards the comparisons that follow: two null caches would compare equal and prove nothing.
    ASSERT_NE(outer->GetAttributesCache(), nullptr);
    VRefPtr<VFolder> outerRoot(outer->RetainRootFolder());
    // Reached from the outer root, so this folder carries the outer file system. That is what lets
    // the inner one find and share its cache.
    VRefPtr<VFolder> innerFolder(outerRoot->RetainRelativeFolder(VString("inner"), FPS_POSIX));
    VRefPtr<VFileSystem> inner(
        VFileSystem::Create(VString("inner"), innerFolder.Get(), kFileSystemAttributesCache, 0, 0, nullptr));
    EXPECT_EQ(inner->GetAttributesCache(), outer->GetAttributesCache());
    // The same disk folder, but made from a plain path: with no outer file system attached, it
    // gets a cache of its own.
    VRefPtr<VFileSystem> apart(VFileSystem::Create(VString("apart"), Folder(temp.Path() / "outer/inner").Get(),
                                                   kFileSystemAttributesCache, 0, 0, nullptr));
    ASSERT_NE(apart->GetAttributesCache(), nullptr);
    EXPECT_NE(apart->GetAttributesCache(), outer->GetAttributesCache());
    // Without the cache option there is none, even though the folder belongs to a file system that
    // has one.
    VRefPtr<VFileSystem> none(VFileSystem::Create(VString("none"), innerFolder.Get(), 0, 0, 0, nullptr));
    EXPECT_EQ(none->GetAttributesCache(), nullptr);
}

TEST(VFileSystemNamespace, LookupsAndPaths)
{
    test::TempFolder temp;
    const fs::path base = fs::canonical(temp.Path());
    temp.Write("data/docs/a.txt", "a");
    temp.Write("secret/s.txt", "s");
    fs::create_symlink(base / "secret/s.txt", base / "data/leak.txt");
    VRefPtr<VFolder> root = Folder(base / "data");
    VRefPtr<VFileSystemNamespace> parent(new VFileSystemNamespace(nullptr));
    // The child namespace; lookups with kFileSystemSearchParents go on from here to the parent.
    VRefPtr<VFileSystemNamespace> ns(new VFileSystemNamespace(parent.Get()));
    EXPECT_EQ(parent->RegisterFileSystem(VString("data"), root.Get(), 0), VE_OK);
    EXPECT_EQ(parent->RegisterFileSystem(VString("x"), root.Get(), kFileSystemPrivate), VE_OK);
    VRefPtr<VFolder> other = Folder(base / "secret");
    // The name x now exists twice: private in the parent over data, and in the child over secret.
    EXPECT_EQ(ns->RegisterFileSystem(VString("x"), other.Get(), 0), VE_OK);

    // Without the search option a namespace answers from its own entries alone, and data is
    // registered in the parent.
    EXPECT_FALSE(VRefPtr<VFileSystem>(ns->RetainFileSystem(VString("data"), 0)));
    EXPECT_TRUE(VRefPtr<VFileSystem>(ns->RetainFileSystem(VString("data"), kFileSystemSearchParents)));
    EXPECT_FALSE(VRefPtr<VFileSystem>(parent->RetainFileSystem(VString("Data"), 0)));  // case counts
    // The same entry is hidden when only public ones are asked for and found when the options are
    // 0.
    EXPECT_FALSE(VRefPtr<VFileSystem>(parent->RetainFileSystem(VString("x"), kFileSystemPublicOnly)));
    EXPECT_TRUE(VRefPtr<VFileSystem>(parent->RetainFileSystem(VString("x"), 0)));
    VRefPtr<VFileSystem> nearer(ns->RetainFileSystem(VString("x"), kFileSystemSearchParents));
    // The child's entry wins over the parent's of the same name, which the secret path shows.
    EXPECT_EQ(Posix(VRefPtr<VFolder>(nearer->RetainRootFolder()).Get()), base.string() + "/secret/");
    std::map<std::u16string, VRefPtr<VFileSystem>> map;
    ns->RetainMapOfFileSystems(map, kFileSystemSearchParents);
    // Three registrations give two keys, data and x, and x holds the child's entry.
    EXPECT_EQ(map.size(), 2u);
    EXPECT_EQ(map[u"x"].Get(), nearer.Get());

    // A text needs a leading slash, a known name and a slash after that name; the rest may be
    // empty. Dots are folded first, so a/../b.txt becomes b.txt, while ../x would leave the root
    // and fails. A final slash is kept.
    const struct {
        const char* text;
        bool parsed;
        const char* relative;
    } parses[] = {
        {"/data/a/../b.txt", true, "b.txt"},
        {"/data/../x", false, ""},
        {"/data", false, ""},
        {"/data/", true, ""},
        {"data/a", false, ""},
        {"/nope/a", false, ""},
        {"/data/docs/", true, "docs/"},
    };
    for (const auto& p : parses) {
        VRefPtr<VFileSystem> fileSystem;
        VString relative;
        EXPECT_EQ(ns->ParsePathWithFileSystem(VString(p.text), fileSystem, relative, kFileSystemSearchParents),
                  p.parsed)
            << p.text;
        // The relative part is compared only where parsing succeeds.
        if (p.parsed) {
            EXPECT_EQ(to_string(relative), p.relative) << p.text;
        }
    }
    // A final slash means a folder, so no file is given, although the folder exists. The reverse
    // is lenient: the folder call below accepts the text without its slash.
    EXPECT_EQ(VRefPtr<VFile>(ns->RetainFile(VString("/data/docs/"), nullptr, 2, false)).Get(), nullptr);
    EXPECT_EQ(Posix(VRefPtr<VFolder>(ns->RetainFolder(VString("/data/docs"), nullptr, 2, false)).Get()),
              base.string() + "/data/docs/");
    EXPECT_EQ(Posix(VRefPtr<VFile>(ns->RetainFile(VString("/data/docs/a.txt"), nullptr, 2, false)).Get()),
              base.string() + "/data/docs/a.txt");
    // A link inside the root that leads out of it is refused.
    EXPECT_EQ(VRefPtr<VFile>(ns->RetainFile(VString("/data/leak.txt"), nullptr, 2, false)).Get(), nullptr);
    const std::string full = base.string() + "/secret";
    // For a full disk path the slash does matter: without it no folder is given, with it the same
    // path is accepted.
    EXPECT_EQ(VRefPtr<VFolder>(ns->RetainFolder(VString(full.c_str()), nullptr, 2, true)).Get(), nullptr);
    EXPECT_NE(VRefPtr<VFolder>(ns->RetainFolder(VString((full + "/").c_str()), nullptr, 2, true)).Get(), nullptr);

    // A relative text keeps the base's file system.
    VRefPtr<VFolder> dataRoot(ns->RetainFileSystemRootFolder(VString("data"), kFileSystemSearchParents));
    VRefPtr<VFile> relative(ns->RetainFile(VString("docs/a.txt"), dataRoot.Get(), 2, false));
    ASSERT_TRUE(relative);
    EXPECT_EQ(to_string(relative->GetPathWithFileSystem()), "/data/docs/a.txt");

    // Without a namespace: relative to the base, or a POSIX full path.
    EXPECT_EQ(VFileSystemNamespace::RetainFile(nullptr, VString(), dataRoot.Get(), 0, true), nullptr);
    EXPECT_EQ(
        Posix(VRefPtr<VFile>(VFileSystemNamespace::RetainFile(nullptr, VString("docs/a.txt"), dataRoot.Get(), 0, false))
                  .Get()),
        base.string() + "/data/docs/a.txt");
    // The slash rule for full paths holds without a namespace as well.
    EXPECT_EQ(VFileSystemNamespace::RetainFolder(nullptr, VString(full.c_str()), nullptr, 0, false), nullptr);
    EXPECT_EQ(Posix(VRefPtr<VFolder>(
                        VFileSystemNamespace::RetainFolder(nullptr, VString((full + "/").c_str()), nullptr, 0, false))
                        .Get()),
              full + "/");
    // Given a namespace, the static form resolves the text through it and also finds data, which
    // is registered in the parent.
    EXPECT_EQ(
        Posix(VRefPtr<VFolder>(VFileSystemNamespace::RetainFolder(ns.Get(), VString("/data/docs"), nullptr, 2, false))
                  .Get()),
        base.string() + "/data/docs/");
}

TEST(VFileSystemNamespace, DefinitionFiles)
{
    test::TempFolder temp;
    VRefPtr<VFileSystemNamespace> ns(new VFileSystemNamespace(nullptr));
    StErrorContextInstaller errors(true, true);
    // A null file is answered with an error code, so callers need not check first.
    EXPECT_EQ(ns->LoadFromDefinitionFile(nullptr), VE_UNKNOWN_ERROR);
    // Valid JSON whose top level is an object, not an array, still loads without an error.
    const fs::path object = temp.Write("object.json", "{\"name\": \"x\"}");
    VRefPtr<VFile> objectFile(new VFile(VString(object.c_str()), FPS_POSIX));
    EXPECT_EQ(ns->LoadFromDefinitionFile(objectFile.Get()), VE_OK);
    // One usable entry followed by a number and an object with neither name nor path: unsuitable
    // elements do not make the load fail.
    const fs::path good =
        temp.Write("fileSystems.json", "[{\"name\": \"a\", \"path\": \"/tmp\"}, 3, {\"parent\": \"none\"}]");
    VRefPtr<VFile> goodFile(new VFile(VString(good.c_str()), FPS_POSIX));
    EXPECT_EQ(ns->LoadFromDefinitionFile(goodFile.Get()), VE_OK);
    // Text that is not JSON is refused, as strictly as the parser reads:
    // the parser's errors, then 687 with the file's path; the parser's error
    // is answered.
    for (const char* text : {"[{\"name\": ", "hello world", "[{name: \"a\"}]", "", "[1,]"}) {
        const fs::path bad = temp.Write("bad.json", text);
        VRefPtr<VFile> badFile(new VFile(VString(bad.c_str()), FPS_POSIX));
        // The context keeps the errors of earlier rounds, so the count taken here marks where this
        // round's errors begin.
        const size_t count = errors.GetContext()->GetErrorCount();
        const VError error = ns->LoadFromDefinitionFile(badFile.Get());
        EXPECT_EQ(error, VE_JSON_PARSE_FAILED) << text;
        // At least two new errors are needed, one from the parser and the closing one. Stopping
        // here otherwise keeps the indexed reads below within range.
        ASSERT_GE(errors.GetContext()->GetErrorCount(), count + 2) << text;
        EXPECT_NE(errors.GetContext()->GetErrorAt(count)->GetError(), VE_FILE_SYSTEM_INVALID_DEFINITIONS) << text;
        const VErrorBase* last = errors.GetContext()->GetErrorAt(errors.GetContext()->GetErrorCount() - 1);
        EXPECT_EQ(last->GetError(), VE_FILE_SYSTEM_INVALID_DEFINITIONS) << text;
        VString path;
        last->GetParameters()->GetProperty(VString("path")).GetString(path);
        // Compares the stored path with the file's own, so the error tells which definition file
        // failed.
        EXPECT_TRUE(path.EqualToStringRaw(badFile->GetPath().GetPath())) << text;
    }
}

// A definition file that does not parse stops the process start-up, so the
// program ends with a failure; one that parses lets it start. The program
// is this test program, run from a bundle whose resources hold the file.
TEST(VFileSystemNamespace, StartUpNeedsDefinitionsThatParse)
{
    // No file at all and an empty object both let the program start; text that is not JSON and
    // JSON that is cut short do not.
    const struct {
        const char* definitions;  // null: no file
        bool starts;
    } rows[] = {
        {nullptr, true},
        {"[{\"name\": \"data\", \"path\": \"/tmp\"}]", true},
        {"{}", true},
        {"hello world", false},
        {"[{\"name\": ", false},
    };
    for (const auto& row : rows) {
        // A new folder for each row, so no definition file is carried over from the row before.
        test::TempFolder temp;
        const fs::path contents = temp.Path() / "Probe.app" / "Contents";
        // The executable named here must match the file placed in MacOS below.
        temp.Write("Probe.app/Contents/Info.plist",
                   test::InfoPlist("<key>CFBundleExecutable</key><string>probe</string>\n"));
        if (row.definitions != nullptr)
            temp.Write("Probe.app/Contents/Resources/fileSystems.json", row.definitions);
        // Made in any case, as the row without definitions has not created it; an existing folder
        // is no error.
        fs::create_directories(contents / "Resources");
        fs::create_directories(contents / "MacOS");
        const fs::path probe = contents / "MacOS" / "probe";
        std::error_code linked;
        // A hard link puts the program at a path inside the bundle without copying it, and has no
        // target that could lead back to the original place. It cannot cross volumes, so a failure
        // is caught in the error code and the program is copied instead.
        fs::create_hard_link(platform::ExecutablePath(), probe, linked);
        if (linked)
            fs::copy_file(platform::ExecutablePath(), probe);
        // The quotes keep a path with spaces in one piece for the shell. The filter runs just the
        // empty test, so the exit code depends on whether start-up succeeds.
        const std::string command =
            "'" + probe.string() + "' --gtest_filter=FileSystemDefinitions.Nothing >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        // std::system gives a wait status, whose exit code has a meaning only after a normal exit.
        ASSERT_TRUE(WIFEXITED(status)) << command;
        // Any code other than 0 counts as a failed start; the definitions are printed to tell the
        // rows apart.
        EXPECT_EQ(WEXITSTATUS(status) == 0, row.starts) << (row.definitions != nullptr ? row.definitions : "(none)");
    }
}

// What the start-up probe runs once its process object is there.
TEST(FileSystemDefinitions, Nothing) {}

}  // namespace
}  // namespace vemo
