// The web request bindings called from scripts: the modifiable rule and its
// messages, the redirect limit, progress before sending, error texts, raw
// upload payloads and the texture handler before completion.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Scripting/ManagedHandle.h"
#include "Runtime/Foundation/Threads/CurrentThread.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"
#include "Runtime/WebRequest/SorviWebRequest.h"
#include "Runtime/WebRequest/Tests/LoopbackHttpServer.h"
#include "Runtime/WebRequest/UploadHandlerRaw.h"
#include "Runtime/WebRequest/WebRequestModule.h"
#include "modules/WebRequest/WebRequestBindings.h"

namespace
{
// The argument count is part of the lookup, so the number of values a test passes must match the
// case's parameters in GameCode.WebRequestBindingCases.
ScriptingMethodHandle CaseMethod(const char* method, int arguments)
{
    return FindScriptingMethodByName(GetScriptingType("Game.dll", "GameCode", "WebRequestBindingCases"), method,
                                     arguments)
        .method;
}

// The static case's answer: its text, or the object it made.
ScriptingObjectPtr Invoke(const char* method, std::initializer_list<void*> arguments = {})
{
    // The elements of an initializer list are const, while the invoke takes a writable array of
    // pointers, hence the copy.
    std::vector<void*> values(arguments);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result =
        ScriptingMethodInvoke(CaseMethod(method, int(values.size())), nullptr, values.data(), &exception);
    // A case is expected to catch what it provokes and return it as text. An exception that gets
    // out fails the test and names the case.
    EXPECT_EQ(exception, nullptr) << method;
    return result;
}

// A null result reads as "null", so a missing answer shows up as a text mismatch rather than a
// crash.
std::string Text(ScriptingObjectPtr result)
{
    return result != nullptr ? ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(result)).CStr() : "null";
}

// Reads the native address from the first field, right behind the object header, the same place
// the bindings store it. Zero there means the wrapper has been destroyed.
template <class T> T* NativeOf(ScriptingObjectPtr object)
{
    T* native = nullptr;
    std::memcpy(&native, reinterpret_cast<const char*>(object) + ScriptingObjectHeaderSize(), sizeof(native));
    return native;
}

class WebRequestBindingTest : public testing::Test
{
protected:
    // The current thread is declared the main thread and the job system is made ready before the
    // web request module starts. The tear-down takes them down in the opposite order.
    static void SetUpTestSuite()
    {
        CurrentThread::SetAsMainThread();
        // Another suite or the runtime may have created the job system already. Only the one made
        // here is shut down again at the end.
        s_OwnsJobSystem = !IsJobSystemCreated();
        if (s_OwnsJobSystem)
            InitializeJobSystem(2);
        WebRequestModule::Initialize();
    }
    static void TearDownTestSuite()
    {
        WebRequestModule::Shutdown();
        // Empties the web request phase of the player loop, so the loop keeps no function of a
        // module that has been shut down.
        SetPlayerLoopPhase(PlayerLoopPhase::kWebRequestUpdate, nullptr);
        if (s_OwnsJobSystem)
            ShutdownJobSystem();
    }
    void SetUp() override { ASSERT_NE(GetMonoTestRuntime().manager, nullptr); }
    // A case's requests end before the next: an aborted request completes
    // through a main-thread callback, and an operation a script dropped lets
    // its request go only when the collector finalizes its wrapper. Left to
    // the runtime's end, either can still hold a reference at exit.
    void TearDown() override
    {
        // Each turn sleeps at least 2 ms, so 2500 turns wait about five seconds or more before a
        // request that stays alive is reported below.
        for (int frame = 0; frame < 2500 && WebRequestModule::GetLiveRequestCount() != 0; ++frame)
        {
            Invoke("Collect");
            WebRequestModule::PumpScriptHandlers();
            GetBackgroundJobScheduler()->RunQueuedCallbacks();
            ThreadSleep(0.002);
        }
        EXPECT_EQ(WebRequestModule::GetLiveRequestCount(), 0u);
    }

    // Stands in for the player loop: it pumps the script handlers and the main-thread callbacks
    // until the request is done. It also returns after 5000 turns, about ten seconds or more,
    // without failing, so the caller's next check has to notice an unfinished request.
    static void RunUntilDone(SorviWebRequest& request)
    {
        for (int frame = 0; frame < 5000 && !request.IsDone(); ++frame)
        {
            WebRequestModule::PumpScriptHandlers();
            GetBackgroundJobScheduler()->RunQueuedCallbacks();
            ThreadSleep(0.002);
        }
    }

    static inline bool s_OwnsJobSystem = false;
};

TEST_F(WebRequestBindingTest, BeforeSendingProgressIsUnknownAndTheRedirectLimitStaysInRange)
{
    // The two -1 values are what the progress getters return while a request is still modifiable.
    // A limit of 128 is accepted and a higher one refused, so the expected text covers both sides
    // of that boundary.
    EXPECT_EQ(Text(Invoke("BeforeSending")), "progress -1 -1 error True 0 keys True\n"
                                             "limit 128\n"
                                             "ArgumentException Cannot set a redirect limit higher than 128 redirects\n"
                                             "negative -1\n"
                                             "method PATCH 4\n"
                                             "NullReferenceException SorviWebRequest has already been destroyed\n");
}

// A server that redirects every request to itself.
TEST_F(WebRequestBindingTest, AfterSendingEveryChangeIsRefusedWithItsOwnTextAndTheRequestKeepsItsValues)
{
    // The handler answers each request with a 302 back to the root path, so following redirects
    // leads to no final page.
    LoopbackHttpServer server([](const RecordedRequest&) { return HttpResponse(302, "Found", "", "Location: /\r\n"); });
    const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/";
    // The method text is expected twice because the numeric and the custom method setters share
    // one message. The last line shows that the refused changes left the request's values as they
    // were.
    EXPECT_EQ(Text(Invoke("AfterSending", {ScriptingStringNewUTF8(url.c_str())})),
              "InvalidOperationException SorviWebRequest has already been sent; cannot begin sending the request "
              "again\n"
              "InvalidOperationException SorviWebRequest has already been sent and its request method can no longer "
              "be altered\n"
              "InvalidOperationException SorviWebRequest has already been sent and its request method can no longer "
              "be altered\n"
              "InvalidOperationException SorviWebRequest has already been sent and its 100-Continue setting cannot "
              "be altered\n"
              "InvalidOperationException SorviWebRequest has already been sent and its URL cannot be altered\n"
              "InvalidOperationException SorviWebRequest has already been sent and its redirect limit cannot be "
              "altered\n"
              "InvalidOperationException SorviWebRequest has already been sent and its chunked transfer encoding "
              "setting cannot be altered\n"
              "InvalidOperationException SorviWebRequest has already been sent and its request headers cannot be "
              "altered\n"
              "InvalidOperationException SorviWebRequest has already been sent; cannot modify the upload handler\n"
              "InvalidOperationException SorviWebRequest has already been sent; cannot modify the download handler\n"
              "kept GET True True 7 True True True modifiable False\n");
}

TEST_F(WebRequestBindingTest, ARequestPastItsRedirectLimitReadsItsErrorText)
{
    LoopbackHttpServer server([](const RecordedRequest&) { return HttpResponse(302, "Found", "", "Location: /\r\n"); });
    ScriptingObjectPtr managed = Invoke("NewRequest");
    // The strong handle keeps the wrapper from being finalised while the request runs. Its
    // finalisation would abort the request and drop the wrapper's reference to it.
    ManagedHandle keep;
    keep.AcquireStrong(managed);
    SorviWebRequest* request = NativeOf<SorviWebRequest>(managed);
    ASSERT_NE(request, nullptr);
    request->SetUrl(String(("http://127.0.0.1:" + std::to_string(server.Port()) + "/").c_str()));
    // The server redirects without end, so any small limit is exceeded quickly.
    request->SetRedirectLimit(2);
    // Begin is called on the native request directly, which bypasses the binding, so no managed
    // operation object is made in this test.
    ASSERT_EQ(request->Begin(), kWebRequestResultOK);
    RunUntilDone(*request);
    // RunUntilDone does not report a timeout; a request that had not finished would fail on this
    // text.
    EXPECT_EQ(Text(Invoke("ErrorOf", {managed})), "True 18 Redirect limit exceeded\n");
    Invoke("DisposeRequest", {managed});
    keep.Release();
}

TEST_F(WebRequestBindingTest, RawUploadsNeedAPayloadOrNoneAndReadWholeWhileSending)
{
    // Covers the branches of the raw create: an empty array is refused, no array gives a handler
    // without data, and four bytes give a handler with the default content type.
    EXPECT_EQ(Text(Invoke("Uploads")), "ArgumentException Cannot create a data handler without payload data\n"
                                       "none 0 1\n"
                                       "raw 4 application/octet-stream\n"
                                       "attached True\n");
    ScriptingObjectPtr managed = Invoke("NewUpload");
    ManagedHandle keep;
    keep.AcquireStrong(managed);
    UploadHandler* upload = NativeOf<UploadHandler>(managed);
    char sent[4];
    // Takes four bytes of the payload as a transfer would, which moves the read position and
    // leaves two bytes to send.
    ASSERT_EQ(upload->Read(sent, 1, sizeof(sent)), 4);
    // The data is still all 6 bytes, from position 4 plus remaining 2, while the progress is 4 / 6
    // = 0.6666667.
    EXPECT_EQ(Text(Invoke("UploadData", {managed})), "6 1 0.6666667");
    Invoke("DisposeUpload", {managed});
    keep.Release();
}

TEST_F(WebRequestBindingTest, AttachedHandlersLiveThroughACollectionWithoutTheScriptKeepingThem)
{
    // Depends on the managed request holding both handlers in its own fields. Without these the
    // collector could finalise the wrappers while the native handlers were still attached.
    EXPECT_EQ(Text(Invoke("HandlersAfterCollection")), "upload 3 download False\n"
                                                       "destroyed True\n");
}

TEST_F(WebRequestBindingTest, ATextureHandlerRefusesItsTextureUntilDone)
{
    // The texture getter raises before completion, while the data getter returns an empty array.
    // After the dispose, the handle check raises instead.
    EXPECT_EQ(Text(Invoke("Texture")), "InvalidOperationException Texture has not yet finished downloading\n"
                                       "data 0 done False\n"
                                       "NullReferenceException DownloadHandler has already been destroyed\n");
}

// Requests and handlers a script still owns at the engine's shut-down are
// released there (no finaliser runs later), and their managed objects let go
// of them.
TEST_F(WebRequestBindingTest, HandlersScriptsStillOwnAreReleasedAtTheShutDown)
{
    ScriptingObjectPtr upload = Invoke("NewUpload");
    ScriptingObjectPtr buffer = Invoke("NewBuffer");
    ScriptingObjectPtr request = Invoke("NewRequest");
    // The strong handles keep the three wrappers reachable, so the release below finds them all
    // through the weak handles of the table.
    ManagedHandle keepUpload, keepBuffer, keepRequest;
    keepUpload.AcquireStrong(upload);
    keepBuffer.AcquireStrong(buffer);
    keepRequest.AcquireStrong(request);
    UploadHandler* nativeUpload = NativeOf<UploadHandler>(upload);
    DownloadHandler* nativeBuffer = NativeOf<DownloadHandler>(buffer);
    SorviWebRequest* nativeRequest = NativeOf<SorviWebRequest>(request);
    ASSERT_NE(nativeUpload, nullptr);
    ASSERT_NE(nativeBuffer, nullptr);
    ASSERT_NE(nativeRequest, nullptr);
    // A reference of the test's own keeps each native object alive past the release, so its count
    // can still be read afterwards.
    nativeUpload->Retain();
    nativeBuffer->Retain();
    nativeRequest->Retain();
    // One reference belongs to the wrapper and one to this test.
    EXPECT_EQ(nativeBuffer->GetRefCount(), 2);

    WebRequestBindings::ReleaseScriptOwnedObjects();
    // The wrapper's reference is gone and the test's is left: 2 - 1 = 1.
    EXPECT_EQ(nativeBuffer->GetRefCount(), 1);
    EXPECT_EQ(nativeRequest->GetRefCount(), 1);
    // The wrapper's field was cleared too, so a script that still holds the object gets the
    // destroyed exception instead of a dangling address.
    EXPECT_EQ(NativeOf<SorviWebRequest>(request), nullptr);
    EXPECT_EQ(NativeOf<UploadHandler>(upload), nullptr);
    EXPECT_EQ(Text(Invoke("IsDisposed", {buffer})),
              "NullReferenceException DownloadHandler has already been destroyed");
    // A second shut-down finds nothing left.
    WebRequestBindings::ReleaseScriptOwnedObjects();
    // Had the second call released again, the count would have dropped below the test's own
    // reference.
    EXPECT_EQ(nativeBuffer->GetRefCount(), 1);
    // Gives back the references taken above; the fixture's tear-down then expects the number of
    // live requests to reach zero.
    nativeUpload->Release();
    nativeBuffer->Release();
    nativeRequest->Release();
    keepUpload.Release();
    keepBuffer.Release();
    keepRequest.Release();
}
} // namespace
