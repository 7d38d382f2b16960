/*
 * Stands in for the speech part of the Windows Runtime so that tests decide when each asynchronous
 * step ends. Recogniser, session and storage objects hold a reference to the one fake and use its
 * fields, so tests read and drive everything there. Start, stop, pause and compile calls normally
 * leave a completion in a first-in, first-out queue; the test releases them one by one, each on a
 * short-lived thread that is joined before the plugin events are dispatched on the calling thread.
 * A second class turns the resulting script events into text lines to compare.
 */
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Media/Speech/SpeechOperationQueue.h"
#include "Runtime/Media/Speech/WinRTRuntime.h"
#include "Runtime/Shell/Loop/PluginEventQueue.h"

// A scripted Windows Runtime: its recogniser and session record every
// asynchronous call; the test completes them (on a worker thread, as WinRT
// does) and injects hypotheses, results and session ends.
class FakeSpeechRuntime final : public WinRTRuntimeInterface
{
public:
    // One type serves keyword lists, topics and grammar files alike. What matters is the object's
    // identity, since a result points back to the constraint it matched.
    struct Constraint final : SpeechConstraintObject
    {
        bool enabled = true;
        WinRTResult PutIsEnabled(bool value) override
        {
            enabled = value;
            return kComOk;
        }
    };

    struct Result final : SpeechResultObject
    {
        // Null unless the test sets it; SendResult in the tests puts the recogniser's own
        // constraint here so that the result belongs to that recogniser.
        std::shared_ptr<SpeechConstraintObject> constraint;
        // A larger number means less confidence: the tests see 2 dropped where the minimum is 1
        // and delivered where it is 2.
        int32_t confidence = 0;
        std::string text = "hello";
        WinRTResult GetConfidence(int32_t& value) override
        {
            value = confidence;
            return kComOk;
        }
        WinRTResult GetText(HString& value) override
        {
            // Each call makes a new string that the fake does not keep, so the receiver has to
            // delete it.
            value = MakeHString(text);
            return kComOk;
        }
        WinRTResult GetSemanticProperties(std::vector<SpeechSemanticProperty>& properties) override
        {
            // Cleared rather than left alone, so a vector the caller reuses cannot carry entries
            // over from an earlier result.
            properties.clear();
            return kComOk;
        }
        WinRTResult GetPhraseStartTime(int64_t& value) override
        {
            // The start of 1000 and the duration of 2000 are fixed and differ, so a swap would
            // show in the recorded line "phrase hello 2 1000 2000".
            value = 1000;
            return kComOk;
        }
        WinRTResult GetPhraseDuration(int64_t& value) override
        {
            value = 2000;
            return kComOk;
        }
        WinRTResult GetConstraint(std::shared_ptr<SpeechConstraintObject>& value) override
        {
            value = constraint;
            return kComOk;
        }
        WinRTResult GetAlternates(uint32_t, std::vector<std::shared_ptr<SpeechResultObject>>& results) override
        {
            results.clear();
            return kComOk;
        }
    };

    // The calls in the order they were made, by name ("Compile", "Start", "Stop", "Pause", "Resume").
    std::vector<std::string> calls;
    // Both timeouts are in ticks of 100 nanoseconds, 10,000,000 to the second, so 50000000 reads
    // back as 5 seconds. They live here and not in the session or recogniser, so a value set
    // through one object is still there for the next.
    int64_t autoStopTicks = 0;
    int64_t initialSilenceTicks = 50000000;
    // Every handler the session was given, removed ones included (late callbacks of old sessions).
    std::vector<SpeechResultHandler> resultHandlers;
    std::vector<SpeechCompletedHandler> completedHandlers;
    // Holds just the handler registered last; a new recogniser's registration replaces it, unlike
    // the two lists above.
    SpeechHypothesisHandler hypothesisHandler;
    // The code StorageOperation reports. It is read when the operation gets its handler, so a test
    // that wants another value has to set it before that.
    WinRTResult storageResult = int32_t(0x80070002u);
    // Every asynchronous call completes before it returns (as a quick system would): shutdowns wait for it.
    bool completeAtOnce = false;

    WinRTResult RoInitialize(int32_t) override { return kComOk; }
    WinRTResult ActivateSpeechRecognizer(std::shared_ptr<SpeechRecognizerObject>& recognizer) override
    {
        // The recogniser keeps a plain reference to this fake, so the fake must outlive the
        // objects it hands out.
        recognizer = std::make_shared<Recognizer>(*this);
        return kComOk;
    }
    WinRTResult GetActivationFactory(WinRTClass) override { return kComOk; }
    WinRTResult CreateListConstraint(const std::vector<HString>& commands,
                                     std::shared_ptr<SpeechConstraintObject>& constraint) override
    {
        // Holds the keywords of the latest list alone, converted to UTF-8 for comparison with
        // plain literals.
        lastCommands.clear();
        for (HString command : commands)
            lastCommands.push_back(HStringToUtf8(command));
        constraint = std::make_shared<Constraint>();
        return kComOk;
    }
    WinRTResult CreateTopicConstraint(int32_t, std::shared_ptr<SpeechConstraintObject>& constraint) override
    {
        constraint = std::make_shared<Constraint>();
        return kComOk;
    }
    WinRTResult GetFileFromPathAsync(HString, std::shared_ptr<StorageFileOperation>& operation) override
    {
        operation = std::make_shared<StorageOperation>(*this);
        return kComOk;
    }
    WinRTResult CreateGrammarFileConstraint(std::shared_ptr<StorageFileObject>,
                                            std::shared_ptr<SpeechConstraintObject>& constraint) override
    {
        constraint = std::make_shared<Constraint>();
        return kComOk;
    }

    // File operations are not in this count, since StorageOperation completes on its own thread
    // and does not enter the queue.
    size_t PendingCount() const { return m_Pending.size(); }
    // Completes the oldest pending asynchronous call on a worker thread, then dispatches the events.
    void CompleteNext(AsyncStatus status = AsyncStatus::kCompleted, int32_t compilationStatus = 0)
    {
        // With nothing pending the call does nothing, and it does not dispatch events either.
        if (m_Pending.empty())
            return;
        // Taken off the queue before it runs: the completion may make the next asynchronous call,
        // which then joins the end and is counted by itself.
        std::function<void(AsyncStatus, int32_t)> completion = std::move(m_Pending.front());
        m_Pending.pop_front();
        // The join keeps the captures by reference valid and lets the queue do without a lock, as
        // the caller stands still while the worker runs.
        std::thread([&] { completion(status, compilationStatus); }).join();
        DispatchPluginEvents();
    }
    // Completes every call, including those the completions queue.
    void CompleteAll()
    {
        // A completion may queue a further call, so the loop rereads the queue each time. The
        // bound of 64 ends a chain that keeps feeding itself; what is left then stays pending.
        for (int guard = 0; guard < 64 && !m_Pending.empty(); ++guard)
            CompleteNext();
    }
    // Runs a WinRT callback on a worker thread, then dispatches the events.
    static void FromWinRTThread(const std::function<void()>& callback)
    {
        // Joined first, so events the callback posted are already queued when the dispatch begins.
        std::thread(callback).join();
        DispatchPluginEvents();
    }
    std::vector<std::string> lastCommands;

private:
    struct Session final : SpeechSessionObject
    {
        FakeSpeechRuntime& runtime;
        explicit Session(FakeSpeechRuntime& r) : runtime(r) {}
        WinRTResult Action(const char* name, AsyncActionHandler completed)
        {
            runtime.calls.push_back(name);
            // The flag is read on each call, so a test can switch it midway. The thread is joined
            // here, which means the handler has run before the caller gets its return value. The
            // queued form drops the compilation status and passes kComOk along with the status
            // CompleteNext was given.
            if (runtime.completeAtOnce)
                std::thread([completed] { completed(AsyncStatus::kCompleted, kComOk); }).join();
            else
                runtime.m_Pending.push_back([completed](AsyncStatus status, int32_t) { completed(status, kComOk); });
            return kComOk;
        }
        WinRTResult StartAsync(AsyncActionHandler completed) override { return Action("Start", completed); }
        WinRTResult StopAsync(AsyncActionHandler completed) override { return Action("Stop", completed); }
        WinRTResult PauseAsync(AsyncActionHandler completed) override { return Action("Pause", completed); }
        WinRTResult Resume() override
        {
            // Resume has no completion handler: it is recorded, but PendingCount stays the same.
            runtime.calls.push_back("Resume");
            return kComOk;
        }
        WinRTResult AddResultGenerated(SpeechResultHandler handler, int64_t& token) override
        {
            runtime.resultHandlers.push_back(handler);
            // The token is the list's new size, so the first is 1. Removal ignores it and leaves
            // the list as it is, so an index into the list stays good for the whole test.
            token = int64_t(runtime.resultHandlers.size());
            return kComOk;
        }
        WinRTResult RemoveResultGenerated(int64_t) override { return kComOk; }
        WinRTResult AddCompleted(SpeechCompletedHandler handler, int64_t& token) override
        {
            runtime.completedHandlers.push_back(handler);
            token = int64_t(runtime.completedHandlers.size());
            return kComOk;
        }
        WinRTResult RemoveCompleted(int64_t) override { return kComOk; }
        WinRTResult GetAutoStopSilenceTimeout(int64_t& ticks) override
        {
            ticks = runtime.autoStopTicks;
            return kComOk;
        }
        WinRTResult PutAutoStopSilenceTimeout(int64_t ticks) override
        {
            runtime.autoStopTicks = ticks;
            return kComOk;
        }
    };

    struct Recognizer final : SpeechRecognizerObject
    {
        FakeSpeechRuntime& runtime;
        explicit Recognizer(FakeSpeechRuntime& r) : runtime(r) {}
        WinRTResult QueryRecognizer2() override { return kComOk; }
        WinRTResult GetContinuousRecognitionSession(std::shared_ptr<SpeechSessionObject>& session) override
        {
            session = std::make_shared<Session>(runtime);
            return kComOk;
        }
        WinRTResult AddHypothesisGenerated(SpeechHypothesisHandler handler, int64_t& token) override
        {
            runtime.hypothesisHandler = handler;
            token = 1;
            return kComOk;
        }
        WinRTResult RemoveHypothesisGenerated(int64_t) override { return kComOk; }
        WinRTResult ClearConstraints() override { return kComOk; }
        WinRTResult AppendConstraint(std::shared_ptr<SpeechConstraintObject>) override { return kComOk; }
        WinRTResult CompileConstraintsAsync(SpeechCompileHandler completed) override
        {
            runtime.calls.push_back("Compile");
            // Queued without a wrapper, so both arguments of CompleteNext reach the handler:
            // CompleteNext(AsyncStatus::kCompleted, 3) hands it compilation status 3. The
            // completeAtOnce flag is not consulted here.
            runtime.m_Pending.push_back(completed);
            return kComOk;
        }
        WinRTResult GetInitialSilenceTimeout(int64_t& ticks) override
        {
            ticks = runtime.initialSilenceTicks;
            return kComOk;
        }
        WinRTResult PutInitialSilenceTimeout(int64_t ticks) override
        {
            runtime.initialSilenceTicks = ticks;
            return kComOk;
        }
    };

    struct StorageOperation final : StorageFileOperation
    {
        FakeSpeechRuntime& runtime;
        explicit StorageOperation(FakeSpeechRuntime& r) : runtime(r) {}
        WinRTResult PutCompleted(Handler handler) override
        {
            // The file operation fails on a WinRT thread with the scripted code.
            const WinRTResult code = runtime.storageResult;
            // Handler and code are captured by value because the thread is detached and may still
            // run after this method has returned. The file is null, as an error has none to give.
            std::thread([handler, code] { handler(AsyncStatus::kError, code, nullptr); }).detach();
            return kComOk;
        }
    };

    // Oldest call at the front. Each entry takes the asynchronous status and the compilation
    // status, the second of which only compile handlers use.
    std::deque<std::function<void(AsyncStatus, int32_t)>> m_Pending;
};

// The script events the speech objects deliver, as lines.
class RecordingSpeechScriptEvents final : public SpeechScriptEventsInterface
{
public:
    // Each line starts with the kind of event, followed by its values separated by spaces. The
    // script object is not recorded, so equal events of two recognisers give equal lines.
    std::vector<std::string> lines;
    void DictationHypothesis(void*, const String& text) override { lines.push_back("hypothesis " + Text(text)); }
    void DictationResult(void*, const String& text, int32_t confidence) override
    {
        lines.push_back("result " + Text(text) + " " + std::to_string(confidence));
    }
    void DictationCompleted(void*, int32_t cause) override { lines.push_back("completed " + std::to_string(cause)); }
    void DictationError(void*, const String& message, int32_t code) override
    {
        lines.push_back("error " + Text(message) + " " + std::to_string(code));
    }
    void PhraseRecognized(void*, const String& text, int32_t confidence, const std::vector<SpeechSemanticProperty>&,
                          int64_t start, int64_t duration) override
    {
        lines.push_back("phrase " + Text(text) + " " + std::to_string(confidence) + " " + std::to_string(start) + " " +
                        std::to_string(duration));
    }
    void SystemError(int32_t code) override { lines.push_back("system error " + std::to_string(code)); }
    void SystemStatusChanged(int32_t status) override { lines.push_back("system status " + std::to_string(status)); }

private:
    static std::string Text(const String& text) { return text.CStr(); }
};
