/*
 * Checks that equal channel layouts share one vertex format, that a format caches its declarations
 * by channel set, and that the conversion and strided copy helpers give exact values. A counting
 * factory, installed through the seam, stands in for the device, so the tests can tell a cache hit
 * from a creation. Its counters are shared by the whole file and atomic because the race test
 * creates declarations on two threads. One test runs on the process's own cache instead of the
 * fixture's.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Runtime/Foundation/Utilities/DeferredCreateDestroy.h"
#include "Runtime/Rendering/Renderers/VertexFormatCache.h"

namespace
{
// Three position floats at offset 0 in channel 0 and two floats at offset 12 in channel 3, which
// sets mask bits 0 and 3: 0x9.
VertexChannelLayout PositionUV()
{
    VertexChannelLayout layout{};
    layout.channels[0] = {0, 0, kChannelFormatFloat, 3};
    layout.channels[3] = {0, 12, kChannelFormatFloat, 2};
    return layout;
}

// Declarations are counted objects of the test; destroyed ones are counted too.
std::atomic<int> s_Created{0};
std::atomic<int> s_Destroyed{0};
std::atomic<int> s_WaitingCreators{0};
// A plain bool is enough: it is set before the threads start and only read by them.
bool s_RaceCreators = false;

VertexDeclaration* CreateCounted(uint32_t, const VertexChannelLayout&, const VertexChannelLayout*)
{
    const int n = ++s_Created;
    if (s_RaceCreators)
    {
        // Both threads miss before either stores.
        ++s_WaitingCreators;
        // Holds each creator until the other has arrived. With the flag set, a lone creator would
        // spin forever, as would a cache that held a lock across creation.
        while (s_WaitingCreators.load() < 2)
            std::this_thread::yield();
    }
    // A distinct non-null fake address per creation, 0x1000, 0x2000 and so on. It may be compared
    // but never dereferenced.
    return reinterpret_cast<VertexDeclaration*>(static_cast<uintptr_t>(0x1000 * n));
}

void DestroyCounted(VertexDeclaration*)
{
    ++s_Destroyed;
}

class CountingDeclarationFactory final : public VertexDeclarationFactoryInterface
{
public:
    VertexDeclaration* Create(uint32_t channels, const VertexChannelLayout& layout,
                              const VertexChannelLayout* extraStream) override
    {
        return CreateCounted(channels, layout, extraStream);
    }
    void Destroy(VertexDeclaration* declaration) override { DestroyCounted(declaration); }
};

class VertexFormatCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The counters outlive a test, so each test starts them from zero.
        s_Created = 0;
        s_Destroyed = 0;
        s_WaitingCreators = 0;
        s_RaceCreators = false;
    }
    // Member order matters: destruction runs in reverse, so the cache goes while the factory is
    // still installed and alive.
    CountingDeclarationFactory m_Factory;
    ScopedSeamInstall<VertexDeclarationFactoryInterface> m_InstallFactory{VertexDeclarationFactorySeam(), &m_Factory};
    VertexFormatCache m_Cache;
};
} // namespace

TEST_F(VertexFormatCacheTest, IdenticalLayoutsShareOneFormat)
{
    MeshVertexFormat* a = m_Cache.GetVertexFormat(PositionUV());
    MeshVertexFormat* b = m_Cache.GetVertexFormat(PositionUV());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->availableChannels, 0x9u);
    VertexChannelLayout moved = PositionUV();
    moved.channels[3].offset = 16;
    MeshVertexFormat* c = m_Cache.GetVertexFormat(moved);
    EXPECT_NE(c, a);
    EXPECT_EQ(c->id, a->id + 1) << "one offset byte makes a new format";
    EXPECT_EQ(m_Cache.GetFormatCount(), 2u);
}

// The process's cache is the mesh format manager; resolving the start-up
// requests gives each the cache's shared format of its mask's layout.
TEST(VertexFormatRequestsTest, StartUpRequestsTakeTheSharedFormatsOfTheProcessCache)
{
    RunDeferredCreates();
    VertexFormatCache* cache = GetVertexFormatCache();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache, GetMeshVertexFormatManager());
    ResolveVertexFormatRequests();
    const StaticVertexFormatList& list = GetStaticVertexFormatList();
    // An empty list would let the loop below pass without checking anything.
    ASSERT_GT(list.count, 0);
    for (int i = 0; i < list.count; ++i)
    {
        const StaticVertexFormat& request = *list.requests[i];
        ASSERT_NE(request.vertexFormat, nullptr) << i;
        EXPECT_EQ(request.vertexFormat,
                  cache->GetVertexFormat(MeshVertexFormatManager::BuildChannelLayout(request.channelMask)))
            << i;
    }
}

TEST_F(VertexFormatCacheTest, DeclarationsAreCachedPerChannelSet)
{
    MeshVertexFormat* format = m_Cache.GetVertexFormat(PositionUV());
    VertexDeclaration* d = format->GetVertexDeclaration(0x9);
    EXPECT_EQ(format->GetVertexDeclaration(0x9), d);
    EXPECT_EQ(s_Created.load(), 1);
    // Texture coordinates the layout lacks still pass; the normal (1) does not.
    VertexDeclaration* withUV1 = format->GetVertexDeclaration(0x9 | 0x10 | 0x2);
    EXPECT_NE(withUV1, d);
    EXPECT_EQ(format->GetVertexDeclaration(0x9 | 0x10), withUV1);
    EXPECT_EQ(format->GetDeclarationCount(), 2u);
}

using VertexDeclarationConcurrencyTest = VertexFormatCacheTest;

TEST_F(VertexDeclarationConcurrencyTest, TheLoserOfAMissRaceReturnsTheStoredDeclaration)
{
    MeshVertexFormat* format = m_Cache.GetVertexFormat(PositionUV());
    // Set after the format exists and before either thread starts, so both requests miss on an
    // empty declaration cache.
    s_RaceCreators = true;
    VertexDeclaration* results[2] = {};
    std::thread first([&] { results[0] = format->GetVertexDeclaration(0x9); });
    std::thread second([&] { results[1] = format->GetVertexDeclaration(0x9); });
    first.join();
    second.join();
    EXPECT_EQ(s_Created.load(), 2);
    EXPECT_EQ(s_Destroyed.load(), 1) << "the loser destroys its own";
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(format->GetDeclarationCount(), 1u);
}

TEST(VertexConversionTest, FloatToSnorm8ClampsAndRoundsHalvesUp)
{
    // Halves: 0.5 * 127 + 0.5 = 64 exactly, so 0.5 gives 64. For -1, floor(-126.5) is -127, so
    // -128 never comes out.
    const std::pair<float, int> cases[] = {{2.0f, 127}, {-1.0f, -127}, {0.5f, 64}, {-2.0f, -127}, {0.0f, 0}};
    for (auto [value, expected] : cases)
        EXPECT_EQ(FloatToSnorm8(value), expected) << value;
}

TEST(VertexConversionTest, StridedCopiesPadTheRest)
{
    const float source[6] = {1, 2, 3, 4, 5, 6};
    float dest[8];
    // Filled with non-zero bytes so that padding written as zero differs from bytes left
    // untouched.
    memset(dest, 0xFF, sizeof(dest));
    // Three-float elements go into four-float slots: 1, 2, 3, 0, 4, 5, 6, 0.
    CopyStridedElementsPadded(dest, 16, 16, source, 12, 12, 2);
    EXPECT_EQ(dest[0], 1.0f);
    EXPECT_EQ(dest[2], 3.0f);
    EXPECT_EQ(dest[3], 0.0f);
    EXPECT_EQ(dest[4], 4.0f);
    EXPECT_EQ(dest[7], 0.0f);
    float packed[4];
    // Copies 8 of every 12 source bytes, skipping each third float: 1, 2, 4, 5.
    CopyStridedElements(packed, 8, source, 12, 8, 2);
    EXPECT_EQ(packed[2], 4.0f);
    EXPECT_EQ(packed[3], 5.0f);
}
