#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"

namespace
{
std::vector<std::string> g_Calls;

void Plain(int value)
{
    g_Calls.push_back("plain " + std::to_string(value));
}

void WithData(const void* userData, int value)
{
    g_Calls.push_back(std::string(static_cast<const char*>(userData)) + " " + std::to_string(value));
}

void Nothing() {}

struct CapturedLog
{
    std::vector<std::string> messages;
    std::vector<int> types;
};
CapturedLog g_Log;

void CaptureLog(const char* message, const char*, int type, bool)
{
    g_Log.messages.push_back(message);
    g_Log.types.push_back(type);
}

class GlobalCallbacksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Calls.clear();
        g_Log = {};
    }
    void TearDown() override { GetGlobalCallbacks().logMessage.Unregister(CaptureLog); }
};

TEST_F(GlobalCallbacksTest, InvokesInRegistrationOrderWithAndWithoutUserData)
{
    GlobalCallbackList<int> list;
    static const char kFirst[] = "first";
    static const char kSecond[] = "second";
    list.Register(nullptr, WithData, kFirst);
    list.Register(Plain);
    list.Register(nullptr, WithData, kSecond);
    list.Invoke(3);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"first 3", "plain 3", "second 3"}));

    // Unregistering the middle entry keeps the others in order; the same
    // function with other user data is a different entry.
    list.Unregister(Plain);
    list.Unregister(WithData, kFirst);
    list.Unregister(WithData, kFirst);
    EXPECT_EQ(list.Count(), 1);
    g_Calls.clear();
    list.Invoke(4);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"second 4"}));
}

TEST_F(GlobalCallbacksTest, UnregisteringTheSecondOfThreeKeepsFirstAndThird)
{
    GlobalCallbackList<int> list;
    static const char kA[] = "a", kB[] = "b", kC[] = "c";
    list.Register(nullptr, WithData, kA);
    list.Register(nullptr, WithData, kB);
    list.Register(nullptr, WithData, kC);
    list.Unregister(WithData, kB);
    list.Invoke(0);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"a 0", "c 0"}));
}

TEST_F(GlobalCallbacksTest, SixtyFifthRegistrationIsRefusedAndLogged)
{
    GetGlobalCallbacks().logMessage.Register(CaptureLog);
    GlobalCallbackList<> list;
    for (int i = 0; i < kMaxCallback; ++i)
        ASSERT_TRUE(list.Register(Nothing));
    EXPECT_TRUE(g_Log.messages.empty());
    EXPECT_FALSE(list.Register(Nothing));
    EXPECT_EQ(list.Count(), 64);
    ASSERT_EQ(g_Log.messages.size(), 1u);
    EXPECT_EQ(g_Log.messages[0], "Callback registration failed. Increase kMaxCallback.");
    EXPECT_EQ(g_Log.types[0], 0); // an error
}

} // namespace
