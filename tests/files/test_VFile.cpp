/*
 * Tests file objects, open descriptors, links, file errors and the Trash against the real file
 * system of a Linux machine. A test typically builds a scratch folder, prepares it with
 * std::filesystem, calls the toolbox, and then checks the result through std::filesystem again, so
 * that the toolbox does not vouch for itself. Expected failures run under an installed error
 * context, whose recorded errors are examined by index: as a rule the platform's error comes first
 * and the file error with its parameters second. Out values often start with an odd number or
 * pointer, which shows that a call really wrote them. The permission tests change file owners and
 * switch to an unprivileged user, so they need to be started as root.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/Files.h"
#include "tests/support/FileContent.h"
#include "tests/support/TempFolder.h"
#include "toolbox/files/VFile.h"
#include "toolbox/files/VFileDesc.h"
#include "toolbox/files/VFileError.h"
#include "toolbox/files/VFolder.h"
#include "toolbox/foundation/StErrorContextInstaller.h"
#include "toolbox/foundation/VErrorContext.h"
#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/json/VJSONValue.h"

namespace vemo {
namespace {

namespace fs = std::filesystem;

// A reference-counted object released at the end of the scope.
template <class T>
struct Held {
    // May be null, as when a call under test hands back no object on failure; the destructor
    // checks for that.
    T* object;
    // Takes over one reference without adding its own. The pointer passed in must not be released
    // elsewhere, and a second Held on the same pointer would release it twice.
    explicit Held(T* made = nullptr) : object(made) {}
    ~Held()
    {
        if (object != nullptr)
            object->Release();
    }
    // A copy would hold the same single reference and release it a second time, so copying is
    // ruled out.
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    // Makes no check for null. Where a null object can come back, the tests assert on the object
    // member before using the arrow.
    T* operator->() const { return object; }
};

// Reads a numeric parameter of a recorded error, which must not be null. A parameter that is
// absent or not a number gives -1, so a missing "options" cannot pass for an options value of 0.
int64 Long(const VErrorBase* error, const char* key)
{
    double number = -1;
    const VJSONValue value = error->GetParameters()->GetProperty(VString(key));
    if (value.IsNumber())
        number = value.GetNumber();
    return static_cast<int64>(number);
}

// GoogleTest builds a new fixture object for each test, so each one starts with its own temporary
// folder and no files from another test.
class VFileTest : public ::testing::Test {
protected:
    fs::path Write(const char* name, std::string_view content) { return fTemp.Write(name, content); }
    // Builds an object for a path below the temporary folder and creates nothing on disk. The
    // caller owns the reference and gives it to a Held or a VRefPtr, or calls Release itself. The
    // name may hold folders, as "no/such/folder.txt" does.
    VFile* File(const char* name) const
    {
        return new VFile(VString((fTemp.Path() / name).string().c_str()), FPS_POSIX);
    }
    test::TempFolder fTemp;
};

// Takes each code apart into its signature and its number, so a change to either half is noticed.
// The expected number is printed with a failure and tells which row broke.
TEST(FileErrors, EveryCodeHasItsNumber)
{
    const struct {
        VError code;
        int32 number;
    } codes[] = {
        {VE_FILE_CANNOT_GET_POSITION, 213},
        {VE_FILE_CANNOT_SET_POSITION, 214},
        {VE_FILE_CANNOT_READ, 215},
        {VE_FILE_CANNOT_WRITE, 216},
        {VE_FILE_CANNOT_FLUSH, 217},
        {VE_FILE_CANNOT_GET_SIZE, 218},
        {VE_FILE_CANNOT_SET_SIZE, 219},
        {VE_FILE_NOT_FOUND, 600},
        {VE_FILE_CANNOT_RENAME, 601},
        {VE_FILE_CANNOT_OPEN, 602},
        {VE_FILE_CANNOT_DELETE, 604},
        {VE_FILE_CANNOT_COPY, 605},
        {VE_FILE_CANNOT_MOVE, 606},
        {VE_FILE_CANNOT_CREATE, 607},
        {VE_FILE_CANNOT_GET_ATTRIBUTES, 608},
        {VE_FILE_CANNOT_SET_ATTRIBUTES, 609},
        {VE_FILE_CANNOT_CREATE_ALIAS, 610},
        {VE_FILE_CANNOT_RESOLVE_ALIAS, 611},
        {VE_FILE_CANNOT_REVEAL, 612},
        {VE_INVALID_FILE_NAME, 614},
        {VE_FILE_ALIAS_NOT_TO_FILE, 617},
        {VE_FILE_ALIAS_NOT_TO_FOLDER, 618},
        {VE_FOLDER_NOT_FOUND, 650},
        {VE_FOLDER_NOT_EMPTY, 651},
        {VE_FOLDER_CANNOT_CREATE, 652},
        {VE_FOLDER_CANNOT_DELETE, 653},
        {VE_FOLDER_CANNOT_GET_ATTRIBUTES, 654},
        {VE_FOLDER_CANNOT_SET_ATTRIBUTES, 655},
        {VE_FOLDER_CANNOT_REVEAL, 656},
        {VE_FOLDER_CANNOT_RENAME, 657},
        {VE_DISK_FULL, 658},
        {VE_FOLDER_CANNOT_COPY_INTO_ITSELF, 660},
        {VE_FOLDER_CANNOT_MOVE_TO_TRASH, 661},
        {VE_STREAM_EOF, 200},
        {VE_STREAM_NO_TEXT_CONVERTER, 208},
        {VE_FILE_SYSTEM_NO_QUOTA_ACCOUNTING, 684},
        {VE_FILE_SYSTEM_QUOTA_EXCEEDED, 685},
        {VE_FILE_SYSTEM_INVALID_NAME, 686},
        {VE_FILE_SYSTEM_INVALID_DEFINITIONS, 687},
    };
    for (const auto& c : codes) {
        EXPECT_EQ(ErrorSignature(c.code), kSIGNATURE_VEMO) << c.number;
        EXPECT_EQ(ErrorNumber(c.code), c.number) << c.number;
    }
}

// The steps build on one another: new.txt is created, refused a second time, replaced, deleted,
// and deleted again. Their order therefore matters, as does the state each step leaves on disk.
TEST_F(VFileTest, CreateExistsAndDelete)
{
    Held<VFile> file(File("new.txt"));
    EXPECT_FALSE(file->Exists());
    EXPECT_EQ(file->Create(0), VE_OK);
    EXPECT_TRUE(file->Exists());
    // The mask keeps the nine read, write and execute bits and drops set-uid, set-gid and sticky.
    // What remains must be 0644.
    EXPECT_EQ(fs::status(fTemp.Path() / "new.txt").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    {
        // A context of its own for this block, so the count and the indexes below see just the
        // errors made here.
        StErrorContextInstaller errors(true, true);
        EXPECT_EQ(file->Create(0), VE_FILE_CANNOT_CREATE);
        ASSERT_EQ(errors.GetContext()->GetErrorCount(), 2u);
        // On Linux 17 is EEXIST: without the replace option an existing file is an error. The
        // platform error is at index 0 and the file error that explains it at index 1.
        EXPECT_EQ(errors.GetContext()->GetErrorAt(0)->GetError(), MakeVError(kSIGNATURE_POSIX, 17));
        // The create error names the options it was given.
        EXPECT_EQ(Long(errors.GetContext()->GetErrorAt(1), "options"), 0);
        Held<VFile> nowhere(File("no/such/folder.txt"));
        EXPECT_EQ(nowhere->Create(kFileOptionReplace), VE_FILE_NOT_FOUND);
        // The context still holds the two errors of the first failure, so the newest one is found
        // from the count and not at a fixed index.
        EXPECT_EQ(Long(errors.GetContext()->GetErrorAt(errors.GetContext()->GetErrorCount() - 1), "options"),
                  kFileOptionReplace);
    }
    // Gives the file content first, so that the empty file found after the replacing Create shows
    // that the old bytes are gone.
    Write("new.txt", "old content");
    EXPECT_EQ(file->Create(kFileOptionReplace), VE_OK);
    EXPECT_EQ(test::ReadWholeFile(fTemp.Path() / "new.txt"), "");
    EXPECT_EQ(file->Delete(), VE_OK);
    EXPECT_FALSE(file->Exists());
    EXPECT_EQ(file->Delete(), VE_OK);  // nothing to delete

    // A folder at a file path: no file there, nothing deleted.
    fs::create_directory(fTemp.Path() / "folder");
    Held<VFile> folder(File("folder"));
    EXPECT_FALSE(folder->Exists());
    EXPECT_EQ(folder->Delete(), VE_OK);
    EXPECT_TRUE(fs::is_directory(fTemp.Path() / "folder"));

    // A dangling link exists as itself; its size is the link's own; deleting
    // removes the link, never a target.
    const fs::path target = Write("target.txt", "0123456789");
    fs::create_symlink(fTemp.Path() / "missing", fTemp.Path() / "dangling");
    fs::create_symlink(target, fTemp.Path() / "link");
    Held<VFile> dangling(File("dangling"));
    EXPECT_TRUE(dangling->Exists());
    int64 size = -1;
    EXPECT_EQ(dangling->GetSize(&size), VE_OK);
    // The size of a symbolic link is the length of the path text stored in it, here the full path
    // of "missing", which does not exist.
    EXPECT_EQ(size, static_cast<int64>((fTemp.Path() / "missing").string().size()));
    Held<VFile> link(File("link"));
    EXPECT_EQ(link->Delete(), VE_OK);
    EXPECT_FALSE(fs::is_symlink(fTemp.Path() / "link"));
    EXPECT_EQ(test::ReadWholeFile(target), "0123456789");

    // Installed this late because the calls above are expected to succeed, while those below
    // record errors.
    StErrorContextInstaller errors(true, true);
    Held<VFile> missing(File("nowhere.txt"));
    EXPECT_EQ(missing->GetSize(&size), VE_FILE_NOT_FOUND);
    // The variable still held the dangling link's size, so 0 shows that a failing GetSize resets
    // its out value.
    EXPECT_EQ(size, 0);
    Held<VFile> invalid(new VFile(VFilePath()));
    // A path that names nothing is an error for Delete, unlike a proper path with no file behind
    // it, which gave VE_OK above.
    EXPECT_EQ(invalid->Delete(), VE_FILE_CANNOT_DELETE);
}

// Two descriptors on one file show which access modes exclude each other. A ReadWrite holder shuts
// out ReadWrite and ReadWriteShared, shared writers admit one another but not a ReadWrite, and
// plain reading neither blocks a writer nor is blocked by one.
TEST_F(VFileTest, OpenAccessModesAndLocks)
{
    Write("data.bin", "0123456789");
    Held<VFile> file(File("data.bin"));
    const struct {
        FileAccess held;  // opened first and kept open
        FileAccess asked;
        VError result;
    } cases[] = {
        {FileAccess::Read, FileAccess::ReadWrite, VE_OK},
        {FileAccess::ReadWrite, FileAccess::ReadWrite, VE_ACCESS_DENIED},
        {FileAccess::ReadWrite, FileAccess::ReadWriteShared, VE_ACCESS_DENIED},
        {FileAccess::ReadWriteShared, FileAccess::ReadWriteShared, VE_OK},
        {FileAccess::ReadWriteShared, FileAccess::ReadWrite, VE_ACCESS_DENIED},
        {FileAccess::ReadWrite, FileAccess::Read, VE_OK},
        {FileAccess::ReadWrite, FileAccess::ReadWriteElseRead, VE_OK},
    };
    // Both descriptors are closed by their unique_ptr at the end of each round, which frees the
    // locks. If one lived on, the next row would start with a lock it does not describe.
    for (const auto& c : cases) {
        const std::string row =
            std::to_string(static_cast<int>(c.held)) + " then " + std::to_string(static_cast<int>(c.asked));
        VFileDesc* first = nullptr;
        ASSERT_EQ(file->Open(c.held, &first), VE_OK) << row;
        std::unique_ptr<VFileDesc> held(first);
        StErrorContextInstaller errors(true, true);
        // An address no real object has, so the null check below proves that Open wrote the
        // pointer on failure. Open has to write it in each row, because the unique_ptr takes over
        // whatever is there.
        VFileDesc* second = reinterpret_cast<VFileDesc*>(1);
        EXPECT_EQ(file->Open(c.asked, &second), c.result) << row;
        std::unique_ptr<VFileDesc> opened(second);
        EXPECT_EQ(second == nullptr, c.result != VE_OK) << row;
        if (second != nullptr) {
            EXPECT_EQ(second->GetMode(), c.asked) << row;  // 3 stays 3 when it fell back to reading
            // The descriptor points back to the very object it was opened from, not to an equal
            // copy.
            EXPECT_EQ(second->GetParentVFile(), file.object) << row;
        }
        if (c.result != VE_OK) {
            ASSERT_EQ(errors.GetContext()->GetErrorCount(), 2u) << row;
            // On Linux 13 is EACCES. A lock conflict is recorded with this platform code, and the
            // file error after it becomes VE_ACCESS_DENIED rather than the general
            // VE_FILE_CANNOT_OPEN.
            EXPECT_EQ(errors.GetContext()->GetErrorAt(0)->GetError(), MakeVError(kSIGNATURE_POSIX, 13)) << row;
            EXPECT_EQ(Long(errors.GetContext()->GetLast(), "access"), static_cast<int64>(c.asked)) << row;
        }
    }
    // The fallback to reading keeps the file read only.
    VFileDesc* locked = nullptr;
    // Holds the write lock from here until lock.reset(), so the IsWritable call and the
    // ReadWriteElseRead open in between both meet a locked file.
    ASSERT_EQ(file->Open(FileAccess::ReadWrite, &locked), VE_OK);
    std::unique_ptr<VFileDesc> lock(locked);
    {
        // A fresh context, so GetLastError can show that the refused attempt behind IsWritable was
        // not recorded.
        StErrorContextInstaller fresh(true, true);
        EXPECT_FALSE(file->IsWritable());
        EXPECT_EQ(fresh.GetLastError(), VE_OK);  // IsWritable leaves no error
    }
    VFileDesc* reader = nullptr;
    ASSERT_EQ(file->Open(FileAccess::ReadWriteElseRead, &reader), VE_OK);
    std::unique_ptr<VFileDesc> read(reader);
    StErrorContextInstaller errors(true, true);
    // This descriptor was granted while another held the write lock, so it can read but not write,
    // although it was asked for with ReadWriteElseRead.
    EXPECT_NE(reader->PutData("x", 1, 0), VE_OK);
    // Closes the writer while the reader stays open. The file counts as writable again, so an open
    // reader alone does not stand in the way.
    lock.reset();
    EXPECT_TRUE(file->IsWritable());
}

TEST_F(VFileTest, NoResourceForkOnLinux)
{
    Write("data.bin", "data");
    Held<VFile> file(File("data.bin"));
    StErrorContextInstaller errors(true, true);
    VFileDesc* desc = nullptr;
    // Asking for the resource fork fails even though the file exists and could be read. The
    // platform error is ENOTSUP, and the descriptor pointer stays null.
    EXPECT_EQ(file->Open(FileAccess::Read, &desc, kFileOptionResourceFork), VE_FILE_CANNOT_OPEN);
    EXPECT_EQ(desc, nullptr);
    EXPECT_EQ(errors.GetContext()->GetErrorAt(0)->GetError(), MakeVError(kSIGNATURE_POSIX, ENOTSUP));
}

// Opening a link without kFileOptionFollowLinks is refused, and no descriptor comes back even
// though the target is a readable file. With the option, the same object opens the target.
TEST_F(VFileTest, SymbolicLinksOpenOnlyWhenFollowed)
{
    const fs::path target = Write("target.txt", "target");
    fs::create_symlink(target, fTemp.Path() / "link");
    Held<VFile> link(File("link"));
    {
        StErrorContextInstaller errors(true, true);
        VFileDesc* desc = nullptr;
        EXPECT_EQ(link->Open(FileAccess::Read, &desc), VE_FILE_CANNOT_OPEN);
        EXPECT_EQ(desc, nullptr);
    }
    VFileDesc* desc = nullptr;
    ASSERT_EQ(link->Open(FileAccess::Read, &desc, kFileOptionFollowLinks), VE_OK);
    std::unique_ptr<VFileDesc> opened(desc);
    // Holds exactly the six bytes of "target" with no room for a terminating zero, which is why
    // the string below is built with an explicit length.
    char buffer[6];
    EXPECT_EQ(desc->GetData(buffer, 6, 0), VE_OK);
    EXPECT_EQ(std::string(buffer, 6), "target");
}

// Renames onto a taken name first, then onto a free one. The refusal must leave both files as they
// were, because the second half renames the same a.txt.
TEST_F(VFileTest, RenameNeverReplaces)
{
    Write("a.txt", "a");
    Write("b.txt", "b");
    Held<VFile> file(File("a.txt"));
    {
        StErrorContextInstaller errors(true, true);
        // Not a usable pointer: it shows that Rename sets the out pointer to null when it fails.
        VFile* renamed = reinterpret_cast<VFile*>(1);
        EXPECT_EQ(file->Rename(VString("b.txt"), &renamed), VE_FILE_CANNOT_RENAME);
        EXPECT_EQ(renamed, nullptr);
        // 17 is EEXIST again: b.txt exists, and a rename reports that instead of overwriting it.
        EXPECT_EQ(errors.GetContext()->GetErrorAt(0)->GetError(), MakeVError(kSIGNATURE_POSIX, 17));
        EXPECT_EQ(test::ReadWholeFile(fTemp.Path() / "a.txt"), "a");
        EXPECT_EQ(test::ReadWholeFile(fTemp.Path() / "b.txt"), "b");
    }
    VFile* renamed = nullptr;
    ASSERT_EQ(file->Rename(VString("c.txt"), &renamed), VE_OK);
    // A successful rename hands out a second object for the new path, with a reference the caller
    // must release. The original object is released separately.
    Held<VFile> held(renamed);
    VString name;
    file->GetName(name);
    EXPECT_EQ(to_string(name), "a.txt");  // the object keeps its path
    renamed->GetName(name);
    EXPECT_EQ(to_string(name), "c.txt");
    EXPECT_TRUE(renamed->Exists());
    EXPECT_FALSE(file->Exists());
    StErrorContextInstaller errors(true, true);
    // A colon is refused in a new name, and the file keeps its present one. The null second
    // argument shows that a caller may do without the new object.
    EXPECT_NE(renamed->Rename(VString("x:y"), nullptr), VE_OK);
    EXPECT_TRUE(renamed->Exists());
}

// Covers the calls that handle a whole file without a descriptor in the caller's hands. The steps
// follow on from each other: empty, "abc", "abcdef", then "xy".
TEST_F(VFileTest, WholeContent)
{
    Held<VFile> file(new VFile(VString((fTemp.Path() / "new" / "folder" / "f.txt").string().c_str()), FPS_POSIX));
    EXPECT_EQ(file->SetContent(nullptr, 0), VE_OK);  // makes the folders and an empty file
    EXPECT_TRUE(file->Exists());
    EXPECT_EQ(file->AppendContent("abc", 3), VE_OK);
    EXPECT_EQ(file->AppendContent("def", 3), VE_OK);
    VMemoryBuffer<> content;
    EXPECT_EQ(file->GetContent(content), VE_OK);
    EXPECT_EQ(std::string(static_cast<const char*>(content.GetDataPtr()), content.GetDataSize()), "abcdef");
    // Two bytes replace six. The content read back must be "xy" and not "xycdef", so SetContent
    // has to cut off the old tail.
    EXPECT_EQ(file->SetContent("xy", 2), VE_OK);
    EXPECT_EQ(test::ReadWholeFile(fTemp.Path() / "new" / "folder" / "f.txt"), "xy");
    char buffer[8] = {};
    size_t read = 0;
    StErrorContextInstaller errors(true, true);
    // Asks for eight bytes of a two-byte file. The end-of-file code does not mean that nothing was
    // read: the two bytes are delivered and counted, so a caller must look at the count as well.
    EXPECT_EQ(file->GetData(buffer, sizeof buffer, &read), VE_STREAM_EOF);
    EXPECT_EQ(read, 2u);
    Held<VFile> copy(File("copy.txt"));
    // The destination does not exist yet, so CopyContentTo has to create it.
    EXPECT_EQ(file->CopyContentTo(copy.object), VE_OK);
    EXPECT_EQ(test::ReadWholeFile(fTemp.Path() / "copy.txt"), "xy");
    Held<VFile> missing(File("missing.txt"));
    EXPECT_EQ(missing->GetContent(content), VE_FILE_NOT_FOUND);
    EXPECT_EQ(missing->GetData(buffer, 2, &read), VE_FILE_NOT_FOUND);
    // The earlier call left 2 here, so 0 shows that the count is reset even when the file cannot
    // be opened.
    EXPECT_EQ(read, 0u);
}

// Nothing is written to disk in this test: the file named here never exists. Names, URLs, the
// comparison and even the resource fork queries must get by without it, while its parent, the
// temporary folder, does exist.
TEST_F(VFileTest, PathQueries)
{
    Held<VFile> file(File("report.final.txt"));
    VString text;
    file->GetPlatformPath(text, static_cast<FilePathStyle>(2));
    EXPECT_TRUE(text.IsEmpty());
    file->GetPlatformPath(text, FPS_POSIX);
    EXPECT_EQ(to_string(text), (fTemp.Path() / "report.final.txt").string());
    file->GetNameWithoutExtension(text);
    // Just the last extension goes: "report.final.txt" becomes "report.final" and not "report".
    EXPECT_EQ(to_string(text), "report.final");
    // The file's extension is "txt", so a match with "TXT" shows that case is ignored.
    EXPECT_TRUE(file->MatchExtension(VString("TXT")));
    // The caller receives a reference to the parent folder and has to release it, which Held does.
    Held<VFolder> parent(file->RetainParentFolder());
    ASSERT_NE(parent.object, nullptr);
    EXPECT_TRUE(parent->Exists());
    Held<VFile> inFolder(new VFile(*parent.object, VString("report.final.txt"), FPS_POSIX));
    // Two objects built in different ways, one from a full path and one from a folder and a name,
    // count as the same file. It is the path that decides, not the object's address.
    EXPECT_TRUE(inFolder->IsSameFile(file.object));
    EXPECT_FALSE(inFolder->IsSameFile(nullptr));
    file->GetURL(text, false);
    EXPECT_EQ(to_string(text), "file://" + (fTemp.Path() / "report.final.txt").string());
    file->GetRelativeURL(parent.object, text, false);
    EXPECT_EQ(to_string(text), "report.final.txt");
    // Starts at 5, and kind below at 9, so the zeros prove that the calls wrote an answer instead
    // of leaving the variable alone.
    int64 fork = 5;
    EXPECT_EQ(file->GetResourceForkSize(&fork), VE_OK);
    EXPECT_EQ(fork, 0);
    EXPECT_FALSE(file->HasResourceFork());
    uint32 kind = 9;
    EXPECT_EQ(file->MAC_GetKind(&kind), VE_OK);
    EXPECT_EQ(kind, 0u);
}

TEST_F(VFileTest, OpenFileReadsAndWrites)
{
    Write("hundred.bin", std::string(100, 'h'));
    Write("fifteen.bin", "0123456789abcde");
    Held<VFile> hundred(File("hundred.bin"));
    VFileDesc* opened = nullptr;
    ASSERT_EQ(hundred->Open(FileAccess::ReadWrite, &opened), VE_OK);
    std::unique_ptr<VFileDesc> desc(opened);
    char buffer[16];
    {
        StErrorContextInstaller errors(true, true);
        size_t count = 0;
        // Ten bytes are wanted from offset 95 of a 100-byte file. Bytes 95 to 99 are there, so
        // five arrive, together with the end-of-file code.
        EXPECT_EQ(desc->GetData(buffer, 10, 95, &count), VE_STREAM_EOF);
        EXPECT_EQ(count, 5u);
        VErrorContext* context = errors.GetContext();
        // Both errors carry the same code here: first the bare end-of-file error, then a
        // VFileError that adds the count, the offset and the size for whoever reads the report.
        ASSERT_EQ(context->GetErrorCount(), 2u);
        EXPECT_EQ(context->GetErrorAt(0)->GetError(), VE_STREAM_EOF);
        const VErrorBase* error = context->GetLast();
        EXPECT_EQ(error->GetError(), VE_STREAM_EOF);
        EXPECT_NE(dynamic_cast<const VFileError*>(error), nullptr);
        EXPECT_EQ(Long(error, "count"), 10);
        EXPECT_EQ(Long(error, "offset"), 95);
        EXPECT_EQ(Long(error, "size"), 100);
    }
    // Writing zero bytes is allowed with a null buffer and succeeds.
    EXPECT_EQ(desc->PutData(nullptr, 0, 0), VE_OK);
    // Bytes 98 and 99 are overwritten and byte 100 is new, so the file grows from 100 to 101
    // bytes.
    EXPECT_EQ(desc->PutData("ABC", 3, 98), VE_OK);
    EXPECT_EQ(desc->GetSize(), 101);
    EXPECT_EQ(desc->Flush(), VE_OK);
    EXPECT_EQ(desc->SetSize(0), VE_OK);
    EXPECT_EQ(desc->GetSize(), 0);

    Held<VFile> fifteen(File("fifteen.bin"));
    VFileDesc* second = nullptr;
    ASSERT_EQ(fifteen->Open(FileAccess::Read, &second), VE_OK);
    std::unique_ptr<VFileDesc> reader(second);
    size_t count = 0;
    // Unlike GetData above, this read goes on from the descriptor's current position. Both calls
    // pass 0, yet the first returns bytes 0 to 9 and the second starts at byte 10.
    EXPECT_EQ(reader->GetDataAtPos(buffer, 10, 0, &count), VE_OK);
    EXPECT_EQ(count, 10u);
    {
        StErrorContextInstaller errors(true, true);
        EXPECT_EQ(reader->GetDataAtPos(buffer, 10, 0, &count), VE_STREAM_EOF);
        EXPECT_EQ(count, 5u);
        EXPECT_EQ(std::string(buffer, 5), "abcde");
        // GetDataAtPos returns the end-of-file code without recording an error, where GetData
        // recorded two. Reading in a loop to the end therefore leaves the context empty.
        EXPECT_EQ(errors.GetContext()->GetErrorCount(), 0u);
    }
    // The position moves by what was actually read, 10 and then 5, and not by the 10 bytes asked
    // for the second time.
    EXPECT_EQ(reader->GetPos(), 15);
    // SetPos accepts a position before the start of the file and reports success. The mistake
    // comes to light with the next read, which fails with the platform's own error in front.
    EXPECT_EQ(reader->SetPos(-5, true), VE_OK);
    StErrorContextInstaller errors(true, true);
    EXPECT_EQ(reader->GetDataAtPos(buffer, 1, 0, &count), VE_FILE_CANNOT_READ);
    EXPECT_EQ(ErrorSignature(errors.GetContext()->GetErrorAt(0)->GetError()), kSIGNATURE_POSIX);
}

}  // namespace
}  // namespace vemo

namespace vemo {
namespace {

class VFileCopyTest : public ::testing::Test {
protected:
    // Names a file, because the text has no final slash. FolderOf is the counterpart for folders.
    VFilePath PathOf(const fs::path& path) const { return VFilePath(VString(path.string().c_str()), FPS_POSIX); }
    VFilePath FolderOf(const fs::path& path) const
    {
        // The final slash is what makes the path name a folder. Without it, a Move to "b" would
        // take "b" for the new file name and not for the folder to move into.
        return VFilePath(VString((path.string() + "/").c_str()), FPS_POSIX);
    }
    // The names in the folder, to see that nothing is left beside.
    size_t Count(const fs::path& folder) const
    {
        // Counts the direct entries, links and dot files included but without "." and "..", and
        // does not look into subfolders.
        return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
    }
    test::TempFolder fTemp;
};

// The rows of the table run in order on one dst folder. The refused copy onto existing.txt must
// come before the replacing one, as it expects the old content to be still there.
TEST_F(VFileCopyTest, Copies)
{
    const fs::path source = fTemp.Write("src/source.txt", "new content");
    fs::permissions(source, fs::perms::owner_all | fs::perms::group_read);
    // Sets the source a day back. A copy that took the current time instead of the source's would
    // then differ clearly from the stamp.
    const fs::file_time_type stamp = fs::last_write_time(source) - std::chrono::hours(24);
    fs::last_write_time(source, stamp);
    fTemp.Write("dst/existing.txt", "old content");
    Held<VFile> file(new VFile(PathOf(source)));

    // Pairs each destination and option with the result and with what must be on disk afterwards.
    // The refused row names existing.txt too, so its old content is checked after the failure.
    const struct {
        const char* destination;  // below the temporary folder; a final '/' names a folder
        uint32 options;
        VError result;
        const char* copied;  // the file that then holds the copy
        const char* content;
    } cases[] = {
        {"dst/fresh.txt", 0, VE_OK, "dst/fresh.txt", "new content"},
        {"dst/", 0, VE_OK, "dst/source.txt", "new content"},
        {"dst/existing.txt", 0, VE_FILE_CANNOT_COPY, "dst/existing.txt", "old content"},
        {"dst/existing.txt", kFileOptionReplace, VE_OK, "dst/existing.txt", "new content"},
        {"missing-folder/x.txt", 0, VE_FILE_NOT_FOUND, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        const std::string text = (fTemp.Path() / c.destination).string();
        const VFilePath destination(VString(text.c_str()), FPS_POSIX);
        StErrorContextInstaller errors(true, true);
        // Must come back null from a failed copy. Held takes the pointer over right after the call
        // and would otherwise release an address that is no object.
        VFile* copy = reinterpret_cast<VFile*>(1);
        EXPECT_EQ(file->CopyTo(destination, &copy, c.options), c.result) << c.destination;
        Held<VFile> held(copy);
        EXPECT_EQ(copy == nullptr, c.result != VE_OK) << c.destination;
        if (c.copied != nullptr) {
            EXPECT_EQ(test::ReadWholeFile(fTemp.Path() / c.copied), c.content) << c.destination;
        }
        if (c.result == VE_OK) {
            // For a folder as destination, the object handed back names the file inside it: "dst/"
            // gives dst/source.txt, with the name taken from the source.
            EXPECT_EQ(to_string(copy->GetPath().GetPath()), to_string(PathOf(fTemp.Path() / c.copied).GetPath()));
            // The copy takes over the source's mode 0740, set above, as well as its modification
            // time.
            EXPECT_EQ(fs::status(fTemp.Path() / c.copied).permissions(), fs::perms::owner_all | fs::perms::group_read);
            EXPECT_EQ(fs::last_write_time(fTemp.Path() / c.copied), stamp) << c.destination;
        } else {
            // The last error of a failed copy carries the full destination path as a parameter, so
            // a report can name both ends.
            const VErrorBase* last = errors.GetContext()->GetLast();
            VString recorded;
            last->GetParameters()->GetProperty(VString("destination")).GetString(recorded);
            EXPECT_EQ(to_string(recorded), to_string(destination.GetPath())) << c.destination;
        }
    }
    // The three entries are existing.txt, fresh.txt and source.txt. A temporary file left by a
    // copy, failed or not, would raise the count.
    EXPECT_EQ(Count(fTemp.Path() / "dst"), 3u);  // nothing left beside the copies

    // A failed replacing copy keeps what was there.
    fs::create_directory(fTemp.Path() / "a-folder");
    // A file object whose path is really a folder: a source that cannot be copied as a file, used
    // to make a replacing copy fail.
    Held<VFile> folderAsFile(new VFile(PathOf(fTemp.Path() / "a-folder")));
    {
        StErrorContextInstaller errors(true, true);
        EXPECT_EQ(folderAsFile->CopyTo(PathOf(fTemp.Path() / "dst" / "existing.txt"), nullptr, kFileOptionReplace),
                  VE_FILE_CANNOT_COPY);
    }
    EXPECT_EQ(test::ReadWholeFile(fTemp.Path() / "dst" / "existing.txt"), "new content");
    EXPECT_EQ(Count(fTemp.Path() / "dst"), 3u);

    // A link is copied as a link; CopyFrom copies onto this file.
    fs::create_symlink(source, fTemp.Path() / "src" / "link");
    Held<VFile> link(new VFile(PathOf(fTemp.Path() / "src" / "link")));
    EXPECT_EQ(link->CopyTo(PathOf(fTemp.Path() / "dst" / "link-copy"), nullptr), VE_OK);
    EXPECT_TRUE(fs::is_symlink(fTemp.Path() / "dst" / "link-copy"));
    // The copied link holds the same text as the first one, the full path of the source, so it
    // leads there from its new folder too.
    EXPECT_EQ(fs::read_symlink(fTemp.Path() / "dst" / "link-copy"), source);
    Held<VFile> target(new VFile(PathOf(fTemp.Path() / "dst" / "from.txt")));
    // The direction is turned around: the object called is the destination, and the argument is
    // the source.
    EXPECT_EQ(target->CopyFrom(*file.object), VE_OK);
    EXPECT_EQ(test::ReadWholeFile(fTemp.Path() / "dst" / "from.txt"), "new content");
    StErrorContextInstaller errors(true, true);
    // An empty destination path is reported as a failed copy.
    EXPECT_EQ(file->CopyTo(VFilePath(), nullptr), VE_FILE_CANNOT_COPY);
}

// Covers moves to another folder, onto a file in the same folder, and of a link. The results are
// checked at both ends, since a failed move must leave the source in place.
TEST_F(VFileCopyTest, Moves)
{
    fTemp.Write("a/one.txt", "one");
    fTemp.Write("a/two.txt", "two");
    fTemp.Write("b/one.txt", "other one");
    Held<VFile> one(new VFile(PathOf(fTemp.Path() / "a" / "one.txt")));
    {
        StErrorContextInstaller errors(true, true);
        // The destination is a folder, so the file keeps its name and meets b/one.txt. Without the
        // replace option that is refused with 17, EEXIST, and neither file changes.
        EXPECT_EQ(one->Move(FolderOf(fTemp.Path() / "b"), nullptr), VE_FILE_CANNOT_MOVE);  // across folders
        EXPECT_EQ(errors.GetContext()->GetErrorAt(0)->GetError(), MakeVError(kSIGNATURE_POSIX, 17));
    }
    EXPECT_EQ(test::ReadWholeFile(fTemp.Path() / "b" / "one.txt"), "other one");
    EXPECT_TRUE(one->Exists());
    VFile* moved = nullptr;
    EXPECT_EQ(one->Move(FolderOf(fTemp.Path() / "b"), &moved, kFileOptionReplace), VE_OK);
    Held<VFile> held(moved);
    EXPECT_EQ(test::ReadWholeFile(fTemp.Path() / "b" / "one.txt"), "one");
    // As with Rename, the old object keeps its old path, where nothing is left. The object to go
    // on working with is the one handed out in moved.
    EXPECT_FALSE(one->Exists());
    ASSERT_NE(moved, nullptr);
    EXPECT_TRUE(moved->Exists());

    // Inside one folder a move replaces.
    Held<VFile> two(new VFile(PathOf(fTemp.Path() / "a" / "two.txt")));
    Held<VFile> three(new VFile(PathOf(fTemp.Path() / "a" / "three.txt")));
    EXPECT_EQ(three->SetContent("3", 1), VE_OK);
    // Takes a file as destination and passes no replace option, yet three.txt is overwritten. This
    // differs from the move between folders above, which needs kFileOptionReplace.
    EXPECT_EQ(two->Move(*three.object), VE_OK);
    EXPECT_EQ(test::ReadWholeFile(fTemp.Path() / "a" / "three.txt"), "two");
    EXPECT_FALSE(two->Exists());

    // A link moves as itself.
    fs::create_symlink(fTemp.Path() / "a" / "three.txt", fTemp.Path() / "a" / "link");
    Held<VFile> link(new VFile(PathOf(fTemp.Path() / "a" / "link")));
    Held<VFolder> folderB(new VFolder(FolderOf(fTemp.Path() / "b")));
    // Moving into a folder given as an object keeps the name "link". The link holds a full path,
    // so it still leads to a/three.txt from folder b.
    EXPECT_EQ(link->Move(*folderB.object, nullptr), VE_OK);
    EXPECT_TRUE(fs::is_symlink(fTemp.Path() / "b" / "link"));
    EXPECT_EQ(test::ReadWholeFile(fTemp.Path() / "a" / "three.txt"), "two");
}

}  // namespace
}  // namespace vemo

#include <unistd.h>

#include "tests/support/UnprivilegedUser.h"
#include "toolbox/values/VTime.h"

namespace vemo {
namespace {

// Creates files with chosen owners and modes, then looks at them both as root and as an
// unprivileged user.
class VFilePermissionTest : public ::testing::Test {
protected:
    void SetUp() override { fs::permissions(fTemp.Path(), fs::perms::all); }  // reachable by anyone
    std::string Make(const char* name, uid_t owner, gid_t group, fs::perms mode) const
    {
        const fs::path path = fTemp.Write(name, "x");
        // Giving a file to another user takes root rights, so started by an ordinary user these
        // tests fail here.
        EXPECT_EQ(::chown(path.c_str(), owner, group), 0);
        // The mode is set after the owner because Linux may clear the set-uid bit when the owner
        // changes. In the other order the "setuid" file below could lose its 04000.
        fs::permissions(path, mode);
        return path.string();
    }
    test::TempFolder fTemp;
};

TEST_F(VFilePermissionTest, EffectivePermissionAsAnUnprivilegedUser)
{
    using P = fs::perms;
    // Each row lets the unprivileged user match a different set of bits. As octal digits, read
    // counts 4, write 2 and execute 1: "owned" gives 4 + 2 = 6, "group" gives 4 + 1 = 5, "others"
    // gives 4, and "nothing" gives 0.
    const struct {
        const char* name;
        uid_t owner;
        gid_t group;
        fs::perms mode;
        uint32 asUser;  // owner, group or others' bits
    } cases[] = {
        {"owned", test::kUnprivilegedUser, 0, P::owner_read | P::owner_write | P::group_read, 6},
        {"group", 0, test::kUnprivilegedGroup, P::owner_all | P::group_read | P::group_exec, 5},
        {"others", 0, 0, P::owner_all | P::group_all | P::others_read, 4},
        {"nothing", 0, 0, P::owner_all, 0},
    };
    for (const auto& c : cases) {
        const std::string path = Make(c.name, c.owner, c.group, c.mode);
        uint32 asRoot = 0;
        EXPECT_EQ(XMacFile::GetEffectivePermission(path.c_str(), asRoot), VE_OK) << c.name;
        // Root gets 7 for each row, even for "owned", whose mode 0640 has no execute bit at all.
        EXPECT_EQ(asRoot, 7u) << c.name;
        // Runs the check as the other user. The function reports by its text: an empty string
        // means success, and anything else says what went wrong and is checked below with the
        // row's name.
        const std::string failure = test::RunAsUnprivilegedUser([&]() -> std::string {
            uint32 permission = 99;
            if (XMacFile::GetEffectivePermission(path.c_str(), permission) != VE_OK)
                return "failed";
            return permission == c.asUser ? "" : "got " + std::to_string(permission);
        });
        EXPECT_EQ(failure, "") << c.name;
    }
    // The 5 must turn into 0 on failure. The code returned is the bare platform one, 2 for ENOENT,
    // and not a file error.
    uint32 permission = 5;
    EXPECT_EQ(XMacFile::GetEffectivePermission((fTemp.Path() / "missing").c_str(), permission),
              MakeVError(kSIGNATURE_POSIX, 2));
    EXPECT_EQ(permission, 0u);
}

TEST_F(VFilePermissionTest, PermissionsRefusedToOthers)
{
    // Mode 0 shuts out the owner as well, since the permission bits hold for an owner who is not
    // root. Owning the file still lets the user change its mode, which is what Unlock relies on
    // below.
    const std::string own = Make("mine.txt", test::kUnprivilegedUser, test::kUnprivilegedGroup, fs::perms::none);
    const std::string theirs = Make("root.txt", 0, 0, fs::perms::owner_read | fs::perms::others_read);
    // The steps depend on each other: the user's own file must be refused first, then unlocked,
    // then opened. The first step that goes wrong ends the function and names itself in the text.
    const std::string failure = test::RunAsUnprivilegedUser([&]() -> std::string {
        StErrorContextInstaller errors(false, true);
        Held<VFile> mine(new VFile(VString(own.c_str()), FPS_POSIX));
        Held<VFile> root(new VFile(VString(theirs.c_str()), FPS_POSIX));
        VFileDesc* desc = nullptr;
        if (mine->Open(FileAccess::Read, &desc) != VE_ACCESS_DENIED)
            return "a file with no permission opened";
        if (mine->Unlock() != VE_OK)
            return "unlock failed";
        if (mine->Open(FileAccess::ReadWrite, &desc) != VE_OK)
            return "unlocked file did not open";
        delete desc;
        // Mode 0404 lets others read this file but not write it. The content is checked afterwards
        // as root, in case bytes were written despite the error.
        if (root->SetContent("y", 1) != VE_ACCESS_DENIED)
            return "wrote another user's file";
        if (root->Unlock() != VE_OK)  // not the owner: nothing to do
            return "unlock of another's file failed";
        // Only the owner or root may change a file's mode, so this call must not succeed for
        // another user's file.
        if (root->MAC_SetPermissions(0777) == VE_OK)
            return "changed another user's permissions";
        return "";
    });
    EXPECT_EQ(failure, "");
    EXPECT_EQ(test::ReadWholeFile(theirs), "x");
    // Unlock turned mode 0 into 0600: the owner gets read and write, while group and others get
    // nothing.
    EXPECT_EQ(fs::status(own).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(VFilePermissionTest, PermissionBitsAndOwner)
{
    const std::string path = Make("setuid", 0, 0,
                                  fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec | fs::perms::set_uid);
    Held<VFile> file(new VFile(VString(path.c_str()), FPS_POSIX));
    uint16 mode = 0;
    EXPECT_EQ(file->MAC_GetPermissions(&mode), VE_OK);
    // The file's mode is 04755, but the set-uid bit is left out of what is reported.
    EXPECT_EQ(mode, 0755);
    EXPECT_EQ(file->MAC_MakeWritableByAll(), VE_OK);  // 04755 gives 0777
    EXPECT_EQ(static_cast<unsigned>(fs::status(path).permissions()), 0777u);
    // The sticky bit 01000 is dropped in the same way, so 01640 arrives on disk as 0640.
    EXPECT_EQ(file->MAC_SetPermissions(01640), VE_OK);
    EXPECT_EQ(static_cast<unsigned>(fs::status(path).permissions()), 0640u);
    uint32 uid = 9, gid = 9;
    EXPECT_EQ(file->Mac_GetOwner(uid, gid), VE_OK);
    EXPECT_EQ(uid, 0u);
    EXPECT_EQ(gid, 0u);
}

// Writes times through the toolbox and reads them back twice: through the toolbox for the round
// trip, and through std::filesystem to catch an error that both toolbox directions share.
TEST_F(VFilePermissionTest, Times)
{
    const std::string path = Make("timed", 0, 0, fs::perms::owner_all);
    Held<VFile> file(new VFile(VString(path.c_str()), FPS_POSIX));
    VTime modified;
    modified.FromUTCTime(2001, 2, 3, 4, 5, 6, 789);
    VTime accessed;
    accessed.FromUTCTime(1999, 12, 31, 23, 59, 59, 0);
    // A null pointer leaves out a time, here the creation time, while the other two are set.
    EXPECT_EQ(file->SetTimeAttributes(&modified, nullptr, &accessed), VE_OK);
    VTime readModified, readCreated, readAccessed;
    EXPECT_EQ(file->GetTimeAttributes(&readModified, &readCreated, &readAccessed), VE_OK);
    EXPECT_EQ(readModified.GetStamp(), modified.GetStamp());
    EXPECT_EQ(readAccessed.GetStamp(), accessed.GetStamp());
    const auto written = fs::last_write_time(path);
    // file_clock may count from another epoch, so the time is converted to the system clock first.
    // The cast then cuts the fraction of a second, and whole seconds since 1970 remain.
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::file_clock::to_sys(written).time_since_epoch());
    EXPECT_EQ(seconds.count(), 981173106);  // 2001-02-03T04:05:06Z

    VTime before;
    before.FromUTCTime(1960, 6, 1, 0, 0, 0, 0);  // before 1970 too
    EXPECT_EQ(file->SetTimeAttributes(&before, nullptr, nullptr), VE_OK);
    EXPECT_EQ(file->GetTimeAttributes(&readModified, nullptr, nullptr), VE_OK);
    // A time before 1970 is a negative number of seconds on Linux, so this also checks that the
    // sign survives both directions.
    EXPECT_EQ(readModified.GetStamp(), before.GetStamp());

    StErrorContextInstaller errors(true, true);
    Held<VFile> missing(new VFile(VString((fTemp.Path() / "none").c_str()), FPS_POSIX));
    EXPECT_EQ(missing->GetTimeAttributes(&readModified, nullptr, nullptr), VE_FILE_NOT_FOUND);
}

}  // namespace
}  // namespace vemo

namespace vemo {
namespace {

// Two calls must give two different files that already exist, are empty, and can be read and
// written by their owner alone.
TEST(VFileTemporary, TwoNewPrivateFiles)
{
    Held<VFile> first(VFile::CreateTemporaryFile());
    Held<VFile> second(VFile::CreateTemporaryFile());
    ASSERT_NE(first.object, nullptr);
    ASSERT_NE(second.object, nullptr);
    VString a, b;
    first->GetName(a);
    second->GetName(b);
    EXPECT_NE(to_string(a), to_string(b));
    for (const VFile* file : {first.object, second.object}) {
        VString name, posix;
        file->GetName(name);
        file->GetPlatformPath(posix, FPS_POSIX);
        const std::string text = to_string(name);
        // Four characters for "vmo_" and 32 upper-case hexadecimal digits after it make 36.
        ASSERT_EQ(text.size(), 36u) << text;
        EXPECT_EQ(text.substr(0, 4), "vmo_");
        EXPECT_EQ(text.find_first_not_of("0123456789ABCDEF", 4), std::string::npos) << text;
        EXPECT_TRUE(file->Exists());
        EXPECT_EQ(fs::file_size(to_string(posix)), 0u);
        EXPECT_EQ(fs::status(to_string(posix)).permissions(), fs::perms::owner_read | fs::perms::owner_write);
        Held<VFolder> parent(file->RetainParentFolder());
        VString folder;
        parent->GetPlatformPath(folder, FPS_POSIX);
        EXPECT_EQ(to_string(folder), fs::temp_directory_path().string() + "/");
        // These files lie in the system's temporary folder and not in a scratch folder of the
        // test, so nothing else here would remove them.
        EXPECT_EQ(file->Delete(), VE_OK);
    }
}

}  // namespace
}  // namespace vemo

namespace vemo {
namespace {

TEST(VFileLinks, CreateReadAndResolve)
{
    test::TempFolder temp;
    // ResolveAlias gives the real path with the links in it followed. The temporary folder may
    // itself be reached through a link, so the expected path is made canonical too.
    const fs::path real = fs::canonical(temp.Path());
    const fs::path target = temp.Write("data/target.txt", "target");
    fs::create_directories(temp.Path() / "links");
    const auto path = [&](const fs::path& p) { return VFilePath(VString(p.string().c_str()), FPS_POSIX); };
    Held<VFile> link(new VFile(path(temp.Path() / "links" / "link")));
    EXPECT_FALSE(link->MAC_IsSymbolicLink());

    EXPECT_EQ(link->MAC_CreateSymbolicLink(path(target), false), VE_OK);
    EXPECT_TRUE(link->MAC_IsSymbolicLink());
    EXPECT_TRUE(link->IsAliasFile());
    // The link's text is seen from the folder the link lies in: ".." leads from links up to the
    // temporary folder, and "data/target.txt" down to the target.
    EXPECT_EQ(fs::read_symlink(temp.Path() / "links" / "link"), "../data/target.txt");
    VString text;
    // Reading gives the text as it is stored in the link, while ResolveAlias below follows it to a
    // full path.
    EXPECT_EQ(link->GetImpl().ReadSymbolicLink(text), VE_OK);
    EXPECT_EQ(to_string(text), "../data/target.txt");
    VFilePath resolved;
    EXPECT_EQ(link->ResolveAlias(resolved), VE_OK);
    VString posix;
    resolved.GetPosixPath(posix);
    EXPECT_EQ(to_string(posix), (real / "data" / "target.txt").string());

    // Replacing: the old link stays until the new one is there.
    EXPECT_EQ(link->MAC_CreateSymbolicLink(path(temp.Path() / "data"), true), VE_OK);
    // The link to the folder holds the full path, where the link to the file above held a relative
    // one.
    EXPECT_EQ(fs::read_symlink(temp.Path() / "links" / "link"), temp.Path() / "data");
    EXPECT_EQ(link->ResolveAlias(resolved), VE_OK);
    EXPECT_TRUE(resolved.IsFolder());
    // One entry means that the link which took the old one's place left no helper file behind in
    // the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.Path() / "links"), fs::directory_iterator()), 1);
    // A file in the way is replaced too.
    const fs::path plain = temp.Write("links/plain.txt", "plain");
    Held<VFile> overPlain(new VFile(path(plain)));
    EXPECT_EQ(overPlain->MAC_CreateSymbolicLink(path(target), true), VE_OK);
    // Reading the path follows the link, so the text is the target's and not the "plain" that was
    // there before.
    EXPECT_EQ(test::ReadWholeFile(plain), "target");

    StErrorContextInstaller errors(true, true);
    Held<VFile> notALink(new VFile(path(target)));
    // Starts out with a path, so finding it empty afterwards shows that a failed ResolveAlias
    // clears its result.
    VFilePath out(VString("Root:x"), FPS_NATIVE);
    EXPECT_EQ(notALink->ResolveAlias(out), VE_FILE_CANNOT_RESOLVE_ALIAS);
    EXPECT_TRUE(out.GetPath().IsEmpty());
    fs::create_symlink(temp.Path() / "nowhere", temp.Path() / "links" / "dangling");
    Held<VFile> dangling(new VFile(path(temp.Path() / "links" / "dangling")));
    // A dangling link is reported as not found, whereas a file that is no link at all gives
    // VE_FILE_CANNOT_RESOLVE_ALIAS.
    EXPECT_EQ(dangling->ResolveAlias(out), VE_FILE_NOT_FOUND);
}

}  // namespace
}  // namespace vemo

namespace vemo {
namespace {

// Linux's aliases are symbolic links: to the target's full path, or with a
// base folder to its path from the link's folder.
TEST(VFileLinks, CreateAlias)
{
    test::TempFolder temp;
    const fs::path tree = temp.Path() / "tree";
    const fs::path target = temp.Write("tree/data/target.txt", "target");
    fs::create_directories(tree / "links");
    const auto path = [&](const fs::path& p) { return VFilePath(VString(p.string().c_str()), FPS_POSIX); };
    const VFilePath base = path(tree.string() + "/");

    Held<VFile> absolute(new VFile(path(tree / "links" / "absolute")));
    EXPECT_EQ(absolute->CreateAlias(path(target), nullptr), VE_OK);
    EXPECT_EQ(fs::read_symlink(tree / "links" / "absolute"), target);
    EXPECT_TRUE(absolute->IsAliasFile());
    Held<VFile> relative(new VFile(path(tree / "links" / "relative")));
    EXPECT_EQ(relative->CreateAlias(path(target), &base), VE_OK);
    EXPECT_EQ(fs::read_symlink(tree / "links" / "relative"), "../data/target.txt");
    // Once the tree has moved, the relative link still leads to the target.
    fs::rename(tree, temp.Path() / "moved");
    EXPECT_EQ(test::ReadWholeFile(temp.Path() / "moved" / "links" / "relative"), "target");
    // exists() follows links. The absolute link is still in the moved folder, but it points below
    // the old tree, so the answer is false.
    EXPECT_FALSE(fs::exists(temp.Path() / "moved" / "links" / "absolute"));  // dangling
    // Moves the tree back, because the paths used below were all built on its first place.
    fs::rename(temp.Path() / "moved", tree);

    // A file in the way is replaced, only once the link exists.
    const fs::path plain = temp.Write("tree/links/plain.txt", "plain");
    Held<VFile> overPlain(new VFile(path(plain)));
    EXPECT_EQ(overPlain->CreateAlias(path(target), nullptr), VE_OK);
    EXPECT_TRUE(fs::is_symlink(plain));
    EXPECT_EQ(test::ReadWholeFile(plain), "target");

    StErrorContextInstaller errors(true, true);
    // Each row fails for another reason: the link's folder is missing, a folder already has the
    // link's name, or the target path is empty. The last column is the platform error that must be
    // recorded in front of the file error.
    const struct {
        const char* name;
        VFilePath target;
        VError code;
        VError platform;
    } failures[] = {
        {"missing/alias", path(target), VE_FILE_NOT_FOUND, MakeVError(kSIGNATURE_POSIX, ENOENT)},
        {"data", path(target), VE_FILE_CANNOT_CREATE_ALIAS, MakeVError(kSIGNATURE_POSIX, EISDIR)},
        {"links/invalid", VFilePath(), VE_FILE_CANNOT_CREATE_ALIAS, MakeVError(kSIGNATURE_POSIX, EINVAL)},
    };
    for (const auto& row : failures) {
        Held<VFile> alias(new VFile(path(tree / row.name)));
        // The context is shared by all three rows and keeps growing. Each row therefore counts
        // from where the last one stopped and finds its platform error at count and its file error
        // at count + 1.
        const size_t count = errors.GetContext()->GetErrorCount();
        EXPECT_EQ(alias->CreateAlias(row.target, nullptr), row.code) << row.name;
        ASSERT_EQ(errors.GetContext()->GetErrorCount(), count + 2) << row.name;
        EXPECT_EQ(errors.GetContext()->GetErrorAt(count)->GetError(), row.platform) << row.name;
        const auto* fileError = dynamic_cast<const VFileError*>(errors.GetContext()->GetErrorAt(count + 1));
        ASSERT_NE(fileError, nullptr) << row.name;
        // The path in the error is that of the alias being made, not that of its target.
        EXPECT_TRUE(fileError->GetPath().GetPath().EqualToStringRaw(alias->GetPath().GetPath())) << row.name;
    }
    // The folder that stood in the way must survive the refused attempt, and the target must keep
    // its content.
    EXPECT_TRUE(fs::is_directory(tree / "data"));
    EXPECT_EQ(test::ReadWholeFile(target), "target");
}

// The hidden-extension mark: set, read back, cleared; a link itself takes
// none, and its target keeps what it had.
TEST(VFileLinks, ExtensionVisibility)
{
    test::TempFolder temp;
    const fs::path file = temp.Write("report.pdf", "%PDF");
    fs::create_symlink(file, temp.Path() / "link.pdf");
    // Asks the platform layer directly instead of the file object, so the setter is checked by
    // other means. A file without the mark must also read successfully, with false as the answer.
    const auto hidden = [](const fs::path& p) {
        bool value = false;
        EXPECT_EQ(platform::ReadExtensionHidden(p.c_str(), value), 0) << p;
        return value;
    };
    Held<VFile> report(new VFile(VString(file.c_str()), FPS_POSIX));
    EXPECT_FALSE(hidden(file));
    report->MAC_SetExtensionVisible(false);
    EXPECT_TRUE(hidden(file));
    // Setting the same state twice must change nothing, and the same holds for clearing it below.
    report->MAC_SetExtensionVisible(false);
    EXPECT_TRUE(hidden(file));
    report->MAC_SetExtensionVisible(true);
    EXPECT_FALSE(hidden(file));
    report->MAC_SetExtensionVisible(true);
    EXPECT_FALSE(hidden(file));

    Held<VFile> link(new VFile(VString((temp.Path() / "link.pdf").c_str()), FPS_POSIX));
    StErrorContextInstaller errors(true, true);
    link->MAC_SetExtensionVisible(false);
    EXPECT_FALSE(hidden(temp.Path() / "link.pdf"));
    // Checked through the target's own path: setting the mark on the link must not reach through
    // to the file behind it.
    EXPECT_FALSE(hidden(file));
    Held<VFile> missing(new VFile(VString((temp.Path() / "none.pdf").c_str()), FPS_POSIX));
    // The call returns nothing, so the two checks below are how its effect is seen: it neither
    // creates the file nor records an error.
    missing->MAC_SetExtensionVisible(false);
    EXPECT_FALSE(fs::exists(temp.Path() / "none.pdf"));
    EXPECT_EQ(errors.GetContext()->GetErrorCount(), 0u);  // nothing reported
}

// A file error made on a file takes its path; the scoped form pushes the
// platform code, then the file error with the code the native code maps to
// and the parameters added meanwhile.
TEST(FileErrors, MadeOnFilesAndFolders)
{
    // Just a path: nothing needs to exist at this place, since the errors below are built from the
    // object and not from the disk.
    Held<VFile> file(new VFile(VString("/tmp/x/a.txt"), FPS_POSIX));
    VRefPtr<VFileError> onFile(new VFileError(file.object, VE_FILE_CANNOT_OPEN));
    EXPECT_TRUE(onFile->GetPath().GetPath().EqualToStringRaw(file->GetPath().GetPath()));
    VString text;
    onFile->GetParameters()->GetProperty(VString("name")).GetString(text);
    EXPECT_EQ(to_string(text), "a.txt");
    // The cast chooses the constructor for files, as a bare null pointer would fit the one for
    // folders too. Without a file, the path parameter reads "n/a".
    VRefPtr<VFileError> onNone(new VFileError(static_cast<const VFile*>(nullptr), VE_FILE_CANNOT_OPEN));
    onNone->GetParameters()->GetProperty(VString("path")).GetString(text);
    EXPECT_EQ(to_string(text), "n/a");

    StErrorContextInstaller errors(true, true);
    const VError denied = MakeVError(kSIGNATURE_POSIX, EACCES);
    const VError busy = MakeVError(kSIGNATURE_POSIX, EBUSY);
    {
        // The native code has a say in the result: EACCES turns the VE_FILE_CANNOT_OPEN passed in
        // into VE_ACCESS_DENIED. This is known at once, while the error itself is recorded when
        // the scope ends.
        StThrowError<VFileError> thrown(file.object, VE_FILE_CANNOT_OPEN, denied);
        EXPECT_EQ(thrown->GetError(), VE_ACCESS_DENIED);
        thrown->SetLong8(VString("options"), 4);
        EXPECT_EQ(errors.GetContext()->GetErrorCount(), 0u);  // pushed at the end
    }
    {
        StThrowError<VFileError> thrown(file.object, VE_FILE_CANNOT_OPEN, busy);
        EXPECT_EQ(thrown->GetError(), VE_FILE_CANNOT_OPEN);  // not in the table: the toolbox code
    }
    Held<VFolder> folder(new VFolder(VString("/tmp/x/"), FPS_POSIX));
    {
        StThrowError<VFileError> thrown(folder.object, VE_FOLDER_CANNOT_CREATE);
    }
    {
        // Passing VE_OK as the native code works like passing none, so one error is recorded and
        // not two.
        StThrowError<VFileError> thrown(file.object, VE_FILE_CANNOT_DELETE, VE_OK);
    }
    const VErrorContext* context = errors.GetContext();
    // Two errors each for the denied and the busy case, then one each for the folder and the
    // delete: 2 + 2 + 1 + 1 = 6.
    ASSERT_EQ(context->GetErrorCount(), 6u);
    EXPECT_EQ(context->GetErrorAt(0)->GetError(), denied);
    EXPECT_EQ(context->GetErrorAt(1)->GetError(), VE_ACCESS_DENIED);
    EXPECT_EQ(Long(context->GetErrorAt(1), "options"), 4);
    EXPECT_EQ(context->GetErrorAt(2)->GetError(), busy);
    EXPECT_EQ(context->GetErrorAt(3)->GetError(), VE_FILE_CANNOT_OPEN);
    // Without a native code there is no platform error in front.
    EXPECT_EQ(context->GetErrorAt(4)->GetError(), VE_FOLDER_CANNOT_CREATE);
    const auto* onFolder = dynamic_cast<const VFileError*>(context->GetErrorAt(4));
    ASSERT_NE(onFolder, nullptr);
    EXPECT_TRUE(onFolder->GetPath().IsFolder());
    EXPECT_EQ(context->GetErrorAt(5)->GetError(), VE_FILE_CANNOT_DELETE);
}

TEST_F(VFileTest, ResolveAliasFileFollowsLinks)
{
    const fs::path target = Write("target.txt", "x");
    fs::create_directory(fTemp.Path() / "dir");
    fs::create_symlink(target, fTemp.Path() / "to-file");
    fs::create_symlink(fTemp.Path() / "dir", fTemp.Path() / "to-dir");
    fs::create_symlink(fTemp.Path() / "missing", fTemp.Path() / "dangling");

    // Not a link: the same object comes back.
    VFile* plain = File("target.txt");
    // ResolveAliasFile may put another object into the caller's pointer, so the old address is
    // kept for the comparison. Whatever the pointer holds after the call is what the caller has to
    // release.
    VFile* const before = plain;
    EXPECT_EQ(VFile::ResolveAliasFile(&plain, false), VE_OK);
    EXPECT_EQ(plain, before);
    plain->Release();

    // A link to a file: its target's real path.
    VRefPtr<VFile> link(File("to-file"));
    // Here the pointer ends up with an object for the target. The VRefPtr looks after the
    // reference, so no Release is needed.
    EXPECT_EQ(VFile::ResolveAliasFile(link, false), VE_OK);
    VString posix;
    link->GetPlatformPath(posix, FPS_POSIX);
    EXPECT_EQ(to_string(posix), fs::canonical(target).string());

    StErrorContextInstaller errors(true, true);
    // A link to a folder: 617, or the link deleted.
    VFile* toDir = File("to-dir");
    EXPECT_EQ(VFile::ResolveAliasFile(&toDir, false), VE_FILE_ALIAS_NOT_TO_FILE);
    EXPECT_TRUE(fs::is_symlink(fTemp.Path() / "to-dir"));
    // With true as the second argument, the same link no longer counts as an error: it is deleted
    // and VE_OK comes back. The pointer still holds an object, which is released below.
    EXPECT_EQ(VFile::ResolveAliasFile(&toDir, true), VE_OK);
    EXPECT_FALSE(fs::is_symlink(fTemp.Path() / "to-dir"));
    EXPECT_TRUE(fs::is_directory(fTemp.Path() / "dir"));
    toDir->Release();

    // A dangling link: the resolve error, or deleted.
    VFile* dangling = File("dangling");
    // With false the dangling link stays on disk, and it has to, because CreateAndResolveAlias
    // needs it a few lines further on.
    EXPECT_EQ(VFile::ResolveAliasFile(&dangling, false), VE_FILE_NOT_FOUND);
    dangling->Release();
    Held<VFolder> folder(new VFolder(VString((fTemp.Path().string() + "/").c_str()), FPS_POSIX));
    // The unresolved link is deleted; what comes back names nothing now.
    Held<VFile> gone(VFile::CreateAndResolveAlias(*folder.object, VString("dangling"), FPS_POSIX));
    ASSERT_NE(gone.object, nullptr);
    EXPECT_FALSE(gone->Exists());
    EXPECT_FALSE(fs::is_symlink(fTemp.Path() / "dangling"));

    // Linux gives a toolbox process no file manager to show a file in.
    Held<VFile> shown(File("target.txt"));
    // The context already holds the errors of the calls above, so the check compares with this
    // count and not with zero.
    const size_t count = errors.GetContext()->GetErrorCount();
    EXPECT_FALSE(shown->RevealInFinder());
    EXPECT_EQ(errors.GetContext()->GetErrorCount(), count);
}

// Compares the volume figures with those of std::filesystem, then shows when a cached figure is
// reused and when the volume is asked again.
TEST(VFileVolume, FreeSpaceAndItsCache)
{
    test::TempFolder temp;
    const fs::path existing = temp.Write("f.txt", "x");
    Held<VFile> file(new VFile(VString(existing.string().c_str()), FPS_POSIX));
    // This file is never created. The volume must be found all the same, as when a caller checks
    // the space before writing a new file.
    Held<VFile> missing(new VFile(VString((temp.Path() / "not-yet.txt").string().c_str()), FPS_POSIX));
    const fs::space_info space = fs::space(temp.Path());
    for (const VFile* f : {file.object, missing.object}) {
        int64 freeBytes = 0, total = 0;
        EXPECT_EQ(f->GetVolumeFreeSpace(&freeBytes, &total, true), VE_OK);
        EXPECT_EQ(static_cast<uintmax_t>(total), space.capacity);
        // With true the figure matches the space open to ordinary users, and with false, below,
        // the free space including reserved blocks. Other processes may write in the meantime, so
        // a difference of up to 256 MiB is accepted, while the capacity must agree exactly.
        EXPECT_NEAR(static_cast<double>(freeBytes), static_cast<double>(space.available), 256.0 * 1024 * 1024);
        EXPECT_EQ(f->GetVolumeFreeSpace(&freeBytes, nullptr, false), VE_OK);
        EXPECT_NEAR(static_cast<double>(freeBytes), static_cast<double>(space.free), 256.0 * 1024 * 1024);
    }
    VFileDesc* opened = nullptr;
    ASSERT_EQ(file->Open(FileAccess::Read, &opened), VE_OK);
    std::unique_ptr<VFileDesc> desc(opened);
    int64 total = 0;
    // The same question asked with an open descriptor. The null first argument leaves out the free
    // space, so either figure can be asked for alone.
    EXPECT_EQ(file->GetVolumeFreeSpace(nullptr, &total, true, 0, desc.get()), VE_OK);
    EXPECT_EQ(static_cast<uintmax_t>(total), space.capacity);

    // Within its age the cached answer comes back as it was.
    int64 first = 0, second = 0, fresh = 0;
    EXPECT_EQ(file->GetVolumeFreeSpace(&first, nullptr, true, 60000), VE_OK);
    {
        // Writes 32 blocks of 1 MiB so that the free space really changes. The end of this block
        // closes the stream, which hands its last bytes to the system before sync() is called.
        std::ofstream out(temp.Path() / "filler.bin", std::ios::binary);
        const std::string block(1 << 20, 'f');
        for (int i = 0; i < 32; ++i)
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    ::sync();
    EXPECT_EQ(file->GetVolumeFreeSpace(&second, nullptr, true, 60000), VE_OK);
    EXPECT_EQ(second, first);
    // An age of 0 accepts no cached answer, so the volume is asked again and the 32 MiB show up.
    EXPECT_EQ(file->GetVolumeFreeSpace(&fresh, nullptr, true, 0), VE_OK);
    EXPECT_NE(fresh, first);
    int64 other = 0;
    EXPECT_EQ(file->GetVolumeFreeSpace(&other, nullptr, false, 60000), VE_OK);  // the other kind asks again
    EXPECT_EQ(file->GetVolumeFreeSpace(&second, nullptr, true, 60000), VE_OK);
    // Asking for the other kind of figure pushed out the cached answer. The same call that
    // returned the old number before now has to ask the volume and finds the new one.
    EXPECT_NE(second, first);  // the entry was replaced
}

}  // namespace
}  // namespace vemo

namespace vemo {
namespace {

TEST(VFileAttributes, LockedAndHidden)
{
    test::TempFolder temp;
    const fs::path plain = temp.Write("plain.txt", "x");
    const fs::path dotted = temp.Write(".hidden", "x");
    Held<VFile> file(new VFile(VString(plain.string().c_str()), FPS_POSIX));
    Held<VFile> hidden(new VFile(VString(dotted.string().c_str()), FPS_POSIX));
    uint32 attributes = 99;
    EXPECT_EQ(file->GetFileAttributes(attributes), VE_OK);
    EXPECT_EQ(attributes, 0u);
    EXPECT_EQ(hidden->GetFileAttributes(attributes), VE_OK);
    // The leading dot of the name alone makes the file count as hidden; no attribute was set on
    // it.
    EXPECT_EQ(attributes, kFileAttributeHidden);

    StErrorContextInstaller errors(true, true);
    // Opens the folder and the file to everyone. A refusal further down can then come from the
    // lock alone and not from the permission bits.
    fs::permissions(temp.Path(), fs::perms::all);
    fs::permissions(plain, fs::perms::all);
    if (file->SetFileAttributes(kFileAttributeLocked) != VE_OK)
        GTEST_SKIP() << "this file system keeps no immutable flag";
    // Declared after temp and therefore destroyed before it, since locals go in reverse order. The
    // lock is thus gone when the folder is removed, even if a check ends the test early.
    struct Unlocker {
        const VFile* file;
        // Else the folder cannot be removed; a destructor cannot assert, and
        // a failure shows as the scratch folder left behind.
        ~Unlocker() { (void)file->SetFileAttributes(0); }
    } unlocker{file.object};
    EXPECT_EQ(file->GetFileAttributes(attributes), VE_OK);
    EXPECT_EQ(attributes, kFileAttributeLocked);
    EXPECT_NE(file->SetContent("y", 1), VE_OK);  // not even the administrator writes a locked file
    const std::string failure = test::RunAsUnprivilegedUser([&]() -> std::string {
        uint32 permission = 9;
        // The file's mode is 0777, yet the expected permission is 0: a locked file gives none,
        // whatever its mode says.
        if (XMacFile::GetEffectivePermission(plain.c_str(), permission) != VE_OK)
            return "no permission read";
        return permission == 0 ? "" : "a locked file gave " + std::to_string(permission);
    });
    EXPECT_EQ(file->Unlock(), VE_OK);  // clears the lock
    EXPECT_EQ(file->GetFileAttributes(attributes), VE_OK);
    EXPECT_EQ(attributes, 0u);
    EXPECT_EQ(file->SetContent("y", 1), VE_OK);
    // Checked after the unlocking. The text was kept from the run as the other user.
    EXPECT_EQ(failure, "");
}

}  // namespace
}  // namespace vemo

#include <cstdlib>

namespace vemo {
namespace {

// Points the Trash at a temporary folder for the test.
class VFileTrashTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The returned pointer leads into the environment itself, which setenv may change, so the
        // text is copied before the variable is set.
        const char* old = std::getenv("XDG_DATA_HOME");
        // Keeps "not set" apart from "set to an empty text", so that TearDown can restore either
        // state exactly.
        fHadOld = old != nullptr;
        if (fHadOld)
            fOld = old;
        ::setenv("XDG_DATA_HOME", (fData.Path() / "data").c_str(), 1);
    }
    void TearDown() override
    {
        // The environment belongs to the whole process, so without this the tests that follow
        // would go on using a data folder that is already deleted.
        if (fHadOld)
            ::setenv("XDG_DATA_HOME", fOld.c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }
    // The Trash lies below the data folder that XDG_DATA_HOME names, with the files in "files" and
    // a description of each in "info".
    fs::path Trash() const { return fData.Path() / "data" / "Trash"; }
    test::TempFolder fData;
    test::TempFolder fTemp;
    std::string fOld;
    bool fHadOld = false;
};

TEST_F(VFileTrashTest, FilesAndLinksGoToTheTrash)
{
    const fs::path first = fTemp.Write("a b.txt", "first");
    const fs::path second = fTemp.Write("again/a b.txt", "second");
    const fs::path target = fTemp.Write("target.txt", "target");
    fs::create_symlink(target, fTemp.Path() / "link");
    for (const fs::path& path : {first, second, fTemp.Path() / "link"}) {
        Held<VFile> file(new VFile(VString(path.string().c_str()), FPS_POSIX));
        EXPECT_EQ(file->MoveToTrash(), VE_OK) << path;
        // symlink_status looks at the link itself. A plain exists() would follow it and could not
        // tell a removed link from a dangling one.
        EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << path;
    }
    EXPECT_EQ(test::ReadWholeFile(Trash() / "files" / "a b.txt"), "first");
    EXPECT_EQ(test::ReadWholeFile(Trash() / "files" / "a b.txt.2"), "second");  // the name was taken
    EXPECT_TRUE(fs::is_symlink(Trash() / "files" / "link"));
    EXPECT_EQ(test::ReadWholeFile(target), "target");  // the link's target stays
    // The description follows the name given in the Trash, so the second file's is "a
    // b.txt.2.trashinfo" and not one under its old name.
    const std::string info = test::ReadWholeFile(Trash() / "info" / "a b.txt.2.trashinfo");
    // rfind with position 0 can match only at the very start, so this checks how the text begins.
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=", 0), 0u) << info;
    // The original path is stored with the space written as %20, while the slashes stay as they
    // are. The name is the one before the move, without the ".2".
    std::string encoded = (fTemp.Path() / "again").string() + "/a%20b.txt";
    EXPECT_NE(info.find("Path=" + encoded + "\n"), std::string::npos) << info;
    // Matches any year from 2000 to 2099, so the check does not depend on the day it runs.
    EXPECT_NE(info.find("\nDeletionDate=20"), std::string::npos) << info;

    Held<VFile> missing(new VFile(VString((fTemp.Path() / "none").string().c_str()), FPS_POSIX));
    EXPECT_EQ(missing->MoveToTrash(), VE_OK);  // nothing to move
}

}  // namespace
}  // namespace vemo
