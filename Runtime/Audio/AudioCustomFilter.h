#pragma once

#include <atomic>
#include <vector>

#include "Runtime/Audio/Kit/Kit.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"

class AudioListener;
class AudioSource;
class MonoBehaviour;
class ScriptAudioBufferPool;

// A script behaviour's "OnAudioFilterRead" as a kit DSP: every block the DSP
// reads goes through the script (on the kit's mixer thread) and the script's
// samples are written back. The behaviour owns the filter; sources and
// listeners place its DSP like a built-in filter's.
class AudioCustomFilter
{
public:
    explicit AudioCustomFilter(MonoBehaviour& behaviour);
    virtual ~AudioCustomFilter();
    AudioCustomFilter(const AudioCustomFilter&) = delete;
    AudioCustomFilter& operator=(const AudioCustomFilter&) = delete;

    static AudioCustomFilter* Create(MonoBehaviour& behaviour);

    // Creates the DSP (bypassed until the behaviour's enabled state is
    // applied) unless audio is off; captures the scripting domain.
    void Init();
    FMOD::DSP* GetOrCreateDSP();
    FMOD::DSP* GetDSP() const { return m_DSP; }
    // Stops the source playing the DSP (with its one-shots) and releases it.
    void Release();
    // The kit closes: the DSP is gone with it, nothing is stopped.
    void ForgetDSP() { m_DSP = nullptr; }
    // Bypass follows the behaviour: bypassed while it is disabled.
    void SetBypass(bool bypass);
    MonoBehaviour& GetBehaviour() const { return m_Behaviour; }

    static FMOD::RESULT ReadCallback(FMOD::DSP_STATE* state, float* in, float* out, unsigned int length, int inChannels,
                                     int outChannels);

    ScriptingDomainPtr m_ScriptDomain = nullptr;
    FMOD::DSP* m_DSP = nullptr;
    std::atomic<bool> m_InCallback{false};
    bool m_SavedBypassState = false;
    AudioSource* m_OwnerSource = nullptr;
    AudioListener* m_OwnerListener = nullptr;

private:
    // One block, at most the filter buffer's capacity: false when the
    // script could not run or raised an exception.
    bool FilterChunk(ScriptAudioBufferPool& pool, const float* in, float* out, size_t count, int channels);

    MonoBehaviour& m_Behaviour;
    ScriptingMethod m_Method;
    ScriptAudioBufferPool* m_Pool = nullptr;
    // The behaviour's enabled state as the mixer thread sees it.
    std::atomic<bool> m_Enabled{false};
};

// The text both sources and listeners report for a script filter the other
// one already uses.
extern const char kCustomFilterOwnedByListenerMessage[];

// The script filter DSP of a component (a script behaviour with
// "OnAudioFilterRead"), created with `create` when missing; null otherwise.
AudioCustomFilter* GetCustomFilterOfComponent(class Component& component, bool create);
// Built-in and script filters of the game object give up their DSPs.
void ReleaseAudioFiltersOfGameObject(class GameObject& gameObject);

// Every live filter, for the manager's kit close and reload.
std::vector<AudioCustomFilter*>* GetAudioCustomFilters(); // null without the module
