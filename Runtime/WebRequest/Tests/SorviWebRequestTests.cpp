#include "Runtime/WebRequest/SorviWebRequest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Threads/CurrentThread.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/TextAsset.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"
#include "Runtime/WebRequest/DownloadHandler.h"

namespace
{
// What the steps and callbacks did, in order, each marked with the thread
// kind it ran on ("main:" or "bg:").
std::mutex s_LogMutex;
std::vector<std::string> s_Log;

void Record(const std::string& what)
{
    std::lock_guard<std::mutex> lock(s_LogMutex);
    s_Log.push_back((CurrentThread::IsMainThread() ? "main:" : "bg:") + what);
}

std::vector<std::string> TakeLog()
{
    std::lock_guard<std::mutex> lock(s_LogMutex);
    std::vector<std::string> log;
    log.swap(s_Log);
    return log;
}

// A request whose destruction is recorded with the abort flag it had then.
class TestRequest : public SorviWebRequest
{
public:
    ~TestRequest() override { Record(IsAborted() ? "destroyed aborted" : "destroyed"); }
};

SorviWebRequest* NewRequest()
{
    void* memory = LabelAlloc(sizeof(TestRequest), alignof(TestRequest), kMemWebRequest, 0, __FILE__, __LINE__);
    return new (memory) TestRequest();
}

class FixedErrorHandler : public DownloadHandler
{
public:
    explicit FixedErrorHandler(int32_t code) : m_Code(code) {}
    size_t OnReceiveData(const void*, size_t length) override { return length; }
    int32_t GetErrorCode() override { return m_Code; }

private:
    int32_t m_Code;
};

void PrepareStep(SorviWebRequest*)
{
    Record("prepare");
}

void TransferStep(SorviWebRequest* request)
{
    Record("transfer");
    if (request->IsAborted())
        request->SetResult(kWebRequestResultAborted);
}

void FinishStep(SorviWebRequest* request)
{
    Record("finish");
    SorviWebRequest::Complete(request);
}

void ContinuationStep(SorviWebRequest*)
{
    Record("continuation");
}

// Runs finished since the test began. The tests wait on this count rather
// than on fences: its release/acquire pair is what the thread checker sees.
std::atomic<int> s_FinishedRuns{0};

void RunStepsAndCount(void* request)
{
    SorviWebRequest::RunSteps(request);
    s_FinishedRuns.fetch_add(1, std::memory_order_release);
}

// Waits without helping the queue: a helping wait could run the steps on the
// main thread, and the tests check that they never do.
void WaitForRuns(int runs)
{
    while (s_FinishedRuns.load(std::memory_order_acquire) < runs)
        ThreadSleep(0.001);
}

// Main-thread half of a paused step: its work, then the next run.
void ResumeOnMainThread(void* userData)
{
    SorviWebRequest* request = static_cast<SorviWebRequest*>(userData);
    Record("resume");
    GetBackgroundJobScheduler()->SubmitJob(request->GetStepsFence(), RunStepsAndCount, request, JobGroupHandle());
}

void PausingStep(SorviWebRequest* request)
{
    Record("pause");
    request->PushStep(ContinuationStep);
    request->PushStep(nullptr);
    GetBackgroundJobScheduler()->QueueMainThreadCallback(ResumeOnMainThread, request);
}

// Another holder drops its reference while the steps run.
void ReleaseOtherHolderStep(SorviWebRequest* request)
{
    Record("release holder");
    request->Release();
}

// Completion paths that need no background queue; the test thread is the
// main thread.
class WebRequestCompletionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        CurrentThread::SetAsMainThread();
        TakeLog();
    }
};

class WebRequestStepsConcurrencyTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        CurrentThread::SetAsMainThread();
        s_OwnsJobSystem = !IsJobSystemCreated();
        if (s_OwnsJobSystem)
            InitializeJobSystem(2);
    }
    static void TearDownTestSuite()
    {
        if (s_OwnsJobSystem)
            ShutdownJobSystem();
    }
    void SetUp() override
    {
        ASSERT_NE(GetBackgroundJobScheduler(), nullptr);
        TakeLog();
        s_FinishedRuns.store(0);
    }

    // What sending does for the runner: one reference for the chain, then the
    // first run on the background queue.
    static void Send(SorviWebRequest* request)
    {
        request->Retain();
        JobGroupHandle fence;
        GetBackgroundJobScheduler()->SubmitJob(fence, RunStepsAndCount, request, JobGroupHandle());
    }

private:
    static inline bool s_OwnsJobSystem = false;
};

TEST_F(WebRequestStepsConcurrencyTest, StepsRunLastPushedFirstInOneRunThenTheChainReferenceGoes)
{
    SorviWebRequest* request = NewRequest();
    request->PushStep(FinishStep);
    request->PushStep(TransferStep);
    request->PushStep(PrepareStep);
    Send(request);
    WaitForRuns(1);

    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"bg:prepare", "bg:transfer", "bg:finish"}));
    EXPECT_EQ(request->GetRefCount(), 1);
    EXPECT_EQ(request->GetState(), kWebRequestStateDone);

    // The last holder sets the abort flag before destroying the request.
    request->Release();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"main:destroyed aborted"}));
}

TEST_F(WebRequestStepsConcurrencyTest, PausedStackResumesFromTheMainThreadKeepingTheChainReference)
{
    SorviWebRequest* request = NewRequest();
    request->PushStep(FinishStep);
    request->PushStep(PausingStep);
    request->PushStep(PrepareStep);
    Send(request);
    const int32_t countBeforePause = request->GetRefCount();
    WaitForRuns(1);

    // The run ended at the marker: the continuation waits for the next run.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"bg:prepare", "bg:pause"}));
    EXPECT_EQ(request->GetRefCount(), countBeforePause);
    EXPECT_EQ(request->GetState(), kWebRequestStateCreated);

    GetBackgroundJobScheduler()->RunQueuedCallbacks();
    WaitForRuns(2);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"main:resume", "bg:continuation", "bg:finish"}));
    EXPECT_EQ(request->GetRefCount(), 1);
    EXPECT_EQ(request->GetState(), kWebRequestStateDone);
    request->Release();
}

TEST_F(WebRequestStepsConcurrencyTest, RequestWithoutOtherHoldersIsDestroyedByTheRunThatEmptiesItsStack)
{
    SorviWebRequest* request = NewRequest();
    request->PushStep(FinishStep);
    request->PushStep(ReleaseOtherHolderStep);
    Send(request);
    WaitForRuns(1);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"bg:release holder", "bg:finish", "bg:destroyed aborted"}));
}

TEST_F(WebRequestStepsConcurrencyTest, RunOnAnEmptyStackEndsAtOnceAndDropsTheChainReference)
{
    SorviWebRequest* request = NewRequest();
    Send(request);
    WaitForRuns(1);
    EXPECT_EQ(request->GetRefCount(), 1);
    request->Release();
    TakeLog();
}

TEST_F(WebRequestStepsConcurrencyTest, AbortedTransferKeepsTheAbortCodeWhateverTheHandlerSays)
{
    FixedErrorHandler handler(0);
    SorviWebRequest* request = NewRequest();
    request->SetDownloadHandler(&handler);
    request->GetTransfer().Abort();
    request->PushStep(FinishStep);
    request->PushStep(TransferStep);
    Send(request);
    WaitForRuns(1);
    EXPECT_EQ(request->GetResult(), kWebRequestResultAborted);
    EXPECT_EQ(request->GetState(), kWebRequestStateFailed);
    request->Release();
    TakeLog();
}

TEST_F(WebRequestCompletionTest, CompleteTakesTheHandlerCodeOnlyOverASuccess)
{
    struct Case
    {
        int32_t result;
        int handlerCode; // -1: no download handler
        int32_t expectedResult;
        WebRequestState expectedState;
    };
    const Case cases[] = {
        {17, 0, 17, kWebRequestStateFailed}, {1, 0, 0, kWebRequestStateDone},     {0, -1, 0, kWebRequestStateDone},
        {1, -1, 1, kWebRequestStateDone},    {0, 19, 19, kWebRequestStateFailed}, {5, -1, 5, kWebRequestStateFailed},
        {1, 19, 19, kWebRequestStateFailed},
    };
    for (const Case& c : cases)
    {
        SorviWebRequest* request = NewRequest();
        FixedErrorHandler handler(c.handlerCode);
        if (c.handlerCode >= 0)
            request->SetDownloadHandler(&handler);
        request->SetResult(c.result);
        request->SetState(kWebRequestStateInProgress);
        SorviWebRequest::Complete(request);
        EXPECT_EQ(request->GetResult(), c.expectedResult) << c.result << " " << c.handlerCode;
        EXPECT_EQ(request->GetState(), c.expectedState) << c.result << " " << c.handlerCode;
        request->Release();
    }
    TakeLog();
}

// The live completion target: an object of the test program's type system.
void RegisterTargetClass(TypeRegistry& registry)
{
    RegisterMissingTestClasses(registry, {{"TextAsset", &TextAsset::RegisterClass}});
}
const TypeSystemTestRegistration s_TargetClass(&RegisterTargetClass);

Object* s_LiveTarget = nullptr;

// Makes the live target; the returned id resolves while the scope lasts.
struct LiveTarget
{
    LiveTarget()
    {
        s_LiveTarget = Object::Produce<TextAsset>();
        id = s_LiveTarget->GetInstanceID();
    }
    ~LiveTarget()
    {
        DestroyObjectInstance(s_LiveTarget);
        s_LiveTarget = nullptr;
    }
    int32_t id = 0;
};

void CompletionCallback(Object* target, void*)
{
    Record(target != nullptr && target == s_LiveTarget ? "completion" : "completion without target");
}

void ReleaseCallback(void*)
{
    Record("release callback");
}

TEST_F(WebRequestStepsConcurrencyTest, OperationIsCompletedOnTheMainThreadAndOutlivesTheRun)
{
    LiveTarget target;
    SorviWebRequest* request = NewRequest();
    WebRequestAsyncOperation* operation = NewRefCounted<WebRequestAsyncOperation>(kMemWebRequest, request);
    operation->SetCompletionCallback(CompletionCallback, ReleaseCallback, nullptr, target.id);
    operation->Retain(); // the request's pointer holds one reference
    request->SetAsyncOperation(operation);

    request->PushStep(FinishStep);
    Send(request);
    request->Release(); // the creator lets go while the steps run
    WaitForRuns(1);

    // The operation still holds the request; its pointer left the request.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"bg:finish"}));
    EXPECT_EQ(request->GetAsyncOperation(), nullptr);
    EXPECT_EQ(request->GetRefCount(), 1);
    EXPECT_EQ(operation->GetRefCount(), 2);

    GetBackgroundJobScheduler()->RunQueuedCallbacks();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"main:completion", "main:release callback"}));
    EXPECT_EQ(operation->GetRefCount(), 1);
    EXPECT_FALSE(operation->HasPendingCompletion());

    // The script's release destroys the operation, which releases the request.
    operation->Release();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"main:destroyed aborted"}));
}

// A bare operation of the base class, allocated as the engine does.
AsyncOperation* NewOperation()
{
    return NewRefCounted<AsyncOperation>(kMemTest);
}

TEST_F(WebRequestCompletionTest, CompletionWithoutALiveTargetOnlyRunsTheReleaseCallback)
{
    int32_t goneID = 0;
    {
        LiveTarget gone;
        goneID = gone.id;
    }
    for (int32_t target : {0, goneID})
    {
        AsyncOperation* operation = NewOperation();
        operation->SetCompletionCallback(CompletionCallback, ReleaseCallback, nullptr, target);
        InvokeCompletionCallback(*operation);
        InvokeCompletionCallback(*operation);
        EXPECT_EQ(TakeLog(), (std::vector<std::string>{"main:release callback"})) << target;
        operation->Release();
    }
}

TEST_F(WebRequestCompletionTest, DiscardEndsAPendingCompletionWithoutCallingIt)
{
    LiveTarget target;
    AsyncOperation* operation = NewOperation();
    DiscardCompletionCallback(*operation);
    EXPECT_TRUE(TakeLog().empty());

    operation->SetCompletionCallback(CompletionCallback, ReleaseCallback, nullptr, target.id);
    DiscardCompletionCallback(*operation);
    DiscardCompletionCallback(*operation);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"main:release callback"}));
    EXPECT_FALSE(operation->HasPendingCompletion());

    // Nothing is left for a later invocation either.
    InvokeCompletionCallback(*operation);
    EXPECT_TRUE(TakeLog().empty());
    operation->Release();
}
} // namespace
