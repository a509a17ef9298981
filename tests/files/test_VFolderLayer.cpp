/*
 * Runs the folder operations on real trees in a temporary folder and then looks at the disk: copy,
 * delete, rename, move, trash, iteration, links and system folders. A test builds a tree, runs the
 * operation and compares file contents, Describe's listing or the errors gathered in an error
 * context. Cases about access rights set owners and modes first, which takes an administrator, and
 * then act inside RunAsUnprivilegedUser, whose text is empty on success and otherwise says what
 * went wrong. Some tests change process-wide state, the environment or the copy fault hook, and
 * put it back at their end.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/FolderTree.h"
#include "tests/support/FileContent.h"
#include "tests/support/OtherFileSystem.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestBundle.h"
#include "tests/support/UnprivilegedUser.h"
#include "toolbox/files/VFile.h"
#include "toolbox/files/VFileIterator.h"
#include "toolbox/files/VFolder.h"
#include "toolbox/files/VFolderIterator.h"
#include "toolbox/foundation/StErrorContextInstaller.h"
#include "toolbox/foundation/VErrorContext.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/json/VJSONValue.h"

namespace vemo {
namespace {

namespace fs = std::filesystem;

// Without its trailing slash the text would name a file under FPS_POSIX, so the slash is added
// where missing. The path must not be empty, since back() needs a character. The folder need not
// exist.
VRefPtr<VFolder> Folder(const fs::path& path)
{
    std::string text = path.string();
    if (text.back() != '/')
        text += '/';
    return VRefPtr<VFolder>(new VFolder(VString(text.c_str()), FPS_POSIX));
}

// Dereferences the error unchecked, so callers pass one taken at an index below GetErrorCount.
std::string Param(const VErrorBase* error, const char* key)
{
    VString text;
    error->GetParameters()->GetProperty(VString(key)).GetString(text);
    return to_string(text);
}

// Every entry below a root: its kind, mode, modification time, and the
// content or the link's text.
std::map<std::string, std::string> Describe(const fs::path& root)
{
    std::map<std::string, std::string> entries;
    // The walk does not enter links to folders, so a link back up the tree cannot make it loop.
    // The root itself gets no entry; a test that cares about its mode or time has to stat it.
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        // lstat reads the entry itself. stat would fail on a dangling link and give the target's
        // mode and time for the others.
        struct stat status;
        ::lstat(it->path().c_str(), &status);
        // st_mode holds the kind of entry as well as its permission bits. The nanoseconds are not
        // padded, so 5 ns after second 1000000000 reads "1000000000.5": good for comparing, not a
        // decimal fraction.
        std::string line = std::to_string(status.st_mode) + " " + std::to_string(status.st_mtim.tv_sec) + "." +
                           std::to_string(status.st_mtim.tv_nsec) + " ";
        // File content goes in as a hash, which keeps the line short even for a file of 100 MiB.
        // Folders and FIFOs add nothing to their mode and time.
        if (S_ISLNK(status.st_mode))
            line += "-> " + fs::read_symlink(it->path()).string();
        else if (S_ISREG(status.st_mode))
            line += std::to_string(std::hash<std::string>()(test::ReadWholeFile(it->path())));
        entries[fs::relative(it->path(), root).string()] = line;
    }
    return entries;
}

// A bundle with all a copy must carry over: nested folders, an empty one,
// an executable, links (relative, to a folder, dangling), odd modes and set
// times, a big file.
void MakeBundleTree(const test::TempFolder& temp, const fs::path& root, size_t bigBytes)
{
    test::MakeBundle(root, test::PlistString("CFBundleExecutable", "app"));
    temp.Write(root / "Contents/MacOS/app", "#!/bin/sh\n");
    fs::permissions(root / "Contents/MacOS/app", fs::perms(0755));
    temp.Write(root / "Contents/Resources/en.lproj/strings", "hello");
    temp.Write(root / "Contents/Resources/.hidden", "invisible");
    fs::create_directories(root / "Contents/Empty");
    fs::permissions(root / "Contents/Empty", fs::perms(0700));
    // The link's text is relative to Contents, where the link lies, so it goes on working inside a
    // copy of the tree.
    fs::create_directory_symlink("Resources", root / "Contents/Current");
    fs::create_symlink("MacOS/app", root / "Contents/launcher");
    fs::create_symlink("/nowhere/at/all", root / "Contents/dangling");
    temp.Write(root / "Contents/readonly.txt", "ro");
    fs::permissions(root / "Contents/readonly.txt", fs::perms(0444));
    {
        // The inner scope closes the stream, so the whole file is written out before a copy reads
        // it.
        std::ofstream big(root / "Contents/Resources/big.bin", std::ios::binary);
        std::string block(1 << 20, '\0');
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>(i * 7);
        // The last write is cut to what is left: 4096 bytes take one short write, 100 MiB take a
        // hundred full blocks.
        for (size_t done = 0; done < bigBytes; done += block.size())
            big.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), bigBytes - done)));
    }
    // The first time is the access time, the second the modification time. They are set last,
    // because a later write or a new entry would move them on. The odd nanoseconds catch a copy
    // that keeps whole seconds only. The link gets its own time through AT_SYMLINK_NOFOLLOW.
    const struct timespec times[2] = {{1000000000, 5}, {1200000000, 123456789}};
    ::utimensat(AT_FDCWD, (root / "Contents/Info.plist").c_str(), times, 0);
    ::utimensat(AT_FDCWD, (root / "Contents/launcher").c_str(), times, AT_SYMLINK_NOFOLLOW);
    ::utimensat(AT_FDCWD, (root / "Contents/Empty").c_str(), times, 0);
}

TEST(VFolderCopy, ReplacingCopyOfABundleMatchesEntryByEntry)
{
    test::TempFolder temp;
    MakeBundleTree(temp, temp.Path() / "New.app", 100u << 20);
    // The destination is already taken, by a folder whose one file the source lacks. Replacing
    // must drop that file, where a merge would keep it.
    temp.Write("dest/Old.app/stale.txt", "old");
    VRefPtr<VFolder> source = Folder(temp.Path() / "New.app");
    VRefPtr<VFolder> dest = Folder(temp.Path() / "dest");

    VFolder* copy = nullptr;
    // The copy takes the given name in place of "New.app". The folder handed back carries a
    // reference that the test has to release.
    EXPECT_EQ(source->CopyTo(*dest, VString("Old.app"), &copy, kFileOptionReplace), VE_OK);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->Exists());
    copy->Release();
    EXPECT_EQ(Describe(temp.Path() / "New.app"), Describe(temp.Path() / "dest/Old.app"));
    EXPECT_FALSE(fs::exists(temp.Path() / "dest/Old.app/stale.txt"));
    // Nothing beside it: the hidden build folder is gone.
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.Path() / "dest"), fs::directory_iterator()), 1);
    // Describe leaves the top folder out, so its mode and time are compared here, the time in
    // whole seconds.
    struct stat top, made;
    ::stat((temp.Path() / "New.app").c_str(), &top);
    ::stat((temp.Path() / "dest/Old.app").c_str(), &made);
    EXPECT_EQ(top.st_mode, made.st_mode);
    EXPECT_EQ(top.st_mtim.tv_sec, made.st_mtim.tv_sec);
}

TEST(VFolderCopy, MergingCopyKeepsWhatIsThere)
{
    test::TempFolder temp;
    temp.Write("src/a.txt", "new a");
    temp.Write("src/sub/b.txt", "new b");
    temp.Write("src/.dot", "dot");
    // dst/src exists before the copy. With options 0 the source is merged into it, so this file
    // must survive.
    temp.Write("dst/src/keep.txt", "kept");
    VRefPtr<VFolder> source = Folder(temp.Path() / "src");
    VRefPtr<VFolder> dest = Folder(temp.Path() / "dst");
    // Without a name the copy goes under the source's own name, here dst/src.
    EXPECT_EQ(source->CopyTo(*dest, nullptr, 0), VE_OK);
    EXPECT_EQ(test::ReadWholeFile(temp.Path() / "dst/src/keep.txt"), "kept");
    EXPECT_EQ(test::ReadWholeFile(temp.Path() / "dst/src/sub/b.txt"), "new b");
    EXPECT_TRUE(fs::exists(temp.Path() / "dst/src/.dot"));
    // Visible items only with 0x10.
    VRefPtr<VFolder> other = Folder(temp.Path() / "other");
    // The items land directly in "other", with no "src" level between, and "other" is made by the
    // call since it does not exist yet.
    EXPECT_EQ(source->CopyContentsTo(*other, 0x10), VE_OK);
    EXPECT_TRUE(fs::exists(temp.Path() / "other/a.txt"));
    EXPECT_FALSE(fs::exists(temp.Path() / "other/.dot"));
}

TEST(VFolderCopy, RefusalsBeforeAnythingIsWritten)
{
    test::TempFolder temp;
    temp.Write("tree/a/b/file.txt", "x");
    // The text of this path lies outside the tree, but the place it leads to is tree/a. A check on
    // path text alone would let the copy run into itself.
    fs::create_directory_symlink(temp.Path() / "tree/a", temp.Path() / "alias");
    VRefPtr<VFolder> tree = Folder(temp.Path() / "tree");
    // Covers the whole temporary folder, so a stray item beside the tree would show up as well.
    const auto before = Describe(temp.Path());
    const fs::path inside[] = {temp.Path() / "tree", temp.Path() / "tree/a", temp.Path() / "tree/a/b",
                               temp.Path() / "alias"};
    for (const auto& target : inside) {
        for (const uint32 options : {0u, static_cast<uint32>(kFileOptionReplace)}) {
            // A new context for each round keeps the expected count at exactly one error.
            StErrorContextInstaller errors(true, true);
            VRefPtr<VFolder> destination = Folder(target);
            // A value that is not null shows that a refused copy resets the out parameter. It is
            // never dereferenced.
            VFolder* copy = reinterpret_cast<VFolder*>(1);
            EXPECT_EQ(tree->CopyTo(*destination, &copy, options), VE_FOLDER_CANNOT_COPY_INTO_ITSELF) << target;
            EXPECT_EQ(copy, nullptr);
            ASSERT_EQ(errors.GetContext()->GetErrorCount(), 1u);
            EXPECT_EQ(Param(errors.GetContext()->GetErrorAt(0), "destination"),
                      to_string(destination->GetPath().GetPath()));
        }
    }
    EXPECT_EQ(Describe(temp.Path()), before);

    StErrorContextInstaller errors(true, true);
    VRefPtr<VFolder> missing = Folder(temp.Path() / "missing");
    VRefPtr<VFolder> dest = Folder(temp.Path() / "dest");
    // Neither folder exists, and the answer is about the source, with or without replacing.
    EXPECT_EQ(missing->CopyTo(*dest, nullptr, 0), VE_FOLDER_NOT_FOUND);
    EXPECT_EQ(missing->CopyTo(*dest, nullptr, kFileOptionReplace), VE_FOLDER_NOT_FOUND);
    EXPECT_FALSE(fs::exists(temp.Path() / "dest/missing"));
}

TEST(VFolderCopy, AFailedReplacingCopyLeavesTheOldCopyWhole)
{
    test::TempFolder temp;
    MakeBundleTree(temp, temp.Path() / "New.app", 1u << 20);
    temp.Write("New.app/Contents/Resources/zz-unreadable", "secret");
    // Mode 0 alone does not stop the administrator. The file is also given back to user 0 below,
    // so the unprivileged user can neither read it nor change its mode.
    fs::permissions(temp.Path() / "New.app/Contents/Resources/zz-unreadable", fs::perms(0));
    // The old copy differs from the source in its big file, 4096 bytes against 1 MiB, so a
    // destination that was replaced after all, or in part, would not match the listing taken
    // before.
    MakeBundleTree(temp, temp.Path() / "dest/App.app", 4096);
    ::chown((temp.Path() / "dest").c_str(), test::kUnprivilegedUser, test::kUnprivilegedGroup);
    // lchown changes the links themselves; chown would follow them and fail on the dangling one.
    for (auto it = fs::recursive_directory_iterator(temp.Path()); it != fs::recursive_directory_iterator(); ++it)
        ::lchown(it->path().c_str(), test::kUnprivilegedUser, test::kUnprivilegedGroup);
    ::chmod(temp.Path().c_str(), 0755);
    ::chown((temp.Path() / "New.app/Contents/Resources/zz-unreadable").c_str(), 0, 0);
    const auto before = Describe(temp.Path() / "dest");

    // The copy has to run as another user, because the administrator could read the file and the
    // copy would succeed.
    const std::string answer = test::RunAsUnprivilegedUser([&]() -> std::string {
        VRefPtr<VFolder> source = Folder(temp.Path() / "New.app");
        VRefPtr<VFolder> dest = Folder(temp.Path() / "dest");
        StErrorContextInstaller errors(true, true);
        // Both sets of options must fail on the same destination, and the listing is compared
        // after both. A leftover from either round would show.
        for (const uint32 options : {static_cast<uint32>(kFileOptionReplace), kFileOptionReplace | 0x08u}) {
            if (source->CopyTo(*dest, VString("App.app"), nullptr, options) == VE_OK)
                return "the copy of an unreadable file succeeded";
        }
        return std::string();
    });
    EXPECT_EQ(answer, "");
    // The old copy is as it was, and nothing half-written lies beside it.
    EXPECT_EQ(Describe(temp.Path() / "dest"), before);
}

TEST(VFolderCopy, AOneCallCopyThatFailsFallsBackItemByItem)
{
    test::TempFolder temp;
    MakeBundleTree(temp, temp.Path() / "src", 4096);
    int faults = 0;
    // The hook gets a path and answers an errno value, or 0 to let the copy go on. The counter
    // moves only when the path matches: the first match fails with EIO and leaves 1, the second
    // passes and leaves 2.
    platform::SetCopyTreeFaultForTesting([&](const char* path) {
        if (std::string(path).find("strings") != std::string::npos && faults++ == 0)
            return EIO;
        return 0;
    });
    VRefPtr<VFolder> source = Folder(temp.Path() / "src");
    VRefPtr<VFolder> dest = Folder(temp.Path() / "dest");
    // The folder object above only names a path, so it could be made before the folder itself.
    fs::create_directory(temp.Path() / "dest");
    EXPECT_EQ(source->CopyTo(*dest, nullptr, kFileOptionReplace), VE_OK);
    // The hook is process-wide and refers to a local counter, so it must be cleared before the
    // test ends.
    platform::SetCopyTreeFaultForTesting(nullptr);
    // Two matches mean that the file was met once by the one-call copy and once more by the
    // item-by-item copy after it.
    EXPECT_EQ(faults, 2);
    EXPECT_EQ(test::ReadWholeFile(temp.Path() / "dest/src/Contents/Resources/en.lproj/strings"), "hello");
    EXPECT_TRUE(fs::is_symlink(temp.Path() / "dest/src/Contents/launcher"));
    // One entry, "src": the failed first attempt left nothing beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.Path() / "dest"), fs::directory_iterator()), 1);
}

TEST(VFolderCopy, AFolderThatCannotBeListedFailsTheCopy)
{
    // A sub-folder its reader may enter and write but not list: a copy that
    // took it for empty would report a whole tree and hold half of one.
    test::TempFolder temp;
    MakeBundleTree(temp, temp.Path() / "src", 4096);
    temp.Write("src/Contents/Sealed/secret.txt", "s");
    ::mkfifo((temp.Path() / "src/Contents/pipe").c_str(), 0644);
    // The unprivileged user makes the destination folders here, so the temporary folder must be
    // open to writing.
    fs::permissions(temp.Path(), fs::perms(0777));
    for (auto it = fs::recursive_directory_iterator(temp.Path()); it != fs::recursive_directory_iterator(); ++it)
        ::lchown(it->path().c_str(), test::kUnprivilegedUser, test::kUnprivilegedGroup);
    // 0300 gives write and search but not read: an entry can be reached by name, but the names
    // cannot be listed. It is the owner's mode, and the owner is the user who runs the copy.
    fs::permissions(temp.Path() / "src/Contents/Sealed", fs::perms(0300));
    const std::string answer = test::RunAsUnprivilegedUser([&]() -> std::string {
        VRefPtr<VFolder> source = Folder(temp.Path() / "src");
        struct Row {
            const char* name;
            // The two ways to copy are tried in turn, because each has to notice the failed
            // listing.
            uint32 options;
        } rows[] = {{"replacing", kFileOptionReplace}, {"merging", 0}};
        std::string failures;
        for (const Row& row : rows) {
            fs::create_directory(temp.Path() / row.name);
            VRefPtr<VFolder> dest = Folder(temp.Path() / row.name);
            StErrorContextInstaller errors(true, true);
            const VError result = source->CopyTo(*dest, nullptr, row.options);
            if (result == VE_OK)
                failures += std::string(row.name) + ": the copy answered success; ";
            // Any error in the context may be the one that names the folder, so all of their paths
            // are searched and not just the last.
            bool named = false;
            for (size_t i = 0; i < errors.GetContext()->GetErrorCount(); ++i)
                named = named || Param(errors.GetContext()->GetErrorAt(i), "path").find("Sealed") != std::string::npos;
            // The message lists the path and number of each error, since the text returned is all
            // that the outer test prints.
            if (!named) {
                failures += std::string(row.name) + ": no error names the folder:";
                for (size_t i = 0; i < errors.GetContext()->GetErrorCount(); ++i)
                    failures += " " + Param(errors.GetContext()->GetErrorAt(i), "path") + " " +
                                std::to_string(ErrorNumber(errors.GetContext()->GetErrorAt(i)->GetError()));
                failures += "; ";
            }
            // A replacing copy leaves nothing where it failed.
            if (row.options == kFileOptionReplace && fs::exists(temp.Path() / row.name / "src"))
                failures += "a replacing copy left a partial tree; ";
        }
        // The same tree without the sealed folder copies whole, the FIFO
        // passed over.
        fs::permissions(temp.Path() / "src/Contents/Sealed", fs::perms(0700));
        // Emptying a folder means listing it, hence the 0700 set just before.
        fs::remove_all(temp.Path() / "src/Contents/Sealed");
        fs::create_directory(temp.Path() / "whole");
        VRefPtr<VFolder> whole = Folder(temp.Path() / "whole");
        StErrorContextInstaller errors(true, true);
        if (source->CopyTo(*whole, nullptr, kFileOptionReplace) != VE_OK) {
            failures += "the tree with a FIFO failed to copy:";
            for (size_t i = 0; i < errors.GetContext()->GetErrorCount(); ++i)
                failures += " " + Param(errors.GetContext()->GetErrorAt(i), "path") + " " +
                            std::to_string(ErrorNumber(errors.GetContext()->GetErrorAt(i)->GetError()));
            failures += "; ";
        }
        // symlink_status looks at the entry itself, so anything left under the name "pipe" would
        // be found.
        if (test::ReadWholeFile(temp.Path() / "whole/src/Contents/Info.plist") !=
                test::ReadWholeFile(temp.Path() / "src/Contents/Info.plist") ||
            fs::exists(fs::symlink_status(temp.Path() / "whole/src/Contents/pipe")))
            failures += "the tree with a FIFO was not copied as expected; ";
        return failures;
    });
    EXPECT_EQ(answer, "");
}

TEST(VFolderCopy, LargeFilesCopiedBesideTheWalkMatchAndAFailureCleansUp)
{
    // Large files are copied on helper threads while the walk goes on; more
    // of them than helpers run at once, beside small files and folders.
    test::TempFolder temp;
    const fs::path src = temp.Path() / "src";
    // Counts the regular files, 5 large and 20 small, so 25. The injected fault below uses it to
    // hit the last one.
    size_t files = 0;
    for (int i = 0; i < 5; ++i) {
        // From 17 MiB up, each file 4099 bytes longer than the one before: lib0 has 17825792
        // bytes, lib1 17829891. Sizes that are not whole pages test the end of a copy made in
        // chunks.
        std::string content((17u << 20) + static_cast<size_t>(i) * 4099, '\0');
        // One byte in each 4096 is set from the file's number and the block's position: in lib1,
        // block 2 starts with 33. A chunk written to the wrong file or offset would thus tend to
        // change the hash.
        for (size_t j = 0; j < content.size(); j += 4096)
            content[j] = static_cast<char>(i * 31 + static_cast<int>(j / 4096));
        // Files 0, 2 and 4 go to Frameworks with mode 0755, files 1 and 3 to Lib/deep with 0640,
        // so large files are under way in two folders.
        const fs::path path = temp.Write(
            fs::path(i % 2 == 0 ? "src/Frameworks" : "src/Lib/deep") / ("lib" + std::to_string(i) + ".so"), content);
        ::chmod(path.c_str(), i % 2 == 0 ? 0755 : 0640);
        // Each file gets a modification time of its own, so times swapped between two files would
        // be noticed.
        const struct timespec times[2] = {{1100000000 + i, 7}, {1300000000 + i, 987654321}};
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
        ++files;
    }
    for (int i = 0; i < 20; ++i, ++files)
        temp.Write(fs::path("src/Resources") / ("r" + std::to_string(i)), std::string(100 + i, 'r'));
    ::chmod((src / "Lib/deep").c_str(), 0500);
    // Set after the files are in place, since a new entry moves its folder's time. A copy has to
    // keep the same order: a folder time set before the folder's last file is created would be
    // lost.
    const struct timespec folderTimes[2] = {{1000000000, 1}, {1000000001, 2}};
    ::utimensat(AT_FDCWD, (src / "Lib/deep").c_str(), folderTimes, 0);
    ::utimensat(AT_FDCWD, (src / "Frameworks").c_str(), folderTimes, 0);
    VRefPtr<VFolder> source = Folder(src);
    VRefPtr<VFolder> dest = Folder(temp.Path() / "dest");
    fs::create_directory(temp.Path() / "dest");

    EXPECT_EQ(source->CopyTo(*dest, VString("one"), nullptr, kFileOptionReplace), VE_OK);
    EXPECT_EQ(Describe(src), Describe(temp.Path() / "dest/one"));

    // The one-call copy fails at its last file, with helpers still at work:
    // what it made is removed, and the item-by-item copy that follows gives
    // the same tree.
    size_t seen = 0;
    // Only call number 25 fails. The counter is past that value for the item-by-item copy, so the
    // hook lets that one through.
    platform::SetCopyTreeFaultForTesting([&](const char*) { return ++seen == files ? EIO : 0; });
    EXPECT_EQ(source->CopyTo(*dest, VString("two"), nullptr, kFileOptionReplace), VE_OK);
    platform::SetCopyTreeFaultForTesting(nullptr);
    // More calls than files prove that the second copy ran. Without this the test could pass with
    // no fault injected at all.
    EXPECT_GT(seen, files);
    EXPECT_EQ(Describe(src), Describe(temp.Path() / "dest/two"));
    // "one" and "two", with no build folder left from the failed attempt.
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.Path() / "dest"), fs::directory_iterator()), 2);
    ::chmod((src / "Lib/deep").c_str(), 0700);
}

TEST(VFolderDelete, DeleteContentsAndForced)
{
    test::TempFolder temp;
    StErrorContextInstaller errors(true, true);
    // A single hidden file is enough: the folder does not count as empty, and a delete without the
    // contents flag refuses.
    temp.Write("f/.DS_Store", "x");
    VRefPtr<VFolder> f = Folder(temp.Path() / "f");
    EXPECT_FALSE(f->IsEmpty());
    EXPECT_EQ(f->Delete(false), VE_FOLDER_NOT_EMPTY);
    EXPECT_TRUE(fs::exists(temp.Path() / "f"));
    EXPECT_EQ(f->Delete(true), VE_OK);
    EXPECT_FALSE(fs::exists(temp.Path() / "f"));
    // Deleting a folder that is gone is an error, while moving it to the trash counts as done.
    EXPECT_EQ(f->Delete(true), VE_FILE_NOT_FOUND);
    EXPECT_EQ(f->MoveToTrash(), VE_OK);  // nothing to move

    temp.Write("g/a.txt", "a");
    temp.Write("g/sub/b.txt", "b");
    VRefPtr<VFolder> g = Folder(temp.Path() / "g");
    // Without the flag only the files directly in the folder go; the sub-folder stays with its
    // content.
    EXPECT_EQ(g->DeleteContents(false), VE_OK);
    EXPECT_FALSE(fs::exists(temp.Path() / "g/a.txt"));
    EXPECT_TRUE(fs::exists(temp.Path() / "g/sub/b.txt"));

    // Forced: read-only folders inside go; a link to an outside folder is
    // removed itself and its target's mode and files are not touched.
    temp.Write("outside/keep.txt", "keep");
    // The mode lacks the write right, so a delete that followed the link and opened the folder up
    // would leave a changed mode behind.
    fs::permissions(temp.Path() / "outside", fs::perms(0500));
    temp.Write("h/ro/x.txt", "x");
    fs::permissions(temp.Path() / "h/ro", fs::perms(0500));
    fs::create_directory_symlink(temp.Path() / "outside", temp.Path() / "h/link");
    VRefPtr<VFolder> h = Folder(temp.Path() / "h");
    EXPECT_EQ(h->DeleteForced(), VE_OK);
    EXPECT_FALSE(fs::exists(temp.Path() / "h"));
    EXPECT_EQ(fs::status(temp.Path() / "outside").permissions(), fs::perms(0500));
    EXPECT_EQ(test::ReadWholeFile(temp.Path() / "outside/keep.txt"), "keep");
    fs::permissions(temp.Path() / "outside", fs::perms(0700));

    // A FIFO is left alone: the folder that holds it cannot go, and the
    // forced delete fails there ("directory not empty"), keeping both.
    temp.Write("p/a.txt", "a");
    fs::create_directory(temp.Path() / "p/pipes");
    // An assertion, because the checks that follow mean nothing without the FIFO.
    ASSERT_EQ(::mkfifo((temp.Path() / "p/pipes/fifo").c_str(), 0600), 0);
    VRefPtr<VFolder> p = Folder(temp.Path() / "p");
    {
        StErrorContextInstaller quiet(false, true);
        EXPECT_EQ(p->DeleteForced(), VE_FOLDER_CANNOT_DELETE);
    }
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(temp.Path() / "p/pipes/fifo")));
    EXPECT_TRUE(fs::exists(temp.Path() / "p"));
}

// Gives a whole tree to the unprivileged user (links themselves).
void GiveToUnprivilegedUser(const fs::path& root)
{
    ::lchown(root.c_str(), test::kUnprivilegedUser, test::kUnprivilegedGroup);
    // The walk does not yield the root itself, which is why it is changed separately above.
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
        ::lchown(it->path().c_str(), test::kUnprivilegedUser, test::kUnprivilegedGroup);
}

TEST(VFolderDelete, ForcedDeleteOpensTheParentAndPutsItBack)
{
    test::TempFolder temp;
    ::chmod(temp.Path().c_str(), 0755);
    temp.Write("p/tree/ro/x.txt", "x");
    temp.Write("p/tree/a.txt", "a");
    temp.Write("p/stays.txt", "stays");
    temp.Write("outside/keep.txt", "keep");
    fs::create_directory_symlink(temp.Path() / "outside", temp.Path() / "p/tree/link");
    // Ownership matters here: only the owner of "p" may change its mode, and the forced delete
    // depends on that to get the tree out.
    GiveToUnprivilegedUser(temp.Path() / "p");
    GiveToUnprivilegedUser(temp.Path() / "outside");
    ::chmod((temp.Path() / "p/tree/ro").c_str(), 0500);
    ::chmod((temp.Path() / "outside").c_str(), 0500);
    // The parent lacks its owner's write right: only a forced delete may
    // take the tree out of it.
    ::chmod((temp.Path() / "p").c_str(), 0500);

    const std::string answer = test::RunAsUnprivilegedUser([&]() -> std::string {
        StErrorContextInstaller errors(false, true);
        VRefPtr<VFolder> tree = Folder(temp.Path() / "p/tree");
        // Runs first and must fail: taking an entry out of "p" needs the write right on "p", which
        // 0500 lacks. The forced delete then deals with whatever is left of the tree.
        if (tree->Delete(true) == VE_OK)
            return "a plain delete went through a read-only parent";
        if (const VError error = tree->DeleteForced(); error != VE_OK)
            return "the forced delete failed: " + std::to_string(error);
        return std::string();
    });
    EXPECT_EQ(answer, "");
    EXPECT_FALSE(fs::exists(temp.Path() / "p/tree"));
    EXPECT_TRUE(fs::exists(temp.Path() / "p/stays.txt"));
    struct stat status;
    ASSERT_EQ(::stat((temp.Path() / "p").c_str(), &status), 0);
    // The mask drops the bits for the kind of entry and keeps the permission, set-id and sticky
    // bits. 0500 is the mode set before the delete.
    EXPECT_EQ(status.st_mode & 07777, 0500u);
    // The link's target is neither emptied nor opened up.
    ASSERT_EQ(::stat((temp.Path() / "outside").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0500u);
    EXPECT_EQ(test::ReadWholeFile(temp.Path() / "outside/keep.txt"), "keep");
}

TEST(VFolderDelete, AFailedForcedDeleteStillPutsTheParentBack)
{
    test::TempFolder temp;
    ::chmod(temp.Path().c_str(), 0755);
    // The file makes the inner folder impossible to remove for the caller: with owner 0 and mode
    // 0755, the caller can neither take the file out nor change the mode.
    temp.Write("p/tree/theirs/file.txt", "not ours");
    GiveToUnprivilegedUser(temp.Path() / "p");
    // A folder of another user, which the caller may not empty.
    ::chown((temp.Path() / "p/tree/theirs").c_str(), 0, 0);
    ::chown((temp.Path() / "p/tree/theirs/file.txt").c_str(), 0, 0);
    ::chmod((temp.Path() / "p/tree/theirs").c_str(), 0755);
    ::chmod((temp.Path() / "p").c_str(), 0555);

    const std::string answer = test::RunAsUnprivilegedUser([&]() -> std::string {
        StErrorContextInstaller errors(false, true);
        VRefPtr<VFolder> tree = Folder(temp.Path() / "p/tree");
        // The caller owns "p" and can open it, so the failure comes from deeper in the tree, after
        // the parent may already have been changed.
        if (tree->DeleteForced() == VE_OK)
            return "a folder of another user was removed";
        return std::string();
    });
    EXPECT_EQ(answer, "");
    EXPECT_TRUE(fs::exists(temp.Path() / "p/tree/theirs/file.txt"));
    struct stat status;
    ASSERT_EQ(::stat((temp.Path() / "p").c_str(), &status), 0);
    // 0555 again, although the delete failed: the mode has to come back on the failing path too.
    EXPECT_EQ(status.st_mode & 07777, 0555u);
}

TEST(VFolderQueries, PackagesAndTraversal)
{
    test::TempFolder temp;
    ::chmod(temp.Path().c_str(), 0755);
    temp.Write("App.app/Contents/Info.plist", "<plist/>");
    temp.Write("Plain/Contents/readme", "no plist");
    fs::create_directories(temp.Path() / "Odd/Contents/Info.plist");  // a folder, not the file
    // A folder counts as a package when Contents/Info.plist is there as a file. "Odd" has a folder
    // of that name, "Plain" has none, and a missing folder simply answers false.
    const struct {
        const char* name;
        bool package;
    } packages[] = {{"App.app", true}, {"Plain", false}, {"Odd", false}, {"missing", false}};
    for (const auto& c : packages)
        EXPECT_EQ(Folder(temp.Path() / c.name)->MAC_IsPackage(), c.package) << c.name;

    fs::create_directories(temp.Path() / "open");
    fs::create_directories(temp.Path() / "closed");
    // The caller must be the owner, so that the owner bits decide: 0100 gives search without read,
    // 0600 gives read and write without search.
    GiveToUnprivilegedUser(temp.Path() / "open");
    GiveToUnprivilegedUser(temp.Path() / "closed");
    ::chmod((temp.Path() / "open").c_str(), 0100);
    ::chmod((temp.Path() / "closed").c_str(), 0600);
    // The system lets an administrator search a folder whatever its mode, so this same folder
    // answers true here and false for the user below.
    EXPECT_TRUE(Folder(temp.Path() / "closed")->GetImpl().IsTraversable());  // the administrator
    const std::string answer = test::RunAsUnprivilegedUser([&]() -> std::string {
        if (!Folder(temp.Path() / "open")->GetImpl().IsTraversable())
            return "a folder with the search right is not traversable";
        if (Folder(temp.Path() / "closed")->GetImpl().IsTraversable())
            return "a folder without the search right is traversable";
        if (Folder(temp.Path() / "missing")->GetImpl().IsTraversable())
            return "a missing folder is traversable";
        return std::string();
    });
    EXPECT_EQ(answer, "");
}

TEST(VFolderRename, ExclusiveRenameAndMove)
{
    test::TempFolder temp;
    StErrorContextInstaller errors(true, true);
    temp.Write("a/x.txt", "x");
    temp.Write("b/y.txt", "y");
    VRefPtr<VFolder> a = Folder(temp.Path() / "a");
    // A value that is not null shows that a failed rename resets the out parameter.
    VFolder* renamed = reinterpret_cast<VFolder*>(1);
    // "b" is taken, so the rename must fail and leave both folders with their files.
    EXPECT_EQ(a->Rename(VString("b"), &renamed), VE_FOLDER_CANNOT_RENAME);
    EXPECT_EQ(renamed, nullptr);
    EXPECT_TRUE(fs::exists(temp.Path() / "a/x.txt"));
    EXPECT_TRUE(fs::exists(temp.Path() / "b/y.txt"));
    const VErrorContext* context = errors.GetContext();
    // The rename error is pushed last, on top of whatever caused it.
    EXPECT_EQ(Param(context->GetErrorAt(context->GetErrorCount() - 1), "newname"), "b");
    EXPECT_EQ(a->Rename(VString("c"), &renamed), VE_OK);
    ASSERT_NE(renamed, nullptr);
    EXPECT_TRUE(renamed->Exists());
    EXPECT_FALSE(a->Exists());  // this object keeps the old path
    VRefPtr<VFolder> b = Folder(temp.Path() / "b");
    VFolder* moved = nullptr;
    // A move keeps the folder's name: "c" goes into "b" and becomes b/c. The folder handed back
    // has to be released like the renamed one.
    EXPECT_EQ(renamed->Move(*b, &moved), VE_OK);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(test::ReadWholeFile(temp.Path() / "b/c/x.txt"), "x");
    moved->Release();
    renamed->Release();
    temp.Write("d/b/z.txt", "z");
    VRefPtr<VFolder> d = Folder(temp.Path() / "d");
    VRefPtr<VFolder> top = Folder(temp.Path());
    // d/b is already there, so moving "b" into "d" must refuse rather than merge or replace.
    EXPECT_EQ(b->Move(*d, nullptr), VE_FOLDER_CANNOT_RENAME);  // never over an existing folder
    EXPECT_EQ(test::ReadWholeFile(temp.Path() / "d/b/z.txt"), "z");
}

TEST(VFolderLink, RenameDeleteAndTrashActOnTheLinkItself)
{
    // An application path that is a link to the version it runs.
    test::TempFolder temp;
    temp.Write("versions/Appli-1.0.app/Contents/Info.plist", "<plist/>");
    const fs::path target = temp.Path() / "versions/Appli-1.0.app";
    // Makes a link and a folder object for it. The object's path ends with a slash, and POSIX
    // follows a link when its path ends that way, so an operation has to drop the slash to reach
    // the link itself.
    const auto link = [&](const char* name) {
        fs::create_directory_symlink("versions/Appli-1.0.app", temp.Path() / name);
        return Folder(temp.Path() / name);
    };
    // Run after each operation: if one had followed the link, the file in the target would be gone
    // or moved.
    const auto targetIsWhole = [&] { return test::ReadWholeFile(target / "Contents/Info.plist") == "<plist/>"; };
    StErrorContextInstaller errors(true, true);

    VRefPtr<VFolder> renamed = link("Appli.app");
    VFolder* backup = nullptr;
    ASSERT_EQ(renamed->Rename(VString("Appli_old0001.app"), &backup), VE_OK);
    ASSERT_NE(backup, nullptr);
    EXPECT_TRUE(fs::is_symlink(temp.Path() / "Appli_old0001.app"));
    // symlink_status does not follow links, so this also notices a link that is left but leads
    // nowhere.
    EXPECT_FALSE(fs::exists(fs::symlink_status(temp.Path() / "Appli.app")));
    EXPECT_TRUE(targetIsWhole());

    EXPECT_EQ(backup->DeleteForced(), VE_OK);
    backup->Release();
    EXPECT_FALSE(fs::exists(fs::symlink_status(temp.Path() / "Appli_old0001.app")));
    EXPECT_TRUE(targetIsWhole());

    EXPECT_EQ(link("deleted.app")->Delete(true), VE_OK);
    EXPECT_FALSE(fs::exists(fs::symlink_status(temp.Path() / "deleted.app")));
    EXPECT_TRUE(targetIsWhole());

    // The value is copied at once, because setenv may make the pointer from getenv invalid.
    // Afterwards the pointer only tells whether the variable was set, so that an unset one is not
    // put back as empty.
    const char* old = std::getenv("XDG_DATA_HOME");
    const std::string saved = old != nullptr ? old : "";
    ::setenv("XDG_DATA_HOME", (temp.Path() / "data").c_str(), 1);
    EXPECT_EQ(link("trashed.app")->MoveToTrash(), VE_OK);
    if (old != nullptr)
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
    // The trash holds the link and not a copy of its target.
    EXPECT_TRUE(fs::is_symlink(temp.Path() / "data/Trash/files/trashed.app"));
    EXPECT_TRUE(targetIsWhole());
    // None of the steps above may leave an error in the context, even where each answered success.
    EXPECT_EQ(errors.GetLastError(), VE_OK);
}

// Collects POSIX paths from the folder or the file iterator; folder paths end with a slash, file
// paths do not. A set makes the result independent of directory order, but it also hides an item
// that is visited twice.
std::set<std::string> Names(const VFolder& folder, uint32 options, bool folders)
{
    std::set<std::string> names;
    if (folders) {
        for (VFolderIterator it(&folder, options); it.IsValid(); ++it) {
            VString posix;
            it->GetPlatformPath(posix, FPS_POSIX);
            names.insert(to_string(posix));
        }
    } else {
        for (VFileIterator it(&folder, options); it.IsValid(); ++it) {
            VString posix;
            it->GetPlatformPath(posix, FPS_POSIX);
            names.insert(to_string(posix));
        }
    }
    return names;
}

TEST(VFolderIteration, Options)
{
    test::TempFolder temp;
    // Resolved links give canonical paths, so the expected names must start from the canonical
    // root or they would differ wherever the temporary folder lies behind a link.
    const fs::path root = fs::canonical(temp.Path());
    const std::string r = root.string() + "/";
    temp.Write("a.txt", "a");
    temp.Write(".hidden", "h");
    temp.Write("s/inner.txt", "i");
    fs::create_symlink(root / "a.txt", root / "link");
    fs::create_symlink(root / "missing", root / "dangling");
    fs::create_directory_symlink(root / "s", root / "dirlink");
    fs::create_directory_symlink(root, root / "s/up");  // back to an ancestor
    ::mkfifo((root / "fifo").c_str(), 0600);
    VRefPtr<VFolder> folder = Folder(root);
    // Read the rows against each other: 0x08 adds the hidden file, 0x10 replaces links by their
    // targets, 0x04 asks for files and 0x02 for folders. A link to a folder counts as a file until
    // links are resolved. The FIFO is in none of the results.
    const struct {
        uint32 options;
        bool folders;
        std::set<std::string> expected;
    } cases[] = {
        {0x04, false, {r + "a.txt", r + "link", r + "dangling", r + "dirlink"}},
        {0x0C, false, {r + "a.txt", r + ".hidden", r + "link", r + "dangling", r + "dirlink"}},
        {0x14, false, {r + "a.txt"}},  // the link as its target; dangling skipped
        {0x02, true, {r + "s/"}},
        {0x12, true, {r + "s/"}},  // the folder link as its target
    };
    for (const auto& c : cases)
        EXPECT_EQ(Names(*folder, c.options, c.folders), c.expected) << c.options;
    // The link back to an ancestor is not followed.
    VRefPtr<VFolder> s = Folder(root / "s");
    // The only folder that "s" leads to is the root above it, through "up", so the result is
    // empty.
    EXPECT_TRUE(Names(*s, 0x12, true).empty());
    size_t visited = 0;
    // The callback stops the walk by returning false, at visit 1000. That bound ends a walk caught
    // in a loop, and a true result shows that it was not needed.
    EXPECT_TRUE(folder->IterateFiles([&](IFile*, IFileAttributeAccessor*) { return ++visited < 1000; }, 0x13));
    EXPECT_LT(visited, 10u);
    // Bit 1 without 0x02 stays in the folder.
    visited = 0;
    folder->IterateFiles(
        [&](IFile*, IFileAttributeAccessor*) {
            ++visited;
            return true;
        },
        1);
    // As many as the first row of the table lists; going down into "s" would add inner.txt.
    EXPECT_EQ(visited, 4u);
    VRefPtr<VFolder> missing = Folder(root / "missing-folder");
    // A missing folder iterates like an empty one and does not fail.
    EXPECT_TRUE(Names(*missing, 0x0E, false).empty());
    EXPECT_TRUE(missing->IsEmpty());
}

TEST(VFolderAlias, LinksToFoldersAndFiles)
{
    test::TempFolder temp;
    const fs::path root = fs::canonical(temp.Path());
    temp.Write("real/x.txt", "x");
    temp.Write("file.txt", "f");
    fs::create_directory_symlink(root / "real", root / "to-real");
    fs::create_symlink(root / "file.txt", root / "to-file");
    StErrorContextInstaller errors(true, true);
    // The call may put another object behind the pointer, so the reference is taken out of the
    // smart pointer and the test releases whatever the pointer holds at the end.
    VFolder* folder = Folder(root / "real").Forget();
    VFolder* const same = folder;
    EXPECT_EQ(VFolder::ResolveAliasFolder(&folder, false), VE_OK);  // a real folder stays
    EXPECT_EQ(folder, same);
    folder->Release();
    VFolder* link = Folder(root / "to-real").Forget();
    // The pointer now names the folder behind the link, as the path below shows.
    EXPECT_EQ(VFolder::ResolveAliasFolder(&link, false), VE_OK);
    VString posix;
    link->GetPlatformPath(posix, FPS_POSIX);
    EXPECT_EQ(to_string(posix), (root / "real").string() + "/");
    link->Release();
    VFolder* toFile = Folder(root / "to-file").Forget();
    // With false a link to a file is only reported. With true the link is deleted and the call
    // succeeds, while the file it led to stays.
    EXPECT_EQ(VFolder::ResolveAliasFolder(&toFile, false), VE_FILE_ALIAS_NOT_TO_FOLDER);
    EXPECT_EQ(VFolder::ResolveAliasFolder(&toFile, true), VE_OK);
    EXPECT_FALSE(fs::is_symlink(root / "to-file"));
    EXPECT_TRUE(fs::exists(root / "file.txt"));
    toFile->Release();

    std::vector<VRefPtr<IFile>> files;
    std::vector<VRefPtr<IFolder>> folders;
    temp.Write(".dot", "");
    VRefPtr<VFolder> top = Folder(root);
    top->GetElements(&files, &folders, false);
    // Without hidden items .dot is left out, and to-file is gone since the call above deleted it.
    EXPECT_EQ(files.size(), 2u);    // file.txt and the link to-real, a file when not resolved
    EXPECT_EQ(folders.size(), 1u);  // real
    // Emptied so that the next count covers one call alone.
    files.clear();
    // A null list is allowed where the caller does not want that kind.
    top->GetElements(&files, nullptr, true);
    EXPECT_EQ(files.size(), 3u);  // file.txt, .dot, to-real
    // Starts as the opposite of what is expected, so a call that leaves it untouched fails the
    // check. The second check gets the same from the false left here.
    bool hidden = true;
    EXPECT_EQ(top->IsHidden(hidden), VE_OK);
    EXPECT_FALSE(hidden);
    temp.Write(".cache/x", "");
    EXPECT_EQ(Folder(root / ".cache")->IsHidden(hidden), VE_OK);
    EXPECT_TRUE(hidden);
    int64 total = 0, available = 0;
    EXPECT_EQ(top->GetVolumeCapacity(&total), VE_OK);
    EXPECT_EQ(top->GetVolumeFreeSpace(&available, true), VE_OK);
    // The numbers depend on the machine, so only their bounds are checked.
    EXPECT_GT(total, 0);
    EXPECT_LE(available, total);
}

TEST(VFolderTrash, FolderGoesToTheTrashWithItsInfo)
{
    test::TempFolder temp;
    const char* old = std::getenv("XDG_DATA_HOME");
    const std::string saved = old != nullptr ? old : "";
    ::setenv("XDG_DATA_HOME", (temp.Path() / "data").c_str(), 1);
    // Makes the data folder but no Trash in it; the move has to create that itself.
    temp.Write("data/.keep", "");
    temp.Write("doomed/x.txt", "x");
    VRefPtr<VFolder> doomed = Folder(temp.Path() / "doomed");
    EXPECT_EQ(doomed->MoveToTrash(), VE_OK);
    EXPECT_FALSE(fs::exists(temp.Path() / "doomed"));
    EXPECT_EQ(test::ReadWholeFile(temp.Path() / "data/Trash/files/doomed/x.txt"), "x");
    // The info file has the item's name with ".trashinfo" added, in a folder beside "files".
    const std::string info = test::ReadWholeFile(temp.Path() / "data/Trash/info/doomed.trashinfo");
    EXPECT_NE(info.find("[Trash Info]"), std::string::npos);
    EXPECT_NE(info.find("Path="), std::string::npos);
    if (old != nullptr)
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

// Sets XDG_DATA_HOME for the length of a scope.
class ScopedDataHome {
public:
    explicit ScopedDataHome(const fs::path& path)
    {
        // Copied before setenv, which may make the pointer from getenv invalid.
        if (const char* old = std::getenv("XDG_DATA_HOME"))
            fSaved = old;
        ::setenv("XDG_DATA_HOME", path.c_str(), 1);
    }
    ~ScopedDataHome()
    {
        if (fSaved)
            ::setenv("XDG_DATA_HOME", fSaved->c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }
    // A copy would put the variable back a second time, possibly in the middle of another scope.
    ScopedDataHome(const ScopedDataHome&) = delete;
    ScopedDataHome& operator=(const ScopedDataHome&) = delete;

private:
    // Empty when the variable was not set. The destructor then unsets it, which is not the same as
    // setting it to empty text.
    std::optional<std::string> fSaved;
};

TEST(VFolderTrash, AnotherFileSystemUsesItsOwnTrash)
{
    test::TempFolder temp;
    test::OtherFileSystem other;
    // Without a second file system there is nothing to test, so the test is skipped with the
    // reason.
    if (other.Path().empty())
        GTEST_SKIP() << other.Reason();
    ScopedDataHome home(temp.Path() / "data");
    const std::string uid = std::to_string(::geteuid());
    // On /dev/shm the file system's top folder is /dev/shm itself.
    const fs::path top = other.Mounted() ? other.Path() : fs::path("/dev/shm");
    // The shared folder counts only if it is a real folder with the sticky bit; otherwise the item
    // goes to $top/.Trash-$uid. With user id 1000 the sticky row ends in .Trash/1000 and the
    // others in .Trash-1000.
    struct Row {
        const char* name;
        const char* sharedTrash;  // what $top/.Trash is: "" none, "sticky", "plain", "link"
        bool inShared;            // the item goes to $top/.Trash/$uid
    } rows[] = {
        {"no shared trash", "", false},
        {"a sticky shared trash", "sticky", true},
        {"a shared trash without the sticky bit", "plain", false},
        {"a shared trash that is a link", "link", false},
    };
    for (const Row& row : rows) {
        if (*row.sharedTrash != '\0' && !other.Mounted())
            continue;  // /dev/shm's top is shared with the machine
        std::error_code ignored;
        fs::remove_all(top / ".Trash", ignored);
        fs::remove(top / ".Trash", ignored);
        const std::string sharedKind = row.sharedTrash;
        if (sharedKind == "sticky" || sharedKind == "plain") {
            fs::create_directory(top / ".Trash");
            ::chmod((top / ".Trash").c_str(), sharedKind == "sticky" ? 01777 : 0777);
        } else if (sharedKind == "link") {
            // The link's target is sticky too, so being a link is the only thing that rules it
            // out.
            fs::create_directories(temp.Path() / "elsewhere");
            ::chmod((temp.Path() / "elsewhere").c_str(), 01777);
            fs::create_directory_symlink(temp.Path() / "elsewhere", top / ".Trash");
        }
        // Process id and row number keep the name unique, as in "doomed-4711-2". An item left in a
        // trash by another run or row cannot clash with it.
        const std::string name = "doomed-" + std::to_string(::getpid()) + "-" + std::to_string(&row - rows);
        fs::create_directories(other.Path() / "apps" / name / "Contents");
        std::ofstream(other.Path() / "apps" / name / "Contents/x.txt") << "x";
        {
            StErrorContextInstaller errors(true, true);
            EXPECT_EQ(Folder(other.Path() / "apps" / name)->MoveToTrash(), VE_OK) << row.name;
        }
        const fs::path trash = row.inShared ? top / ".Trash" / uid : top / (".Trash-" + uid);
        EXPECT_FALSE(fs::exists(other.Path() / "apps" / name)) << row.name;
        EXPECT_EQ(test::ReadWholeFile(trash / "files" / name / "Contents/x.txt"), "x") << row.name;
        struct stat status {};
        // lstat makes sure that the trash is not itself a link. Mode 0700 keeps other users out.
        ASSERT_EQ(::lstat(trash.c_str(), &status), 0) << row.name;
        EXPECT_EQ(status.st_mode & 07777, 0700U) << row.name;
        // The info file names the item relative to the top folder.
        const fs::path relative = fs::relative(fs::canonical(other.Path()) / "apps" / name, top);
        const std::string info = test::ReadWholeFile(trash / "info" / (name + ".trashinfo"));
        // The line breaks on both sides make the match cover the whole value and not just the
        // start of a longer path.
        EXPECT_NE(info.find("\nPath=" + relative.string() + "\n"), std::string::npos) << row.name << ": " << info;
        // The home trash lies on the first file system and must not receive the item.
        EXPECT_FALSE(fs::exists(temp.Path() / "data/Trash/files" / name)) << row.name;
        // is_empty answers false when the folder does not exist, so the second half covers the
        // rows that run before it is made. Once it is there, nothing may have gone through the
        // link.
        EXPECT_TRUE(fs::is_empty(temp.Path() / "elsewhere", ignored) || !fs::exists(temp.Path() / "elsewhere"))
            << row.name;
        // Takes the row's item out of the trash again, since the file system may be shared with
        // the machine.
        fs::remove_all(trash / "files" / name, ignored);
        fs::remove(trash / "info" / (name + ".trashinfo"), ignored);
    }
    std::error_code ignored;
    if (other.Mounted())
        fs::remove_all(top / ".Trash", ignored);
}

TEST(VFolderSystem, XdgFolders)
{
    test::TempFolder temp;
    const std::string home = temp.Path().string() + "/home";
    std::map<std::string, std::string> saved;
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"}) {
        const char* value = std::getenv(name);
        // The marker stands for a variable that was not set, to keep that apart from one set to
        // empty text.
        saved[name] = value != nullptr ? value : std::string("\x01");
    }
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (temp.Path() / "data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", "relative/ignored", 1);
    ::setenv("XDG_CONFIG_HOME", (temp.Path() / "config").c_str(), 1);
    // Has a comment to skip, a value with $HOME to expand and an absolute value to take as it is.
    // It is looked for in the folder that XDG_CONFIG_HOME names.
    temp.Write("config/user-dirs.dirs",
               "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\nXDG_DESKTOP_DIR=\"/elsewhere\"\n");
    // The cache row shows the rule for a relative XDG_CACHE_HOME: it is ignored and $HOME/.cache
    // is used. "$HOME/Docs" from the file above becomes home + "/Docs/".
    const struct {
        ESystemFolderKind kind;
        std::string expected;
    } cases[] = {
        {eFK_UserDocuments, home + "/Docs/"},
        {eFK_UserDesktop, "/elsewhere/"},
        {eFK_UserApplicationData, temp.Path().string() + "/data/"},
        {eFK_UserPreferences, temp.Path().string() + "/data/"},
        {eFK_UserCache, home + "/.cache/"},
        {eFK_UserLibrary, home + "/.local/"},
        {eFK_UserHome, home + "/"},
        {eFK_CommonApplicationData, "/usr/local/share/"},
        {eFK_CommonPreferences, "/usr/local/share/"},
        {eFK_Applications, "/opt/"},
        {eFK_CommonCache, "/var/cache/"},
    };
    for (const auto& c : cases) {
        // With false nothing is created, so a path is answered even where no such folder exists.
        VFolder* folder = VFolder::RetainSystemFolder(c.kind, false);
        ASSERT_NE(folder, nullptr) << c.kind;
        VString posix;
        folder->GetPlatformPath(posix, FPS_POSIX);
        EXPECT_EQ(to_string(posix), c.expected) << c.kind;
        folder->Release();
    }
    // A kind with no folder behind it gives null, even when creating is asked for.
    EXPECT_EQ(VFolder::RetainSystemFolder(eFK_None, true), nullptr);
    EXPECT_EQ(VFolder::RetainSystemFolder(static_cast<ESystemFolderKind>(99), true), nullptr);
    // Neither "home" nor "Docs" exists yet, so creating has to make more than one level.
    VFolder* made = VFolder::RetainSystemFolder(eFK_UserDocuments, true);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->Exists());
    made->Release();
    VFolder* executable = VFolder::RetainSystemFolder(eFK_Executable, false);
    ASSERT_NE(executable, nullptr);
    EXPECT_TRUE(executable->Exists());
    executable->Release();
    for (const auto& [name, value] : saved) {
        // The marker means that the variable was not set before, so it is removed and not set to
        // the marker's text.
        if (value == "\x01")
            ::unsetenv(name.c_str());
        else
            ::setenv(name.c_str(), value.c_str(), 1);
    }
}

}  // namespace
}  // namespace vemo
