/*
 * Runs reads and close requests through the manager's own thread and checks the status, the bytes
 * and which files stay open. The fixture's Read helper fills a request, queues it and waits, so
 * most tests look sequential although the work happens elsewhere. Whether a file is still cached
 * is seen from outside, through the lock that an open file carries. The last test queues from
 * several threads at once.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Files/AsyncReadManager.h"
#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Files/FileHandler.h"
#include "Runtime/Foundation/Files/Tests/TemporaryFolder.h"

namespace
{
// The read thread is real, so these run under the thread sanitizer too.
class AsyncReadManagerConcurrencyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Manager = CreateAsyncReadManager();
        // Stops here on failure, since the tests use m_Manager without checking it.
        ASSERT_NE(m_Manager, nullptr);
        ASSERT_EQ(GetAsyncReadManager(), m_Manager);
    }
    void TearDown() override
    {
        DestroyAsyncReadManager();
        EXPECT_EQ(GetAsyncReadManager(), nullptr);
    }

    int32_t Read(AsyncReadRequest& request, const std::string& path, void* buffer, uint64_t size, uint64_t offset = 0)
    {
        request.path.Assign(path.c_str());
        request.buffer = buffer;
        request.size = size;
        request.offset = offset;
        request.kind = AsyncReadRequest::kKindRead;
        m_Manager->Request(&request);
        // The request and its buffer belong to the caller, often on its stack, and must stay alive
        // until this returns.
        m_Manager->WaitForRequest(&request);
        return request.status.load();
    }

    // A file the read thread keeps open holds a shared lock on it.
    static bool IsHeldOpen(const std::string& path)
    {
        FileLocator locator(path.c_str());
        const bool locked = locator.IsLocked();
        locator.Release();
        return locked;
    }

    AsyncReadManager* m_Manager = nullptr;
    TemporaryFolder m_Folder;
};

// Four bytes from offset 3 of "0123456789" are "3456", and two from offset 8 are "89", ending
// exactly at the end of the file.
TEST_F(AsyncReadManagerConcurrencyTest, ReadsARangeOfAFile)
{
    const std::string path = m_Folder.Write("data.bin", "0123456789");
    char buffer[4] = {};
    AsyncReadRequest request;
    EXPECT_EQ(request.status.load(), AsyncReadRequest::kStatusNotQueued);
    EXPECT_EQ(Read(request, path, buffer, 4, 3), AsyncReadRequest::kStatusCompleted);
    EXPECT_EQ(std::string(buffer, 4), "3456");
    // The request may be reused once it has left the in-progress state.
    EXPECT_EQ(Read(request, path, buffer, 2, 8), AsyncReadRequest::kStatusCompleted);
    EXPECT_EQ(std::string(buffer, 2), "89");
    // Waiting again on a completed request returns at once.
    m_Manager->WaitForRequest(&request);
}

TEST_F(AsyncReadManagerConcurrencyTest, ReadingPastTheEndFails)
{
    const std::string path = m_Folder.Write("data.bin", "0123456789");
    char buffer[8];
    AsyncReadRequest request;
    // Only 4 bytes remain after offset 6, so a request for 8 fails as a whole instead of
    // completing with fewer.
    EXPECT_EQ(Read(request, path, buffer, 8, 6), AsyncReadRequest::kStatusFailed);
    // Offset 10 is the end of the file, where not even one byte can be read.
    EXPECT_EQ(Read(request, path, buffer, 1, 10), AsyncReadRequest::kStatusFailed);
    EXPECT_TRUE(IsHeldOpen(path)); // a short read leaves the file open
}

TEST_F(AsyncReadManagerConcurrencyTest, UnopenableFileFailsAndIsReportedOnce)
{
    LogCapture log;
    const std::string path = m_Folder / "missing.bin";
    char buffer[4];
    AsyncReadRequest request;
    EXPECT_EQ(Read(request, path, buffer, 4), AsyncReadRequest::kStatusFailed);
    EXPECT_EQ(log.Count("Could not open file " + path + " for read"), 1u);
    // The failure is not remembered: the same request tries to open the file again, which adds a
    // second report.
    EXPECT_EQ(Read(request, path, buffer, 4), AsyncReadRequest::kStatusFailed);
    EXPECT_EQ(log.Count("Could not open file " + path + " for read"), 2u); // one report per failed open
}

// The cache holds ten files, so with twelve on disk the last two reads must each push one out, and
// the order of use decides which.
TEST_F(AsyncReadManagerConcurrencyTest, CacheKeepsTheTenMostRecentlyUsedFiles)
{
    std::vector<std::string> paths;
    for (int i = 0; i < 12; ++i)
        paths.push_back(m_Folder.Write("file" + std::to_string(i), "contents"));
    char buffer[4];
    AsyncReadRequest request;
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(Read(request, paths[i], buffer, 4), AsyncReadRequest::kStatusCompleted);
    // Using file 0 again makes file 1 the one used longest ago.
    ASSERT_EQ(Read(request, paths[0], buffer, 4), AsyncReadRequest::kStatusCompleted);
    // An eleventh file needs a place, and file 1 loses its own because file 0 was just used again.
    ASSERT_EQ(Read(request, paths[10], buffer, 4), AsyncReadRequest::kStatusCompleted);
    EXPECT_FALSE(IsHeldOpen(paths[1]));
    // File 2 is now the one unused for longest and goes next, leaving file 0 and files 3 to 11.
    ASSERT_EQ(Read(request, paths[11], buffer, 4), AsyncReadRequest::kStatusCompleted);
    EXPECT_FALSE(IsHeldOpen(paths[2]));
    for (int i : {0, 3, 4, 5, 6, 7, 8, 9, 10, 11})
        EXPECT_TRUE(IsHeldOpen(paths[i])) << i;
}

TEST_F(AsyncReadManagerConcurrencyTest, CloseRequestsReleaseCachedFiles)
{
    const std::string a = m_Folder.Write("a.bin", "aaaa");
    const std::string b = m_Folder.Write("b.bin", "bbbb");
    char buffer[4];
    AsyncReadRequest request;
    ASSERT_EQ(Read(request, a, buffer, 4), AsyncReadRequest::kStatusCompleted);
    ASSERT_EQ(Read(request, b, buffer, 4), AsyncReadRequest::kStatusCompleted);

    // The call returns after the read thread has let go of the file, so the lock can be checked at
    // once.
    m_Manager->CloseFileSync(a.c_str());
    EXPECT_FALSE(IsHeldOpen(a));
    EXPECT_TRUE(IsHeldOpen(b));
    // The file can now be written; the next read opens it again.
    {
        File writer;
        ASSERT_TRUE(writer.OpenPath(a.c_str(), kFileOpenWrite));
        uint64_t written = 0;
        ASSERT_TRUE(writer.Write(4, "AAAA", &written));
    }
    // Getting the new bytes shows that the file was opened again after being closed and rewritten.
    ASSERT_EQ(Read(request, a, buffer, 4), AsyncReadRequest::kStatusCompleted);
    EXPECT_EQ(std::string(buffer, 4), "AAAA");

    // Closing a file that is not open completes too.
    m_Manager->CloseFileSync((m_Folder / "never-opened").c_str());

    // Closing everything travels through the same queue and reports the same status as a read, but
    // needs no path or buffer.
    AsyncReadRequest closeAll;
    closeAll.kind = AsyncReadRequest::kKindCloseAllFiles;
    m_Manager->Request(&closeAll);
    m_Manager->WaitForRequest(&closeAll);
    EXPECT_EQ(closeAll.status.load(), AsyncReadRequest::kStatusCompleted);
    EXPECT_FALSE(IsHeldOpen(a));
    EXPECT_FALSE(IsHeldOpen(b));
}

TEST_F(AsyncReadManagerConcurrencyTest, ManyThreadsQueueAndWait)
{
    const std::string path = m_Folder.Write("shared.bin", "0123456789abcdef");
    std::vector<std::thread> threads;
    // One counter per thread, sized before the threads start, so they write to separate elements
    // and need no lock.
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t)
    {
        // The thread number is captured by value because the loop changes it; the rest is captured
        // by reference and outlives the threads, which are joined below.
        threads.emplace_back(
            [&, t]
            {
                for (int i = 0; i < 50; ++i)
                {
                    // Zero does not occur in the file, so a read that completed without storing
                    // its byte would count as a failure.
                    char c = 0;
                    AsyncReadRequest request;
                    request.path.Assign(path.c_str());
                    request.buffer = &c;
                    request.size = 1;
                    // Spreads the reads over the 16 bytes: thread 1 starts at 50 % 16 = 2, and the
                    // last read of thread 3 is at 199 % 16 = 7.
                    request.offset = uint64_t((t * 50 + i) % 16);
                    m_Manager->Request(&request);
                    m_Manager->WaitForRequest(&request);
                    if (request.status.load() != AsyncReadRequest::kStatusCompleted ||
                        c != "0123456789abcdef"[request.offset])
                        ++failures[t];
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Checked only after joining, when no thread can still be changing the counters.
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}
} // namespace
