/*
 * Checks a lock kept in the top bit of a 32-bit word, whose waiting strategy and spin budget come
 * from settings text or a settings file. The settings are static state of SpinLock: configuring
 * swaps the routine behind Lock, and the fixture puts the defaults back around each test.
 * Contention is mostly played out on one thread, where an observer receives each step of the lock
 * and frees the word at a chosen attempt, which makes the order of attempts, yields and sleeps
 * repeatable. Real threads appear only in the mutual exclusion test.
 */
#include "toolbox/foundation/SpinLock.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "tests/foundation/SyncTestAccess.h"
#include "tests/support/TempFolder.h"
#include "toolbox/foundation/VSystem.h"

namespace vemo {
namespace {

using Mode = SpinLock::Mode;
using Step = SpinLock::Step;

// These names are pasted into settings text by SetMode, so they must stay names the settings
// parser knows. An unknown name would leave the mode unchanged, and the test would run with the
// wrong routine.
const char* ModeName(Mode mode)
{
    switch (mode) {
        case Mode::kMaxSpinsThenLoopYields: return "maxSpinsThenLoopYields";
        case Mode::kLoopMaxSpinsAndYields: return "loopMaxSpinsAndYields";
        case Mode::kAlwaysSleep: return "alwaysSleep";
    }
    return "?";
}

// Every test starts and ends with the default settings.
class SpinLockTest : public ::testing::Test {
protected:
    // The settings outlive a test object, so without both resets a mode chosen in one test would
    // leak into the next.
    void SetUp() override { SpinLock::RestoreDefaults(); }
    void TearDown() override { SpinLock::RestoreDefaults(); }

    // Configures through the same text path as real settings, for example
    // {"mode":"alwaysSleep","maxSpins":4}. The mode text is inserted as is, without escaping.
    static void SetMode(Mode mode, int32 maxSpins)
    {
        SpinLock::ConfigureFromText(std::string("{\"mode\":\"") + ModeName(mode) +
                                    "\",\"maxSpins\":" + std::to_string(maxSpins) + "}");
    }
};

TEST_F(SpinLockTest, DefaultsAreMaxSpinsThenLoopYieldsWithBudgetOne)
{
    EXPECT_EQ(SpinLock::Lock, SpinLock::GetRoutine(Mode::kMaxSpinsThenLoopYields));
    EXPECT_EQ(SpinLock::GetMaxSpins(), 1);
    EXPECT_FALSE(SpinLock::GetYieldAfterCheckEvent());
}

TEST_F(SpinLockTest, EveryRoutineSetsAndClearsOnlyBit31)
{
    for (Mode mode : {Mode::kMaxSpinsThenLoopYields, Mode::kLoopMaxSpinsAndYields, Mode::kAlwaysSleep}) {
        SCOPED_TRACE(ModeName(mode));
        SetMode(mode, 1);
        std::atomic<int32> word{0x12345678};
        // Lock returns the word as it was before the bit was set. With bit 31 added, 0x12345678
        // becomes 0x92345678, and the other 31 bits must survive both calls.
        EXPECT_EQ(SpinLock::Lock(&word), 0x12345678);
        EXPECT_EQ(word.load(), static_cast<int32>(0x92345678u));
        SpinLock::Unlock(&word);
        EXPECT_EQ(word.load(), 0x12345678);
    }
}

// Steps of one contended lock, recorded by the observer. The word is held by
// "someone else" until the attempt numbered `releaseAtAttempt` (from 1).
struct Recorder {
    std::atomic<int32>* word = nullptr;
    // With 0 the word is never released, because attempts is already 1 at the first comparison.
    // That suits a word that starts out free.
    int releaseAtAttempt = 0;
    int attempts = 0;
    std::string steps;  // 'A' attempt, 'Y' yield, 'S' sleep 0 ms, 'L' sleep 1 ms

    static void Observe(void* context, Step step, int32 milliseconds)
    {
        auto* self = static_cast<Recorder*>(context);
        switch (step) {
            case Step::kAttempt:
                self->steps += 'A';
                // The attempt is reported before the word is tried, so clearing the bit here lets
                // this same attempt succeed. Releasing at attempt 4 therefore gives exactly four
                // 'A' steps, with 'A' as the last one.
                if (++self->attempts == self->releaseAtAttempt)
                    self->word->fetch_and(~SpinLock::kLockedBit);
                break;
            case Step::kYield: self->steps += 'Y'; break;
            case Step::kSleep: self->steps += milliseconds == 0 ? 'S' : 'L'; break;
        }
    }
};

std::string RecordContendedLock(Mode mode, int releaseAtAttempt, int32& previous)
{
    // Starts locked, with 0x55 in the other bits. The recorder clears only the lock bit, so the
    // winning attempt should hand back 0x55 and leave the word equal to its starting value.
    std::atomic<int32> word{SpinLock::kLockedBit | 0x55};
    Recorder recorder;
    recorder.word = &word;
    recorder.releaseAtAttempt = releaseAtAttempt;
    previous = SpinLock::LockObserved(mode, &word, &Recorder::Observe, &recorder);
    EXPECT_EQ(word.load(), SpinLock::kLockedBit | 0x55);
    return recorder.steps;
}

TEST_F(SpinLockTest, ContendedLockFollowsItsRoutine)
{
    struct Row {
        Mode mode;
        int32 maxSpins;
        int releaseAtAttempt;
        const char* expected;
    };
    // With budget 3 and release at attempt 6, the first mode spends AAA and then puts a yield
    // before each further attempt: AAA YA YA YA. The second mode starts a new round after each
    // yield and extra attempt, so release at attempt 10 gives AAAYA AAAYA AA. The sleeping mode
    // ignores the budget of 5.
    const Row rows[] = {
        // A budget of 0 or 1 makes exactly one attempt before the first yield.
        {Mode::kMaxSpinsThenLoopYields, 0, 4, "AYAYAYA"},
        {Mode::kMaxSpinsThenLoopYields, 1, 4, "AYAYAYA"},
        {Mode::kMaxSpinsThenLoopYields, -7, 2, "AYA"},
        {Mode::kMaxSpinsThenLoopYields, 3, 6, "AAAYAYAYA"},
        {Mode::kMaxSpinsThenLoopYields, 3, 2, "AA"},
        // Rounds: the budget, a yield, one more attempt.
        {Mode::kLoopMaxSpinsAndYields, 3, 10, "AAAYAAAAYAAA"},
        {Mode::kLoopMaxSpinsAndYields, 1, 6, "AYAAYAAYA"},
        {Mode::kLoopMaxSpinsAndYields, 0, 3, "AYAA"},
        {Mode::kAlwaysSleep, 5, 1, "A"},
        {Mode::kAlwaysSleep, 5, 3, "ASASA"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(ModeName(row.mode)) + " maxSpins " + std::to_string(row.maxSpins) +
                     " released at attempt " + std::to_string(row.releaseAtAttempt));
        // LockObserved is told the mode but not the budget, so the budget has to be put into the
        // settings first.
        SetMode(row.mode, row.maxSpins);
        int32 previous = 0;
        EXPECT_EQ(RecordContendedLock(row.mode, row.releaseAtAttempt, previous), row.expected);
        EXPECT_EQ(previous, 0x55);
    }
}

TEST_F(SpinLockTest, AlwaysSleepYieldsBelowTheLimitThenSleepsOneMillisecond)
{
    const uint32 processors = VSystem::GetNumberOfLogicalProcessors();
    // The limit follows the processor count but is at least 8: 4 processors give 8, 16 give 16.
    const int limit = processors >= 9 ? static_cast<int>(processors) : 8;
    // Attempts 1 to limit - 1 are followed by a yield (0 ms), the later ones by
    // a 1 ms sleep.
    std::string expected = "A";
    // With a limit of 8, counts 1 to 7 add "SA" and counts 8 to 10 add "LA". Together with the
    // first 'A' that makes 11 attempts, which is limit + 3.
    for (int count = 1; count < limit + 3; ++count)
        expected += count < limit ? "SA" : "LA";
    int32 previous = 0;
    EXPECT_EQ(RecordContendedLock(Mode::kAlwaysSleep, limit + 3, previous), expected);
}

TEST_F(SpinLockTest, UncontendedLockMakesOneAttempt)
{
    for (Mode mode : {Mode::kMaxSpinsThenLoopYields, Mode::kLoopMaxSpinsAndYields, Mode::kAlwaysSleep}) {
        SCOPED_TRACE(ModeName(mode));
        SetMode(mode, 4);
        std::atomic<int32> word{7};
        Recorder recorder;
        recorder.word = &word;
        EXPECT_EQ(SpinLock::LockObserved(mode, &word, &Recorder::Observe, &recorder), 7);
        EXPECT_EQ(recorder.steps, "A");
    }
}

TEST_F(SpinLockTest, EveryRoutineExcludesOtherThreads)
{
    struct Row {
        const char* settings;
    };
    const Row rows[] = {
        {R"({"mode":"maxSpinsThenLoopYields","maxSpins":1})"},
        {R"({"mode":"maxSpinsThenLoopYields","maxSpins":100})"},
        {R"({"mode":"loopMaxSpinsAndYields","maxSpins":10})"},
        {R"({"mode":"alwaysSleep"})"},
    };
    constexpr int kThreads = 8;
    constexpr int kRounds = 2000;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.settings);
        // The last row names no maxSpins, so starting from the defaults keeps its outcome
        // independent of the row before.
        SpinLock::RestoreDefaults();
        SpinLock::ConfigureFromText(row.settings);
        std::atomic<int32> word{0};
        int64 counter = 0;  // guarded by the word
        std::atomic<int> inside{0};
        std::atomic<bool> overlapped{false};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&] {
                for (int i = 0; i < kRounds; ++i) {
                    SpinLock::Lock(&word);
                    // fetch_add returns the earlier value, so anything but 0 means another thread
                    // is already between Lock and Unlock. The flag is only read after the joins.
                    if (inside.fetch_add(1) != 0)
                        overlapped = true;
                    ++counter;
                    inside.fetch_sub(1);
                    SpinLock::Unlock(&word);
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_FALSE(overlapped.load());
        // The counter is a plain integer, so threads overlapping in the increment could lose
        // updates and leave the total short of 8 * 2000 = 16000.
        EXPECT_EQ(counter, int64{kThreads} * kRounds);
        EXPECT_EQ(word.load(), 0);
    }
}

// The settings file: each row starts from the defaults.
struct SettingsRow {
    const char* text;
    Mode mode;
    int32 maxSpins;
    bool yieldAfterCheckEvent;
};

// Mode names match without regard to case but must match whole, so a trailing space makes a name
// unknown. Fractions are cut toward zero (3.9 gives 3, -2.7 gives -2), and numbers out of range
// are held at the int32 limits. A value of the wrong type or an unknown name skips only that
// setting, while the others in the same object still apply. When a key is repeated, the last one
// wins.
const SettingsRow kSettingsRows[] = {
    {R"({"mode":"ALWAYSSLEEP","maxSpins":3.9})", Mode::kAlwaysSleep, 3, false},
    {R"({"mode":"loopmaxspinsandyields"})", Mode::kLoopMaxSpinsAndYields, 1, false},
    {R"({"mode":"MaxSpinsThenLoopYields","maxSpins":0})", Mode::kMaxSpinsThenLoopYields, 0, false},
    {R"({"mode":5})", Mode::kMaxSpinsThenLoopYields, 1, false},
    {R"({"mode":"sleepAlways","maxSpins":7})", Mode::kMaxSpinsThenLoopYields, 7, false},
    {R"({"mode":"alwaysSleep ","maxSpins":7})", Mode::kMaxSpinsThenLoopYields, 7, false},
    {R"(["mode","alwaysSleep"])", Mode::kMaxSpinsThenLoopYields, 1, false},
    {R"("alwaysSleep")", Mode::kMaxSpinsThenLoopYields, 1, false},
    {R"({"maxSpins":-2.7})", Mode::kMaxSpinsThenLoopYields, -2, false},
    {R"({"maxSpins":1e300})", Mode::kMaxSpinsThenLoopYields, std::numeric_limits<int32>::max(), false},
    {R"({"maxSpins":-1e999})", Mode::kMaxSpinsThenLoopYields, std::numeric_limits<int32>::min(), false},
    {R"({"maxSpins":2147483647.9})", Mode::kMaxSpinsThenLoopYields, 2147483647, false},
    {R"({"maxSpins":"12"})", Mode::kMaxSpinsThenLoopYields, 1, false},
    {R"({"yieldAfterCheckEvent":true})", Mode::kMaxSpinsThenLoopYields, 1, true},
    {R"({"yieldAfterCheckEvent":1})", Mode::kMaxSpinsThenLoopYields, 1, false},
    {R"({"mode":null,"maxSpins":"x","yieldAfterCheckEvent":true})", Mode::kMaxSpinsThenLoopYields, 1, true},
    {R"({"mode":"alwaysSleep","maxSpins":[4],"yieldAfterCheckEvent":"yes"})", Mode::kAlwaysSleep, 1, false},
    {R"({"mode":"loopMaxSpinsAndYields","mode":"alwaysSleep"})", Mode::kAlwaysSleep, 1, false},
    // Text after the settings object is ignored.
    {R"({"mode":"alwaysSleep","maxSpins":4} x)", Mode::kAlwaysSleep, 4, false},
    // Malformed texts change nothing.
    {R"({"mode":"alwaysSleep","maxSpins":4,})", Mode::kMaxSpinsThenLoopYields, 1, false},
    {R"({mode:"alwaysSleep","maxSpins":4})", Mode::kMaxSpinsThenLoopYields, 1, false},
    {R"({"mode":alwaysSleep,"maxSpins":4})", Mode::kMaxSpinsThenLoopYields, 1, false},
    {R"({"mode":"alwaysSleep","maxSpins":04})", Mode::kMaxSpinsThenLoopYields, 1, false},
    {R"({"mode":"alwaysSleep")", Mode::kMaxSpinsThenLoopYields, 1, false},
    {"", Mode::kMaxSpinsThenLoopYields, 1, false},
};

void ExpectSettings(const SettingsRow& row)
{
    // The mode is judged by the routine that Lock now points to. The text field of the row is only
    // a label here and is not read.
    EXPECT_EQ(SpinLock::Lock, SpinLock::GetRoutine(row.mode));
    EXPECT_EQ(SpinLock::GetMaxSpins(), row.maxSpins);
    EXPECT_EQ(SpinLock::GetYieldAfterCheckEvent(), row.yieldAfterCheckEvent);
}

TEST_F(SpinLockTest, SettingsText)
{
    // Settings replace the lock routine only; one unlock routine must serve all three modes.
    const SpinLock::UnlockRoutine unlock = SpinLock::Unlock;
    for (const SettingsRow& row : kSettingsRows) {
        SCOPED_TRACE(row.text);
        SpinLock::RestoreDefaults();
        SpinLock::ConfigureFromText(row.text);
        ExpectSettings(row);
        EXPECT_EQ(SpinLock::Unlock, unlock);
    }
}

TEST_F(SpinLockTest, SettingsFile)
{
    test::TempFolder folder;
    for (const SettingsRow& row : kSettingsRows) {
        SCOPED_TRACE(row.text);
        SpinLock::RestoreDefaults();
        // The same rows go through a file, so both ways of loading must agree, down to the empty
        // text of the last row.
        SpinLock::ConfigureFromFile(folder.Write("spinlock.prm", row.text).string());
        ExpectSettings(row);
    }
}

TEST_F(SpinLockTest, SettingsFileWithByteOrderMark)
{
    test::TempFolder folder;
    // EF BB BF is the UTF-8 byte order mark. The settings take effect only if the loader passes
    // over it before parsing the brace.
    SpinLock::ConfigureFromFile(
        folder.Write("spinlock.prm", "\xEF\xBB\xBF{\"mode\":\"alwaysSleep\",\"maxSpins\":2}").string());
    EXPECT_EQ(SpinLock::Lock, SpinLock::GetRoutine(Mode::kAlwaysSleep));
    EXPECT_EQ(SpinLock::GetMaxSpins(), 2);
}

TEST_F(SpinLockTest, MissingOrUnreadableFileChangesNothing)
{
    test::TempFolder folder;
    // Nothing has been written to the folder yet, so this path does not exist. The check must come
    // before the directory of that name is created.
    SpinLock::ConfigureFromFile((folder.Path() / "spinlock.prm").string());
    ExpectSettings({"missing", Mode::kMaxSpinsThenLoopYields, 1, false});
    // A folder of that name cannot be read as a file.
    std::filesystem::create_directory(folder.Path() / "spinlock.prm");
    SpinLock::ConfigureFromFile((folder.Path() / "spinlock.prm").string());
    ExpectSettings({"folder", Mode::kMaxSpinsThenLoopYields, 1, false});
}

TEST_F(SpinLockTest, RestoreDefaultsUndoesEverySetting)
{
    // All three settings are moved away from their defaults, so a reset that forgot one of them
    // would show.
    SpinLock::ConfigureFromText(R"({"mode":"alwaysSleep","maxSpins":9,"yieldAfterCheckEvent":true})");
    ExpectSettings({"set", Mode::kAlwaysSleep, 9, true});
    SpinLock::RestoreDefaults();
    ExpectSettings({"restored", Mode::kMaxSpinsThenLoopYields, 1, false});
}

}  // namespace
}  // namespace vemo
