// The file stream against stdio on the same data: 256 MiB written, then
// read, in 4 KiB pieces. The stream's close flushes the file to the disk,
// so the stdio case syncs too before it closes.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"
#include "toolbox/files/VFile.h"
#include "toolbox/files/VFileDesc.h"
#include "toolbox/files/VFileStream.h"
#include "toolbox/foundation/VString.h"

namespace {

namespace fs = std::filesystem;
using vemo::VFile;
using vemo::VFileStream;
using vemo::VString;

// Streams the same amount of data through VFileStream and through stdio, with opening and closing
// inside the timed part. The write cases leave stream.bin and stdio.bin in one shared folder, and
// the read cases then read those files, so the writes have to run first. Failed opens and closes
// of the stream abort the whole run rather than yield a misleading figure.
constexpr size_t kTotal = size_t{256} << 20;
// kTotal must stay a multiple of this: the loops step by whole pieces, here 65,536 of them, and
// the reported byte count assumes no remainder.
constexpr size_t kPiece = 4096;

// The folder of the run's files, removed at the end of the run.
struct Scratch {
    // Declared ahead of folder because folder is initialised from it.
    vemo::test::TempFolder temp;
    fs::path folder = temp.Path();
};

const fs::path& Folder()
{
    // Built on the first call and kept until the program exits, so the files outlive the single
    // benchmark and the returned reference stays valid.
    static const Scratch scratch;
    return scratch.folder;
}

const std::vector<char>& Piece()
{
    // The lambda fills the vector once, after which it is const and shared by both write cases.
    static const std::vector<char> piece = [] {
        std::vector<char> made(kPiece);
        for (size_t i = 0; i < made.size(); ++i)
            made[i] = static_cast<char>(i * 131 + 7);
        return made;
    }();
    return piece;
}

VFile* FileAt(const fs::path& path)
{
    return new VFile(VString(path.string().c_str()), vemo::FPS_POSIX);
}

void BM_VFileStream_Write256MiB(benchmark::State& state)
{
    VFile* file = FileAt(Folder() / "stream.bin");
    const std::vector<char>& piece = Piece();
    for (auto _ : state) {
        // A new stream is opened on the same VFile each time round. From the second iteration the
        // file already exists, hence replace beside create; "wb" does the same for stdio.
        VFileStream stream(file, vemo::kFileOptionCreate | vemo::kFileOptionReplace);
        if (stream.OpenWriting() != vemo::VE_OK)
            std::abort();
        for (size_t at = 0; at < kTotal; at += kPiece)
            stream.PutData(piece.data(), kPiece);
        if (stream.CloseWriting(true) != vemo::VE_OK)
            std::abort();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotal));
    // Released only after the loop, when every stream that was given this file has been destroyed.
    file->Release();
}

void BM_fwrite_Write256MiB(benchmark::State& state)
{
    const std::string path = (Folder() / "stdio.bin").string();
    const std::vector<char>& piece = Piece();
    for (auto _ : state) {
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (out == nullptr)
            std::abort();
        for (size_t at = 0; at < kTotal; at += kPiece)
            std::fwrite(piece.data(), 1, kPiece, out);
        // fflush has to come before fsync: it hands stdio's buffered bytes to the kernel, and
        // fsync can only write out what the kernel already holds.
        std::fflush(out);
        ::fsync(::fileno(out));
        std::fclose(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotal));
}

void BM_VFileStream_Read256MiB(benchmark::State& state)
{
    const fs::path path = Folder() / "stream.bin";
    if (!fs::exists(path) || fs::file_size(path) != kTotal)
        fs::resize_file(path, kTotal);
    VFile* file = FileAt(path);
    // The reads need a writable buffer of their own, since Piece() returns shared const data.
    std::vector<char> piece(kPiece);
    for (auto _ : state) {
        VFileStream stream(file);
        if (stream.OpenReading() != vemo::VE_OK)
            std::abort();
        for (size_t at = 0; at < kTotal; at += kPiece)
            stream.GetData(piece.data(), kPiece);
        benchmark::DoNotOptimize(piece.data());
        if (stream.CloseReading() != vemo::VE_OK)
            std::abort();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotal));
    file->Release();
}

void BM_fread_Read256MiB(benchmark::State& state)
{
    const std::string path = (Folder() / "stdio.bin").string();
    if (!fs::exists(path) || fs::file_size(path) != kTotal)
        fs::resize_file(path, kTotal);
    std::vector<char> piece(kPiece);
    for (auto _ : state) {
        std::FILE* in = std::fopen(path.c_str(), "rb");
        if (in == nullptr)
            std::abort();
        for (size_t at = 0; at < kTotal; at += kPiece) {
            // A short read would make the reported throughput too high, so it ends the run.
            if (std::fread(piece.data(), 1, kPiece, in) != kPiece)
                std::abort();
        }
        benchmark::DoNotOptimize(piece.data());
        std::fclose(in);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotal));
}

// Registration order puts both writes before the reads that use their files. Real time also counts
// the waiting for the disk, which CPU time would leave out.
BENCHMARK(BM_VFileStream_Write256MiB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_fwrite_Write256MiB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VFileStream_Read256MiB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_fread_Read256MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
