#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Audio/Kit/Kit.h"
#include "Runtime/Foundation/Files/StreamedResource.h"
#include "Runtime/Foundation/Memory/ListNode.h"

class SampleClip;
class SoundChannel;
class SoundChannelInstance;
class SoundManager;

// A counted block that outlives its target: handles hold counts on it, the
// target holds one of its own and clears the target pointer when it goes.
// The block frees itself when the last count is dropped.
struct WeakInstanceRef
{
    std::atomic<int> count{1};
    void* target = nullptr;

    static WeakInstanceRef* Create(void* target);
    void Retain() { count.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    int GetCount() const { return count.load(std::memory_order_acquire); }
};

// The user data the engine attaches to kit sounds and channels: a type tag
// (the CRC-32 of the type's signature), the object and the signature text.
struct SoundUserDataGeneric
{
    uint32_t tag = 0;
    void* object = nullptr;
    const char* signature = nullptr;

    template <class T> static const char* GetUserDataString();
    template <class T> static uint32_t GetTag();
    template <class T> void Set(T* target)
    {
        tag = GetTag<T>();
        object = target;
        signature = GetUserDataString<T>();
    }
    // The object a kit user-data pointer names, or null when the record is
    // missing, of another type or empty.
    template <class T> static T* Resolve(void* userData)
    {
        const SoundUserDataGeneric* record = static_cast<const SoundUserDataGeneric*>(userData);
        if (record == nullptr || record->tag != GetTag<T>() || record->object == nullptr)
            return nullptr;
        return static_cast<T*>(record->object);
    }
};

// A list link that knows the object it belongs to.
template <class T> struct OwnedListNode : ListNode
{
    T* owner = nullptr;
};

// A list of owned links (a sentinel node).
template <class T> class OwnedList
{
public:
    OwnedList() { m_Root.InitSentinel(); }
    OwnedList(const OwnedList&) = delete;
    OwnedList& operator=(const OwnedList&) = delete;
    bool Empty() const { return m_Root.next == &m_Root; }
    void PushBack(OwnedListNode<T>& node) { node.InsertBefore(m_Root); }
    T* First() const { return Empty() ? nullptr : static_cast<OwnedListNode<T>*>(m_Root.next)->owner; }
    bool Contains(const ListNode& node) const
    {
        for (const ListNode* at = m_Root.next; at != &m_Root; at = at->next)
            if (at == &node)
                return true;
        return false;
    }
    // Calls f on every owner; f may unlink the node it is given.
    template <class F> void ForEach(F&& f)
    {
        for (ListNode* at = m_Root.next; at != &m_Root;)
        {
            ListNode* next = at->next;
            f(*static_cast<OwnedListNode<T>*>(at)->owner);
            at = next;
        }
    }
    int Count() const
    {
        int n = 0;
        for (const ListNode* at = m_Root.next; at != &m_Root; at = at->next)
            ++n;
        return n;
    }
    void Clear()
    {
        while (!Empty())
            m_Root.next->RemoveFromList();
    }

private:
    ListNode m_Root;
};

namespace SoundHandleShared
{
enum LoadState
{
    kLoadNone = 0,
    kLoadingBase = 1,
    kLoadingSubsound = 2,
    kLoaded = 3,
    kLoadFailed = 4,
};
}

enum SoundHandleFlags : unsigned
{
    kSoundShared = 1u << 0,
    kSoundInstancePerChannel = 1u << 1,
};

// What a handle offers about its sound. Every operation accepts a null
// object (an empty handle).
class SoundHandleAPI
{
public:
    SoundHandleShared::LoadState GetLoadState() const;
    unsigned GetLengthPCM() const;
    float GetLengthMS() const;
    int GetNumChannels() const;
    float GetFrequency() const;
    // Sample data of a loaded, non-streamed sound, in sample frames.
    bool SetData(const float* data, unsigned frames, unsigned offset);
    bool GetData(float* data, unsigned frames, unsigned offset) const;
};

// A counted reference to a sound instance (or empty).
class SoundHandle
{
public:
    class Instance;

    SoundHandle() = default;
    explicit SoundHandle(Instance* instance);
    SoundHandle(const SoundHandle& other);
    SoundHandle& operator=(const SoundHandle& other);
    ~SoundHandle();

    SoundHandleAPI* operator->() const;
    Instance* GetInstance() const;
    bool IsValid() const { return GetInstance() != nullptr; }
    void Release() { *this = SoundHandle(); }
    SoundChannel CreateChannel(bool paused);
    bool operator==(const SoundHandle& other) const { return m_Ref == other.m_Ref; }

private:
    WeakInstanceRef* m_Ref = nullptr;
};

class SoundHandle::Instance : public SoundHandleAPI
{
public:
    Instance();
    ~Instance();

    FMOD::RESULT UpdateLoadState();
    void Dispose();
    void ReleaseIfNotReferenced();
    SoundChannel CreateChannel(SoundHandle& handle, bool paused);
    SampleClip* GetClip() const { return m_ClipRef != nullptr ? static_cast<SampleClip*>(m_ClipRef->target) : nullptr; }

    OwnedListNode<Instance> m_Node;
    SoundUserDataGeneric m_UserData;
    int m_SubsoundIndex = -1;
    OwnedList<SoundChannelInstance> m_Channels;
    FMOD::Sound* m_FSB = nullptr;
    FMOD::Sound* m_Sound = nullptr;
    SoundHandleShared::LoadState m_LoadState = SoundHandleShared::kLoadNone;
    unsigned m_Mode = 0;
    WeakInstanceRef* m_ClipRef = nullptr;
    unsigned m_Flags = 0;
    StreamedResource m_Resource;
    OwnedList<SoundChannelInstance> m_PendingChannels;
    // The ring of instances made for the same clip.
    Instance* m_SiblingPrev = this;
    Instance* m_SiblingNext = this;
    int m_PollCount = 0;
    WeakInstanceRef* m_Ref = nullptr;
    bool m_Disposed = false;

    void JoinSiblings(Instance& other);
    void LeaveSiblings();
};

// The owner of every kit sound the engine creates.
class SoundManager
{
public:
    SoundManager();
    ~SoundManager();

    SoundHandle GetHandle(const StreamedResource& resource, int subsoundIndex, unsigned mode, unsigned flags,
                          SampleClip* clip, bool forceNew = false);
    SoundHandle GetHandleFromFMODSound(SoundHandle::Instance* instance, unsigned flags, SampleClip* clip);
    FMOD::RESULT CreateSoundInternal(const char* name, unsigned mode, FMOD::CREATESOUNDEXINFO* exinfo, SoundHandle& out,
                                     unsigned flags, SampleClip* clip);
    SoundHandle IntegrateFMODSound(SoundHandle::Instance* instance, const StreamedResource& resource, unsigned flags,
                                   int subsoundIndex, SoundHandleShared::LoadState state);
    void Update();
    void UpdateChannels();
    void FlushDisposedSounds();
    void DisposeSound(SoundHandle::Instance* instance);
    void UnloadClip(SampleClip& clip);
    void RegisterModifiedClip(SampleClip& clip);
    void UnregisterModifiedClip(SampleClip& clip);
    void OnExitPlayMode();
    // The exit-play-mode callback: the running sound manager's OnExitPlayMode.
    static void OnExitPlayModeStatic();

    OwnedList<SoundChannelInstance>& GetAllChannels() { return m_AllChannels; }
    int GetDisposedCount() const { return m_DisposedSounds.Count(); }

private:
    friend class SoundHandle::Instance;
    void StartPendingChannels(SoundHandle::Instance& instance);

    OwnedList<SoundChannelInstance> m_AllChannels;
    OwnedList<SoundHandle::Instance> m_LoadingSounds;
    OwnedList<SoundHandle::Instance> m_LoadedSounds;
    OwnedList<SoundHandle::Instance> m_DisposedSounds;
    OwnedList<SampleClip> m_ModifiedClips;
    int m_StatLoading = 0;
    int m_StatLoaded = 0;
    int m_StatDisposed = 0;
    int m_StatDisposedLoading = 0;
};

// The sound manager of the running kit system, or null.
SoundManager* GetSoundManager();
void SetSoundManager(SoundManager* manager);

// Creates a kit sound into a new instance (the one place that creates kit
// sounds). Length and offset are the resource's byte region.
FMOD::RESULT CreateFMODSound(SoundHandle::Instance** out, const char* name, unsigned mode, SampleClip* clip,
                             uint64_t length, uint64_t fileOffset, FMOD::CREATESOUNDEXINFO* exinfo);

// Sample values between floats and a kit PCM format (PCM8, PCM16, PCM24 or
// PCMFLOAT): floats are scaled, truncated toward zero and saturated to the
// format's range; read back, integers are scaled to [-1, 1). Reading another
// format logs "Conversion from this format NOT supported" and writes nothing.
void ConvertFromFloat(int format, const float* first, const float* last, void* destination);
void ConvertToFloat(int format, const uint8_t* first, const uint8_t* last, float* destination);
