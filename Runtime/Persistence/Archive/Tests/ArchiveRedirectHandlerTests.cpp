/*
 * Exercises the one process-wide handler for "archive:/" and the string map with its redirects. A
 * path is first looked up among the redirects; a hit binds the locator to the handler of the real
 * path, and a miss leaves it with the inner archive handler. The redirect handler enters the
 * global file system with its first archive and leaves it once neither archives nor redirects
 * remain. Since that state is global, the fixture destroys the handler after each test.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Persistence/Archive/ArchiveFileSystem.h"
#include "Runtime/Persistence/Archive/ArchiveRedirectHandler.h"
#include "Runtime/Persistence/Archive/ArchiveFileHandler.h"
#include "Runtime/Persistence/Archive/ArchiveStorageReader.h"
#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Foundation/Files/LocalFileHandler.h"
#include "Runtime/Foundation/Files/Tests/TemporaryFolder.h"

namespace
{
// Empty storages to mount: the redirect handler only passes them on, and
// an archive handler reads their (empty) node tables.
ArchiveStorageReader* FakeStorage(int n)
{
    // The slots are static and start out null, so a storage is created at first use and shared by
    // later tests. The index must be from 0 to 3.
    static ArchiveStorageReader* storages[4];
    if (!storages[n])
        storages[n] = NewRefCounted<ArchiveStorageReader>(kMemFile);
    return storages[n];
}

class ArchiveRedirectHandlerTest : public ::testing::Test
{
protected:
    // Archives or redirects left behind by one test would otherwise be met by the next.
    void TearDown() override { DestroyArchiveRedirectHandler(); }
};

TEST_F(ArchiveRedirectHandlerTest, PrefixAndNames)
{
    ArchiveRedirectHandler& handler = GetArchiveRedirectHandler();
    EXPECT_EQ(&GetArchiveRedirectHandler(), &handler);
    EXPECT_EQ(&GetArchiveFileSystem(), &handler) << "the archive file system is the one redirect handler";
    EXPECT_STREQ(handler.GetName(), "ArchiveRedirect");
    EXPECT_STREQ(handler.ToAbsolutePath("abc").CStr(), "archive:/abc");
    // A leading slash is merged with the one in the prefix, and a path that is already absolute
    // comes back unchanged.
    EXPECT_STREQ(handler.ToAbsolutePath("/abc").CStr(), "archive:/abc");
    EXPECT_STREQ(handler.ToAbsolutePath("archive:/abc").CStr(), "archive:/abc");
    EXPECT_TRUE(handler.HandlesPath("archive:/CAB-1/level0"));
    // Here the prefix counts only at the start of the path, and without its slash it does not make
    // a path absolute.
    EXPECT_FALSE(handler.HandlesPath("data/archive:/x"));
    EXPECT_TRUE(handler.IsAbsolutePath("archive:/x"));
    EXPECT_FALSE(handler.IsAbsolutePath("archive:"));
}

TEST_F(ArchiveRedirectHandlerTest, RegisteredWhileArchivesAreMounted)
{
    ArchiveRedirectHandler& handler = GetArchiveRedirectHandler();
    FileSystem& fileSystem = GetFileSystem();
    EXPECT_FALSE(fileSystem.IsMounted(&handler));
    EXPECT_TRUE(handler.MountArchive(FakeStorage(0)));
    EXPECT_TRUE(fileSystem.IsMounted(&handler));
    EXPECT_TRUE(handler.MountArchive(FakeStorage(1)));
    // The first MountArchive has already registered the handler, so a second registration is
    // refused.
    EXPECT_FALSE(fileSystem.Mount(&handler)); // mounted once only
    EXPECT_EQ(fileSystem.FindHandler("archive:/CAB-1/level0"), &handler);

    handler.UnmountArchive(FakeStorage(0));
    // One archive is still mounted, so the registration stays until the second goes.
    EXPECT_TRUE(fileSystem.IsMounted(&handler));
    handler.UnmountArchive(FakeStorage(1));
    EXPECT_FALSE(fileSystem.IsMounted(&handler));
    EXPECT_FALSE(handler.IsRegistered());
}

TEST_F(ArchiveRedirectHandlerTest, PathsWithoutRedirectGoToTheArchives)
{
    ArchiveRedirectHandler& handler = GetArchiveRedirectHandler();
    ASSERT_TRUE(handler.MountArchive(FakeStorage(0)));
    FileLocator locator("archive:/CAB-1/level0");
    // The locator is bound to the inner archive handler, not to the redirect handler that was
    // found by the prefix. Its path is not rewritten.
    EXPECT_EQ(locator.GetHandler(), handler.GetArchives());
    EXPECT_STREQ(locator.GetPath(), "archive:/CAB-1/level0");
    EXPECT_STREQ(handler.GetArchives()->GetPrefix().CStr(), "archive:");
    handler.UnmountArchive(FakeStorage(0));
}

TEST_F(ArchiveRedirectHandlerTest, RedirectsBindToTheRealPathsHandler)
{
    TemporaryFolder folder;
    const std::string real = folder.Write("level0", "scene");
    ArchiveRedirectHandler& handler = GetArchiveRedirectHandler();
    ASSERT_TRUE(handler.MountArchive(FakeStorage(0)));
    // Redirect keys are written without the prefix, while the target is a full path.
    ASSERT_TRUE(handler.AddRedirect("CAB-1/level0", real.c_str()));
    // Redirects that point back into the prefix are followed, a loop is not.
    ASSERT_TRUE(handler.AddRedirect("alias", "archive:/CAB-1/level0"));
    ASSERT_TRUE(handler.AddRedirect("loop", "archive:/loop"));

    // The doubled slash still finds the key "CAB-1/level0". "alias" takes two steps: first to
    // "archive:/CAB-1/level0", then to the real file.
    for (const char* path : {"archive:/CAB-1/level0", "archive://CAB-1/level0", "archive:/alias"})
    {
        FileLocator locator(path);
        EXPECT_EQ(locator.GetHandler(), &GetFileSystem().GetLocalHandler()) << path;
        EXPECT_STREQ(locator.GetPath(), real.c_str()) << path;
        // The size is that of "scene" on disk, which shows that the real file is reached.
        EXPECT_EQ(locator.GetSize(), 5u) << path;
    }
    FileLocator loop("archive:/loop");
    // Following the loop ends without a real path, so the locator falls back to the archives as if
    // there were no redirect.
    EXPECT_EQ(loop.GetHandler(), handler.GetArchives());

    // Live redirects keep the handler registered after its last archive.
    handler.UnmountArchive(FakeStorage(0));
    EXPECT_TRUE(handler.IsRegistered());
    handler.RemoveRedirect("CAB-1/level0");
    handler.RemoveRedirect("alias");
    // "loop" is still in the map, and a redirect counts even if it leads nowhere.
    EXPECT_TRUE(handler.IsRegistered());
    handler.RemoveRedirect("loop");
    EXPECT_FALSE(handler.IsRegistered());
}

TEST_F(ArchiveRedirectHandlerTest, DestroyingTheHandlerUnmountsIt)
{
    // The address is kept for the check after the destroy call; nothing is called through it from
    // then on.
    ArchiveRedirectHandler* handler = &GetArchiveRedirectHandler();
    ASSERT_TRUE(handler->MountArchive(FakeStorage(0)));
    DestroyArchiveRedirectHandler();
    EXPECT_FALSE(GetFileSystem().IsMounted(handler));
    // With the prefix no longer claimed, the path falls through to the local handler.
    EXPECT_EQ(GetFileSystem().FindHandler("archive:/x"), &GetFileSystem().GetLocalHandler());
}

TEST(StringRedirectMapTest, GrowsShrinksAndRefusesReservedKeys)
{
    StringRedirectMap map(kMemFile);
    EXPECT_EQ(map.BucketCount(), 32u);
    EXPECT_FALSE(map.Insert("", "x"));
    EXPECT_FALSE(map.Insert("<>", "x"));
    for (int i = 0; i < 16; ++i)
        ASSERT_TRUE(map.Insert(("key" + std::to_string(i)).c_str(), ("value" + std::to_string(i)).c_str()));
    EXPECT_EQ(map.BucketCount(), 32u); // exactly half full
    // The seventeenth entry takes the map past half of 32 buckets, so it doubles to 64.
    ASSERT_TRUE(map.Insert("key16", "value16"));
    EXPECT_EQ(map.BucketCount(), 64u);
    // Growing moves the entries to new buckets, so each key is looked up again.
    for (int i = 0; i <= 16; ++i)
    {
        const std::string key = "key" + std::to_string(i);
        const String* value = map.Find(key.c_str(), key.size());
        ASSERT_NE(value, nullptr) << key;
        EXPECT_EQ(std::string(value->CStr()), "value" + std::to_string(i));
    }
    for (int i = 0; i < 12; ++i)
        EXPECT_TRUE(map.Erase(("key" + std::to_string(i)).c_str()));
    EXPECT_FALSE(map.Erase("key0"));
    EXPECT_EQ(map.Find("key0", 4), nullptr);
    // 17 entries less 12 erased leaves 5.
    EXPECT_EQ(map.Size(), 5u);
    // A fifth of 64 is 12.8, well above the entries left. In 32 buckets they stay below the half
    // that would make the map grow again.
    ASSERT_TRUE(map.Insert("again", "x")); // fewer than a fifth in use: shrinks
    EXPECT_EQ(map.BucketCount(), 32u);
    EXPECT_NE(map.Find("key16", 5), nullptr);
    EXPECT_NE(map.Find("again", 5), nullptr);
}
} // namespace
