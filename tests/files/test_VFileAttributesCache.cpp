#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/TempFolder.h"
#include "toolbox/files/VFile.h"
#include "toolbox/files/VFileAttributesCache.h"
#include "toolbox/files/VFilePath.h"

namespace vemo {
namespace {

TEST(VFileAttributesCache, CollectSwapAndClear)
{
    test::TempFolder temp;
    const std::filesystem::path path = temp.Write("a.txt", "a");
    const std::string text = path.string();
    const VFilePath filePath(VString(text.c_str()), FPS_POSIX);
    std::string upper = text;
    upper.replace(upper.size() - 5, 5, "A.TXT");
    const VFilePath upperPath(VString(upper.c_str()), FPS_POSIX);

    VFileAttributesCache* cache = new VFileAttributesCache;
    VTime untouched;
    untouched.FromUTCTime(1990, 1, 1, 0, 0, 0, 0);
    VTime modified = untouched;
    EXPECT_FALSE(cache->FileExists(filePath));
    EXPECT_FALSE(cache->GetTimeAttributes(filePath, &modified, nullptr, nullptr));
    EXPECT_EQ(modified.GetStamp(), untouched.GetStamp());

    VFile* file = new VFile(filePath);
    VFileAttributesCache::Map entries;
    VFileAttributesCache::CollectFileAttributes(entries, file);
    ASSERT_EQ(entries.size(), 1u);
    const uint64 first = entries.begin()->second.modified.GetStamp();
    VTime later;
    later.FromUTCTime(2030, 5, 5, 5, 5, 5, 0);
    ASSERT_EQ(file->SetTimeAttributes(&later, nullptr, nullptr), VE_OK);
    VFileAttributesCache::CollectFileAttributes(entries, file);  // the first times stay
    EXPECT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.begin()->second.modified.GetStamp(), first);
    VFile* missing = new VFile(VString((temp.Path() / "none.txt").string().c_str()), FPS_POSIX);
    VFileAttributesCache::CollectFileAttributes(entries, missing);  // left out
    VFileAttributesCache::CollectFileAttributes(entries, nullptr);
    EXPECT_EQ(entries.size(), 1u);

    cache->SwapMap(entries);
    EXPECT_TRUE(entries.empty());  // the cache's old, empty map
    EXPECT_TRUE(cache->FileExists(filePath));
    EXPECT_TRUE(cache->FileExists(upperPath));  // case ignored
    EXPECT_FALSE(cache->FileExists(missing->GetPath()));
    EXPECT_TRUE(cache->GetTimeAttributes(filePath, nullptr, nullptr, nullptr));
    EXPECT_TRUE(cache->GetTimeAttributes(filePath, &modified, nullptr, nullptr));
    EXPECT_EQ(modified.GetStamp(), first);
    cache->Clear();
    EXPECT_FALSE(cache->FileExists(filePath));
    file->Release();
    missing->Release();
    cache->Release();
}

}  // namespace
}  // namespace vemo
