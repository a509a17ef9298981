/*
 * Checks how errors raised on a task travel through its stack of error contexts: which context
 * takes an error, what is dropped or handed down when an installer ends, and what reaches the
 * process logger. Many scenarios run through OnFreshThread, which gives the body a new task, so
 * nothing is left over from an earlier one. Push or _ThrowError feeds errors in, installers open
 * and close contexts by scope, and Codes turns a context into a list of codes to compare. Other
 * tests work on a context or a stack they create themselves.
 */
#include "toolbox/foundation/VErrorContext.h"

#include <gtest/gtest.h>

#include "tests/foundation/ErrorTestAccess.h"

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "toolbox/foundation/StErrorContextInstaller.h"
#include "toolbox/foundation/VErrorTaskContext.h"
#include "tests/json/JSONTestText.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/logging/VLogger.h"
#include "toolbox/tasks/VTask.h"
#include "toolbox/values/VValueBag.h"
#include "tests/support/TaskRunner.h"

namespace vemo {

namespace {

constexpr VError kUpdater2 = MakeVError(kSIGNATURE_UPOT, 2);
constexpr VError kUpdater3 = MakeVError(kSIGNATURE_UPOT, 3);

// A process logger that records the codes of the error entries it was
// handed.
class RecordingLogger : public VLogger {
public:
    RecordingLogger() { Start(); }
    ~RecordingLogger() override = default;
    std::vector<VError> fLogged;
    // An entry without an error code leaves fLogged unchanged. The error thrown at the end is a
    // probe: none of the expected lists names its code, so if it landed in a context or came back
    // to the logger, a comparison would fail.
    void LogBag(const VValueBag* entry) override
    {
        uint64 code = 0;
        if (ILoggerBagKeys::error_code.Get(*entry, code))
            fLogged.push_back(static_cast<VError>(code));
        // Failures while logging are dropped and reach nobody.
        _ThrowError(VE_STREAM_CANNOT_WRITE);
    }
};

// Runs `body` on a new task, whose error-context stack starts empty, with
// the recording logger as the process logger.
template <class Body>
void OnFreshThread(RecordingLogger& logger, Body body)
{
    // The logger lives on the caller's stack, so the pointer is cleared again before this function
    // returns; a later test would otherwise log into a destroyed object.
    VErrorContextTestAccess::SetProcessLogger(&logger);
    test::RunInTask(body);
    VErrorContextTestAccess::SetProcessLogger(nullptr);
}

// Pushes a new error of the code onto the calling task; answers whether a
// silent or filtering context took it.
bool Push(VError code)
{
    VRefPtr<VErrorBase> error(new VErrorBase(code));
    bool silenced = false;
    // Passing true creates the task's stack if there is none yet. PushError answers true even when
    // the error is silenced or filtered; that outcome comes back through the flag.
    EXPECT_TRUE(VTask::GetErrorContext(true)->PushError(error.Get(), &silenced));
    return silenced;
}

// Lists the codes from the oldest error to the newest. The loop tests the pointer before it asks
// for the count, so a null context gives an empty list.
std::vector<VError> Codes(const VErrorContext* context)
{
    std::vector<VError> codes;
    for (size_t i = 0; context != nullptr && i < context->GetErrorCount(); ++i)
        codes.push_back(context->GetErrorAt(i)->GetError());
    return codes;
}

struct Installer {
    bool keep;
    bool silent;
    VError filtered = VE_OK;  // a code to filter (keep true, silent false)
};

// Opens the installer in the caller's optional, so that it ends with the caller's block and not
// with this function. When a code to filter is set, keep and silent are not read, and the closing
// VE_OK ends the list of codes.
void Emplace(std::optional<StErrorContextInstaller>& slot, const Installer& flags)
{
    if (flags.filtered != VE_OK)
        slot.emplace(flags.filtered, VE_OK);
    else
        slot.emplace(flags.keep, flags.silent);
}

// One scenario: an error already on the task, an optional outer installer, an
// inner installer with pushes inside it; what the pushes, the ends of the
// installers and the logger saw.
struct Row {
    const char* name;
    std::optional<Installer> outer;
    Installer inner;
    std::vector<VError> pushes;
    // Needs one entry for each push, since the loop reads both lists with the same index.
    std::vector<bool> silenced;       // per push
    std::vector<VError> belowInner;   // the context below the inner one, after its end
    std::vector<VError> loggedInner;  // logged at the inner end
    // Must not be empty: its last code is also the expected last error of the task.
    std::vector<VError> bottomAtEnd;  // the task's bottom context at the very end
    std::vector<VError> loggedTotal;
};

// The rows agree with a search from the top context downwards. A silent context ends the search
// and silences the error; a filter naming the code silences it and has it dropped; other contexts
// let it through. So a silent inner installer shields VE_STREAM_EOF from an outer filter and the
// error is kept, whereas a non-silent inner one lets that filter drop it.
TEST(VErrorContext, InstallerRulesTable)
{
    // Lies in the bottom context under the installers. It stays there in every row, even where an
    // installer drops its errors, and is absent from the logged lists because no silent context
    // took it.
    const VError before = VE_FOLDER_NOT_FOUND;  // on the task before anything is installed
    // In the first row both errors go to the outer context at the inner end with nothing logged,
    // because that context is silent too; at the outer end they join the earlier error at the
    // bottom and are logged. So a kept, silenced error is logged once, when the outermost silent
    // context ends. Errors that a context or a filter drops are not logged at all.
    const Row rows[] = {
        {"updater: keep+silent inside keep+silent",
         Installer{true, true},
         Installer{true, true},
         {kUpdater2, kUpdater3},
         {true, true},
         {kUpdater2, kUpdater3},
         {},
         {before, kUpdater2, kUpdater3},
         {kUpdater2, kUpdater3}},
        {"updater: outermost keep+silent logs once",
         std::nullopt,
         Installer{true, true},
         {kUpdater2},
         {true},
         {before, kUpdater2},
         {kUpdater2},
         {before, kUpdater2},
         {kUpdater2}},
        {"drop quietly: not keep, silent",
         std::nullopt,
         Installer{false, true},
         {VE_STREAM_EOF},
         {true},
         {before},
         {},
         {before},
         {}},
        {"drop quietly inside the updater's scope",
         Installer{true, true},
         Installer{false, true},
         {VE_STREAM_EOF},
         {true},
         {},
         {},
         {before},
         {}},
        {"keep, not silent inside keep+silent: passes up unlogged",
         Installer{true, true},
         Installer{true, false},
         {kUpdater2},
         {true},
         {kUpdater2},
         {},
         {before, kUpdater2},
         {kUpdater2}},
        {"message loop: neither keep nor silent",
         std::nullopt,
         Installer{false, false},
         {VE_STREAM_EOF},
         {false},
         {before},
         {},
         {before},
         {}},
        {"keep, not silent: reported and kept",
         std::nullopt,
         Installer{true, false},
         {VE_STREAM_EOF},
         {false},
         {before, VE_STREAM_EOF},
         {},
         {before, VE_STREAM_EOF},
         {}},
        {"filter drops only the filtered error",
         std::nullopt,
         Installer{true, false, VE_STREAM_EOF},
         {VE_FILE_NOT_FOUND, VE_STREAM_EOF},
         {false, true},
         {before, VE_FILE_NOT_FOUND},
         {},
         {before, VE_FILE_NOT_FOUND},
         {}},
        {"a filter hit does not silence what follows",
         std::nullopt,
         Installer{true, false, VE_STREAM_EOF},
         {VE_STREAM_EOF, VE_FILE_NOT_FOUND},
         {true, false},
         {before, VE_FILE_NOT_FOUND},
         {},
         {before, VE_FILE_NOT_FOUND},
         {}},
        {"outer filter silences and drops inside an inner installer",
         Installer{true, false, VE_STREAM_EOF},
         Installer{true, false},
         {VE_FILE_NOT_FOUND, VE_STREAM_EOF},
         {false, true},
         {VE_FILE_NOT_FOUND},
         {},
         {before, VE_FILE_NOT_FOUND},
         {}},
        {"a silent context above a filter silences without dropping",
         Installer{true, false, VE_STREAM_EOF},
         Installer{true, true},
         {VE_STREAM_EOF},
         {true},
         {VE_STREAM_EOF},
         {VE_STREAM_EOF},
         {before, VE_STREAM_EOF},
         {VE_STREAM_EOF}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingLogger logger;
        OnFreshThread(logger, [&] {
            // Creates the bottom context first, so that no installer of the table owns the only
            // context; OnlyContextIsReplacedByACopy covers that case, which has rules of its own.
            Push(before);
            {
                // Declared outside the inner block, because the checks between the two ends look
                // at the stack while this installer is still open.
                std::optional<StErrorContextInstaller> outer;
                if (row.outer)
                    Emplace(outer, *row.outer);
                {
                    std::optional<StErrorContextInstaller> inner;
                    Emplace(inner, row.inner);
                    // Even an error that is filtered or will be dropped is the task's last error
                    // while the installer is open, so dropping shows only after the installer has
                    // ended.
                    for (size_t i = 0; i < row.pushes.size(); ++i) {
                        EXPECT_EQ(Push(row.pushes[i]), row.silenced[i]) << "push " << i;
                        // While it is open, the task answers for the installer's context.
                        EXPECT_EQ(VTask::GetLastError(), row.pushes[i]);
                    }
                }
                const VErrorTaskContext* task = VTask::GetErrorContext(false);
                // The top is now the outer installer's context, or the bottom one if the row has
                // no outer installer. This is why the earlier error appears in belowInner only for
                // rows without an outer one.
                EXPECT_EQ(Codes(task->GetTopContext()), row.belowInner);
                EXPECT_EQ(logger.fLogged, row.loggedInner);
            }
            const VErrorTaskContext* task = VTask::GetErrorContext(false);
            ASSERT_EQ(task->GetContextCount(), 1u);
            const VErrorContext* bottom = task->GetTopContext();
            EXPECT_EQ(Codes(bottom), row.bottomAtEnd);
            EXPECT_FALSE(bottom->IsSilent());
            EXPECT_TRUE(bottom->IsKeepingErrors());
            EXPECT_TRUE(bottom->GetFilteredCodes().empty());
            EXPECT_EQ(VTask::GetLastError(), row.bottomAtEnd.back());
        });
        EXPECT_EQ(logger.fLogged, row.loggedTotal);
    }
}

// Asking with false does not create a stack, so the task has none until the first thrown error
// makes one with a single context. Flushing turns the last error back into VE_OK.
TEST(VErrorContext, NoInstallerMakesTheBottomContext)
{
    RecordingLogger logger;
    OnFreshThread(logger, [] {
        EXPECT_EQ(VTask::GetErrorContext(false), nullptr);
        EXPECT_EQ(VTask::GetLastError(), VE_OK);
        _ThrowError(VE_STREAM_EOF);
        ASSERT_NE(VTask::GetErrorContext(false), nullptr);
        EXPECT_EQ(VTask::GetErrorContext(false)->GetContextCount(), 1u);
        EXPECT_EQ(VTask::GetLastError(), VE_STREAM_EOF);
        VTask::FlushErrors();
        EXPECT_EQ(VTask::GetLastError(), VE_OK);
    });
}

// The memory mark belongs to a context and is answered from the top one. When an installer ends,
// its mark is added to the one below and does not replace it, so a later failure of another kind
// cannot hide an earlier lack of memory.
TEST(VErrorContext, OutOfMemoryMarkSurvivesPops)
{
    RecordingLogger logger;
    OnFreshThread(logger, [] {
        _ThrowError(VE_MEMORY_FULL);
        EXPECT_TRUE(VTask::FailedForMemory());
        {
            StErrorContextInstaller inner(true, false);
            EXPECT_FALSE(VTask::FailedForMemory());  // the installer's own context
            _ThrowError(VE_STREAM_EOF);
        }
        // The popped context had no memory failure; the mark below stays.
        EXPECT_TRUE(VTask::FailedForMemory());
        EXPECT_EQ(VTask::GetLastError(), VE_STREAM_EOF);
        {
            StErrorContextInstaller inner(true, true);
            _ThrowError(VE_MEMORY_FULL);
            EXPECT_TRUE(VTask::FailedForMemory());
        }
        EXPECT_TRUE(VTask::FailedForMemory());
        VTask::FlushErrors();
        EXPECT_FALSE(VTask::FailedForMemory());
    });
}

// When an installer owns the only context, there is none below to take its errors. A copy with
// default settings takes its place and carries the errors and the memory mark.
TEST(VErrorContext, OnlyContextIsReplacedByACopy)
{
    RecordingLogger logger;
    OnFreshThread(logger, [] {
        {
            // The first context of the stack.
            StErrorContextInstaller only(true, true);
            _ThrowError(VE_MEMORY_FULL);
            _ThrowError(kUpdater2);
        }
        const VErrorTaskContext* task = VTask::GetErrorContext(false);
        ASSERT_EQ(task->GetContextCount(), 1u);
        const VErrorContext* bottom = task->GetTopContext();
        EXPECT_EQ(Codes(bottom), (std::vector<VError>{VE_MEMORY_FULL, kUpdater2}));
        EXPECT_FALSE(bottom->IsSilent());
        EXPECT_TRUE(bottom->IsKeepingErrors());
        EXPECT_TRUE(bottom->FailedForMemory());
        EXPECT_EQ(VTask::GetLastError(), kUpdater2);
        {
            StErrorContextInstaller drop(false, true);
            _ThrowError(VE_STREAM_EOF);
        }
        EXPECT_EQ(VTask::GetLastError(), kUpdater2);
    });
    EXPECT_EQ(logger.fLogged, (std::vector<VError>{VE_MEMORY_FULL, kUpdater2}));

    // A filtered error of the only context does not survive in its copy.
    OnFreshThread(logger, [] {
        {
            StErrorContextInstaller filter(VE_STREAM_EOF, VE_OK);
            _ThrowError(VE_STREAM_EOF);
            _ThrowError(VE_DISK_FULL);
        }
        EXPECT_EQ(Codes(VTask::GetErrorContext(false)->GetTopContext()), std::vector<VError>{VE_DISK_FULL});
    });
}

// GetLastError looks at the top context alone, while GetLast, GetFirst and Find search the
// contexts below it as well. With the installer's context still empty, the first answers VE_OK and
// the others see both earlier errors.
TEST(VErrorContext, LastErrorAndLastWhileAnInstallerIsOpen)
{
    RecordingLogger logger;
    OnFreshThread(logger, [] {
        _ThrowError(VE_STREAM_EOF);
        _ThrowError(VE_DISK_FULL);
        StErrorContextInstaller open(true, false);
        VErrorTaskContext* task = VTask::GetErrorContext(false);
        EXPECT_EQ(task->GetLastError(), VE_OK);
        EXPECT_EQ(task->GetLast()->GetError(), VE_DISK_FULL);
        EXPECT_EQ(task->GetFirst()->GetError(), VE_STREAM_EOF);
        EXPECT_EQ(task->Find(VE_DISK_FULL)->GetError(), VE_DISK_FULL);
        EXPECT_EQ(task->Find(VE_FILE_NOT_FOUND), nullptr);
        EXPECT_EQ(open.GetLastError(), VE_OK);
    });
}

TEST(VErrorContext, InstallerCodes)
{
    RecordingLogger logger;
    OnFreshThread(logger, [] {
        {
            StErrorContextInstaller one(VE_STREAM_EOF, VE_OK);
            EXPECT_EQ(one.GetContext()->GetFilteredCodes(), std::vector<VError>{VE_STREAM_EOF});
            EXPECT_FALSE(one.IsSilent());
            EXPECT_TRUE(one.GetContext()->IsKeepingErrors());
            EXPECT_TRUE(VTask::GetErrorContext(false)->IsErrorFiltered(VE_STREAM_EOF));
            EXPECT_FALSE(VTask::GetErrorContext(false)->IsErrorFiltered(VE_DISK_FULL));
        }
        {
            // The list of codes ends at the first zero, so VE_FILE_NOT_FOUND after it is not read
            // and two codes remain.
            StErrorContextInstaller three(VE_STREAM_EOF, VE_DISK_FULL, 0, VE_FILE_NOT_FOUND);
            EXPECT_EQ(three.GetContext()->GetFilteredCodes(), (std::vector<VError>{VE_STREAM_EOF, VE_DISK_FULL}));
        }
        EXPECT_FALSE(VTask::GetErrorContext(false)->IsErrorFiltered(VE_STREAM_EOF));
    });
}

TEST(VErrorContext, SpareContextIsReused)
{
    RecordingLogger logger;
    OnFreshThread(logger, [] {
        const VErrorContext* first = nullptr;
        {
            StErrorContextInstaller a(true, true);
            first = a.GetContext();
        }
        {
            StErrorContextInstaller b(false, false);
            // The same object comes back with new settings: it kept errors under the first
            // installer and does not under this one. The error thrown next makes it unfit for
            // another reuse.
            EXPECT_EQ(b.GetContext(), first);  // no allocation
            EXPECT_FALSE(b.GetContext()->IsKeepingErrors());
            _ThrowError(VE_STREAM_EOF);
        }
        {
            // The spare slot was left empty: a context that ended with errors
            // is not reused.
            StErrorContextInstaller c(true, false);
            EXPECT_EQ(c.GetContext()->GetLastError(), VE_OK);
            EXPECT_FALSE(c.GetContext()->FailedForMemory());
        }
    });
}

TEST(VErrorContext, FindAnyAndCopy)
{
    VRefPtr<VErrorContext> context(new VErrorContext());
    VRefPtr<VErrorBase> eof(new VErrorBase(VE_STREAM_EOF));
    VRefPtr<VErrorBase> memory(new VErrorBase(VE_MEMORY_FULL));
    EXPECT_FALSE(context->PushError(nullptr));
    EXPECT_TRUE(context->PushError(eof.Get()));
    EXPECT_TRUE(context->PushError(memory.Get()));
    EXPECT_EQ(eof->GetRefCount(), 2);
    EXPECT_TRUE(context->FailedForMemory());
    // VE_OK ends the list of codes just as 0 does, so no code is searched for here. Two calls
    // further on, the 0 stands before VE_STREAM_EOF and hides a code the context does hold.
    EXPECT_FALSE(context->FindAny(VE_OK, VE_STREAM_EOF));
    EXPECT_TRUE(context->FindAny(VE_DISK_FULL, VE_STREAM_EOF, 0));
    EXPECT_FALSE(context->FindAny(VE_DISK_FULL, 0, VE_STREAM_EOF));
    EXPECT_TRUE(context->FindAny(VE_MEMORY_FULL));
    EXPECT_EQ(context->Find(VE_STREAM_EOF), eof.Get());
    EXPECT_TRUE(context->DebugDisplay());

    // These settings differ from the defaults, so that the copy can show it takes over the errors
    // and the mark but neither silence nor filters.
    context->AddFilteredCode(VE_DISK_FULL);
    context->SetSilent(true);
    VRefPtr<VErrorContext> copy(new VErrorContext(*context));
    EXPECT_EQ(Codes(copy.Get()), (std::vector<VError>{VE_STREAM_EOF, VE_MEMORY_FULL}));
    EXPECT_TRUE(copy->FailedForMemory());
    EXPECT_FALSE(copy->IsSilent());
    EXPECT_TRUE(copy->GetFilteredCodes().empty());

    context->Flush();
    EXPECT_TRUE(context->IsEmpty());
    EXPECT_FALSE(context->FailedForMemory());
    EXPECT_TRUE(context->IsSilent());
    EXPECT_EQ(context->GetFilteredCodes().size(), 1u);
    EXPECT_FALSE(context->DebugDisplay());
    // Copying shares the error objects and does not clone them: the flushed context gave up its
    // reference, and the test's own remains beside the copy's.
    EXPECT_EQ(eof->GetRefCount(), 2);  // the copy's
    context->PushErrors(*copy);
    EXPECT_TRUE(context->FailedForMemory());
    EXPECT_EQ(context->GetErrorCount(), 2u);
}

TEST(VErrorContext, SavedAndRestored)
{
    VRefPtr<VErrorContext> empty(new VErrorContext());
    // Starts as a number, so finding it undefined afterwards proves that saving an empty context
    // overwrites the value.
    VJSONValue json(1.0);
    empty->SaveToJSONArray(json);
    EXPECT_TRUE(json.IsUndefined());
    VRefPtr<VValueBag> noErrors(new VValueBag());
    EXPECT_EQ(empty->LoadFromBag(*noErrors), VE_OK);
    EXPECT_TRUE(empty->IsEmpty());

    VRefPtr<VErrorContext> context(new VErrorContext());
    VRefPtr<VErrorBase> first(new VErrorBase(VE_STREAM_EOF));
    first->SetString("path", "/a");
    VRefPtr<VErrorBase> second(new VErrorBase(MakeVError(kSIGNATURE_POSIX, ENOENT)));
    context->PushError(first.Get());
    context->PushError(second.Get());

    VRefPtr<VValueBag> bag(new VValueBag());
    EXPECT_EQ(context->SaveToBag(*bag), VE_OK);
    ASSERT_NE(bag->GetElements(ErrorBagKeys::error), nullptr);
    EXPECT_EQ(bag->GetElements(ErrorBagKeys::error)->GetCount(), 2);
    VRefPtr<VErrorContext> loaded(new VErrorContext());
    EXPECT_EQ(loaded->LoadFromBag(*bag), VE_OK);
    EXPECT_EQ(Codes(loaded.Get()), Codes(context.Get()));
    std::string path;
    path = test::TextOf(loaded->GetFirst()->GetParameters()->GetProperty("path"));
    EXPECT_EQ(path, "/a");

    context->SaveToJSONArray(json);
    ASSERT_TRUE(json.IsArray());
    ASSERT_EQ(json.GetArray()->GetCount(), 2u);
    // JSON arrays count from 0, so index 1 is the second error. Its code is split into the number
    // and the signature written as text.
    const VJSONValue item = json.GetArray()->GetAt(1);
    EXPECT_EQ(item.GetProperty("errCode").GetNumber(), ENOENT);
    std::string text;
    text = test::TextOf(item.GetProperty("componentSignature"));
    EXPECT_EQ(text, "POSX");

    RecordingLogger logger;
    OnFreshThread(logger, [&] {
        VTask::GetErrorContext(true)->PushErrorsFromBag(*bag);
        EXPECT_EQ(VTask::GetLastError(), MakeVError(kSIGNATURE_POSIX, ENOENT));
        VTask::PushErrors(context.Get());
        EXPECT_EQ(VTask::GetErrorContext(false)->GetTopContext()->GetErrorCount(), 4u);
    });
}

TEST(VErrorContext, BuildErrorStack)
{
    // Without a process logger: the pushed errors are reported to nobody,
    // so the stack holds exactly what was pushed.
    test::RunInTask([] {
        VRefPtr<VValueBag> bag(new VValueBag());
        VErrorTaskContext::BuildErrorStack(*bag);
        EXPECT_EQ(bag->GetElementNamesCount(), 0u);

        VRefPtr<VErrorBase> described(new VErrorBase(MakeVError(kSIGNATURE_UPOT, 8)));
        described->SetDescription("copy failed");
        VTask::PushError(described.Get());
        // Puts the second error into a context of its own, so the result shows that both open
        // contexts are collected, the bottom one first.
        StErrorContextInstaller open(true, false);
        _ThrowError(VE_STREAM_EOF);
        VErrorTaskContext::BuildErrorStack(*bag);
        const VBagArray* errors = bag->GetElements("__ERROR");
        ASSERT_NE(errors, nullptr);
        ASSERT_EQ(errors->GetCount(), 2);
        VString text;
        EXPECT_TRUE(errors->GetNth(1)->GetString("message", text));
        EXPECT_EQ(to_string(text), "copy failed");
        EXPECT_TRUE(errors->GetNth(1)->GetString("componentSignature", text));
        EXPECT_EQ(to_string(text), "UPOT");
        int32 number = 0;
        EXPECT_TRUE(errors->GetNth(2)->GetLong("errCode", number));
        EXPECT_EQ(number, 200);
    });
}

TEST(VErrorContext, TaskContextOperations)
{
    VRefPtr<VErrorTaskContext> task(new VErrorTaskContext());
    // On a stack without contexts these calls must do nothing, and recycling a null context is
    // accepted.
    task->PopContext();
    task->Flush();
    task->RecycleContext(nullptr);
    task->MergeAndFlushLastContext(true);
    EXPECT_EQ(task->GetLastError(), VE_OK);
    EXPECT_FALSE(task->FailedForMemory());
    EXPECT_EQ(task->GetLast(), nullptr);
    EXPECT_FALSE(task->PushError(nullptr, nullptr));

    // Errors put in front of the bottom context's own.
    VRefPtr<VErrorBase> eof(new VErrorBase(VE_STREAM_EOF));
    VRefPtr<VErrorBase> full(new VErrorBase(VE_DISK_FULL));
    // An empty list does not create a bottom context, while the push that follows does.
    task->InsertFrontErrors({});
    EXPECT_EQ(task->GetContextCount(), 0u);
    task->PushError(full.Get(), nullptr);
    task->InsertFrontErrors({eof});
    EXPECT_EQ(Codes(task->GetTopContext()), (std::vector<VError>{VE_STREAM_EOF, VE_DISK_FULL}));

    // Merge: the top's errors go below and the top is flushed and stays.
    VErrorContext* top = task->PushNewContext(true, false);
    ASSERT_NE(top, nullptr);
    // A second reference beside the stack's keeps top valid after PopContext, so it can still be
    // handed to RecycleContext.
    EXPECT_EQ(top->GetRefCount(), 2);
    VRefPtr<VErrorBase> memory(new VErrorBase(VE_MEMORY_FULL));
    task->PushError(memory.Get(), nullptr);
    task->MergeAndFlushLastContext(false);
    EXPECT_EQ(task->GetContextCount(), 2u);
    EXPECT_TRUE(top->IsEmpty());
    EXPECT_FALSE(top->FailedForMemory());
    task->PopContext();
    task->RecycleContext(top);
    EXPECT_EQ(Codes(task->GetTopContext()), (std::vector<VError>{VE_STREAM_EOF, VE_DISK_FULL, VE_MEMORY_FULL}));
    EXPECT_TRUE(task->FailedForMemory());

    VRefPtr<VErrorContext> all(new VErrorContext());
    task->GetErrors(*all);
    EXPECT_EQ(all->GetErrorCount(), 3u);
    EXPECT_TRUE(all->FailedForMemory());

    // Merging the only context inserts a copy under it.
    task->MergeAndFlushLastContext(true);
    EXPECT_EQ(task->GetContextCount(), 2u);
    EXPECT_TRUE(task->GetTopContext()->IsEmpty());
    EXPECT_TRUE(task->GetTopContext()->IsSilent());
    EXPECT_EQ(task->GetLast()->GetError(), VE_MEMORY_FULL);
}

TEST(VErrorContext, InstallerJoinsTheThreadStack)
{
    // Every thread keeps a stack of its own; an installer joins it.
    RecordingLogger logger;
    OnFreshThread(logger, [] {
        // The task has no stack yet, so the installer has to create it; asking with false then
        // finds it, with the installer's context on top.
        StErrorContextInstaller installer(true, false);
        ASSERT_NE(installer.GetContext(), nullptr);
        EXPECT_EQ(VTask::GetErrorContext(false)->GetTopContext(), installer.GetContext());
    });
}

}  // namespace
}  // namespace vemo
