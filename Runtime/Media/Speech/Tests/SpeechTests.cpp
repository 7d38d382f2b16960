/*
 * Checks the keyword, grammar and dictation recognisers by scripting a fake Windows Runtime and
 * comparing the calls they make, the events they deliver and the lines they log. A base fixture
 * owns the fake and the event recorder, and two derived fixtures choose which runtime is
 * installed. A typical test makes a recogniser, lets the fake complete the queued steps, injects
 * callbacks from a worker thread and then looks at the recorded lists. Tests without a fixture
 * work directly on the status mapping, the wait for an asynchronous operation, the string vector
 * and the operation queue.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>

#include "Runtime/Foundation/Scripting/ScriptingBackend.h"
#include "Runtime/Foundation/Utilities/Tests/LogEntryCapture.h"
#include "Runtime/Media/Speech/SpeechRecognizers.h"
#include "Runtime/Media/Speech/Tests/FakeSpeechRuntime.h"

namespace
{
// The speech objects over a layer; the system is shut down and forgotten at the end.
class SpeechTest : public ::testing::Test
{
protected:
    // The derived fixtures pass nothing and install their runtime in the constructor body, once
    // the object they point to has been built.
    explicit SpeechTest(WinRTRuntimeInterface* runtime = nullptr) : m_Runtime(WinRTRuntimeSeam(), runtime) {}
    // Done before and after each test, because the fixtures install different runtimes and the
    // answer for one must not serve the other.
    void SetUp() override { PhraseRecognitionSystem::ResetSupportCheck(); }
    void TearDown() override
    {
        // The flag goes first: destroying the system may stop a session and wait for it, and
        // nobody would release a queued completion by then. Calls already pending are completed
        // next, and the last dispatch delivers events the destruction left behind.
        fake.completeAtOnce = true;
        fake.CompleteAll();
        PhraseRecognitionSystem::DestroyInstance();
        DispatchPluginEvents();
        PhraseRecognitionSystem::ResetSupportCheck();
    }

    FakeSpeechRuntime fake;
    RecordingSpeechScriptEvents events;
    // Both installations are declared after the fake and the recorder, so they are destroyed
    // before those two.
    ScopedSeamInstall<SpeechScriptEventsInterface> m_Events{SpeechScriptEventsSeam(), &events};
    ScopedSeamInstall<WinRTRuntimeInterface> m_Runtime;
};

class DefaultSpeechTest : public SpeechTest
{
protected:
    // Used where the speech classes are absent; the fake of the base fixture stays idle in these
    // tests.
    NullWinRTRuntimeInterface none;
    DefaultSpeechTest() { WinRTRuntimeSeam().Install(&none); }
};

class FakeSpeechTest : public SpeechTest
{
protected:
    FakeSpeechTest() { WinRTRuntimeSeam().Install(&fake); }

    // A running keyword recogniser (the session started for it).
    PhraseRecognizer* StartKeywords(std::vector<std::u16string> keywords, int32_t minimum, void* managed)
    {
        String error;
        PhraseRecognizer* recognizer = PhraseRecognizer::CreateFromKeywords(managed, keywords, minimum, error);
        EXPECT_TRUE(error.Empty()) << error.CStr();
        // An EXPECT does not end the function, so a failed creation still gets here. Null is then
        // returned for the caller's own ASSERT to catch.
        if (recognizer != nullptr)
            recognizer->Start();
        // Completing one step queues the next, so this carries the recogniser through compilation
        // and session start in one go.
        fake.CompleteAll();
        return recognizer;
    }

    // The default index is the largest size_t, which the min below cuts down to the newest
    // handler; an explicit index reaches the handler of an older session. At least one handler
    // must be registered.
    void SendResult(PhraseRecognizer& recognizer, int32_t confidence, size_t handler = size_t(-1))
    {
        auto result = std::make_shared<FakeSpeechRuntime::Result>();
        result->constraint = recognizer.GetConstraint();
        result->confidence = confidence;
        // A copy, so the call stays valid even if the callback registers another handler and the
        // list reallocates.
        const SpeechResultHandler call = fake.resultHandlers[std::min(handler, fake.resultHandlers.size() - 1)];
        FakeSpeechRuntime::FromWinRTThread([&] { call(result); });
    }
};

TEST_F(DefaultSpeechTest, WithoutSpeechClassesEveryRecogniserIsNotSupported)
{
    String error;
    EXPECT_EQ(DictationRecognizer::Create(nullptr, 1, 0, error), nullptr);
    EXPECT_STREQ(error.CStr(), kSpeechNotSupported);
    EXPECT_EQ(PhraseRecognizer::CreateFromKeywords(nullptr, {u"go"}, 1, error), nullptr);
    EXPECT_STREQ(error.CStr(), kSpeechNotSupported);
    EXPECT_FALSE(PhraseRecognitionSystem::IsSupported());
    EXPECT_FALSE(PhraseRecognitionSystem::Get().Restart(error));
    EXPECT_STREQ(error.CStr(), kSpeechNotSupported);
    EXPECT_EQ(PhraseRecognitionSystem::Get().GetStatus(), PhraseRecognitionSystem::kStopped);
    // The grammar constraint's factory is missing: no recogniser and no text.
    error = "x";
    EXPECT_EQ(PhraseRecognizer::CreateFromGrammarFile(nullptr, u"g.xml", 1, error), nullptr);
    // The text put in beforehand must be gone: the failed creation cleared it instead of leaving
    // it untouched.
    EXPECT_TRUE(error.Empty());
}

TEST_F(FakeSpeechTest, AKeywordRecogniserMadeWhileTheSessionRunsPausesCompilesAndResumes)
{
    PhraseRecognizer* first = StartKeywords({u"go"}, 1, &fake);
    ASSERT_NE(first, nullptr);
    PhraseRecognitionSystem& system = PhraseRecognitionSystem::Get();
    EXPECT_EQ(system.GetStatus(), PhraseRecognitionSystem::kRunning);
    // The script's recogniser and the system's own one.
    EXPECT_EQ(system.GetRunningCount(), 2);
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"Compile", "Start"}));
    String error;
    EXPECT_TRUE(system.Restart(error)); // running: nothing
    EXPECT_EQ(fake.PendingCount(), 0u);

    fake.calls.clear();
    // The length of 6 keeps the embedded NUL and the letters after it in the string; without it
    // the literal would already end at "ri" and the test would prove nothing.
    PhraseRecognizer* second =
        PhraseRecognizer::CreateFromKeywords(nullptr, {u"left", std::u16string(u"ri\0ght", 6)}, 1, error);
    ASSERT_NE(second, nullptr);
    // A keyword ends at its NUL.
    EXPECT_EQ(fake.lastCommands, (std::vector<std::string>{"left", "ri"}));
    // The pause completes first, its completion starts the compilation, and that one's completion
    // resumes the session. Resume leaves nothing pending.
    fake.CompleteAll();
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"Pause", "Compile", "Resume"}));

    // A running recogniser started again warns and keeps the count; stopping the last
    // script recogniser keeps the session for the system's own.
    LogEntryCapture log;
    first->Start();
    EXPECT_EQ(system.GetRunningCount(), 2);
    first->Stop();
    // The first stop is silent and the second gives the "not running" warning, so the log holds
    // two lines for three calls.
    first->Stop();
    EXPECT_EQ(log.Messages(),
              (std::vector<std::string>{
                  "Warning: PhraseRecognizer.Start() was called when PhraseRecognizer was already running.",
                  "Warning: PhraseRecognizer.Stop() was called when PhraseRecognizer was not running."}));
    EXPECT_EQ(system.GetRunningCount(), 1);
    // Nothing pending means no stop was requested from the session.
    EXPECT_EQ(fake.PendingCount(), 0u);
    second->Destroy();
    first->Destroy();
}

TEST_F(FakeSpeechTest, ResultsBelowTheMinimumConfidenceAreDropped)
{
    // Only the addresses matter: they stand for two distinct script objects.
    int medium = 0, low = 0;
    PhraseRecognizer* atMedium = StartKeywords({u"go"}, 1, &medium);
    PhraseRecognizer* atLow = StartKeywords({u"stop"}, 2, &low);
    ASSERT_TRUE(atMedium != nullptr && atLow != nullptr);
    // The number grows as confidence falls, so 2 is worse than the minimum of 1 and is dropped;
    // the recogniser with minimum 2 accepts the same value.
    SendResult(*atMedium, 2);
    // Searches for phrase lines only, since system status lines may have been recorded while the
    // session started.
    EXPECT_TRUE(std::none_of(events.lines.begin(), events.lines.end(),
                             [](const std::string& line) { return line.rfind("phrase", 0) == 0; }));
    SendResult(*atLow, 2);
    EXPECT_EQ(events.lines.back(), "phrase hello 2 1000 2000");

    // A result of an earlier generation (a callback of the session before a restart) is ignored.
    const size_t oldHandler = fake.resultHandlers.size() - 1;
    PhraseRecognitionSystem& system = PhraseRecognitionSystem::Get();
    // Lets the shutdown finish inside the call. The flag is cleared again afterwards so that the
    // restart is queued and completed step by step.
    fake.completeAtOnce = true;
    system.Shutdown();
    fake.completeAtOnce = false;
    String error;
    ASSERT_TRUE(system.Restart(error));
    fake.CompleteAll();
    events.lines.clear();
    // Confidence 0 passes the minimum, so the old handler is the only reason for the drop. The
    // same result sent through the newest handler arrives, which shows that the recogniser itself
    // still listens.
    SendResult(*atLow, 0, oldHandler);
    EXPECT_TRUE(events.lines.empty());
    SendResult(*atLow, 0);
    EXPECT_EQ(events.lines, std::vector<std::string>{"phrase hello 0 1000 2000"});
    atMedium->Destroy();
    atLow->Destroy();
}

TEST_F(FakeSpeechTest, SessionsThatEndAreRestartedOrReported)
{
    PhraseRecognizer* recognizer = StartKeywords({u"go"}, 1, &fake);
    ASSERT_NE(recognizer, nullptr);
    fake.calls.clear();
    // Pause limit exceeded while recognisers run: started again.
    FakeSpeechRuntime::FromWinRTThread([&] { fake.completedHandlers.back()(8); });
    // Only a start is requested; the constraints are not compiled a second time.
    EXPECT_EQ(fake.calls, std::vector<std::string>{"Start"});
    fake.CompleteAll();
    // A compilation that fails with status 3 is error 3 and fails the system.
    String error;
    // The session is running, so this creation begins with a pause and compiles only after the
    // pause has completed.
    PhraseRecognizer* another = PhraseRecognizer::CreateFromKeywords(nullptr, {u"x"}, 1, error);
    fake.CompleteNext(); // the pause
    // Drops the lines recorded so far, so that the comparison sees just what the failed
    // compilation causes.
    events.lines.clear();
    fake.CompleteNext(AsyncStatus::kCompleted, 3);
    EXPECT_EQ(events.lines, (std::vector<std::string>{"system error 3", "system status 2"}));
    EXPECT_EQ(PhraseRecognitionSystem::Get().GetStatus(), PhraseRecognitionSystem::kFailed);
    another->Destroy();
    recognizer->Destroy();
}

TEST_F(FakeSpeechTest, DictationRunsItsSessionAndMapsItsEnd)
{
    String error;
    int managed = 0;
    DictationRecognizer* dictation = DictationRecognizer::Create(&managed, 1, 0, error);
    ASSERT_NE(dictation, nullptr) << error.CStr();
    // Creation already asks for the compilation; the session itself starts only with Start.
    EXPECT_EQ(fake.calls, std::vector<std::string>{"Compile"});
    fake.CompleteAll();
    ASSERT_TRUE(dictation->Start(error));
    fake.CompleteAll();
    EXPECT_EQ(dictation->GetStatus(), DictationRecognizer::kRunning);
    LogEntryCapture log;
    // A second start still returns true: it warns and leaves the running session alone.
    ASSERT_TRUE(dictation->Start(error));
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"Warning: DictationRecognizer.Start() was called when "
                                                       "DictationRecognizer was already running."});

    dictation->SetAutoSilenceTimeoutSeconds(2.5f);
    // 2.5 seconds times 10,000,000 ticks a second. The initial silence goes the other way, from
    // the fake's 50000000 ticks to 5 seconds.
    EXPECT_EQ(fake.autoStopTicks, 25000000);
    EXPECT_FLOAT_EQ(dictation->GetAutoSilenceTimeoutSeconds(), 2.5f);
    EXPECT_FLOAT_EQ(dictation->GetInitialSilenceTimeoutSeconds(), 5.0f);

    // Results below the minimum confidence are dropped; hypotheses pass.
    auto result = std::make_shared<FakeSpeechRuntime::Result>();
    result->confidence = 2;
    FakeSpeechRuntime::FromWinRTThread([&] { fake.resultHandlers.back()(result); });
    // The same object can be changed and sent again because FromWinRTThread has joined its thread
    // by now.
    result->confidence = 1;
    FakeSpeechRuntime::FromWinRTThread([&] { fake.resultHandlers.back()(result); });
    HString text = MakeHString("hel");
    FakeSpeechRuntime::FromWinRTThread([&] { fake.hypothesisHandler(kComOk, text); });
    // The test made this string and deletes it once the callback has returned.
    WindowsDeleteString(text);
    // Pause limit exceeded: cause 7, failed.
    FakeSpeechRuntime::FromWinRTThread([&] { fake.completedHandlers.back()(8); });
    EXPECT_EQ(events.lines, (std::vector<std::string>{"result hello 1", "hypothesis hel", "completed 7"}));
    EXPECT_EQ(dictation->GetStatus(), DictationRecognizer::kFailed);
    // The fake still holds 25000000 ticks, so the zero comes from the failed recogniser and not
    // from the session.
    EXPECT_EQ(dictation->GetAutoSilenceTimeoutSeconds(), 0.0f);
    dictation->Destroy();
}

TEST_F(FakeSpeechTest, RecognisersDestroyedFromAnotherThreadGoOnTheMainThread)
{
    NoRuntimeScriptingBackend handles;
    // Installed before the recognisers are made, so that their handles are counted here.
    ScriptingBackend* previous = SetScriptingBackend(&handles);
    int managedPhrase = 0, managedDictation = 0;
    PhraseRecognizer* recognizer = StartKeywords({u"go"}, 1, &managedPhrase);
    String error;
    DictationRecognizer* dictation = DictationRecognizer::Create(&managedDictation, 1, 0, error);
    ASSERT_TRUE(recognizer != nullptr && dictation != nullptr);
    fake.CompleteAll();
    PhraseRecognitionSystem& system = PhraseRecognitionSystem::Get();
    const size_t count = system.GetRecognizerCount();
    // Each recogniser holds a weak handle of its script object.
    EXPECT_EQ(handles.GetLiveHandleCount(), 2);
    std::thread(
        [&]
        {
            recognizer->DestroyThreaded();
            dictation->DestroyThreaded();
        })
        .join();
    // The calls from the other thread only queue the destruction; the recogniser stays registered
    // until the main thread dispatches.
    EXPECT_EQ(system.GetRecognizerCount(), count);
    // Each event holds its managed object until it has been dispatched.
    EXPECT_EQ(handles.GetLiveHandleCount(), 4);
    DispatchPluginEvents();
    // Dispatching releases the two event handles and, with the recognisers, their two weak
    // handles.
    EXPECT_EQ(handles.GetLiveHandleCount(), 0);
    // Put back before the local backend goes out of scope, as the fixture's teardown still runs
    // after this.
    SetScriptingBackend(previous);
    // A running recogniser is stopped first: only the system's own still runs.
    EXPECT_EQ(system.GetRecognizerCount(), count - 1);
    EXPECT_EQ(system.GetRunningCount(), 1);
    EXPECT_FALSE(system.IsAnyDictationRunning());
}

TEST_F(FakeSpeechTest, SpeechErrorsAreLoggedWithTheirCodeAndReachTheScript)
{
    String error;
    int managed = 0;
    DictationRecognizer* dictation = DictationRecognizer::Create(&managed, 1, 0, error);
    ASSERT_NE(dictation, nullptr) << error.CStr();
    fake.CompleteAll();
    LogEntryCapture log;
    // A success code returns true and neither logs nor posts an event, so "step 1" appears in
    // neither list below.
    EXPECT_TRUE(ReportSpeechError(dictation, kComOk, "ERROR:  step %d", 1));
    EXPECT_FALSE(ReportSpeechError(dictation, kComFail, "ERROR:  step %d of %s", 2, "start"));
    ReportSpeechErrorNoCode(dictation, "WARNING:  %s", "timeout");
    // Computed instead of spelled out, since the test needs only the same text in both places. The
    // log line carries it in brackets, while the script event has the plain message and the
    // numeric code.
    const std::string failText = FormatSpeechResult(kComFail).CStr();
    EXPECT_EQ(log.Messages(),
              (std::vector<std::string>{"ERROR:  step 2 of start [" + failText + "]", "WARNING:  timeout"}));
    // The events reach the script on the main thread, and leave the recogniser failed.
    EXPECT_TRUE(events.lines.empty());
    DispatchPluginEvents();
    // The variant without a code reports 0 to the script.
    EXPECT_EQ(events.lines, (std::vector<std::string>{"error ERROR:  step 2 of start " + std::to_string(kComFail),
                                                      "error WARNING:  timeout 0"}));
    EXPECT_EQ(dictation->GetStatus(), DictationRecognizer::kFailed);
    dictation->Destroy();
}

TEST(DictationCompletionTest, SessionStatusesGiveTheirCauses)
{
    // Each row is the session status, the expected cause and the expected recogniser status. Row
    // {8, 7, 2} is the case the dictation test runs through a session: status 8 gives cause 7 and
    // a failed recogniser.
    const int32_t expected[][3] = {{0, 0, 0}, {1, 7, 2}, {4, 1, 2},  {5, 2, 0}, {7, 3, 0},
                                   {8, 7, 2}, {9, 5, 2}, {10, 6, 2}, {3, 7, 2}};
    for (const auto& row : expected)
    {
        // Start values that no row expects, so an output left unwritten fails the comparison.
        int32_t cause = -1, status = -1;
        DictationCompletionForStatus(row[0], cause, status);
        EXPECT_EQ(cause, row[1]) << row[0];
        EXPECT_EQ(status, row[2]) << row[0];
    }
    // Pairs of result status and error code. The mapping is not one to one: 5, 8 and 11 all give
    // 9.
    const int32_t errors[][2] = {{0, 0}, {4, 4}, {5, 9}, {7, 6}, {8, 9}, {9, 7}, {10, 8}, {11, 9}};
    for (const auto& row : errors)
        EXPECT_EQ(SpeechErrorForResultStatus(row[0]), row[1]) << row[0];
}

TEST_F(FakeSpeechTest, StartingDictationWhileTheSystemRunsIsRefused)
{
    String error;
    DictationRecognizer* dictation = DictationRecognizer::Create(nullptr, 1, 0, error);
    ASSERT_NE(dictation, nullptr);
    fake.CompleteAll();
    // Starting a keyword recogniser brings the system's session up, which is what blocks the
    // dictation.
    PhraseRecognizer* recognizer = StartKeywords({u"go"}, 1, nullptr);
    EXPECT_FALSE(dictation->Start(error));
    EXPECT_STREQ(error.CStr(), "Cannot start dictation recognition session while PhraseRecognitionSystem is running.");
    // A refused start leaves the status at stopped, not failed.
    EXPECT_EQ(dictation->GetStatus(), DictationRecognizer::kStopped);
    recognizer->Destroy();
    dictation->Destroy();
}

TEST_F(FakeSpeechTest, AGrammarFileThatCannotBeOpenedCarriesTheStorageCode)
{
    String error;
    // The fake's file operation fails on a separate thread, yet the code is already in the error
    // text on return, so the creation waits for the operation.
    EXPECT_EQ(PhraseRecognizer::CreateFromGrammarFile(nullptr, u"missing.xml", 1, error), nullptr);
    EXPECT_STREQ(error.CStr(), "Failed to get storage file from path (hr = 0x80070002)");
}

TEST(WaitForAsyncOperationTest, AnOperationThatNeverCompletesAnswersFail)
{
    struct Never final : StorageFileOperation
    {
        // Keeps the handler alive beyond the wait, so that it can be called after the waiter has
        // given up.
        Handler kept;
        WinRTResult PutCompleted(Handler handler) override
        {
            kept = std::move(handler);
            return kComOk;
        }
    } never;
    std::shared_ptr<StorageFileObject> file;
    // No completion arrives, so the wait ends at the limit of 20 passed here and the file stays
    // null.
    EXPECT_EQ(WaitForAsyncOperation(never, file, 20), kComFail);
    EXPECT_EQ(file, nullptr);
    // A late completion finds the waiter still there.
    never.kept(AsyncStatus::kCompleted, kComOk, nullptr);
}

TEST(HStringVectorTest, IndicesPastTheEndAnswerBounds)
{
    HStringVector* vector = new HStringVector();
    HString a = MakeHString("a"), b = MakeHString("b");
    EXPECT_EQ(vector->Append(a), kComOk);
    // The vector is now b, a. Index 3 is past its size of 2 and refused, while index 2 equals the
    // size and appends, giving b, a, b.
    EXPECT_EQ(vector->InsertAt(0, b), kComOk);
    EXPECT_EQ(vector->InsertAt(3, b), kComBounds);
    EXPECT_EQ(vector->InsertAt(2, b), kComOk);
    HString item = nullptr;
    EXPECT_EQ(vector->GetAt(3, &item), kComBounds);
    EXPECT_EQ(vector->SetAt(3, a), kComBounds);
    // GetAt hands out a string the caller has to delete, separate from the test's own.
    EXPECT_EQ(vector->GetAt(1, &item), kComOk);
    EXPECT_EQ(HStringToUtf8(item), "a");
    WindowsDeleteString(item);
    uint32_t index = 0;
    EXPECT_TRUE(vector->IndexOf(a, &index));
    EXPECT_EQ(index, 1u);

    HString many[4] = {};
    uint32_t actual = 99;
    // A start equal to the size is valid and yields zero elements; the 99 set before proves that
    // the count is written. One further, at 4, is out of bounds.
    EXPECT_EQ(vector->GetMany(3, 4, many, &actual), kComOk);
    EXPECT_EQ(actual, 0u);
    EXPECT_EQ(vector->GetMany(4, 4, many, &actual), kComBounds);
    // Room for 4, but only a and b remain from index 1 on, so 2 are copied and many[1] is "b".
    EXPECT_EQ(vector->GetMany(1, 4, many, &actual), kComOk);
    EXPECT_EQ(actual, 2u);
    EXPECT_EQ(HStringToUtf8(many[1]), "b");
    // The two unfilled slots are null, which WindowsDeleteString accepts.
    for (HString got : many)
        WindowsDeleteString(got);
    // Removal past the end answers kComFail, unlike the kComBounds of the other index checks.
    EXPECT_EQ(vector->RemoveAt(3), kComFail);
    EXPECT_EQ(vector->RemoveAtEnd(), kComOk);
    EXPECT_EQ(vector->GetSize(), 2u);
    WindowsDeleteString(a);
    WindowsDeleteString(b);
    vector->Release();
}

TEST(HStringVectorTest, IteratorWalksTheElementsAndKeepsTheVector)
{
    HStringVector* vector = new HStringVector();
    HString a = MakeHString("a"), b = MakeHString("b");
    vector->Append(a);
    vector->Append(b);
    HStringVectorIterator* iterator = nullptr;
    ASSERT_EQ(vector->First(&iterator), kComOk);
    // The iterator's reference keeps the vector alive.
    vector->Release();

    std::string walked;
    HString item = nullptr;
    EXPECT_TRUE(iterator->HasCurrent());
    EXPECT_EQ(iterator->Current(&item), kComOk);
    walked += HStringToUtf8(item);
    WindowsDeleteString(item);
    EXPECT_TRUE(iterator->MoveNext());
    // Read from the start whatever the position.
    HString many[3] = {};
    uint32_t actual = 0;
    EXPECT_EQ(iterator->GetMany(3, many, &actual), kComOk);
    EXPECT_EQ(actual, 2u);
    EXPECT_EQ(HStringToUtf8(many[0]), "a");
    for (HString got : many)
        WindowsDeleteString(got);
    // Still the second element: GetMany neither used nor moved the position.
    EXPECT_EQ(iterator->Current(&item), kComOk);
    walked += HStringToUtf8(item);
    WindowsDeleteString(item);
    EXPECT_EQ(walked, "ab");
    // Past the end: no element, no further move.
    EXPECT_FALSE(iterator->MoveNext());
    EXPECT_FALSE(iterator->HasCurrent());
    EXPECT_EQ(iterator->Current(&item), kComBounds);
    // The failed read sets the output to null, so the stale handle deleted above is not left in
    // it.
    EXPECT_EQ(item, nullptr);
    EXPECT_FALSE(iterator->MoveNext());
    // Drops the reference that has kept the vector alive since the test released its own.
    iterator->Release();
    WindowsDeleteString(a);
    WindowsDeleteString(b);
}

// Operations queued from the main thread and completed from other threads
// run one at a time, in the order they were queued.
TEST(SpeechQueueConcurrencyTest, QueuedOperationsRunOneAtATimeInOrder)
{
    struct Owner
    {
        SpeechOperationQueue* queue = nullptr;
        std::vector<intptr_t> started;
        // Operations started but not yet completed: the routine adds one on the main thread and
        // the worker takes it away.
        std::atomic<int> running{0};
        bool overlapped = false;
    } owner;
    SpeechOperationQueue queue(&owner);
    owner.queue = &queue;
    auto routine = [](void* self, intptr_t argument)
    {
        Owner& o = *static_cast<Owner*>(self);
        // fetch_add returns the value before the addition, so anything but 0 means the previous
        // operation had not finished when this one started.
        o.overlapped = o.overlapped || o.running.fetch_add(1) != 0;
        o.started.push_back(argument);
    };
    for (intptr_t i = 0; i < 50; ++i)
        queue.Enqueue(routine, i);
    // The first operation started inside its Enqueue call; the other 49 wait.
    EXPECT_EQ(owner.started.size(), 1u);
    for (int i = 0; i < 50; ++i)
    {
        // The completion callback on a WinRT thread; the main thread completes the operation.
        std::thread(
            [&]
            {
                // Lowered before the completion is reported, so the count is back to 0 when
                // Complete starts the next operation.
                owner.running.fetch_sub(1);
                queue.MarkCompletionSeen();
            })
            .join();
        // Finishes the current operation and starts the next from the queue, so 50 rounds run all
        // 50 and the last leaves the queue idle.
        queue.Complete();
    }
    EXPECT_FALSE(owner.overlapped);
    ASSERT_EQ(owner.started.size(), 50u);
    for (intptr_t i = 0; i < 50; ++i)
        EXPECT_EQ(owner.started[size_t(i)], i);
    EXPECT_TRUE(queue.IsIdle());
    queue.Close();
    EXPECT_TRUE(queue.IsClosed());
}
} // namespace
