/*
 * Keeps one shared WinRT session listening for the phrases of all registered recognisers. Changes
 * to the recognisers or to the running count set m_ConstraintsChanged and m_RunningCount; an idle
 * queue then gets an operation, and a busy one is left to the completion handlers, which read the
 * same fields to pick the next step. Constraints are compiled only while the session is paused or
 * stopped. Callbacks post events stamped with m_Generation, and handlers drop those of an earlier
 * session. Failures go to the script through RaiseError, which leaves the system in kFailed until
 * a restart.
 */
#include <algorithm>
#include <tuple>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Media/Speech/SpeechRecognizers.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Shell/Loop/PlayerMessagePump.h"

namespace
{
PhraseRecognitionSystem* s_System = nullptr;
// -1 until the first check, then 0 or 1.
int s_Supported = -1;

// The phrase of the system's own recogniser: keeps the session started while
// no script recogniser runs.
constexpr char16_t kOwnPhrase[] = u"zeoospthipepncwwxajsiqmdelonrlhyolhbsigpcacyveurafidwurkodhbx";

// WinRT result status -> error code.
const int32_t kErrorForStatus[] = {0, 1, 2, 3, 4, 9, 9, 6, 9, 7, 8};
} // namespace

int32_t SpeechErrorForResultStatus(int32_t resultStatus)
{
    // The table is indexed by the status: 7 gives 6 and 9 gives 7. A negative status or one past
    // the end, such as 11, gives 9.
    return resultStatus >= 0 && resultStatus < int32_t(std::size(kErrorForStatus)) ? kErrorForStatus[resultStatus] : 9;
}

// An event of the system's callbacks: the handler with the generation it was made for and its values.
template <class... Values> struct SystemEvent final : SpeechEvent
{
    using Handler = void (PhraseRecognitionSystem::*)(uint32_t, Values...);
    Handler handler;
    // The session number at the time the callback was made, not when the event runs; handlers
    // compare it with the current one.
    uint32_t generation;
    std::tuple<Values...> values;
    SystemEvent(Handler h, uint32_t g, Values... v) : handler(h), generation(g), values(std::move(v)...) {}
    void Run(SpeechEventTarget& target) override
    {
        auto& system = static_cast<PhraseRecognitionSystem&>(target);
        // Unpacks the stored values into the handler's parameters after the generation.
        std::apply([&](auto&... v) { (system.*handler)(generation, v...); }, values);
    }
};

// Values is deduced from the handler and from the arguments, so the argument types must match the
// handler's parameters exactly or the call does not compile.
template <class... Values>
void SendSystemEvent(PhraseRecognitionSystem* system, void (PhraseRecognitionSystem::*handler)(uint32_t, Values...),
                     uint32_t generation, Values... values)
{
    SendSpeechEvent(system, new SystemEvent<Values...>(handler, generation, std::move(values)...));
}

namespace
{
void OnPlayerPause(bool paused)
{
    // Reads the pointer instead of calling Get(), so that pausing the player does not create the
    // system.
    if (s_System != nullptr)
        s_System->OnPause(paused);
}
} // namespace

PhraseRecognitionSystem::PhraseRecognitionSystem()
{
    GetPlayerPauseCallbacks().Register(&OnPlayerPause);
}

PhraseRecognitionSystem::~PhraseRecognitionSystem()
{
    GetPlayerPauseCallbacks().Unregister(&OnPlayerPause);
    Shutdown();
}

PhraseRecognitionSystem& PhraseRecognitionSystem::Get()
{
    if (s_System == nullptr)
        s_System = new PhraseRecognitionSystem();
    return *s_System;
}

void PhraseRecognitionSystem::DestroyInstance()
{
    // The pointer is cleared only after the delete: code reached from the destructor's Shutdown()
    // that calls Get() finds this instance instead of creating a second one.
    delete s_System;
    s_System = nullptr;
}

// Tests support by really activating a recogniser, which is dropped again at once, and remembers
// the answer until ResetSupportCheck().
bool PhraseRecognitionSystem::IsSupported()
{
    if (s_Supported < 0)
    {
        std::shared_ptr<SpeechRecognizerObject> recognizer;
        s_Supported = !WinRTFailed(WinRTRuntimeSeam()->ActivateSpeechRecognizer(recognizer)) && recognizer != nullptr &&
                              !WinRTFailed(recognizer->QueryRecognizer2())
                          ? 1
                          : 0;
    }
    return s_Supported == 1;
}

void PhraseRecognitionSystem::ResetSupportCheck()
{
    s_Supported = -1;
}

// Tells the script on each call, even if the status is the same as before. The field is set first,
// so a script that asks back sees the new value.
void PhraseRecognitionSystem::SetStatus(int32_t status)
{
    m_Status = status;
    SpeechScriptEventsSeam()->SystemStatusChanged(status);
}

void PhraseRecognitionSystem::RaiseError(int32_t code)
{
    // The script hears the error code before the change to kFailed. The queue is not touched, so
    // an operation that raises an error must still complete itself.
    SpeechScriptEventsSeam()->SystemError(code);
    SetStatus(kFailed);
}

void PhraseRecognitionSystem::ReportResultStatus(int32_t resultStatus)
{
    RaiseError(SpeechErrorForResultStatus(resultStatus));
}

bool PhraseRecognitionSystem::IsAnyDictationRunning() const
{
    for (const DictationRecognizer* dictation : m_Dictations)
        if (dictation->GetStatus() == DictationRecognizer::kRunning)
            return true;
    return false;
}

AsyncActionHandler PhraseRecognitionSystem::ActionHandler()
{
    // Captured when the operation starts, so a late callback from a closed session cannot mark the
    // completion of a newer session's operation. Its event is still sent, and the handler drops
    // it.
    const uint32_t generation = m_Generation;
    return [this, generation](AsyncStatus status, WinRTResult)
    {
        if (generation == m_Generation)
            m_Queue.MarkCompletionSeen();
        SendSystemEvent(this, &PhraseRecognitionSystem::HandleActionCompleted, generation, status);
    };
}

// False means that no attempt was made, with the reason in error: speech is unsupported or a
// dictation is running. WinRT failures return true and are reported through RaiseError, so true
// does not prove that the system runs.
bool PhraseRecognitionSystem::Restart(String& error)
{
    error.Clear();
    if (m_Status == kRunning)
        return true;
    if (!IsSupported())
    {
        error = kSpeechNotSupported;
        return false;
    }
    if (IsAnyDictationRunning())
    {
        error = "Cannot start speech recognition system while a dictation recognition session is in progress!";
        return false;
    }
    // A failed system may still hold its old session and callbacks; they are cleared away before
    // new ones are made.
    if (m_Status == kFailed)
        Shutdown();
    WinRTRuntimeInterface& runtime = WinRTRuntimeSeam().Get();
    if (WinRTFailed(runtime.ActivateSpeechRecognizer(m_Recognizer)) || m_Recognizer == nullptr ||
        WinRTFailed(m_Recognizer->QueryRecognizer2()) ||
        WinRTFailed(m_Recognizer->GetContinuousRecognitionSession(m_Session)) || m_Session == nullptr)
    {
        RaiseError(kWinRTCallError);
        return true;
    }
    // Raised before the callbacks are made, so that they carry the new number. If this makes it 5,
    // the next Shutdown makes it 6 and events stamped 5 are ignored.
    ++m_Generation;
    const uint32_t generation = m_Generation;
    m_Queue.Open();
    const bool subscribed =
        !WinRTFailed(m_Session->AddCompleted(
            [this, generation](int32_t resultStatus)
            { SendSystemEvent(this, &PhraseRecognitionSystem::HandleSessionCompleted, generation, resultStatus); },
            m_CompletedToken)) &&
        !WinRTFailed(m_Session->AddResultGenerated(
            [this, generation](std::shared_ptr<SpeechResultObject> result)
            { SendSystemEvent(this, &PhraseRecognitionSystem::HandleResult, generation, std::move(result)); },
            m_ResultToken));
    if (!subscribed)
    {
        RaiseError(kWinRTCallError);
        return true;
    }
    // Recognisers that registered earlier are not yet in the new WinRT recogniser, so their
    // constraints still have to be compiled.
    m_ConstraintsChanged = !m_Recognizers.empty();
    // Must come before the own recogniser starts: OnRecognizerStarted calls back into a restart
    // while the status is kStopped.
    SetStatus(kRunning);
    m_SessionStopped = true;
    String ownError;
    m_OwnRecognizer = PhraseRecognizer::CreateFromKeywords(nullptr, {kOwnPhrase}, 0, ownError);
    if (m_OwnRecognizer == nullptr)
        RaiseError(kWinRTCallError);
    else
        m_OwnRecognizer->Start();
    return true;
}

void PhraseRecognitionSystem::RestartOrRaise()
{
    String error;
    if (!Restart(error))
        RaiseSorviException("%s", error.CStr());
}

// Closes the session and returns to kStopped. Registered recognisers stay in the list and keep
// their running state, so a later Restart can serve them again.
void PhraseRecognitionSystem::Shutdown()
{
    if (m_Session != nullptr)
    {
        m_Session->RemoveResultGenerated(m_ResultToken);
        m_Session->RemoveCompleted(m_CompletedToken);
        m_ResultToken = m_CompletedToken = 0;
        m_Queue.Close();
        // Stops a session that is still listening by calling the operation directly, with the
        // queue open around it. The completion event is not acted on, as the generation changes
        // below.
        if (!m_SessionStopped)
        {
            m_Queue.Open();
            StopOperation(this, 0);
            m_Queue.Close();
        }
    }
    // A new generation: callbacks of this session no longer count.
    ++m_Generation;
    m_Session.reset();
    m_Recognizer.reset();
    // The script is told only if the status really changes; shutting down a stopped system is
    // silent.
    const bool wasStopped = m_Status == kStopped;
    m_Status = kStopped;
    if (!wasStopped)
        SpeechScriptEventsSeam()->SystemStatusChanged(kStopped);
    if (PhraseRecognizer* own = m_OwnRecognizer)
    {
        // Cleared before Destroy(), so nothing called from there can reach the recogniser through
        // this field. With the status already kStopped, its removal from the list queues no
        // operation either.
        m_OwnRecognizer = nullptr;
        own->Destroy();
    }
    // Counted afresh, because the own recogniser is gone and the old count may have included it.
    // With three recognisers left and two of them running, the count is 2.
    m_RunningCount = 0;
    for (PhraseRecognizer* recognizer : m_Recognizers)
        m_RunningCount += recognizer->IsRunning() ? 1 : 0;
}

void PhraseRecognitionSystem::OnPause(bool paused)
{
    String error;
    if (paused)
    {
        // Remembered so that resuming restarts only a system that the pause itself shut down, not
        // one that was stopped or failed before.
        m_PausedWhileRunning = m_Status == kRunning;
        if (m_PausedWhileRunning)
            Shutdown();
    }
    else if (m_PausedWhileRunning)
        Restart(error);
}

void PhraseRecognitionSystem::QueueAfterBookkeeping()
{
    if (m_Status != kRunning)
        return;
    // Set even if the queue is busy: the handler of the current operation sees it and brings the
    // compile in.
    m_ConstraintsChanged = true;
    // A listening session must be paused before its constraints can change. Adding a recogniser
    // while another one listens runs pause, compile, resume: HandleActionCompleted queues the
    // compile and HandleCompilation the resume.
    if (m_Queue.IsIdle())
        m_Queue.Enqueue(m_RunningCount == 0 || m_SessionStopped ? &CompileOperation : &PauseOperation);
}

void PhraseRecognitionSystem::AddRecognizer(PhraseRecognizer* recognizer)
{
    m_Recognizers.push_back(recognizer);
    QueueAfterBookkeeping();
}

void PhraseRecognitionSystem::RemoveRecognizer(PhraseRecognizer* recognizer)
{
    auto found = std::find(m_Recognizers.begin(), m_Recognizers.end(), recognizer);
    if (found == m_Recognizers.end())
        return;
    // The last entry fills the gap.
    *found = m_Recognizers.back();
    // This does not keep the order of the list, so nothing may rely on it.
    m_Recognizers.pop_back();
    if (m_OwnRecognizer == recognizer)
        m_OwnRecognizer = nullptr;
    QueueAfterBookkeeping();
}

void PhraseRecognitionSystem::OnRecognizerStarted()
{
    // The first recogniser to start brings the system up. A system in kFailed is not restarted
    // here; the recogniser is only counted.
    if (m_Status == kStopped)
        RestartOrRaise();
    ++m_RunningCount;
    // Only the step from 0 to 1 needs an operation, as later recognisers share the session that is
    // already listening. If the queue is busy, the completion handlers see the count.
    if (m_Status == kRunning && m_Queue.IsIdle() && m_RunningCount == 1)
        m_Queue.Enqueue(m_SessionStopped ? &StartOperation : &ResumeOperation);
}

void PhraseRecognitionSystem::OnRecognizerStopped()
{
    --m_RunningCount;
    if (m_Status == kRunning && m_Queue.IsIdle() && m_RunningCount == 0 && !m_SessionStopped)
        m_Queue.Enqueue(&StopOperation);
}

void PhraseRecognitionSystem::AddDictationRecognizer(DictationRecognizer* recognizer)
{
    m_Dictations.push_back(recognizer);
}

void PhraseRecognitionSystem::RemoveDictationRecognizer(DictationRecognizer* recognizer)
{
    m_Dictations.erase(std::remove(m_Dictations.begin(), m_Dictations.end(), recognizer), m_Dictations.end());
}

// ---- Operations --------------------------------------------------------------

void PhraseRecognitionSystem::StartOperation(void* owner, intptr_t)
{
    auto& system = *static_cast<PhraseRecognitionSystem*>(owner);
    // The status may have changed while the operation waited in the queue. Completing at once lets
    // the queue move on.
    if (system.m_Status != kRunning)
        return system.m_Queue.Complete();
    if (WinRTFailed(system.m_Session->StartAsync(system.ActionHandler())))
    {
        system.RaiseError(kWinRTCallError);
        system.m_Queue.Complete();
    }
}

void PhraseRecognitionSystem::CompileOperation(void* owner, intptr_t)
{
    auto& system = *static_cast<PhraseRecognitionSystem*>(owner);
    if (system.m_Status != kRunning)
        return system.m_Queue.Complete();
    // The whole set is rebuilt each time. After the first failure the remaining appends are
    // skipped.
    bool failed = WinRTFailed(system.m_Recognizer->ClearConstraints());
    for (PhraseRecognizer* recognizer : system.m_Recognizers)
        failed = failed || WinRTFailed(system.m_Recognizer->AppendConstraint(recognizer->GetConstraint()));
    // Cleared before the compile begins, so a recogniser added or removed while it runs sets it
    // again and HandleCompilation compiles once more.
    system.m_ConstraintsChanged = false;
    const uint32_t generation = system.m_Generation;
    if (!failed)
        failed = WinRTFailed(system.m_Recognizer->CompileConstraintsAsync(
            [&system, generation](AsyncStatus status, int32_t compilationStatus)
            {
                if (generation == system.m_Generation)
                    system.m_Queue.MarkCompletionSeen();
                SendSystemEvent(&system, &PhraseRecognitionSystem::HandleCompilation, generation, status,
                                compilationStatus);
            }));
    if (failed)
    {
        system.RaiseError(kWinRTCallError);
        system.m_Queue.Complete();
    }
}

void PhraseRecognitionSystem::StopOperation(void* owner, intptr_t)
{
    auto& system = *static_cast<PhraseRecognitionSystem*>(owner);
    // Does not ask for kRunning first, unlike the other operations, because Shutdown also uses it
    // on a system that has failed. In that case a failure here raises no second error.
    if (system.m_Session == nullptr || WinRTFailed(system.m_Session->StopAsync(system.ActionHandler())))
    {
        if (system.m_Status == kRunning)
            system.RaiseError(kWinRTCallError);
        system.m_Queue.Complete();
    }
}

void PhraseRecognitionSystem::PauseOperation(void* owner, intptr_t)
{
    auto& system = *static_cast<PhraseRecognitionSystem*>(owner);
    if (system.m_Status != kRunning || system.m_SessionStopped)
        return system.m_Queue.Complete();
    if (WinRTFailed(system.m_Session->PauseAsync(system.ActionHandler())))
    {
        system.RaiseError(kWinRTCallError);
        system.m_Queue.Complete();
    }
}

void PhraseRecognitionSystem::ResumeOperation(void* owner, intptr_t)
{
    auto& system = *static_cast<PhraseRecognitionSystem*>(owner);
    // Resume finishes within the call and has no completion callback, so the operation completes
    // itself on each path.
    if (system.m_Status == kRunning && WinRTFailed(system.m_Session->Resume()))
        system.RaiseError(kWinRTCallError);
    system.m_Queue.Complete();
}

// ---- Completion events ---------------------------------------------------------

void PhraseRecognitionSystem::HandleActionCompleted(uint32_t generation, AsyncStatus status)
{
    // Returns without Complete(), because the queue now serves a later session and its current
    // operation is not this one.
    if (generation != m_Generation)
        return;
    const SpeechOperationQueue::Routine finished = m_Queue.GetCurrentRoutine();
    if (status == AsyncStatus::kCompleted)
    {
        SpeechOperationQueue::Routine next = nullptr;
        if (finished == &StartOperation)
        {
            m_SessionStopped = false;
            // The constraints changed while the session was starting, so it has to leave the
            // listening state again: paused if a recogniser is running, stopped otherwise.
            if (m_ConstraintsChanged)
                next = m_RunningCount > 0 ? &PauseOperation : &StopOperation;
        }
        else if (finished == &PauseOperation)
        {
            // Changed constraints come first, since the compile's own handler then decides between
            // start, resume and stop.
            if (m_ConstraintsChanged)
                next = &CompileOperation;
            else if (m_RunningCount == 0)
                next = &StopOperation;
            else
                next = m_SessionStopped ? &StartOperation : &ResumeOperation;
        }
        else if (finished == &StopOperation)
        {
            m_SessionStopped = true;
            if (m_ConstraintsChanged)
                next = &CompileOperation;
            else if (m_RunningCount > 0)
                next = &StartOperation;
        }
        // The next operation is queued before the current one completes, so the queue does not
        // look idle in between.
        if (next != nullptr)
            m_Queue.Enqueue(next);
    }
    else if (m_Status != kFailed)
        RaiseError(kWinRTCallError);
    m_Queue.Complete();
}

void PhraseRecognitionSystem::HandleCompilation(uint32_t generation, AsyncStatus status, int32_t compilationStatus)
{
    if (generation != m_Generation)
        return;
    if (m_Status != kFailed)
    {
        // A compile that did not complete counts as status 6, which the table turns into error 9.
        // Zero is the only value that lets the work go on.
        const int32_t result = status == AsyncStatus::kCompleted ? compilationStatus : 6;
        if (result != 0)
            ReportResultStatus(result);
        else if (m_ConstraintsChanged)
            m_Queue.Enqueue(&CompileOperation);
        else if (m_RunningCount > 0)
            m_Queue.Enqueue(m_SessionStopped ? &StartOperation : &ResumeOperation);
        else if (!m_SessionStopped)
            m_Queue.Enqueue(&StopOperation);
    }
    m_Queue.Complete();
}

void PhraseRecognitionSystem::HandleSessionCompleted(uint32_t generation, int32_t resultStatus)
{
    if (generation != m_Generation || m_Status == kFailed)
        return;
    // After these three results the session has merely ended and may be started again; any other
    // result is an error and puts the system in kFailed.
    if (resultStatus == 0 || resultStatus == 5 || resultStatus == 8)
    {
        // With an operation under way, only the flag is set and that operation's handler decides
        // what follows. With an idle queue and a running recogniser, the session is started again
        // at once.
        if (!m_Queue.IsIdle() || m_RunningCount == 0)
            m_SessionStopped = true;
        else
        {
            m_SessionStopped = true;
            m_Queue.Enqueue(&StartOperation);
        }
        return;
    }
    m_SessionStopped = true;
    ReportResultStatus(resultStatus);
}

void PhraseRecognitionSystem::HandleResult(uint32_t generation, std::shared_ptr<SpeechResultObject> shared)
{
    // Results of a player paused in state 2 are dropped (the pause state is the main thread's to read).
    if (generation != m_Generation || shared == nullptr || GetPlayerPauseState() == 2)
        return;
    SpeechResultObject& result = *shared;
    std::shared_ptr<SpeechConstraintObject> constraint;
    if (WinRTFailed(result.GetConstraint(constraint)))
        return RaiseError(kWinRTCallError);
    // A result belongs to the recogniser whose constraint object it carries; the pointers are
    // compared, not the phrases.
    for (PhraseRecognizer* recognizer : m_Recognizers)
        if (recognizer->GetConstraint() == constraint)
        {
            recognizer->OnResult(result);
            // Returns at once, as the script called from OnResult may add or remove recognisers
            // and so invalidate this loop.
            return;
        }
    // No recogniser owns the best match, so up to 32 alternates are tried in order and the first
    // with a known constraint wins. If none has one, the result is dropped without an error.
    std::vector<std::shared_ptr<SpeechResultObject>> alternates;
    if (WinRTFailed(result.GetAlternates(32, alternates)))
        return RaiseError(kWinRTCallError);
    for (const auto& alternate : alternates)
    {
        // One unreadable alternate is skipped, whereas an unreadable main result above fails the
        // system.
        if (alternate == nullptr || WinRTFailed(alternate->GetConstraint(constraint)))
            continue;
        for (PhraseRecognizer* recognizer : m_Recognizers)
            if (recognizer->GetConstraint() == constraint)
            {
                recognizer->OnResult(*alternate);
                return;
            }
    }
}
