// SorviEngine.Windows.Speech: the phrase recognition system, phrase and
// dictation recognisers over the speech layer. A script holds a recogniser
// as a handle of the table below (slot and generation), never as an address:
// a zero, stale or destroyed handle makes every call do nothing and answer
// false or 0, so destroying twice is harmless.
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Media/Speech/SpeechRecognizers.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "modules/Core/CoreBindingFunctions.h"
#include "modules/Core/CoreBindingHelpers.h"

namespace
{
// Slots of recognisers; a handle is (generation << 32) | (slot + 1). A freed
// slot's generation moves on, so its old handles find nothing.
class RecognizerHandles
{
public:
    // Reuses the first free slot before growing the table. The recogniser must not be null, since
    // null is what marks a slot as free. In an empty table the first one gets slot 0 and
    // generation 1, so its handle is 0x100000001; once that is removed, the next one reuses slot 0
    // with generation 2 and gets 0x200000001.
    int64_t Add(void* recognizer)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        size_t slot = 0;
        while (slot < m_Slots.size() && m_Slots[slot].recognizer != nullptr)
            ++slot;
        if (slot == m_Slots.size())
            m_Slots.push_back({});
        m_Slots[slot].recognizer = recognizer;
        // The generation is widened to 64 bits before the shift, because shifting a 32-bit value
        // by 32 is undefined. Adding 1 to the slot keeps the low half from being 0.
        return int64_t(uint64_t(m_Slots[slot].generation) << 32 | uint64_t(slot + 1));
    }
    void* Find(int64_t handle)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        Slot* slot = SlotOf(handle);
        return slot != nullptr ? slot->recognizer : nullptr;
    }
    // Takes the recogniser out of the table; null for a handle that finds none.
    void* Remove(int64_t handle)
    {
        // Lookup and clearing happen under one lock, so of two threads removing the same handle
        // just one gets the pointer and goes on to destroy it.
        std::lock_guard<std::mutex> lock(m_Lock);
        Slot* slot = SlotOf(handle);
        if (slot == nullptr)
            return nullptr;
        void* recognizer = slot->recognizer;
        // Null frees the slot for Add, and the new generation keeps the old handle from matching
        // whatever recogniser takes the slot next.
        slot->recognizer = nullptr;
        ++slot->generation;
        return recognizer;
    }

private:
    struct Slot
    {
        void* recognizer = nullptr;
        // Starting at 1 means that a bare small number such as 1, which reads as slot 0 and
        // generation 0, finds nothing in a fresh slot.
        uint32_t generation = 1;
    };
    // The caller must hold m_Lock: the mutex is not recursive, so this cannot take it again. The
    // pointer must be used before the lock is released, as a later Add may grow the vector and
    // move its slots.
    Slot* SlotOf(int64_t handle)
    {
        const uint64_t value = uint64_t(handle);
        const uint64_t index = value & 0xFFFFFFFFu;
        // The low half counts from 1, so 0 is rejected before the subtraction below could wrap.
        // 0x200000001 gives index 1, hence slot 0, and generation 2.
        if (index == 0 || index > m_Slots.size())
            return nullptr;
        Slot& slot = m_Slots[index - 1];
        // The generation alone is not enough: a freed slot already carries the number its next
        // handle will have, so an empty slot is refused as well.
        return slot.recognizer != nullptr && slot.generation == uint32_t(value >> 32) ? &slot : nullptr;
    }

    std::mutex m_Lock;
    std::vector<Slot> m_Slots;
};

// The table stores void pointers, so the casts back to PhraseRecognizer hold only while nothing
// but phrase recognisers is added here.
RecognizerHandles& PhraseHandles()
{
    static RecognizerHandles s_Handles;
    return s_Handles;
}

// Kept apart from the phrase table for the same reason. Handles can coincide between the two: the
// first of either kind is 0x100000001.
RecognizerHandles& DictationHandles()
{
    static RecognizerHandles s_Handles;
    return s_Handles;
}

PhraseRecognizer* Phrase(int64_t handle)
{
    return static_cast<PhraseRecognizer*>(PhraseHandles().Find(handle));
}

DictationRecognizer* Dictation(int64_t handle)
{
    return static_cast<DictationRecognizer*>(DictationHandles().Find(handle));
}

// Copies the characters, so the result does not depend on the script string staying alive. The
// length is passed explicitly, which keeps embedded zero characters; a null string becomes an
// empty one.
std::u16string ToUTF16(ScriptingStringPtr text)
{
    const uint16_t* chars = text != nullptr ? ScriptingStringChars(text) : nullptr;
    return chars != nullptr
               ? std::u16string(reinterpret_cast<const char16_t*>(chars), size_t(ScriptingStringLength(text)))
               : std::u16string();
}

// The created recogniser's handle, or the creation's text raised.
void FinishPhraseCreation(PhraseRecognizer* recognizer, const String& error, int64_t* handle)
{
    *handle = 0;
    // The handle was zeroed beforehand, so a script that catches the exception is left with a dead
    // handle and not an unset value.
    if (!error.Empty())
    {
        const std::string text = error.CStr();
        RaiseSorviException("%s", text.c_str());
        return;
    }
    // A null recogniser without an error text leaves the handle at 0 and raises nothing.
    if (recognizer != nullptr)
        *handle = PhraseHandles().Add(recognizer);
}
} // namespace

// SorviEngine.Windows.Speech.PhraseRecognitionSystem
bool PhraseRecognitionSystem_get_isSupported()
{
    return PhraseRecognitionSystem::IsSupported();
}
int32_t PhraseRecognitionSystem_get_Status()
{
    return PhraseRecognitionSystem::Get().GetStatus();
}
void PhraseRecognitionSystem_Restart()
{
    PhraseRecognitionSystem::Get().RestartOrRaise();
}
void PhraseRecognitionSystem_Shutdown()
{
    PhraseRecognitionSystem::Get().Shutdown();
}

// SorviEngine.Windows.Speech.PhraseRecognizer
void PhraseRecognizer_INTERNAL_CALL_CreateFromKeywords(ScriptingObjectPtr self, ScriptingArrayPtr keywords,
                                                       int32_t minimumConfidence, int64_t* handle)
{
    std::vector<std::u16string> words;
    // A null array counts as an empty list. A null element still adds an empty string, so the
    // words keep the positions they have in the script's array.
    const uintptr_t count = keywords != nullptr ? ScriptingArrayLength(keywords) : 0;
    for (uintptr_t i = 0; i < count; ++i)
        words.push_back(ToUTF16(reinterpret_cast<ScriptingStringPtr>(ScriptingArrayGetRef(keywords, i))));
    String error;
    PhraseRecognizer* recognizer = PhraseRecognizer::CreateFromKeywords(self, words, minimumConfidence, error);
    FinishPhraseCreation(recognizer, error, handle);
}
void PhraseRecognizer_INTERNAL_CALL_CreateFromGrammarFile(ScriptingObjectPtr self, ScriptingStringPtr path,
                                                          int32_t minimumConfidence, int64_t* handle)
{
    String error;
    // A null path arrives as an empty string; whether it is acceptable is left to the creation,
    // which reports through the error text.
    PhraseRecognizer* recognizer =
        PhraseRecognizer::CreateFromGrammarFile(self, ToUTF16(path), minimumConfidence, error);
    FinishPhraseCreation(recognizer, error, handle);
}
void PhraseRecognizer_Start_Internal(int64_t handle)
{
    if (PhraseRecognizer* recognizer = Phrase(handle))
        recognizer->Start();
}
void PhraseRecognizer_Stop_Internal(int64_t handle)
{
    if (PhraseRecognizer* recognizer = Phrase(handle))
        recognizer->Stop();
}
bool PhraseRecognizer_IsRunning_Internal(int64_t handle)
{
    PhraseRecognizer* recognizer = Phrase(handle);
    return recognizer != nullptr && recognizer->IsRunning();
}
void PhraseRecognizer_Destroy(int64_t handle)
{
    // Removal comes first, so the handle is already dead when the recogniser starts to go and no
    // later call can look it up.
    if (auto* recognizer = static_cast<PhraseRecognizer*>(PhraseHandles().Remove(handle)))
        recognizer->Destroy();
}
void PhraseRecognizer_DestroyThreaded(int64_t handle)
{
    // Retires the handle exactly as PhraseRecognizer_Destroy does; only the teardown method called
    // on the recogniser differs.
    if (auto* recognizer = static_cast<PhraseRecognizer*>(PhraseHandles().Remove(handle)))
        recognizer->DestroyThreaded();
}

// SorviEngine.Windows.Speech.DictationRecognizer
void DictationRecognizer_INTERNAL_CALL_Create(ScriptingObjectPtr self, int32_t confidenceLevel, int32_t topic,
                                              int64_t* handle)
{
    *handle = 0;
    // Checked before anything is created, so an unsupported machine raises the fixed text and
    // DictationRecognizer::Create is never reached.
    if (!PhraseRecognitionSystem::IsSupported())
    {
        RaiseSorviException("%s", kSpeechNotSupported);
        return;
    }
    String error;
    DictationRecognizer* recognizer = DictationRecognizer::Create(self, confidenceLevel, topic, error);
    // The text is judged before the pointer, so a creation that reports an error never enters the
    // table.
    if (!error.Empty())
    {
        const std::string text = error.CStr();
        RaiseSorviException("%s", text.c_str());
        return;
    }
    if (recognizer != nullptr)
        *handle = DictationHandles().Add(recognizer);
}
void DictationRecognizer_Start(int64_t handle)
{
    DictationRecognizer* recognizer = Dictation(handle);
    String error;
    // Start answers false on failure and leaves the reason in the error text, which is raised.
    // With a dead handle the test stops at the null check and nothing is raised.
    if (recognizer != nullptr && !recognizer->Start(error))
    {
        const std::string text = error.CStr();
        RaiseSorviException("%s", text.c_str());
    }
}
void DictationRecognizer_Stop(int64_t handle)
{
    if (DictationRecognizer* recognizer = Dictation(handle))
        recognizer->Stop();
}
int32_t DictationRecognizer_GetStatus(int64_t handle)
{
    DictationRecognizer* recognizer = Dictation(handle);
    return recognizer != nullptr ? recognizer->GetStatus() : 0;
}
float DictationRecognizer_GetAutoSilenceTimeoutSeconds(int64_t handle)
{
    DictationRecognizer* recognizer = Dictation(handle);
    // The 0 of a dead handle is a fallback, not a timeout read from a recogniser.
    return recognizer != nullptr ? recognizer->GetAutoSilenceTimeoutSeconds() : 0.0f;
}
void DictationRecognizer_SetAutoSilenceTimeoutSeconds(int64_t handle, float seconds)
{
    if (DictationRecognizer* recognizer = Dictation(handle))
        recognizer->SetAutoSilenceTimeoutSeconds(seconds);
}
float DictationRecognizer_GetInitialSilenceTimeoutSeconds(int64_t handle)
{
    DictationRecognizer* recognizer = Dictation(handle);
    return recognizer != nullptr ? recognizer->GetInitialSilenceTimeoutSeconds() : 0.0f;
}
void DictationRecognizer_SetInitialSilenceTimeoutSeconds(int64_t handle, float seconds)
{
    if (DictationRecognizer* recognizer = Dictation(handle))
        recognizer->SetInitialSilenceTimeoutSeconds(seconds);
}
void DictationRecognizer_Destroy(int64_t handle)
{
    // The cast relies on the dictation table holding dictation recognisers only, which
    // DictationRecognizer_INTERNAL_CALL_Create keeps true as the one place that adds to it.
    if (auto* recognizer = static_cast<DictationRecognizer*>(DictationHandles().Remove(handle)))
        recognizer->Destroy();
}
void DictationRecognizer_DestroyThreaded(int64_t handle)
{
    if (auto* recognizer = static_cast<DictationRecognizer*>(DictationHandles().Remove(handle)))
        recognizer->DestroyThreaded();
}
