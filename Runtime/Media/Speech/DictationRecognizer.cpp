/*
 * Runs one continuous dictation session on the WinRT speech recogniser for a script object.
 * Compile, start and stop are asynchronous, so they go through m_Queue one after another, and each
 * must end in exactly one Complete(), from its completion event or from the operation itself when
 * the call fails at once. WinRT callbacks do little more than post a SpeechEvent; the events' Run
 * methods change m_Status and call the script. Create builds the object and queues the compile,
 * Start and Stop queue the rest, and Destroy undoes the registrations and deletes it.
 */
#include <cstdio>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Media/Speech/SpeechRecognizers.h"

namespace
{
// Session result status -> completion cause and status afterwards.
const struct
{
    int32_t resultStatus;
    int32_t cause;
    int32_t status;
} kCompletions[] = {{0, 0, 0}, {4, 1, 2}, {5, 2, 0}, {7, 3, 0}, {9, 5, 2}, {10, 6, 2}};

constexpr double kTicksPerSecond = 10000000.0;
} // namespace

void DictationCompletionForStatus(int32_t resultStatus, int32_t& cause, int32_t& status)
{
    // These values stand for a status the table does not list. Status 5 gives cause 2 and status
    // 0, while 3 is not in the table and leaves cause 7 and kFailed.
    cause = 7;
    status = DictationRecognizer::kFailed;
    for (const auto& completion : kCompletions)
        if (completion.resultStatus == resultStatus)
        {
            cause = completion.cause;
            status = completion.status;
        }
}

// Ends a start or a stop. One event type serves both, so the outcome depends on which routine the
// queue is working on.
struct DictationActionEvent final : SpeechEvent
{
    AsyncStatus status;
    explicit DictationActionEvent(AsyncStatus s) : status(s) {}
    void Run(SpeechEventTarget& target) override
    {
        auto& dictation = static_cast<DictationRecognizer&>(target);
        // Must be read before Complete(), which ends the current operation.
        const SpeechOperationQueue::Routine finished = dictation.m_Queue.GetCurrentRoutine();
        const bool completed = status == AsyncStatus::kCompleted;
        // This is where a start takes effect: until this event has run, m_Status is not kRunning,
        // even though Start() has returned true.
        if (finished == &DictationRecognizer::StartOperation)
            dictation.m_Status = completed ? DictationRecognizer::kRunning : DictationRecognizer::kFailed;
        else if (finished == &DictationRecognizer::StopOperation)
            dictation.m_Status = completed ? DictationRecognizer::kStopped : DictationRecognizer::kFailed;
        dictation.m_Queue.Complete();
    }
};

struct DictationCompileEvent final : SpeechEvent
{
    bool completed;
    explicit DictationCompileEvent(bool c) : completed(c) {}
    void Run(SpeechEventTarget& target) override
    {
        auto& dictation = static_cast<DictationRecognizer&>(target);
        if (!completed)
        {
            // Set at once, as the report below only posts an error event, which runs later. Later
            // calls to Start() then queue nothing.
            dictation.m_Status = DictationRecognizer::kFailed;
            ReportSpeechErrorNoCode(
                &dictation,
                "ERROR:  DictationRecognizer failed compilation step.  Re-create the object and try again.");
        }
        dictation.m_Queue.Complete();
    }
};

struct DictationHypothesisEvent final : SpeechEvent
{
    String text;
    explicit DictationHypothesisEvent(String t) : text(std::move(t)) {}
    void Run(SpeechEventTarget& target) override
    {
        // The handle is weak, so the script object may have been collected by now; the text is
        // then dropped.
        if (void* managed = static_cast<DictationRecognizer&>(target).m_Managed.GetTarget())
            SpeechScriptEventsSeam()->DictationHypothesis(managed, text);
    }
};

struct DictationResultEvent final : SpeechEvent
{
    String text;
    int32_t confidence;
    DictationResultEvent(String t, int32_t c) : text(std::move(t)), confidence(c) {}
    void Run(SpeechEventTarget& target) override
    {
        // The filter runs here, not in the callback. With a minimum of 1, results of confidence 0
        // and 1 reach the script and those of 2 and 3 do not.
        auto& dictation = static_cast<DictationRecognizer&>(target);
        // A higher value is less confident.
        if (confidence > dictation.m_MinimumConfidence)
            return;
        if (void* managed = dictation.m_Managed.GetTarget())
            SpeechScriptEventsSeam()->DictationResult(managed, text, confidence);
    }
};

struct DictationCompletedEvent final : SpeechEvent
{
    int32_t resultStatus;
    explicit DictationCompletedEvent(int32_t s) : resultStatus(s) {}
    void Run(SpeechEventTarget& target) override
    {
        auto& dictation = static_cast<DictationRecognizer&>(target);
        int32_t cause = 0, status = 0;
        DictationCompletionForStatus(resultStatus, cause, status);
        // Stored before the script is called, so a handler that reads the status or starts again
        // sees the state after the session.
        dictation.m_Status = status;
        if (void* managed = dictation.m_Managed.GetTarget())
            SpeechScriptEventsSeam()->DictationCompleted(managed, cause);
    }
};

struct DictationErrorEvent final : SpeechEvent
{
    String message;
    int32_t resultCode;
    DictationErrorEvent(String m, int32_t c) : message(std::move(m)), resultCode(c) {}
    void Run(SpeechEventTarget& target) override
    {
        auto& dictation = static_cast<DictationRecognizer&>(target);
        // Every reported error lands here, so even a message worded as a warning leaves the
        // recogniser failed.
        dictation.m_Status = DictationRecognizer::kFailed;
        if (void* managed = dictation.m_Managed.GetTarget())
            SpeechScriptEventsSeam()->DictationError(managed, message, resultCode);
    }
};

DictationRecognizer::DictationRecognizer(void* managed, int32_t minimumConfidence)
    : m_MinimumConfidence(minimumConfidence)
{
    // Weak, so that this object does not keep its script object alive.
    m_Managed.Acquire(static_cast<ScriptingObjectPtr>(managed), ManagedHandle::kWeak);
}

DictationRecognizer::~DictationRecognizer()
{
    m_Managed.Release();
}

// Returns null with a text in error, or a recogniser whose compile is already queued. The result
// is owned by no smart pointer any more: it lives until Destroy() deletes it.
DictationRecognizer* DictationRecognizer::Create(void* managed, int32_t minimumConfidence, int32_t topic, String& error)
{
    error.Clear();
    WinRTRuntimeInterface& runtime = WinRTRuntimeSeam().Get();
    // Owns the object through the steps below, so each early return frees it.
    std::unique_ptr<DictationRecognizer> dictation(new DictationRecognizer(managed, minimumConfidence));
    auto fail = [&error](const char* text, WinRTResult result)
    {
        error = FormatString(text, unsigned(result));
        return nullptr;
    };
    if (WinRTResult result = runtime.ActivateSpeechRecognizer(dictation->m_Recognizer); WinRTFailed(result))
    {
        // An unregistered class means that the system has no speech support, which gets the
        // general text instead of a result code. A recogniser without the second interface is
        // treated the same way below.
        if (result == kComClassNotRegistered)
        {
            error = kSpeechNotSupported;
            return nullptr;
        }
        return fail("Failed to activate Windows.Media.SpeechRecognition.SpeechRecognizer (hr = 0x%X)", result);
    }
    SpeechRecognizerObject& recognizer = *dictation->m_Recognizer;
    if (WinRTFailed(recognizer.QueryRecognizer2()))
    {
        error = kSpeechNotSupported;
        return nullptr;
    }
    // A null session counts as a failure even when the call reports success, since the steps below
    // and the later operations use it unchecked.
    if (WinRTResult result = recognizer.GetContinuousRecognitionSession(dictation->m_Session);
        WinRTFailed(result) || dictation->m_Session == nullptr)
        return fail("Failed to get continuous recognition session from ISpeechRecognizer2 (hr = 0x%X)", result);
    DictationRecognizer* self = dictation.get();
    if (WinRTResult result = recognizer.AddHypothesisGenerated(
            [self](WinRTResult code, HString text)
            {
                // The text is read on the WinRT thread; a failure is logged there and sends nothing.
                if (WinRTFailed(code))
                    ErrorString("ERROR:  unexpected error retrieving hypothesis text!");
                else
                    SendSpeechEvent(self, new DictationHypothesisEvent(String(HStringToUtf8(text).c_str())));
            },
            dictation->m_HypothesisToken);
        WinRTFailed(result))
        return fail("Failed to register ISpeechRecognizer2::HypothesisGenerated callback (hr = 0x%X)", result);
    if (WinRTResult result = dictation->m_Session->AddResultGenerated(
            [self](std::shared_ptr<SpeechResultObject> result)
            {
                HString text = nullptr;
                int32_t confidence = 3;
                if (result == nullptr || WinRTFailed(result->GetText(text)) ||
                    WinRTFailed(result->GetConfidence(confidence)))
                    return;
                // The text is copied into the event, which runs later, so the string handle can be
                // deleted right after.
                SendSpeechEvent(self, new DictationResultEvent(String(HStringToUtf8(text).c_str()), confidence));
                WindowsDeleteString(text);
            },
            dictation->m_ResultToken);
        WinRTFailed(result))
        return fail("Failed to register ISpeechContinuousRecognitionSession::ResultGenerated callback (hr = 0x%X)",
                    result);
    if (WinRTResult result = dictation->m_Session->AddCompleted(
            [self](int32_t status) { SendSpeechEvent(self, new DictationCompletedEvent(status)); },
            dictation->m_CompletedToken);
        WinRTFailed(result))
        return fail("Failed to register ISpeechContinuousRecognitionSession::Completed callback (hr = 0x%X)", result);
    if (WinRTResult result = runtime.GetActivationFactory(WinRTClass::kTopicConstraint); WinRTFailed(result))
        return fail("Failed to get ISpeechRecognitionTopicConstraintFactory (hr = 0x%X)", result);
    std::shared_ptr<SpeechConstraintObject> constraint;
    if (WinRTResult result = runtime.CreateTopicConstraint(topic, constraint); WinRTFailed(result))
        return fail("Failed to create ISpeechRecognitionTopicConstraint (hr = 0x%X)", result);
    if (WinRTResult result = recognizer.AppendConstraint(constraint); WinRTFailed(result))
        return fail("Failed to append dictation topic constraint to ISpeechRecognizer::Constraints (hr = 0x%X)",
                    result);
    // The value is not used; the read only makes creation fail here if the timeouts cannot be
    // reached.
    int64_t ticks = 0;
    if (WinRTResult result = recognizer.GetInitialSilenceTimeout(ticks); WinRTFailed(result))
        return fail("Failed to read ISpeechRecognizer::Timeouts (hr = 0x%X)", result);
    // Opened only once nothing can fail any more. The compile goes in first, so a Start() made
    // right after creation queues behind it.
    dictation->m_Queue.Open();
    PhraseRecognitionSystem::Get().AddDictationRecognizer(self);
    dictation->m_Queue.Enqueue(&CompileOperation);
    return dictation.release();
}

// False means a conflict with another speech session, with the reason in error. True does not mean
// that dictation is running: the start is only queued, and a recogniser that has failed returns
// true without queuing anything.
bool DictationRecognizer::Start(String& error)
{
    error.Clear();
    if (m_Status == kRunning)
    {
        WarningString("Warning: DictationRecognizer.Start() was called when DictationRecognizer was already running.");
        return true;
    }
    PhraseRecognitionSystem& system = PhraseRecognitionSystem::Get();
    // The phrase system and dictation exclude each other; PhraseRecognitionSystem::Restart makes
    // the matching check from its side.
    if (system.GetStatus() == PhraseRecognitionSystem::kRunning)
    {
        error = "Cannot start dictation recognition session while PhraseRecognitionSystem is running.";
        return false;
    }
    if (system.IsAnyDictationRunning())
    {
        error = "Cannot start dictation recognition session while another dictation recognition session is in "
                "progress!";
        return false;
    }
    if (m_Status != kFailed)
        m_Queue.Enqueue(&StartOperation);
    return true;
}

void DictationRecognizer::Stop()
{
    if (m_Status != kRunning)
    {
        WarningString("Warning: DictationRecognizer.Stop() was called when DictationRecognizer was not running.");
        return;
    }
    // The status stays kRunning until the stop's completion event has run.
    m_Queue.Enqueue(&StopOperation);
}

float DictationRecognizer::GetAutoSilenceTimeoutSeconds()
{
    int64_t ticks = 0;
    // Zero stands both for a failed recogniser and for a read that did not work. The failed read
    // is also reported, and that report's event moves the recogniser to kFailed.
    if (m_Status == kFailed)
        return 0.0f;
    if (WinRTFailed(m_Session->GetAutoStopSilenceTimeout(ticks)))
    {
        ReportSpeechErrorNoCode(
            this, "WARNING:  unable to read auto stop silence timeout from continuous recognition session!");
        return 0.0f;
    }
    // WinRT counts in ticks of 100 nanoseconds: 50,000,000 ticks are 5 seconds.
    return float(double(ticks) / kTicksPerSecond);
}

void DictationRecognizer::SetAutoSilenceTimeoutSeconds(float seconds)
{
    // Widened to double before scaling, as a float cannot hold large tick counts exactly; 2.5
    // seconds become 25,000,000 ticks. A recogniser that has failed ignores the call.
    if (m_Status != kFailed && WinRTFailed(m_Session->PutAutoStopSilenceTimeout(int64_t(double(seconds) * 1e7))))
        ReportSpeechErrorNoCode(
            this, "WARNING:  unable to write auto stop silence timeout to continuous recognition session!");
}

float DictationRecognizer::GetInitialSilenceTimeoutSeconds()
{
    int64_t ticks = 0;
    if (m_Status == kFailed)
        return 0.0f;
    if (WinRTFailed(m_Recognizer->GetInitialSilenceTimeout(ticks)))
    {
        ReportSpeechErrorNoCode(this, "WARNING:  unable to read initial silence timeout!");
        return 0.0f;
    }
    return float(double(ticks) / kTicksPerSecond);
}

void DictationRecognizer::SetInitialSilenceTimeoutSeconds(float seconds)
{
    if (m_Status != kFailed && WinRTFailed(m_Recognizer->PutInitialSilenceTimeout(int64_t(double(seconds) * 1e7))))
        ReportSpeechErrorNoCode(
            this, "WARNING:  unable to write auto stop silence timeout to continuous recognition session!");
}

// Leaves the system's list first, so IsAnyDictationRunning() no longer visits this pointer, then
// takes back the callbacks so that no new results are posted to an object about to go.
void DictationRecognizer::Destroy()
{
    PhraseRecognitionSystem::Get().RemoveDictationRecognizer(this);
    m_Session->RemoveResultGenerated(m_ResultToken);
    m_Session->RemoveCompleted(m_CompletedToken);
    m_Recognizer->RemoveHypothesisGenerated(m_HypothesisToken);
    m_Queue.Close();
    // A running session still has to be stopped. The stop is called directly instead of being
    // enqueued, with the queue open around it because StopOperation and its handler report to the
    // queue.
    if (m_Status == kRunning)
    {
        m_Queue.Open();
        StopOperation(this, 0);
        m_Queue.Close();
    }
    // Nothing may touch a member after this, and callers must drop their pointer.
    delete this;
}

// For callers on other threads: posts an event, so that Destroy() runs where the other speech
// events run.
void DictationRecognizer::DestroyThreaded()
{
    struct DestroyEvent final : SpeechDestroyEvent
    {
        using SpeechDestroyEvent::SpeechDestroyEvent;
        void Run(SpeechEventTarget& target) override { static_cast<DictationRecognizer&>(target).Destroy(); }
    };
    SendSpeechEvent(this, new DestroyEvent(m_Managed.GetTarget()));
}

// Formats the message, logs it and posts it to the recogniser as an error event. If it cannot be
// formatted or the buffer cannot be allocated, it is neither logged nor posted.
void SendSpeechError(DictationRecognizer* recognizer, const char* format, va_list arguments, WinRTResult result)
{
    va_list measure;
    // The first pass only measures, and a va_list that has been consumed cannot be used again,
    // hence the copy.
    va_copy(measure, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length < 0)
        return;
    // vsnprintf's length leaves out the terminator, so a message of 10 characters needs 11 bytes.
    char* buffer = static_cast<char*>(
        LabelAlloc(size_t(length) + 1, 1, kMemSpeech, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (buffer == nullptr)
        return;
    std::vsnprintf(buffer, size_t(length) + 1, format, arguments);
    const String message(buffer);
    LabelFree(buffer, kMemSpeech);
    // Zero means that there is no code to show. Only the log gets the code as text; the script
    // receives the plain message and the number separately.
    if (result != 0)
        ErrorString(FormatString("%s [%s]", message.CStr(), FormatSpeechResult(result).CStr()));
    else
        ErrorString(message);
    SendSpeechEvent(recognizer, new DictationErrorEvent(message, result));
}

// Returns true if the call succeeded, in which case nothing is formatted or sent. Operations use
// the false return to complete the queue themselves.
bool ReportSpeechError(DictationRecognizer* recognizer, WinRTResult result, const char* format, ...)
{
    if (!WinRTFailed(result))
        return true;
    va_list arguments;
    va_start(arguments, format);
    SendSpeechError(recognizer, format, arguments, result);
    va_end(arguments);
    return false;
}

void ReportSpeechErrorNoCode(DictationRecognizer* recognizer, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    SendSpeechError(recognizer, format, arguments, 0);
    va_end(arguments);
}

AsyncActionHandler DictationRecognizer::ActionHandler()
{
    return [this](AsyncStatus status, WinRTResult)
    {
        // Marked directly in the callback, before the event is posted, so the queue knows of the
        // completion even while the event is still waiting to run.
        m_Queue.MarkCompletionSeen();
        SendSpeechEvent(this, new DictationActionEvent(status));
    };
}

void DictationRecognizer::CompileOperation(void* owner, intptr_t)
{
    auto& dictation = *static_cast<DictationRecognizer*>(owner);
    const WinRTResult result = dictation.m_Recognizer->CompileConstraintsAsync(
        [&dictation](AsyncStatus status, int32_t)
        {
            dictation.m_Queue.MarkCompletionSeen();
            SendSpeechEvent(&dictation, new DictationCompileEvent(status == AsyncStatus::kCompleted));
        });
    // When the call itself fails, no completion callback will follow, so the operation must be
    // completed here or everything queued behind it would wait forever. Start and stop below do
    // the same.
    if (!ReportSpeechError(&dictation, result, "ERROR:  CompileConstraintsAsync failed unexpectedly!"))
        dictation.m_Queue.Complete();
}

void DictationRecognizer::StartOperation(void* owner, intptr_t)
{
    auto& dictation = *static_cast<DictationRecognizer*>(owner);
    const WinRTResult result = dictation.m_Session->StartAsync(dictation.ActionHandler());
    // A user who has not accepted the speech privacy policy gets a text that says where to change
    // it, as that is the one failure they can mend themselves.
    const char* message = result == kSpeechPrivacyPolicyNotAccepted
                              ? "ERROR:  Dictation support is not enabled on this device (see 'Get to know me' in "
                                "Settings > Privacy > Speech, inking, & typing)"
                              : "ERROR:  StartAsync on the continuous recognition session failed unexpectedly!";
    // The text goes in as an argument, not as the format, so a percent sign in it could do no
    // harm.
    if (!ReportSpeechError(&dictation, result, "%s", message))
        dictation.m_Queue.Complete();
}

void DictationRecognizer::StopOperation(void* owner, intptr_t)
{
    auto& dictation = *static_cast<DictationRecognizer*>(owner);
    const WinRTResult result = dictation.m_Session->StopAsync(dictation.ActionHandler());
    if (!ReportSpeechError(&dictation, result,
                           "ERROR:  StopAsync on the continuous recognition session failed unexpectedly!"))
        dictation.m_Queue.Complete();
}
