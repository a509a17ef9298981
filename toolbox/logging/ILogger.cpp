/*
 * Builds value-bag entries from error objects and failed assertions and hands them to the logger's
 * own LogBag. Both builders ask ShouldLog first, so a disabled level costs no bag and no stack
 * text, and both pass a non-empty stack dump through CleanStackCrawl before storing it. Neither
 * touches the process-wide sequence counter.
 */
#include "toolbox/logging/ILogger.h"

#include <atomic>
#include <cstring>

#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/logging/mac/XMacStackCrawl.h"
#include "toolbox/tasks/VProcess.h"
#include "toolbox/values/VValueBag.h"

namespace vemo {

namespace {

std::atomic<uint64> sSequenceNumber{0};

VString ProcessLogSource()
{
    VProcess* process = VProcess::Get();
    return process != nullptr ? process->GetLogSourceIdentifier() : VProcess::GetDefaultLogSourceIdentifier();
}

}  // namespace

uint64 ILogger::GetSequenceNumber()
{
    // fetch_add answers the value before the addition, so the + 1 makes the first result 1.
    // Relaxed order is enough for distinct numbers; it orders no other memory between threads.
    return sSequenceNumber.fetch_add(1, std::memory_order_relaxed) + 1;
}

void ILogger::CleanStackCrawl(const VString& dump, VString& out)
{
    std::vector<VString> pieces;
    dump.GetSubStrings(UniChar('\n'), pieces, true, true);
    if (pieces.empty())
        pieces.push_back(dump);
    static const VString kNamespace("vemo::");
    static const VString kThunk("non-virtual thunk to ");
    static const VString kConst(" const");
    for (VString& piece : pieces) {
        const int32 open = piece.FindUniChar('(');
        const int32 close = piece.FindUniChar(')');
        // Argument lists must go before the " const" test, which checks a single match: "Run(char
        // const*) const" becomes "Run const", where the match at 4 gives 4 + 6 - 1 = 9, the
        // length, and is cut.
        if (open > 0 && close > open)
            piece.Remove(open, close - open + 1);
        piece.Exchange(kNamespace, VString());
        piece.Exchange(kThunk, VString());
        const int32 constPos = piece.FindRawString(kConst);
        if (constPos > 0 && constPos + kConst.GetLength() - 1 == piece.GetLength())
            piece.Remove(constPos, kConst.GetLength());
    }
    out.Clear();
    out.Join(pieces, VString(" <- "));
}

void ILogger::LogErrorIfNecessary(VErrorBase* error)
{
    if (error == nullptr || !ShouldLog(EML_Error))
        return;
    auto* bag = new VValueBag();
    ILoggerBagKeys::level.Set(*bag, EML_Error);
    error->SaveToBag(*bag);
    VString description;
    error->GetErrorDescription(description);
    ILoggerBagKeys::message.Set(*bag, description);
    // The upper 32 bits of the error code are the signature: 0x0000000500000007 gives 5. Zero
    // leaves the key out.
    const uint32 signature = static_cast<uint32>(static_cast<uint64>(error->GetError()) >> 32);
    if (signature != 0)
        ILoggerBagKeys::component_signature.Set(*bag, signature);
    ILoggerBagKeys::source.Set(*bag, ProcessLogSource());
    VString crawl;
    error->GetStackCrawl(crawl);
    if (!crawl.IsEmpty()) {
        VString cleaned;
        CleanStackCrawl(crawl, cleaned);
        ILoggerBagKeys::stack_crawl.Set(*bag, cleaned);
    }
    LogBag(bag);
    // LogBag takes a reference of its own when it keeps the entry, so this drops only the one from
    // new.
    bag->Release();
}

void ILogger::LogAssertIfNecessary(const char* message, const char* filePath, int line)
{
    if (!ShouldLog(EML_Assert))
        return;
    auto* bag = new VValueBag();
    ILoggerBagKeys::level.Set(*bag, EML_Assert);
    const char* path = filePath != nullptr ? filePath : "";
    const char* slash = std::strrchr(path, '/');
    ILoggerBagKeys::file_name.Set(*bag, VString(slash != nullptr ? slash + 1 : path));
    ILoggerBagKeys::line_number.Set(*bag, line);
    ILoggerBagKeys::message.Set(*bag, VString(message != nullptr ? message : ""));
    XMacStackCrawl crawl;
    crawl.LoadFrames(2, 8);
    VString dump;
    crawl.Dump(dump);
    if (!dump.IsEmpty()) {
        VString cleaned;
        CleanStackCrawl(dump, cleaned);
        ILoggerBagKeys::stack_crawl.Set(*bag, cleaned);
    }
    LogBag(bag);
    bag->Release();
}

}  // namespace vemo
