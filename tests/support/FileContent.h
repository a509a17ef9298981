#pragma once
// A whole file read or written in one call, for tests that compare what a
// program wrote or give it what it reads.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace vemo::test {

// The file's bytes; empty when it cannot be read. Read as a stream up to
// its end, never by the size the system gives: a file of /proc has none.
inline std::string ReadWholeFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes the file in place of any former one, making its parent folders.
inline void WriteWholeFile(const std::filesystem::path& path, std::string_view bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace vemo::test
