// The file stream: its read cache and write buffer against the file on
// disk, sizes at close, positions beyond 32 bits, errors and progress.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/support/FileContent.h"
#include "tests/support/TempFolder.h"
#include "toolbox/files/VFile.h"
#include "toolbox/files/VFileDesc.h"
#include "toolbox/files/VFileStream.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/logging/VProgressIndicator.h"
#include "toolbox/tasks/VTask.h"

namespace vemo {
namespace {

namespace fs = std::filesystem;

// Makes test content that can be computed again for the comparison. Without the i >> 8 term the
// bytes would repeat every 256; with it, seed 1 gives 17 at index 0 and 18 at index 256, so data
// shifted by a whole block shows up. Seeds 2 and 3 differ by 17 at every index.
std::string Pattern(size_t size, unsigned seed = 1)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + seed * 17 + (i >> 8)) & 0xFF);
    return bytes;
}

// Gives each test its own temporary folder and one current file in it. fPath and fFile name the
// same file, so a test can drive the stream and then look at the disk through std::filesystem.
class VFileStreamTest : public ::testing::Test {
protected:
    // Runs after the test body, so streams declared there are already destroyed when the file
    // reference is given up.
    void TearDown() override
    {
        if (fFile != nullptr)
            fFile->Release();
        VTask::FlushErrors();
    }
    // The file at `name` in the temporary folder, held for the test.
    const VFile* File(const char* name)
    {
        // A second call replaces the fixture's reference, even while a stream built on the former
        // file is still in scope, as happens in the round-trip test after its writing stream is
        // closed.
        if (fFile != nullptr)
            fFile->Release();
        fPath = fTemp.Path() / name;
        fFile = new VFile(VString(fPath.string().c_str()), FPS_POSIX);
        return fFile;
    }
    test::TempFolder fTemp;
    fs::path fPath;
    // Owned reference, null until File is first called. The pointer that File returns is borrowed,
    // so tests must not release it.
    VFile* fFile = nullptr;
};

TEST_F(VFileStreamTest, ASmallFileIsCachedWholeAndReadToItsEnd)
{
    fTemp.Write("hundred", Pattern(100));
    VFileStream stream(File("hundred"));
    ASSERT_EQ(stream.OpenReading(), VE_OK);
    // The cache shrinks to the file: 100 bytes are fewer than the default 32768.
    EXPECT_EQ(stream.GetBufferCapacity(), 100u);
    EXPECT_EQ(stream.GetSize(), 100);
    // Twenty bytes longer than the file, so that the third read can ask for 40 with only 20 left.
    std::string got(120, '\0');
    size_t read = 0;
    EXPECT_EQ(stream.GetData(got.data(), 40, &read), VE_OK);
    EXPECT_EQ(stream.GetData(got.data() + 40, 40, &read), VE_OK);
    // A short read still delivers what there is: the 20 bytes from 80 to 99 arrive together with
    // the end-of-data error.
    EXPECT_EQ(stream.GetData(got.data() + 80, 40, &read), VE_STREAM_EOF);
    EXPECT_EQ(read, 20u);
    EXPECT_EQ(stream.GetPos(), 100);
    got.resize(100);
    EXPECT_EQ(got, Pattern(100));
    EXPECT_EQ(stream.CloseReading(), VE_STREAM_EOF);  // the sticky end of data
}

TEST_F(VFileStreamTest, TheBufferIsWrittenWhenItFillsAndKeepsTheRest)
{
    VFileStream stream(File("out"), kFileOptionCreate);
    ASSERT_EQ(stream.OpenWriting(), VE_OK);
    const std::string content = Pattern(32778);
    ASSERT_EQ(stream.PutData(content.data(), 10), VE_OK);
    EXPECT_EQ(fs::file_size(fPath), 0u);  // still buffered
    // With 10 bytes waiting, 32758 of these fill the buffer to 32768 and the last 10 start the
    // next one.
    ASSERT_EQ(stream.PutData(content.data() + 10, 32768), VE_OK);
    EXPECT_EQ(fs::file_size(fPath), 32768u);  // the full buffer went out, 10 bytes wait
    // The size counts the 10 bytes that are still in the buffer, not just the 32768 on disk.
    EXPECT_EQ(stream.GetSize(), 32778);
    ASSERT_EQ(stream.CloseWriting(true), VE_OK);
    EXPECT_EQ(test::ReadWholeFile(fPath), content);
}

TEST_F(VFileStreamTest, AWriteLargerThanTheBufferGoesStraightToTheFile)
{
    VFileStream stream(File("out"), kFileOptionCreate);
    ASSERT_EQ(stream.OpenWriting(), VE_OK);
    const std::string content = Pattern(40000);
    ASSERT_EQ(stream.PutData(content.data(), content.size()), VE_OK);
    // Checked before closing: had the bytes passed through the buffer, only 32768 would be on disk
    // and 7232 would still wait.
    EXPECT_EQ(fs::file_size(fPath), 40000u);
    ASSERT_EQ(stream.CloseWriting(true), VE_OK);
    EXPECT_EQ(test::ReadWholeFile(fPath), content);
}

TEST_F(VFileStreamTest, RewritingTheStartKeepsTheRestUnlessReplaced)
{
    const std::string original = Pattern(50, 2);
    const std::string head = Pattern(10, 3);
    fTemp.Write("fifty", original);
    {
        // Neither create nor replace is given: the file exists, and its 50 bytes must survive the
        // opening.
        VFileStream stream(File("fifty"));
        ASSERT_EQ(stream.OpenWriting(), VE_OK);
        EXPECT_EQ(stream.GetSize(), 50);
        stream.PutData(head.data(), head.size());
        ASSERT_EQ(stream.CloseWriting(true), VE_OK);
        // Writing starts at position 0, so bytes 0 to 9 are new and the 40 from index 10 on are
        // the old ones.
        EXPECT_EQ(test::ReadWholeFile(fPath), head + original.substr(10));
    }
    {
        // The same write with the replace option leaves 10 bytes, as the old content is dropped.
        VFileStream stream(File("fifty"), kFileOptionReplace);
        ASSERT_EQ(stream.OpenWriting(), VE_OK);
        stream.PutData(head.data(), head.size());
        ASSERT_EQ(stream.CloseWriting(true), VE_OK);
        EXPECT_EQ(test::ReadWholeFile(fPath), head);
    }
}

TEST_F(VFileStreamTest, MovingPastTheEndExtendsTheFileAtOnce)
{
    VFileStream stream(File("out"), kFileOptionCreate);
    ASSERT_EQ(stream.OpenWriting(), VE_OK);
    ASSERT_EQ(stream.SetPos(1000), VE_OK);
    // The move alone sizes the file, before anything is written. The gap reads as zero bytes,
    // which the comparison after closing relies on.
    EXPECT_EQ(fs::file_size(fPath), 1000u);
    stream.PutData("end", 3);
    ASSERT_EQ(stream.CloseWriting(true), VE_OK);
    EXPECT_EQ(test::ReadWholeFile(fPath), std::string(1000, '\0') + "end");
}

TEST_F(VFileStreamTest, AStreamDroppedWithoutClosingLosesItsBuffer)
{
    {
        VFileStream stream(File("out"), kFileOptionCreate);
        ASSERT_EQ(stream.OpenWriting(), VE_OK);
        stream.PutData("lost", 4);
    }
    // Opening has created the file, but the destructor does not write the 4 buffered bytes.
    // Writers have to call CloseWriting.
    EXPECT_EQ(fs::file_size(fPath), 0u);
}

TEST_F(VFileStreamTest, SetSizeCutsTheBufferedBytes)
{
    VFileStream stream(File("out"), kFileOptionCreate);
    ASSERT_EQ(stream.OpenWriting(), VE_OK);
    stream.PutData("0123456789", 10);
    // All 10 bytes are still buffered here. Cutting to 4 also pulls the position back from 10 to
    // 4, so the next write lands right after "0123".
    ASSERT_EQ(stream.SetSize(4), VE_OK);
    EXPECT_EQ(stream.GetPos(), 4);
    stream.PutData("ab", 2);
    ASSERT_EQ(stream.CloseWriting(true), VE_OK);
    EXPECT_EQ(test::ReadWholeFile(fPath), "0123ab");
}

TEST_F(VFileStreamTest, OpeningFailures)
{
    // A stream may be built on a null file; the error comes when it is opened, and neither mode is
    // entered.
    VFileStream none(nullptr);
    EXPECT_EQ(none.OpenReading(), VE_STREAM_NO_FILE);
    EXPECT_EQ(none.OpenWriting(), VE_STREAM_NO_FILE);
    EXPECT_FALSE(none.IsReading() || none.IsWriting());

    VFileStream missing(File("missing"));
    EXPECT_NE(missing.OpenReading(), VE_OK);  // the file error, unchanged
    EXPECT_FALSE(missing.IsReading());
    EXPECT_NE(missing.OpenWriting(), VE_OK);  // not created without the option
    EXPECT_FALSE(fs::exists(fPath));
}

TEST_F(VFileStreamTest, ReadingPastTheEndIsRefusedByPosition)
{
    fTemp.Write("ten", "0123456789");
    VFileStream stream(File("ten"));
    ASSERT_EQ(stream.OpenReading(), VE_OK);
    // The position just after the last byte is valid and equals the size; one further is refused.
    // A writing stream would extend the file instead.
    EXPECT_EQ(stream.SetPos(10), VE_OK);
    EXPECT_EQ(stream.SetPos(11), VE_STREAM_EOF);
    stream.CloseReading();
}

// Reads and writes in chunks of every kind of size against the buffer,
// with a buffer of the default size, a tiny one, and none at all.
TEST_F(VFileStreamTest, ChunkedTransfersRoundTrip)
{
    const std::string content = Pattern(200000, 5);
    // The sizes 32767, 32768 and 32769 sit just below, at and just above the default buffer, and
    // 200000 moves the whole content in one call.
    const size_t chunks[] = {1, 7, 4096, 32767, 32768, 32769, 40000, 200000};
    const size_t buffers[] = {32768, 16, 1};
    for (size_t buffer : buffers) {
        for (size_t chunk : chunks) {
            SCOPED_TRACE("buffer " + std::to_string(buffer) + " chunk " + std::to_string(chunk));
            VFileStream writing(File("chunks"), kFileOptionCreate | kFileOptionReplace);
            // Set before opening, so that the transfer runs with this size.
            writing.SetBufferSize(buffer);
            ASSERT_EQ(writing.OpenWriting(), VE_OK);
            // The last call passes just what is left: with chunks of 32768, six cover 196608 bytes
            // and the seventh carries 3392.
            for (size_t at = 0; at < content.size(); at += chunk)
                writing.PutData(content.data() + at, std::min(chunk, content.size() - at));
            ASSERT_EQ(writing.CloseWriting(true), VE_OK);
            ASSERT_EQ(test::ReadWholeFile(fPath), content);

            VFileStream reading(File("chunks"));
            reading.SetBufferSize(buffer);
            ASSERT_EQ(reading.OpenReading(), VE_OK);
            std::string got(content.size(), '\0');
            // Requests are trimmed to the remaining bytes, as asking for more would answer
            // VE_STREAM_EOF instead of VE_OK.
            for (size_t at = 0; at < content.size(); at += chunk)
                ASSERT_EQ(reading.GetData(got.data() + at, std::min(chunk, content.size() - at)), VE_OK);
            reading.CloseReading();
            ASSERT_EQ(got, content);
        }
    }
}

// Writes of random lengths at random positions within and past the end,
// against a model of the file.
TEST_F(VFileStreamTest, ScatteredWritesMatchAModel)
{
    // The fixed seed makes the sequence the same in every run, so a failing step can be
    // reproduced.
    std::mt19937 random(28);
    for (size_t buffer : {size_t{32768}, size_t{64}}) {
        SCOPED_TRACE("buffer " + std::to_string(buffer));
        std::string model;
        VFileStream stream(File("scattered"), kFileOptionCreate | kFileOptionReplace);
        stream.SetBufferSize(buffer);
        ASSERT_EQ(stream.OpenWriting(), VE_OK);
        for (int step = 0; step < 400; ++step) {
            // Reaches up to 199 bytes past the current end. Adding 200 also keeps the divisor
            // above zero while the model is still empty.
            const auto position = static_cast<size_t>(random() % (model.size() + 200));
            // Every tenth step may write up to 69999 bytes, more than either buffer holds; the
            // others stay below 300. A length of 0 is possible.
            const auto length = static_cast<size_t>(random() % ((step % 10 == 0) ? 70000 : 300));
            const std::string bytes = Pattern(length, static_cast<unsigned>(step));
            ASSERT_EQ(stream.SetPos(static_cast<int64>(position)), VE_OK);
            ASSERT_EQ(stream.PutData(bytes.data(), bytes.size()), VE_OK);
            // Moving past the end extends the file by itself, so the model grows to the position
            // even when the length is 0.
            if (model.size() < position)
                model.resize(position, '\0');
            if (model.size() < position + length)
                model.resize(position + length, '\0');
            model.replace(position, length, bytes);
        }
        ASSERT_EQ(stream.CloseWriting(true), VE_OK);
        ASSERT_EQ(test::ReadWholeFile(fPath), model);

        // Random reads back through the cache.
        VFileStream reading(File("scattered"));
        reading.SetBufferSize(buffer);
        ASSERT_EQ(reading.OpenReading(), VE_OK);
        for (int step = 0; step < 400; ++step) {
            const auto position = static_cast<size_t>(random() % model.size());
            // At least one byte remains after any position chosen here, and the trim keeps the
            // read from running into the end.
            const auto length = std::min(static_cast<size_t>(random() % 50000), model.size() - position);
            std::string got(length, '\0');
            ASSERT_EQ(reading.SetPos(static_cast<int64>(position)), VE_OK);
            ASSERT_EQ(reading.GetData(got.data(), length), VE_OK);
            ASSERT_EQ(got, model.substr(position, length));
        }
        reading.CloseReading();
    }
}

TEST_F(VFileStreamTest, PositionsBeyondThirtyTwoBits)
{
    // This is 4294979641. Cut to 32 bits it would become 12345, and the size check after closing
    // would fail.
    const int64 far = (int64{1} << 32) + 12345;
    VFileStream writing(File("sparse"), kFileOptionCreate);
    ASSERT_EQ(writing.OpenWriting(), VE_OK);
    ASSERT_EQ(writing.SetPos(far), VE_OK);
    ASSERT_EQ(writing.PutData("far", 3), VE_OK);
    ASSERT_EQ(writing.CloseWriting(true), VE_OK);
    EXPECT_EQ(fs::file_size(fPath), static_cast<uintmax_t>(far + 3));

    VFileStream reading(File("sparse"));
    ASSERT_EQ(reading.OpenReading(), VE_OK);
    EXPECT_EQ(reading.GetSize(), far + 3);
    // A file larger than the default buffer gets the default capacity, unlike the 100-byte file
    // above.
    EXPECT_EQ(reading.GetBufferCapacity(), 32768u);
    char got[4] = {};
    // Starts one byte early, so a single read covers the last zero of the gap and the three
    // written bytes.
    ASSERT_EQ(reading.SetPos(far - 1), VE_OK);
    ASSERT_EQ(reading.GetData(got, 4), VE_OK);
    // The explicit length is needed because the literal begins with a zero byte, where a plain C
    // string would end.
    EXPECT_EQ(std::string(got, 4), std::string("\0far", 4));
    reading.CloseReading();
}

// A device cannot be sized nor synced: closing tells, rather than answering
// success for a file that does not hold what was written, and the stream is
// closed all the same.
TEST_F(VFileStreamTest, CloseWritingReportsAFailure)
{
    // Made here and not through File, which only names files in the temporary folder; the test
    // therefore releases it itself, after the stream is gone.
    VFile* device = new VFile(VString("/dev/null"), FPS_POSIX);
    {
        VFileStream stream(device, kFileOptionFollowLinks);
        ASSERT_EQ(stream.OpenWriting(), VE_OK);
        stream.PutData("abc", 3);
        EXPECT_NE(stream.CloseWriting(true), VE_OK);
        EXPECT_FALSE(stream.IsWriting());
        EXPECT_EQ(stream.OpenWriting(), VE_OK);  // the descriptor was let go
        stream.CloseWriting(false);
    }
    device->Release();
}

// Notes the maximum when a session begins and the current value at each progress call, then passes
// on to the base class so the indicator behaves as usual.
class RecordingIndicator : public VProgressIndicator {
public:
    std::vector<int64> fMaxima;
    std::vector<int64> fValues;

protected:
    void DoBeginSession(int32 count) override
    {
        fMaxima.push_back(GetMaxValue());
        VProgressIndicator::DoBeginSession(count);
    }
    bool DoProgress() override
    {
        fValues.push_back(GetCurrentValue());
        return VProgressIndicator::DoProgress();
    }
};

TEST_F(VFileStreamTest, ProgressReportsTheRunningTotal)
{
    auto* indicator = new RecordingIndicator;
    const std::string content = Pattern(50000);
    {
        VFileStream stream(File("progress"), kFileOptionCreate);
        stream.SetProgressIndicator(indicator);
        ASSERT_EQ(stream.OpenWriting(), VE_OK);
        stream.PutData(content.data(), 10);
        stream.PutData(content.data() + 10, 32768);
        stream.PutData(content.data() + 32778, 50000 - 32778);
        ASSERT_EQ(stream.CloseWriting(true), VE_OK);
    }
    // The values are totals, not amounts: 10, then 10 + 32768, then 17222 more. The first 10 are
    // reported although they are still buffered, and closing adds no entry.
    EXPECT_EQ(indicator->fValues, (std::vector<int64>{10, 32778, 50000}));
    // Only the values are cleared. The maxima stay, so the last check sees both sessions: -1 from
    // writing, then the file size from reading.
    indicator->fValues.clear();
    {
        VFileStream stream(File("progress"));
        stream.SetProgressIndicator(indicator);
        ASSERT_EQ(stream.OpenReading(), VE_OK);
        std::string got(50000, '\0');
        stream.GetData(got.data(), 100);
        // Larger than the 32768-byte cache, yet reported once, as 40100.
        stream.GetData(got.data() + 100, 40000);
        stream.GetData(got.data() + 40100, 9900);
        stream.CloseReading();
        EXPECT_EQ(got, content);
    }
    EXPECT_EQ(indicator->fValues, (std::vector<int64>{100, 40100, 50000}));
    EXPECT_EQ(indicator->fMaxima, (std::vector<int64>{-1, 50000}));
    indicator->Release();
}

}  // namespace
}  // namespace vemo
