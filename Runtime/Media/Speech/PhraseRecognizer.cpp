/*
 * Builds phrase recognisers from keyword lists or grammar files, switches their constraints on and
 * off, and passes accepted results to script. Both factories end in CreateFromConstraint, whose
 * new object registers itself with the shared PhraseRecognitionSystem. Start and Stop change
 * m_Running only after the constraint has accepted the switch, and then tell the system. Destroy
 * settles the running count, unregisters the recogniser and deletes it.
 */
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Media/Speech/SpeechRecognizers.h"

namespace
{
String HStringToString(HString string)
{
    return String(HStringToUtf8(string).c_str());
}
} // namespace

PhraseRecognizer::PhraseRecognizer(void* managed, int32_t minimumConfidence,
                                   std::shared_ptr<SpeechConstraintObject> constraint)
    : m_Constraint(std::move(constraint)), m_MinimumConfidence(minimumConfidence)
{
    m_Managed.Acquire(static_cast<ScriptingObjectPtr>(managed), ManagedHandle::kWeak);
    // Registration comes last, once the members are set, because the system gets a pointer to this
    // object. Destroy undoes it; the destructor does not.
    PhraseRecognitionSystem::Get().AddRecognizer(this);
}

PhraseRecognizer::~PhraseRecognizer()
{
    m_Managed.Release();
}

PhraseRecognizer* PhraseRecognizer::CreateFromConstraint(void* managed, WinRTResult created,
                                                         std::shared_ptr<SpeechConstraintObject> constraint,
                                                         int32_t minimumConfidence, String& error,
                                                         const char* createText)
{
    // A success code with a null constraint is a failure too: created == 0 then gives a message
    // with hr = 0x0.
    if (WinRTFailed(created) || constraint == nullptr)
    {
        error = FormatString("%s (hr = 0x%X)", createText, unsigned(created));
        return nullptr;
    }
    // A new recogniser has m_Running false, so its constraint must be off until Start. This runs
    // before the object exists, so a failure leaves nothing registered and no handle to release.
    if (const WinRTResult disabled = constraint->PutIsEnabled(false); WinRTFailed(disabled))
    {
        error = FormatString("Failed to disable ISpeechRecognitionConstraint for initial creation (hr = 0x%X)",
                             unsigned(disabled));
        return nullptr;
    }
    return new PhraseRecognizer(managed, minimumConfidence, std::move(constraint));
}

PhraseRecognizer* PhraseRecognizer::CreateFromKeywords(void* managed, const std::vector<std::u16string>& keywords,
                                                       int32_t minimumConfidence, String& error)
{
    // Cleared first because a failed factory lookup below returns null without writing a text; an
    // older message would look like its cause.
    error.Clear();
    if (!PhraseRecognitionSystem::IsSupported())
    {
        error = kSpeechNotSupported;
        return nullptr;
    }
    WinRTRuntimeInterface& runtime = WinRTRuntimeSeam().Get();
    if (WinRTFailed(runtime.GetActivationFactory(WinRTClass::kListConstraint)))
        return nullptr;
    HStringVector* commands = new HStringVector();
    for (const std::u16string& keyword : keywords)
    {
        // A keyword ends at its first NUL.
        const size_t length = std::char_traits<char16_t>::length(keyword.c_str());
        WinRTStringHeader header;
        HString reference = nullptr;
        // The length leaves out the terminator, and Windows requires a NUL at that index: "stop"
        // passes 4, and "go", NUL, "now" passes 2.
        WindowsCreateStringReference(keyword.c_str(), uint32_t(length), &header, &reference);
        commands->Append(reference);
    }
    std::shared_ptr<SpeechConstraintObject> constraint;
    const WinRTResult created = runtime.CreateListConstraint(commands->Items(), constraint);
    // Released before the result is checked, so success and failure both give up the vector.
    commands->Release();
    return CreateFromConstraint(managed, created, std::move(constraint), minimumConfidence, error,
                                "Failed to create SpeechRecognitionListConstraint");
}

PhraseRecognizer* PhraseRecognizer::CreateFromGrammarFile(void* managed, const std::u16string& path,
                                                          int32_t minimumConfidence, String& error)
{
    error.Clear();
    WinRTRuntimeInterface& runtime = WinRTRuntimeSeam().Get();
    if (WinRTFailed(runtime.GetActivationFactory(WinRTClass::kGrammarFileConstraint)))
        return nullptr;
    if (const WinRTResult statics = runtime.GetActivationFactory(WinRTClass::kStorageFile); WinRTFailed(statics))
    {
        error =
            FormatString("Failed get activation factory of Windows.Storage.StorageFile (hr = 0x%X)", unsigned(statics));
        return nullptr;
    }
    // Going through c_str() cuts the path at its first NUL. The copy and the header must outlive
    // the call below, since the string reference borrows them.
    const std::u16string characters(path.c_str());
    WinRTStringHeader header;
    HString reference = nullptr;
    WindowsCreateStringReference(characters.c_str(), uint32_t(characters.size()), &header, &reference);
    std::shared_ptr<StorageFileOperation> operation;
    if (const WinRTResult started = runtime.GetFileFromPathAsync(reference, operation);
        WinRTFailed(started) || operation == nullptr)
    {
        error = FormatString("Failed to start getting storage file from path (hr = 0x%X)", unsigned(started));
        return nullptr;
    }
    std::shared_ptr<StorageFileObject> file;
    if (const WinRTResult waited = WaitForAsyncOperation(*operation, file); WinRTFailed(waited))
    {
        error = FormatString("Failed to get storage file from path (hr = 0x%X)", unsigned(waited));
        return nullptr;
    }
    std::shared_ptr<SpeechConstraintObject> constraint;
    const WinRTResult created = runtime.CreateGrammarFileConstraint(file, constraint);
    return CreateFromConstraint(managed, created, std::move(constraint), minimumConfidence, error,
                                "Failed to create SpeechRecognitionGrammarFileConstraint");
}

void PhraseRecognizer::Start()
{
    if (m_Running)
    {
        WarningString("Warning: PhraseRecognizer.Start() was called when PhraseRecognizer was already running.");
        return;
    }
    // The constraint is switched before the flag. If enabling fails, m_Running stays false and the
    // system is not told, so a later Start can try again.
    if (const WinRTResult result = m_Constraint->PutIsEnabled(true); WinRTFailed(result))
    {
        ErrorString(FormatString("Failed to enable PhraseRecognizer constraint (hr = 0x%X)", unsigned(result)));
        return;
    }
    m_Running = true;
    PhraseRecognitionSystem::Get().OnRecognizerStarted();
}

void PhraseRecognizer::Stop()
{
    if (!m_Running)
    {
        WarningString("Warning: PhraseRecognizer.Stop() was called when PhraseRecognizer was not running.");
        return;
    }
    // On failure m_Running stays true, so the recogniser still counts as running and Stop can be
    // called again.
    if (const WinRTResult result = m_Constraint->PutIsEnabled(false); WinRTFailed(result))
    {
        ErrorString(FormatString("Failed to disable PhraseRecognizer constraint (hr = 0x%X)", unsigned(result)));
        return;
    }
    m_Running = false;
    PhraseRecognitionSystem::Get().OnRecognizerStopped();
}

// Does not go through Stop, whose failed disable would return early and leave the running count
// too high. Reporting the stop here balances the earlier Start; a stopped recogniser skips that
// step. Removal comes before the delete, and the caller must not touch the object afterwards.
void PhraseRecognizer::Destroy()
{
    PhraseRecognitionSystem& system = PhraseRecognitionSystem::Get();
    if (m_Running)
    {
        m_Running = false;
        system.OnRecognizerStopped();
    }
    system.RemoveRecognizer(this);
    delete this;
}

// A phrase recogniser is not a SpeechEventTarget, so the event carries its pointer and Run ignores
// the target it is given. Until dispatch the recogniser stays registered. Call this once at most,
// since the event ends in a delete.
void PhraseRecognizer::DestroyThreaded()
{
    // The system is the event's target: it outlives every recogniser.
    struct DestroyEvent final : SpeechDestroyEvent
    {
        PhraseRecognizer* recognizer;
        explicit DestroyEvent(PhraseRecognizer* r) : SpeechDestroyEvent(r->m_Managed.GetTarget()), recognizer(r) {}
        void Run(SpeechEventTarget&) override { recognizer->Destroy(); }
    };
    SendSpeechEvent(&PhraseRecognitionSystem::Get(), new DestroyEvent(this));
}

bool PhraseRecognizer::OnResult(SpeechResultObject& result)
{
    // Each failure drops this result with its message.
    auto failed = [](WinRTResult code, const char* what)
    {
        if (!WinRTFailed(code))
            return false;
        ErrorString(FormatString("Failed to %s (hr = 0x%X)", what, unsigned(code)));
        return true;
    };
    // Confidence is checked first, so a rejected result never fetches its text. With
    // m_MinimumConfidence 1, values 0 and 1 go on and 2 is dropped without a message.
    int32_t confidence = 0;
    if (failed(result.GetConfidence(confidence), "get confidence from ISpeechRecognitionResult"))
        return false;
    // A higher value is less confident.
    if (confidence > m_MinimumConfidence)
        return false;
    HString text = nullptr;
    std::vector<SpeechSemanticProperty> meanings;
    int64_t start = 0, duration = 0;
    // The chain stops at the first failure, so one message is logged. GetText may have succeeded
    // by then, so text is deleted here as well; WindowsDeleteString accepts null.
    if (failed(result.GetText(text), "get text from ISpeechRecognitionResult") ||
        failed(result.GetSemanticProperties(meanings), "get semantic interpretation from ISpeechRecognitionResult") ||
        failed(result.GetPhraseStartTime(start), "get phrase start time from ISpeechRecognitionResult2") ||
        failed(result.GetPhraseDuration(duration), "get phrase duration from ISpeechRecognitionResult2"))
    {
        WindowsDeleteString(text);
        return false;
    }
    const String managedText = HStringToString(text);
    WindowsDeleteString(text);
    // The system's own recogniser has no script object; a collected one is skipped.
    void* managed = m_Managed.GetTarget();
    if (managed == nullptr)
        return false;
    SpeechScriptEventsSeam()->PhraseRecognized(managed, managedText, confidence, meanings, start, duration);
    return true;
}
