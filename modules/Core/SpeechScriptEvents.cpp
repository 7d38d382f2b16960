// The speech layer's events raised in scripts, on the main thread: the
// recognisers' events on their script objects, the system's on the static
// methods of "PhraseRecognitionSystem".
#include <string>
#include <vector>

#include "Runtime/Media/Speech/SpeechOperationQueue.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "modules/Core/SpeechBindingFunctions.h"

namespace
{
constexpr const char* kAssembly = "SorviEngine.dll";
constexpr const char* kNamespace = "SorviEngine.Windows.Speech";

// The engine assembly also declares each entry point without parameters (so
// that it is found by name before this module's classes are there): methods
// are looked up by their parameter count.
ScriptingMethod MethodOf(ScriptingClassPtr klass, const char* name, int parameters)
{
    return klass != nullptr ? FindScriptingMethodByName(klass, name, parameters) : ScriptingMethod();
}

void InvokeOnObject(ManagedCall& call)
{
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception);
}

// A call of the script object's method of that name and parameter count.
struct ObjectCall : ManagedCall
{
    ObjectCall(void* managed, const char* name, int parameters)
    {
        ScriptingObjectPtr object = static_cast<ScriptingObjectPtr>(managed);
        InitForObject(object, MethodOf(ScriptingObjectGetClass(object), name, parameters));
    }
};

// A call of the static method of one of the speech classes.
struct StaticCall : ManagedCall
{
    StaticCall(const char* className, const char* name, int parameters)
        : ManagedCall(MethodOf(GetScriptingClassByName(kAssembly, kNamespace, className), name, parameters))
    {
    }
};

// The script's semantic meanings of a phrase: null without keys.
ScriptingObjectPtr MarshalSemanticMeanings(const std::vector<SpeechSemanticProperty>& meanings)
{
    if (meanings.empty())
        return nullptr;
    std::vector<const char16_t*> keys, values;
    std::vector<int32_t> counts;
    for (const SpeechSemanticProperty& meaning : meanings)
    {
        keys.push_back(meaning.key.c_str());
        counts.push_back(int32_t(meaning.values.size()));
        for (const std::u16string& value : meaning.values)
            values.push_back(value.c_str());
    }
    StaticCall call("PhraseRecognizer", "MarshalSemanticMeaning", 4);
    call.AddIntPtr(reinterpret_cast<intptr_t>(keys.data()));
    call.AddIntPtr(reinterpret_cast<intptr_t>(values.data()));
    call.AddIntPtr(reinterpret_cast<intptr_t>(counts.data()));
    call.AddInt(int32_t(keys.size()));
    ScriptingExceptionPtr exception = nullptr;
    return call.Invoke(&exception);
}

class ScriptSpeechEvents final : public SpeechScriptEventsInterface
{
public:
    void DictationHypothesis(void* managed, const String& text) override
    {
        ObjectCall call(managed, "DictationRecognizer_InvokeHypothesisGeneratedEvent", 1);
        call.AddString(text.CStr());
        InvokeOnObject(call);
    }
    void DictationResult(void* managed, const String& text, int32_t confidence) override
    {
        ObjectCall call(managed, "DictationRecognizer_InvokeResultGeneratedEvent", 2);
        call.AddString(text.CStr());
        call.AddEnum(confidence);
        InvokeOnObject(call);
    }
    void DictationCompleted(void* managed, int32_t cause) override
    {
        ObjectCall call(managed, "DictationRecognizer_InvokeCompletedEvent", 1);
        call.AddEnum(cause);
        InvokeOnObject(call);
    }
    void DictationError(void* managed, const String& message, int32_t resultCode) override
    {
        ObjectCall call(managed, "DictationRecognizer_InvokeErrorEvent", 2);
        call.AddString(message.CStr());
        call.AddInt(resultCode);
        InvokeOnObject(call);
    }
    void PhraseRecognized(void* managed, const String& text, int32_t confidence,
                          const std::vector<SpeechSemanticProperty>& meanings, int64_t startTime,
                          int64_t duration) override
    {
        ScriptingObjectPtr semantic = MarshalSemanticMeanings(meanings);
        ObjectCall call(managed, "InvokePhraseRecognizedEvent", 5);
        call.AddString(text.CStr());
        call.AddEnum(confidence);
        call.AddObject(semantic);
        call.AddInt64(startTime);
        call.AddInt64(duration);
        InvokeOnObject(call);
    }
    void SystemError(int32_t errorCode) override
    {
        StaticCall call("PhraseRecognitionSystem", "PhraseRecognitionSystem_InvokeErrorEvent", 1);
        call.AddEnum(errorCode);
        InvokeOnObject(call);
    }
    void SystemStatusChanged(int32_t status) override
    {
        StaticCall call("PhraseRecognitionSystem", "PhraseRecognitionSystem_InvokeStatusChangedEvent", 1);
        call.AddEnum(status);
        InvokeOnObject(call);
    }
};

ScriptSpeechEvents s_Events;
} // namespace

void InstallSpeechScriptEvents()
{
    SpeechScriptEventsSeam().Install(&s_Events);
}
