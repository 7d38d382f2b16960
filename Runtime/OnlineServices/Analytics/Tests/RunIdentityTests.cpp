/*
 * Covers the queue that answers several advertising identifier requests with one result, and the
 * functions that read run flags from the command line or print it. Deliveries are recorded in
 * s_Delivered for delegates and in RecordingListener for listeners. The command line and the
 * hidden option list are shared by the whole process, so the tests that set them put empty ones
 * back at the end.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "Runtime/Foundation/CommandLine/CommandLine.h"
#include "Runtime/OnlineServices/Analytics/AdvertisingIdentifierQueue.h"
#include "Runtime/OnlineServices/Analytics/ApplicationIdentity.h"

namespace
{
std::vector<std::string> s_Delivered;

void Invoke(int32_t handle, const String& identifier, bool tracking, const String& error)
{
    // Handle 900001 with "id-1", tracking allowed and no error becomes "900001:id-1+", so one
    // string comparison checks the four arguments.
    s_Delivered.push_back(std::to_string(handle) + ":" + identifier.CStr() + (tracking ? "+" : "-") + error.CStr());
}

class RecordingListener : public AdvertisingIdentifierListener
{
public:
    void OnAdvertisingIdentifier(const String& identifier, bool, const String&) override
    {
        answers.push_back(identifier.CStr());
    }
    std::vector<std::string> answers;
};

// The command line keeps the argument array: it lives as long as the program.
void SetArguments(std::initializer_list<const char*> arguments)
{
    static std::vector<const char*> argv;
    // The program name comes first, as in a real argument array. Only pointers are stored, so the
    // arguments must outlive the call, as string literals do. The assignment may move the array,
    // which is why SetupCommandLine is called again each time.
    argv.assign({"player"});
    argv.insert(argv.end(), arguments);
    SetupCommandLine(static_cast<int>(argv.size()), argv.data());
}
} // namespace

TEST(AdvertisingIdentifierQueueTest, WaitingRequestsShareTheAnswerWhileItIsFresh)
{
    AdvertisingIdentifierQueue queue;
    s_Delivered.clear();
    RecordingListener listener;
    // Handles beyond the backend's table: nothing to free, only to deliver to.
    EXPECT_FALSE(queue.RequestAdvertisingIdentifier(900001, 10.0, &Invoke));
    EXPECT_FALSE(queue.RequestAdvertisingIdentifier(900002, 10.5, &Invoke));
    EXPECT_FALSE(queue.AddAdvertisingIdentifierListener(&listener, 11.0));
    EXPECT_EQ(queue.GetRequestState(), 1);
    EXPECT_EQ(queue.GetWaitingDelegateCount(), 2u);
    EXPECT_EQ(queue.GetWaitingListenerCount(), 1u);
    queue.SetResult("id-1", true, "", 100.0);
    EXPECT_TRUE(queue.RequestAdvertisingIdentifier(-1, 220.0, &Invoke)); // 120 s old: still fresh
    EXPECT_EQ(s_Delivered, (std::vector<std::string>{"900001:id-1+", "900002:id-1+"}));
    EXPECT_EQ(queue.GetWaitingDelegateCount(), 0u);
    EXPECT_EQ(listener.answers, std::vector<std::string>{"id-1"});
    EXPECT_EQ(queue.GetWaitingListenerCount(), 0u);
    // Older than 120 s: dropped, the request is pending again.
    EXPECT_FALSE(queue.AddAdvertisingIdentifierListener(&listener, 220.5));
    EXPECT_EQ(queue.GetRequestState(), 1);
    EXPECT_EQ(listener.answers.size(), 1u);
}

TEST(RunFlagsTest, InteractiveRunsNeedNeitherBatchModeNorAutomation)
{
    struct Case
    {
        std::initializer_list<const char*> arguments;
        bool batch, test, interactive;
    };
    // A test run does not by itself end interactivity: "-runTests" alone stays interactive, and
    // the last row is not interactive because of "-batchmode".
    const Case cases[] = {
        {{}, false, false, true},
        {{"-automated"}, false, false, false},
        {{"-batchmode"}, true, false, false},
        {{"-runTests"}, false, true, true},
        {{"-runEditorTests", "-batchmode"}, true, true, false},
    };
    for (const Case& c : cases)
    {
        SetArguments(c.arguments);
        EXPECT_EQ(IsBatchMode(), c.batch);
        EXPECT_EQ(IsTestRun(), c.test);
        EXPECT_EQ(IsInteractiveRun(), c.interactive);
    }
    SetArguments({});
}

TEST(RunFlagsTest, PrintCommandLineHidesTheValuesOfSecretOptions)
{
    SetArguments({"-token", "s3cret", "-batchmode", "-name", "x"});
    // The option is named without its dash.
    SetHiddenCommandLineOptions({String("token")});
    testing::internal::CaptureStdout();
    PrintCommandLine();
    // Ends the capture, so it comes before the cleanup and the check.
    const std::string printed = testing::internal::GetCapturedStdout();
    SetHiddenCommandLineOptions({});
    SetArguments({});
    // The value after "-token" is replaced while the option itself stays visible, and "x" after
    // "-name" is printed unchanged.
    EXPECT_NE(printed.find("player\n-token\n(hidden)\n-batchmode\n-name\nx\n"), std::string::npos) << printed;
}
