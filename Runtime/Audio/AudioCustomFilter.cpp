#include "Runtime/Audio/AudioCustomFilter.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/ScriptAudioBufferPool.h"
#include "Runtime/Foundation/Memory/LabelledObject.h"
#include "Runtime/Foundation/Threads/CurrentThread.h"
#include "Runtime/Mono/Behaviours/MonoBehaviour.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Scripts/MonoScriptCache.h"
#include "Runtime/Objects/GameObject.h"

const char kCustomFilterOwnedByListenerMessage[] =
    "GameObject has both an AudioSource and an AudioListener attached. While built-in filters like lowpass are "
    "instantiated separately, the custom script DSP filter components may only be used by either the AudioSource or "
    "AudioListener at a time. In this case it was attached to the AudioListener first, so it remains connected to "
    "this.";

namespace
{
void Pass(const float* in, float* out, size_t count)
{
    if (in != out)
        std::memmove(out, in, count * sizeof(float));
}
} // namespace

AudioCustomFilter::AudioCustomFilter(MonoBehaviour& behaviour) : m_Behaviour(behaviour)
{
    if (const MonoScriptCache* cache = behaviour.GetScriptCache())
        m_Method = cache->GetMethod(kSlotAudioFilterRead);
    m_Enabled.store(behaviour.GetEnabled(), std::memory_order_relaxed);
    if (std::vector<AudioCustomFilter*>* filters = GetAudioCustomFilters())
        filters->push_back(this);
}

AudioCustomFilter::~AudioCustomFilter()
{
    Release();
    if (std::vector<AudioCustomFilter*>* filters = GetAudioCustomFilters())
        filters->erase(std::remove(filters->begin(), filters->end(), this), filters->end());
}

AudioCustomFilter* AudioCustomFilter::Create(MonoBehaviour& behaviour)
{
    AudioCustomFilter* filter = NewLabelled<AudioCustomFilter>(kMemAudio, behaviour);
    filter->Init();
    return filter;
}

void AudioCustomFilter::Init()
{
    AudioManager* manager = GetAudioManager();
    if (manager != nullptr && !manager->IsAudioDisabled() && manager->GetFMODSystem() != nullptr && m_DSP == nullptr)
    {
        // The script's arrays exist before the mixer thread asks for them;
        // they outlive the kit system that runs the callbacks.
        m_Pool = manager->GetScriptBuffers();
        FMOD::DSP_DESCRIPTION dspdesc{};
        dspdesc.read = &AudioCustomFilter::ReadCallback;
        dspdesc.userdata = this;
        FMOD::DSP* dsp = nullptr;
        const FMOD::RESULT result = manager->GetFMODSystem()->createDSP(&dspdesc, &dsp);
        CheckFMODResultAs(result, "GetAudioManager().GetFMODSystem()->createDSP(&dspdesc, &m_DSP)");
        if (result == FMOD::OK && dsp != nullptr)
        {
            m_DSP = dsp;
            CheckFMODResult(m_DSP->setBypass(true));
            // Made after the behaviour was enabled: its state applies now.
            if (m_Enabled.load(std::memory_order_relaxed))
                CheckFMODResult(m_DSP->setBypass(false));
        }
    }
    m_ScriptDomain = ScriptingDomainGet();
}

FMOD::DSP* AudioCustomFilter::GetOrCreateDSP()
{
    if (m_DSP == nullptr)
        Init();
    return m_DSP;
}

void AudioCustomFilter::SetBypass(bool bypass)
{
    m_Enabled.store(!bypass, std::memory_order_relaxed);
    if (m_DSP != nullptr)
        CheckFMODResult(m_DSP->setBypass(bypass));
}

void AudioCustomFilter::Release()
{
    if (m_DSP == nullptr)
        return;
    if (AudioSource* source = m_OwnerSource)
    {
        m_OwnerSource = nullptr;
        source->Stop(true);
    }
    // Release waits for a block being mixed, so no callback runs past it.
    CheckFMODResult(m_DSP->release());
    m_DSP = nullptr;
    m_OwnerListener = nullptr;
}

bool AudioCustomFilter::FilterChunk(ScriptAudioBufferPool& pool, const float* in, float* out, size_t count,
                                    int channels)
{
    ScriptingArrayPtr array = pool.GetFilterBuffer(count);
    ScriptingObjectPtr instance = m_Behaviour.GetInstance();
    if (array == nullptr || instance == nullptr || m_Method.IsNull())
        return false;
    float* data = static_cast<float*>(ScriptingArrayElementPtr(array, 0, sizeof(float)));
    std::memcpy(data, in, count * sizeof(float));
    ManagedCall call;
    call.InitForObject(instance, m_Method);
    call.AddObject(reinterpret_cast<ScriptingObjectPtr>(array));
    call.AddInt(channels);
    call.contextInstanceID = m_Behaviour.GetInstanceID();
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception);
    if (exception != nullptr)
        return false;
    std::memcpy(out, data, count * sizeof(float));
    return true;
}

FMOD::RESULT AudioCustomFilter::ReadCallback(FMOD::DSP_STATE* state, float* in, float* out, unsigned int length,
                                             int inChannels, int)
{
    const size_t count = size_t(length) * size_t(std::max(inChannels, 0));
    AudioCustomFilter* filter = nullptr;
    if (state == nullptr || state->instance == nullptr ||
        state->instance->getUserData(reinterpret_cast<void**>(&filter)) != FMOD::OK || filter == nullptr ||
        !filter->m_Enabled.load(std::memory_order_relaxed))
    {
        // A disabled behaviour's block passes as it came.
        Pass(in, out, count);
        return FMOD::OK;
    }
    ScriptAudioBufferPool* pool = filter->m_Pool;
    if (pool == nullptr || inChannels <= 0)
    {
        Pass(in, out, count);
        return FMOD::OK;
    }
    filter->m_InCallback.store(true, std::memory_order_relaxed);
    {
        ScopedScriptThreadAttach attach(filter->m_ScriptDomain);
        CriticalSection& lock = pool->GetFilterLock();
        lock.Lock();
        // A block longer than the array is served in whole frames that fit.
        const size_t chunk = pool->GetFilterCapacity() / size_t(inChannels) * size_t(inChannels);
        bool ran = chunk > 0;
        for (size_t done = 0; ran && done < count; done += chunk)
        {
            const size_t part = std::min(chunk, count - done);
            ran = filter->FilterChunk(*pool, in + done, out + done, part, inChannels);
        }
        lock.Unlock();
        // After an exception (or without a script to run) the block is silent.
        if (!ran)
            std::fill(out, out + count, 0.0f);
    }
    filter->m_InCallback.store(false, std::memory_order_relaxed);
    return FMOD::OK;
}

AudioCustomFilter* GetCustomFilterOfComponent(Component& component, bool create)
{
    MonoBehaviour* behaviour = ObjectCast<MonoBehaviour>(&component);
    if (behaviour == nullptr)
        return nullptr;
    void* filter = create ? behaviour->GetOrCreateAudioCustomFilter() : behaviour->GetAudioCustomFilter();
    return static_cast<AudioCustomFilter*>(filter);
}

void ReleaseAudioFiltersOfGameObject(GameObject& gameObject)
{
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component* component = gameObject.GetComponentAtIndex(i);
        if (AudioFilter* filter = ObjectCast<AudioFilter>(component))
            filter->ReleaseDSP();
        else if (AudioCustomFilter* custom =
                     component != nullptr ? GetCustomFilterOfComponent(*component, false) : nullptr)
            custom->Release();
    }
}
