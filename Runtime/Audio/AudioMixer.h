// Mixer assets: the mixer with its compiled constant, its group tree and its
// snapshots. Groups and snapshots are matched to the constant by GUID, and
// snapshots also by the CRC-32 of their name.
#pragma once

#include "Runtime/AnimationData/BlobAllocator.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/mixer/AudioMixerConstant.h"
#include "Runtime/Audio/mixer/AudioMixerRuntime.h"
#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Utilities/GUID.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"

class AudioMixer;

class AudioMixerGroup : public NamedObject
{
    SORVI_DECLARE_OBJECT_CLASS(AudioMixerGroup, NamedObject)
    SORVI_DECLARE_OBJECT_SERIALIZE()

public:
    AudioMixerGroup(MemoryLabel label, ObjectCreationMode mode);
    void OnCreatedOrLoaded(AwakeMode awakeMode) override;
    static void RegisterClass(TypeRegistry& registry);

    AudioMixer* GetAudioMixer() const { return m_AudioMixer.Resolve(); }

    DynamicArray<PPtr<AudioMixerGroup>> m_Children{kMemDynamicArray};
    PPtr<AudioMixer> m_AudioMixer;
    GUID m_GroupID;
};

class AudioMixerSnapshot : public NamedObject
{
    SORVI_DECLARE_OBJECT_CLASS(AudioMixerSnapshot, NamedObject)
    SORVI_DECLARE_OBJECT_SERIALIZE()

public:
    AudioMixerSnapshot(MemoryLabel label, ObjectCreationMode mode);
    void OnCreatedOrLoaded(AwakeMode awakeMode) override;
    static void RegisterClass(TypeRegistry& registry);

    AudioMixer* GetAudioMixer() const { return m_AudioMixer.Resolve(); }

    PPtr<AudioMixer> m_AudioMixer;
    GUID m_SnapshotID;
};

class AudioMixer : public NamedObject, public AudioListMember
{
    SORVI_DECLARE_OBJECT_CLASS(AudioMixer, NamedObject)
    SORVI_DECLARE_OBJECT_SERIALIZE()

public:
    AudioMixer(MemoryLabel label, ObjectCreationMode mode);
    ~AudioMixer() override;
    void Reset() override;
    void CheckConsistency() override;
    void OnCreatedOrLoaded(AwakeMode awakeMode) override;
    void BeforeDestroy() override;
    static void RegisterClass(TypeRegistry& registry);

    // The constant, null until loaded; an invalid one was refused at load.
    const AudioMixerConstant* GetMixerConstant() const { return m_MixerConstant; }
    // The player never builds a constant.
    AudioMixerConstant* GenerateConstant() { return nullptr; }
    // Takes a constant from its binary form (as the tools that write mixers
    // make it), checked as a loaded one is; false when it was refused.
    bool ReadConstantFromBinary(const uint8_t* bytes, size_t size);
    // The snapshot's index in the constant by its name; 0 (logged) when the
    // name is not there or there is no constant.
    int GetSnapshotIndex(const AudioMixerSnapshot* snapshot);
    int GetStartSnapshotIndex();
    // The first of m_Snapshots whose name equals the text exactly.
    AudioMixerSnapshot* FindSnapshot(const char* name) const;

    // The run time, built on first use; false when audio is off or there is
    // no constant.
    bool EnsureRuntime();
    const AudioMixerRuntime* GetRuntime() const { return m_Runtime; }
    // The group's kit channel group, "MuteGroup" for a muted group, null
    // when the mixer has no run time or does not know the group.
    FMOD::ChannelGroup* GetGroupChannelGroup(const GUID& groupGUID);
    // The master channel group under the output group's channel group, or
    // under the manager's "FX_UseVol".
    void ConnectToOutput();
    // Refused (logged) when it would route the mixer into itself.
    void SetOutputAudioMixerGroup(AudioMixerGroup* group);
    void ApplyMuteSolo();
    void ApplyEffectBypass();
    void Update(float deltaTime);
    // Resumes this mixer and every mixer it outputs into.
    void WakeOutputChain();
    // Gives up the run time and the constant, and the same for every mixer
    // that outputs into this one.
    void ReleaseRuntime();
    // The run time's kit objects go (the kit is closing); rebuilt on use.
    void ReleaseKitObjects() override;

    void TransitionToSnapshot(AudioMixerSnapshot* snapshot, float time);
    void SetCurrentSnapshot(AudioMixerSnapshot* snapshot) { TransitionToSnapshot(snapshot, 0.0f); }
    void TransitionToSnapshots(AudioMixerSnapshot* const* snapshots, const float* weights, int count, float time);
    bool SetFloat(const char* name, float value);
    bool ClearFloat(const char* name);
    bool GetFloat(const char* name, float* value);
    void ResetExposedParameters();
    void ResetToStartSnapshot();
    // The groups whose path ("/Master/Music/...") contains the text, a group
    // before its children.
    void FindMatchingGroups(const char* subPath, DynamicArray<AudioMixerGroup*>& result);

    PPtr<AudioMixerGroup> m_MasterGroup;
    DynamicArray<PPtr<AudioMixerSnapshot>> m_Snapshots{kMemDynamicArray};
    PPtr<AudioMixerSnapshot> m_StartSnapshot;
    PPtr<AudioMixerGroup> m_OutputGroup;
    float m_SuspendThreshold = -80.0f;
    bool m_EnableSuspend = true;
    int m_UpdateMode = 0;

private:
    // The constant is made from the blob allocator; reading starts it over.
    void CreateEmptyConstant();
    void FreeConstant();
    template <class TransferFunction> void TransferConstant(TransferFunction& transfer);
    // The constant's record through the transfer with the blob allocator;
    // false when its data did not fit.
    template <class TransferFunction> bool TransferConstantRecord(TransferFunction& transfer);
    // Reads a fresh constant and keeps it only when it is usable.
    template <class TransferFunction> bool ReadConstant(TransferFunction& transfer);

    // The exposed parameter's index; -1 without audio, without a run time
    // (logged) or for an unknown name (warned).
    int FindExposed(const char* name);
    void DestroyRuntime();

    ChainedBlockAllocator m_BlobAllocator;
    AudioMixerConstant* m_MixerConstant = nullptr;
    AudioMixerRuntime* m_Runtime = nullptr;
    bool m_ReportedNotInitialized = false;
};
