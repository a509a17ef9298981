/*
 * Exercises a map of file times keyed by path. CollectFileAttributes() fills a map owned by the
 * caller from a file or a folder on disk, SwapMap() trades that map for the cache's own, and
 * FileExists() and GetTimeAttributes() then answer from what was swapped in. Files are changed or
 * removed on disk after they were collected, so an answer read from disk would differ from the
 * cached one. The last test leaves the cache aside and checks how its kind of key is ordered and
 * looked up.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "tests/support/TempFolder.h"
#include "toolbox/files/FilePathKey.h"
#include "toolbox/files/VFile.h"
#include "toolbox/files/VFileAttributesCache.h"
#include "toolbox/files/VFilePath.h"
#include "toolbox/files/VFileSystem.h"
#include "toolbox/files/VFolder.h"
#include "toolbox/foundation/StErrorContextInstaller.h"
#include "toolbox/foundation/VErrorContext.h"
#include "toolbox/foundation/VRefPtr.h"

namespace vemo {
namespace {

namespace fs = std::filesystem;

// No separator is added, so the result is a file path even when the name is that of a folder on
// disk.
VFilePath PathOf(const fs::path& path)
{
    return VFilePath(VString(path.string().c_str()), FPS_POSIX);
}

// The closing "/" is what makes the text a folder path; without it the last name would be taken
// for a file. A temporary made here lives to the end of the full expression, so FolderOf(x).Get()
// may be passed straight to a call.
VRefPtr<VFolder> FolderOf(const fs::path& path)
{
    return VRefPtr<VFolder>(new VFolder(VString((path.string() + "/").c_str()), FPS_POSIX));
}

TEST(VFileAttributesCache, CollectSwapAndClear)
{
    test::TempFolder temp;
    const fs::path path = temp.Write("a.txt", "a");
    const VFilePath filePath = PathOf(path);
    const VFilePath upperPath = PathOf(temp.Path() / "A.TXT");

    VRefPtr<VFileAttributesCache> cache(new VFileAttributesCache);
    VTime untouched;
    // A time the new file cannot have, so a failed lookup that still wrote to its output would
    // show.
    untouched.FromUTCTime(1990, 1, 1, 0, 0, 0, 0);
    VTime modified = untouched;
    EXPECT_FALSE(cache->FileExists(filePath));
    EXPECT_FALSE(cache->GetTimeAttributes(filePath, &modified, nullptr, nullptr));
    EXPECT_EQ(modified.GetStamp(), untouched.GetStamp());

    VRefPtr<VFile> file(new VFile(filePath));
    VFileAttributesCache::Map entries;
    VFileAttributesCache::CollectFileAttributes(entries, file.Get());
    ASSERT_EQ(entries.size(), 1u);
    // Copied out as a number, because the swap below takes the entry away from this map.
    const uint64 first = entries.begin()->second.modified.GetStamp();
    VTime later;
    later.FromUTCTime(2030, 5, 5, 5, 5, 5, 0);
    // The file on disk now says 2030 while the entry holds the earlier time, so a second
    // collection that overwrote it would be seen.
    ASSERT_EQ(file->SetTimeAttributes(&later, nullptr, nullptr), VE_OK);
    VFileAttributesCache::CollectFileAttributes(entries, file.Get());  // the first times stay
    EXPECT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.begin()->second.modified.GetStamp(), first);
    VRefPtr<VFile> missing(new VFile(PathOf(temp.Path() / "none.txt")));
    VFileAttributesCache::CollectFileAttributes(entries, missing.Get());  // left out
    // The cast picks the overload: a bare nullptr would fit both the file and the folder version.
    VFileAttributesCache::CollectFileAttributes(entries, static_cast<const IFile*>(nullptr));
    EXPECT_EQ(entries.size(), 1u);

    cache->SwapMap(entries);
    EXPECT_TRUE(entries.empty());  // the cache's old, empty map
    EXPECT_TRUE(cache->FileExists(filePath));
    // This machine's volume tells a.txt from A.TXT: so does the cache.
    EXPECT_FALSE(cache->FileExists(upperPath));
    EXPECT_FALSE(cache->GetTimeAttributes(upperPath, nullptr, nullptr, nullptr));
    EXPECT_FALSE(cache->FileExists(missing->GetPath()));
    // With all three outputs null the call only tells whether the path is known, and that must
    // still succeed.
    EXPECT_TRUE(cache->GetTimeAttributes(filePath, nullptr, nullptr, nullptr));
    EXPECT_TRUE(cache->GetTimeAttributes(filePath, &modified, nullptr, nullptr));
    EXPECT_EQ(modified.GetStamp(), first);
    cache->Clear();
    EXPECT_FALSE(cache->FileExists(filePath));
}

// The folder's own visible files, each once with its first times; not the
// files of its sub-folders, nor hidden ones, nor the folders themselves.
TEST(VFileAttributesCache, CollectsTheFilesOfAFolder)
{
    test::TempFolder temp;
    temp.Write("a.txt", "a");
    temp.Write("b.json", "{}");
    temp.Write(".hidden", "h");
    temp.Write("sub/deep.txt", "d");
    // The link counts as a file of its own beside its target, which makes three entries: a.txt,
    // b.json and link.txt.
    fs::create_symlink(temp.Path() / "a.txt", temp.Path() / "link.txt");
    VRefPtr<VFolder> folder = FolderOf(temp.Path());

    // Installed before the first collection, so that the count checked at the end covers each
    // walk, the one of the missing folder included.
    StErrorContextInstaller errors(true, true);
    VFileAttributesCache::Map entries;
    VFileAttributesCache::CollectFileAttributes(entries, folder.Get());
    VFileAttributesCache::CollectFileAttributes(entries, static_cast<const IFolder*>(nullptr));
    EXPECT_EQ(entries.size(), 3u);
    VRefPtr<VFileAttributesCache> cache(new VFileAttributesCache);
    cache->SwapMap(entries);
    for (const char* name : {"a.txt", "b.json", "link.txt"})
        EXPECT_TRUE(cache->FileExists(PathOf(temp.Path() / name))) << name;
    for (const char* name : {".hidden", "sub/deep.txt", "sub", "none"})
        EXPECT_FALSE(cache->FileExists(PathOf(temp.Path() / name))) << name;
    VTime modified;
    ASSERT_TRUE(cache->GetTimeAttributes(PathOf(temp.Path() / "a.txt"), &modified, nullptr, nullptr));
    // Read before the file's time is changed below, so it serves as the expected value for both
    // rounds.
    VTime onDisk;
    ASSERT_EQ(VRefPtr<VFile>(new VFile(PathOf(temp.Path() / "a.txt")))->GetTimeAttributes(&onDisk, nullptr, nullptr),
              VE_OK);
    EXPECT_EQ(modified.GetStamp(), onDisk.GetStamp());

    // A second walk keeps the first times; a missing folder adds nothing.
    VTime later;
    later.FromUTCTime(2030, 5, 5, 5, 5, 5, 0);
    ASSERT_EQ(VRefPtr<VFile>(new VFile(PathOf(temp.Path() / "a.txt")))->SetTimeAttributes(&later, nullptr, nullptr),
              VE_OK);
    // The map in hand is empty since the first swap, so this one empties the cache while it brings
    // the three entries back to be collected into again.
    cache->SwapMap(entries);  // the entries come back
    VFileAttributesCache::CollectFileAttributes(entries, folder.Get());
    VFileAttributesCache::CollectFileAttributes(entries, FolderOf(temp.Path() / "none").Get());
    EXPECT_EQ(entries.size(), 3u);
    cache->SwapMap(entries);
    ASSERT_TRUE(cache->GetTimeAttributes(PathOf(temp.Path() / "a.txt"), &modified, nullptr, nullptr));
    EXPECT_EQ(modified.GetStamp(), onDisk.GetStamp());
    EXPECT_EQ(errors.GetContext()->GetErrorCount(), 0u);
}

// Files on a named file system with a cache answer from it, with the case
// of their names as the volume keeps it.
TEST(VFileAttributesCache, FilesOfAFileSystemAskIt)
{
    test::TempFolder temp;
    temp.Write("a.txt", "a");
    VRefPtr<VFolder> root = FolderOf(temp.Path());
    // Created with the attributes cache flag, since the test fills that cache through
    // GetAttributesCache().
    VRefPtr<VFileSystem> fileSystem(
        VFileSystem::Create(VString("cached"), root.Get(), kFileSystemAttributesCache, 0, 0, nullptr));
    ASSERT_TRUE(fileSystem);
    VRefPtr<VFolder> onFileSystem(new VFolder(root->GetPath(), fileSystem.Get()));
    VFileAttributesCache::Map entries;
    VFileAttributesCache::CollectFileAttributes(entries, onFileSystem.Get());
    fileSystem->GetAttributesCache()->SwapMap(entries);
    fs::remove(temp.Path() / "a.txt");  // the cache alone knows it now

    // Built from the folder and a name, not from a full path, so that the files take over the
    // folder's file system.
    VRefPtr<VFile> lower(new VFile(*onFileSystem, VString("a.txt"), FPS_POSIX));
    VRefPtr<VFile> upper(new VFile(*onFileSystem, VString("A.TXT"), FPS_POSIX));
    // Without its file system the file would have to ask the disk, where a.txt is already gone.
    ASSERT_EQ(lower->GetFileSystem(), fileSystem.Get());
    EXPECT_TRUE(lower->Exists());
    EXPECT_FALSE(upper->Exists());
    VTime modified;
    EXPECT_EQ(lower->GetTimeAttributes(&modified, nullptr, nullptr), VE_OK);
    StErrorContextInstaller errors(false, true);
    EXPECT_NE(upper->GetTimeAttributes(&modified, nullptr, nullptr), VE_OK);
}

// On a volume that says it ignores case, keys compare as the toolbox
// compares texts without case; the two kinds of keys never meet.
TEST(VFileAttributesCache, KeysOfVolumesThatIgnoreCase)
{
    FilePathKeyLess less;
    const VString lower("Root:v:a.txt");
    const VString upper("Root:v:A.TXT");
    const FilePathKey exactLower{lower, false};
    const FilePathKey exactUpper{upper, false};
    const FilePathKey foldedLower{lower, true};
    const FilePathKey foldedUpper{upper, true};
    // The order only says "less", so two keys differ when one of them is less, and are equal when
    // neither is. The exact pair must differ and the folded pair must be equal.
    EXPECT_TRUE(less(exactLower, exactUpper) || less(exactUpper, exactLower));
    EXPECT_FALSE(less(foldedLower, foldedUpper) || less(foldedUpper, foldedLower));
    // Same text, yet the exact key sorts first and the reverse is false, so both kinds can share
    // one map without being taken for each other.
    EXPECT_TRUE(less(exactLower, foldedLower));
    EXPECT_FALSE(less(foldedLower, exactLower));

    std::map<FilePathKey, int, FilePathKeyLess> map;
    // The folded entry would match A.TXT as well, so getting 2 for that text shows that the exact
    // key is tried before it.
    map.emplace(foldedLower, 1);
    map.emplace(exactUpper, 2);
    EXPECT_EQ(FindFilePath(map, upper)->second, 2);                    // the exact key first
    EXPECT_EQ(FindFilePath(map, VString("Root:v:a.TXT"))->second, 1);  // then the folded one
    EXPECT_EQ(FindFilePath(map, VString("Root:v:b.txt")), map.end());
    // This machine's temporary folder compares names with case.
    test::TempFolder temp;
    EXPECT_FALSE(FolderOfPathIgnoresCase(PathOf(temp.Path() / "a.txt")));
}

}  // namespace
}  // namespace vemo
