#pragma once
// What may stand where a reader expects a small file: a FIFO that nobody
// writes, a link to /dev/zero, a sparse file larger than any real one. And
// two ways to watch a reader meet them: a call that must answer within a
// second (a reader blocked on a FIFO is released afterwards, so the test
// still ends), and a child process under an address-space limit.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

// The sanitizers reserve far more address space than any limit set here,
// and stop the program on a request they cannot serve.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VEMO_TEST_NO_MEMORY_LIMIT 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VEMO_TEST_NO_MEMORY_LIMIT 1
#endif

namespace vemo::test {

// How long a reader may take to refuse a hostile file.
constexpr std::chrono::seconds kAnswerLimit{1};

inline bool MakeFifo(const std::filesystem::path& path)
{
    std::filesystem::create_directories(path.parent_path());
    return ::mkfifo(path.c_str(), 0600) == 0;
}

inline bool MakeLink(const std::filesystem::path& path, const std::filesystem::path& target)
{
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    std::filesystem::create_symlink(target, path, error);
    return !error;
}

// A file of size bytes that takes no room on the disk.
inline bool MakeSparseFile(const std::filesystem::path& path, std::uint64_t size)
{
    std::filesystem::create_directories(path.parent_path());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool made = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
    ::close(fd);
    return made;
}

// A writer that comes and goes: a reader blocked in opening the FIFO gets
// past the open and then reads the end of the data.
inline void ReleaseFifos(const std::vector<std::filesystem::path>& fifos)
{
    for (const auto& fifo : fifos) {
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
    }
}

// Runs call on a thread of its own; answers whether it returned within
// kAnswerLimit. A call still blocked then is released through the FIFOs
// until it returns.
inline bool AnswersInTime(const std::function<void()>& call, const std::vector<std::filesystem::path>& fifos)
{
    std::promise<void> done;
    std::future<void> returned = done.get_future();
    std::thread thread([&] {
        call();
        done.set_value();
    });
    const bool inTime = returned.wait_for(kAnswerLimit) == std::future_status::ready;
    while (returned.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
        ReleaseFifos(fifos);
    thread.join();
    return inTime;
}

// Waits for a child process; answers whether it ended within kAnswerLimit,
// with its wait status. A child still blocked then is released through the
// FIFOs until it ends.
inline bool EndsInTime(pid_t pid, const std::vector<std::filesystem::path>& fifos, int& status)
{
    const auto limit = std::chrono::steady_clock::now() + kAnswerLimit;
    bool inTime = true;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > limit) {
            inTime = false;
            ReleaseFifos(fifos);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return inTime;
}

// The address space this process uses now, in bytes.
inline std::uint64_t AddressSpaceInUse()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0)
            return std::stoull(line.substr(7)) * 1024;
    return 0;
}

// Room a child may take beyond what it uses: far less than the hostile
// files, far more than a sound read of them needs.
constexpr std::uint64_t kMemoryRoom = std::uint64_t{256} << 20;

// Runs call in a forked child whose address space may grow by kMemoryRoom;
// answers whether call answered true there. A child that runs out of
// memory (an escaping std::bad_alloc, an abort) answers false.
inline bool SucceedsUnderMemoryLimit(const std::function<bool()>& call)
{
    const std::uint64_t limit = AddressSpaceInUse() + kMemoryRoom;
    const pid_t pid = ::fork();
    if (pid == 0) {
        const rlimit room{limit, limit};
        if (::setrlimit(RLIMIT_AS, &room) != 0)
            ::_exit(3);
        ::_exit(call() ? 0 : 1);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace vemo::test
