#pragma once

// The fixture of tests that run requests to their end: the web request
// module initialised for the suite, with the job system it steps on and the
// proxy variables cleared (the servers are on the loopback interface), and
// the frames of the player loop that advance requests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Threads/CurrentThread.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"
#include "Runtime/WebRequest/SorviWebRequest.h"
#include "Runtime/WebRequest/WebRequestModule.h"

inline constexpr const char* kProxyVariables[] = {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY",
                                                  "all_proxy",  "ALL_PROXY",   "no_proxy",   "NO_PROXY"};

// Clears the proxy variables for the suite and puts them back after it.
class ProxyVariablesCleared
{
public:
    ProxyVariablesCleared()
    {
        for (const char* name : kProxyVariables)
        {
            const char* value = getenv(name);
            m_Saved.emplace_back(name, value != nullptr ? std::string(value) : std::string("\x01"));
            unsetenv(name);
        }
    }
    ~ProxyVariablesCleared()
    {
        for (const auto& [name, value] : m_Saved)
            if (value != "\x01")
                setenv(name.c_str(), value.c_str(), 1);
    }

private:
    std::vector<std::pair<std::string, std::string>> m_Saved;
};

class WebRequestRunTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        CurrentThread::SetAsMainThread();
        s_OwnsJobSystem = !IsJobSystemCreated();
        if (s_OwnsJobSystem)
            InitializeJobSystem(2);
        s_Proxies = new ProxyVariablesCleared();
        WebRequestModule::Initialize();
    }
    static void TearDownTestSuite()
    {
        WebRequestModule::Shutdown();
        SetPlayerLoopPhase(PlayerLoopPhase::kWebRequestUpdate, nullptr);
        delete s_Proxies;
        if (s_OwnsJobSystem)
            ShutdownJobSystem();
    }
    void TearDown() override { EXPECT_EQ(WebRequestModule::GetLiveRequestCount(), 0u); }

    static SorviWebRequest* NewGet(const std::string& url)
    {
        SorviWebRequest* request = SorviWebRequest::Create();
        request->SetUrl(String(url.c_str()));
        return request;
    }

    // One frame of what the player loop does for requests.
    static void Frame()
    {
        WebRequestModule::PumpScriptHandlers();
        GetBackgroundJobScheduler()->RunQueuedCallbacks();
        ThreadSleep(0.002);
    }
    // Frames until the request is done; the number of frames it took.
    static int RunUntilDone(SorviWebRequest* request, int maxFrames = 5000)
    {
        int frames = 0;
        while (!request->IsDone() && frames < maxFrames)
        {
            Frame();
            ++frames;
        }
        // The completion callbacks queued by the last step.
        GetBackgroundJobScheduler()->RunQueuedCallbacks();
        EXPECT_TRUE(request->IsDone());
        return frames;
    }
    // Sends and runs to the end.
    static void Perform(SorviWebRequest* request)
    {
        ASSERT_EQ(request->Begin(), kWebRequestResultOK);
        RunUntilDone(request);
        // The step chain's reference goes with its last run.
        while (request->GetRefCount() > 1)
            ThreadSleep(0.001);
    }

    static inline bool s_OwnsJobSystem = false;
    static inline ProxyVariablesCleared* s_Proxies = nullptr;
};
