/*
 * Tests the table that maps shader tag texts to ids and back, ignoring case when looking up. Ids
 * are handed out densely: the 13 built-in tags take 0 to 12 and new texts follow in order of
 * registration. As the table belongs to the whole process, each test holds a
 * ScopedFreshShaderTags, which swaps in a new table and rebuilds the earlier one at the end. The
 * last test registers tags from several threads at once.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Rendering/Shaders/ShaderTags.h"

namespace
{
// The tag table is the process's own (the shader module's start-up makes
// it): a test gets a fresh one, and the table it found comes back with every
// text under its id, so that ids other code keeps stay true.
class ScopedFreshShaderTags
{
public:
    ScopedFreshShaderTags()
    {
        // Doubles as a test for the table itself: without one the lookup answers -1, which differs
        // from the built-in id.
        m_Existed = GetShaderTagID(String("LightMode")) == kShaderTagLightMode;
        // Ids have no gaps, so the walk from 13 upward ends at the first unknown name. Without a
        // table the condition skips the loop.
        for (ShaderTagID id = kShaderTagBuiltinCount; m_Existed; ++id)
        {
            String name = GetShaderTagName(id);
            if (name == "<unknown tag>")
                break;
            m_Names.push_back(name);
        }
        CleanupShaderTags();
        InitShaderTags();
    }
    ~ScopedFreshShaderTags()
    {
        CleanupShaderTags();
        // No table was found at the start, so none is left behind.
        if (!m_Existed)
            return;
        InitShaderTags();
        // Registering in the saved order hands out the old ids again: the first saved name gets
        // 13, the next 14.
        for (const String& name : m_Names)
            GetShaderTagID(name);
    }

private:
    bool m_Existed = false;
    std::vector<String> m_Names;
};

class ShaderTagsTest : public ::testing::Test
{
protected:
    ScopedFreshShaderTags tags;
};

TEST_F(ShaderTagsTest, BuiltinTagsHaveFixedIdsWhateverTheCase)
{
    // The position is the id. The spelling counts too, because the stored name is compared with
    // the same text.
    const char* const expected[kShaderTagBuiltinCount] = {
        "LIGHTMODE",       "SHADOWCASTER",  "SHADOWCOLLECTOR", "Vertex",         "VertexLM",
        "VertexLMRGBM",    "true",          "QUEUE",           "REQUIREOPTIONS", "FORCENOSHADOWCASTING",
        "IGNOREPROJECTOR", "SHADOWSUPPORT", "PASSFLAGS"};
    for (int id = 0; id < kShaderTagBuiltinCount; ++id)
    {
        EXPECT_EQ(GetShaderTagID(String(expected[id])), id) << expected[id];
        EXPECT_TRUE(GetShaderTagName(id) == expected[id]) << id;
    }
    EXPECT_EQ(GetShaderTagID(String("lightmode")), kShaderTagLightMode);
    EXPECT_EQ(GetShaderTagID(String("LightMode")), kShaderTagLightMode);
    EXPECT_EQ(GetShaderTagID(String("queue")), kShaderTagQueue);
    // The name keeps the case of its first registration.
    EXPECT_TRUE(GetShaderTagName(kShaderTagVertex) == "Vertex");
}

TEST_F(ShaderTagsTest, NewTagsNumberOnAndUnknownIdsHaveNoName)
{
    // The first id after the built-in 0 to 12; the other spelling on the next line finds the same
    // entry and uses up no id.
    EXPECT_EQ(GetShaderTagID(String("RenderType")), 13);
    EXPECT_EQ(GetShaderTagID(String("RENDERTYPE")), 13);
    EXPECT_EQ(GetShaderTagID(String("Opaque")), 14);
    EXPECT_TRUE(GetShaderTagName(13) == "RenderType");
    EXPECT_TRUE(GetShaderTagName(15) == "<unknown tag>");
    EXPECT_TRUE(GetShaderTagName(-1) == "<unknown tag>");
}

TEST_F(ShaderTagsTest, CleanupForgetsRegisteredTags)
{
    GetShaderTagID(String("Extra"));
    CleanupShaderTags();
    EXPECT_TRUE(GetShaderTagName(0) == "<unknown tag>");
    // Without a table a text is not registered; the answer is -1.
    EXPECT_EQ(GetShaderTagID(String("Extra")), -1);
    InitShaderTags();
    // The new table has forgotten the earlier registration and starts again at 13.
    EXPECT_EQ(GetShaderTagID(String("Extra")), 13);
}

TEST(ShaderTagsConcurrencyTest, ThreadsRegisteringTheSameAndDifferentTagsAgree)
{
    ScopedFreshShaderTags tags;
    constexpr int kThreads = 4;
    constexpr int kTags = 50;
    // Each thread writes only its own row, and the rows are read after the joins, so the array
    // needs no lock.
    ShaderTagID ids[kThreads][kTags];
    std::thread threads[kThreads];
    for (int t = 0; t < kThreads; ++t)
    {
        // The thread number is captured by value because the loop changes it while threads run;
        // the array may be captured by reference because all threads are joined before it goes out
        // of scope.
        threads[t] = std::thread(
            [t, &ids]
            {
                for (int i = 0; i < kTags; ++i)
                {
                    // Even tags are shared by all threads, odd ones are private.
                    String name = i % 2 == 0 ? FormatString("Shared%d", i) : FormatString("Own%d_%d", i, t);
                    ids[t][i] = GetShaderTagID(name);
                    // Reads a name while other threads may be adding entries, so lookups by id are
                    // exercised alongside registration.
                    GetShaderTagName(ids[t][i]);
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < kTags; i += 2)
        for (int t = 1; t < kThreads; ++t)
            EXPECT_EQ(ids[t][i], ids[0][i]);
    // Every distinct text got its own id: 13 built-in, 25 shared, 25 per thread.
    EXPECT_TRUE(GetShaderTagName(kShaderTagBuiltinCount + 25 + 25 * kThreads - 1) != "<unknown tag>");
    // 13 + 25 + 25 * 4 = 138, so ids 0 to 137 are taken and 138 is the first free one. A shared
    // tag registered twice would push a name into it.
    EXPECT_TRUE(GetShaderTagName(kShaderTagBuiltinCount + 25 + 25 * kThreads) == "<unknown tag>");
    // Index 1 is odd and so private: Own1_0 and Own1_1 are different texts and must have different
    // ids.
    for (int t = 0; t < kThreads; ++t)
        for (int u = t + 1; u < kThreads; ++u)
            EXPECT_NE(ids[t][1], ids[u][1]);
}
} // namespace
