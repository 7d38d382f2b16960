#pragma once

#include <cstdarg>
#include <memory>
#include <vector>

#include "Runtime/Foundation/Scripting/ManagedHandle.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Media/Speech/SpeechOperationQueue.h"
#include "Runtime/Media/Speech/WinRTRuntime.h"

constexpr const char* kSpeechNotSupported = "Speech recognition is not supported on this machine.";

class DictationRecognizer;

// A keyword or grammar recogniser: one constraint of the shared session.
class PhraseRecognizer
{
public:
    // Null with the error text set on failure (or null without a text when a
    // constraint factory cannot be had). Keywords stop at their first NUL.
    static PhraseRecognizer* CreateFromKeywords(void* managed, const std::vector<std::u16string>& keywords,
                                                int32_t minimumConfidence, String& error);
    static PhraseRecognizer* CreateFromGrammarFile(void* managed, const std::u16string& path, int32_t minimumConfidence,
                                                   String& error);

    void Start();
    void Stop();
    bool IsRunning() const { return m_Running; }
    void Destroy();
    // Any thread: the destroy runs on the main thread at the next dispatch.
    void DestroyThreaded();
    // True when the result reached the script.
    bool OnResult(SpeechResultObject& result);
    const std::shared_ptr<SpeechConstraintObject>& GetConstraint() const { return m_Constraint; }
    ~PhraseRecognizer();

private:
    PhraseRecognizer(void* managed, int32_t minimumConfidence, std::shared_ptr<SpeechConstraintObject> constraint);
    static PhraseRecognizer* CreateFromConstraint(void* managed, WinRTResult created,
                                                  std::shared_ptr<SpeechConstraintObject> constraint,
                                                  int32_t minimumConfidence, String& error, const char* castText);

    std::shared_ptr<SpeechConstraintObject> m_Constraint;
    // A weak handle: the script object may be collected (its finaliser
    // destroys the recogniser), and the collector may move it.
    ManagedHandle m_Managed;
    int32_t m_MinimumConfidence;
    bool m_Running = false;
};

// The one recogniser and continuous session all phrase recognisers share.
class PhraseRecognitionSystem final : public SpeechEventTarget
{
public:
    enum Status
    {
        kStopped = 0,
        kRunning = 1,
        kFailed = 2
    };
    static constexpr int32_t kWinRTCallError = 9;

    static PhraseRecognitionSystem& Get();
    // Destroys the single instance (tests and player shutdown).
    static void DestroyInstance();
    static bool IsSupported();
    // Tests: forget the support answer computed for the process.
    static void ResetSupportCheck();

    int32_t GetStatus() const { return m_Status; }
    // False with the script exception's text when the system cannot start.
    bool Restart(String& error);
    // Restart, raising the text as SorviException (script bindings).
    void RestartOrRaise();
    void Shutdown();
    void OnPause(bool paused);

    void AddRecognizer(PhraseRecognizer* recognizer);
    void RemoveRecognizer(PhraseRecognizer* recognizer);
    void OnRecognizerStarted();
    void OnRecognizerStopped();
    void AddDictationRecognizer(DictationRecognizer* recognizer);
    void RemoveDictationRecognizer(DictationRecognizer* recognizer);
    bool IsAnyDictationRunning() const;
    int GetRunningCount() const { return m_RunningCount; }
    size_t GetRecognizerCount() const { return m_Recognizers.size(); }
    SpeechOperationQueue& GetQueue() { return m_Queue; }

private:
    PhraseRecognitionSystem();
    ~PhraseRecognitionSystem() override;

    void RaiseError(int32_t code);
    void SetStatus(int32_t status);
    void ReportResultStatus(int32_t resultStatus);
    void QueueAfterBookkeeping();
    void HandleActionCompleted(uint32_t generation, AsyncStatus status);
    void HandleCompilation(uint32_t generation, AsyncStatus status, int32_t compilationStatus);
    void HandleSessionCompleted(uint32_t generation, int32_t resultStatus);
    void HandleResult(uint32_t generation, std::shared_ptr<SpeechResultObject> result);
    AsyncActionHandler ActionHandler();

    static void StartOperation(void* owner, intptr_t);
    static void CompileOperation(void* owner, intptr_t);
    static void StopOperation(void* owner, intptr_t);
    static void PauseOperation(void* owner, intptr_t);
    static void ResumeOperation(void* owner, intptr_t);

    template <class... Values> friend struct SystemEvent;
    template <class... Values>
    friend void SendSystemEvent(PhraseRecognitionSystem*, void (PhraseRecognitionSystem::*)(uint32_t, Values...),
                                uint32_t, Values...);

    int32_t m_Status = kStopped;
    bool m_SessionStopped = true;
    PhraseRecognizer* m_OwnRecognizer = nullptr;
    std::vector<PhraseRecognizer*> m_Recognizers;
    std::vector<DictationRecognizer*> m_Dictations;
    bool m_ConstraintsChanged = false;
    int m_RunningCount = 0;
    uint32_t m_Generation = 0;
    std::shared_ptr<SpeechRecognizerObject> m_Recognizer;
    std::shared_ptr<SpeechSessionObject> m_Session;
    int64_t m_CompletedToken = 0, m_ResultToken = 0;
    SpeechOperationQueue m_Queue{this};
    bool m_PausedWhileRunning = false;
};

// Continuous dictation through a recogniser of its own.
class DictationRecognizer final : public SpeechEventTarget
{
public:
    enum Status
    {
        kStopped = 0,
        kRunning = 1,
        kFailed = 2
    };

    // Null with the error text on failure.
    static DictationRecognizer* Create(void* managed, int32_t minimumConfidence, int32_t topic, String& error);

    // False with the script exception's text when the start is refused.
    bool Start(String& error);
    void Stop();
    int32_t GetStatus() const { return m_Status; }
    float GetAutoSilenceTimeoutSeconds();
    void SetAutoSilenceTimeoutSeconds(float seconds);
    float GetInitialSilenceTimeoutSeconds();
    void SetInitialSilenceTimeoutSeconds(float seconds);
    void Destroy();
    // Any thread: the destroy runs on the main thread at the next dispatch.
    void DestroyThreaded();
    SpeechOperationQueue& GetQueue() { return m_Queue; }
    ~DictationRecognizer() override;

private:
    DictationRecognizer(void* managed, int32_t minimumConfidence);

    friend void SendSpeechError(DictationRecognizer* recognizer, const char* format, va_list arguments,
                                WinRTResult result);
    AsyncActionHandler ActionHandler();

    static void CompileOperation(void* owner, intptr_t);
    static void StartOperation(void* owner, intptr_t);
    static void StopOperation(void* owner, intptr_t);

    friend struct DictationActionEvent;
    friend struct DictationCompileEvent;
    friend struct DictationHypothesisEvent;
    friend struct DictationResultEvent;
    friend struct DictationCompletedEvent;
    friend struct DictationErrorEvent;

    std::shared_ptr<SpeechRecognizerObject> m_Recognizer;
    std::shared_ptr<SpeechSessionObject> m_Session;
    int64_t m_HypothesisToken = 0, m_ResultToken = 0, m_CompletedToken = 0;
    SpeechOperationQueue m_Queue{this};
    int32_t m_MinimumConfidence;
    ManagedHandle m_Managed; // weak, as a phrase recogniser's
    int32_t m_Status = kStopped;
};

// A failure code is logged as "%s [%s]" (the formatted message and the code's
// system text) and sent as the recogniser's error event; false then, true for
// a success code.
#if defined(__GNUC__)
#define SORVI_SPEECH_PRINTF(formatIndex) __attribute__((format(printf, formatIndex, formatIndex + 1)))
#else
#define SORVI_SPEECH_PRINTF(formatIndex)
#endif
bool ReportSpeechError(DictationRecognizer* recognizer, WinRTResult result, const char* format, ...)
    SORVI_SPEECH_PRINTF(3);
// Logs the formatted message and sends the error event with result code 0.
void ReportSpeechErrorNoCode(DictationRecognizer* recognizer, const char* format, ...) SORVI_SPEECH_PRINTF(2);

// The completion cause and status after a dictation session ends with the result status.
void DictationCompletionForStatus(int32_t resultStatus, int32_t& cause, int32_t& status);
// The system's error code for a WinRT result status.
int32_t SpeechErrorForResultStatus(int32_t resultStatus);
