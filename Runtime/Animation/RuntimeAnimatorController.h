#pragma once

#include <algorithm>
#include <cstdint>

#include "Runtime/Animation/UserListSeam.h"
#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"

class AnimationClip;
class BlobAllocator;
class MonoBehaviour;
struct AnimationSetBindings;
struct ControllerConstant;
struct ValueArrayConstant;

// Which state machine behaviours belong to a state of a layer.
struct StateKey
{
    uint32_t m_StateID = 0;
    int32_t m_LayerIndex = 0;

    static const char* GetTypeString() { return "StateKey"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StateID, "m_StateID");
        transfer.Transfer(m_LayerIndex, "m_LayerIndex");
    }
    bool operator<(const StateKey& other) const
    {
        return m_StateID != other.m_StateID ? m_StateID < other.m_StateID : m_LayerIndex < other.m_LayerIndex;
    }
    bool operator==(const StateKey& other) const
    {
        return m_StateID == other.m_StateID && m_LayerIndex == other.m_LayerIndex;
    }
};

struct StateRange
{
    uint32_t m_StartIndex = 0;
    uint32_t m_Count = 0;

    static const char* GetTypeString() { return "StateRange"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StartIndex, "m_StartIndex");
        transfer.Transfer(m_Count, "m_Count");
    }
};

struct StateBehaviourRangeEntry
{
    StateKey first;
    StateRange second;

    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

// The ranges, kept sorted by key (stored as a "map").
struct StateBehaviourRanges
{
    DynamicArray<StateBehaviourRangeEntry> entries{kMemAnimation};
};

template <> struct SerializeTraits<StateBehaviourRanges>
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kIsCompound = true;
    static const char* GetTypeString() { return "map"; }
    template <class TransferFunction> static void Transfer(StateBehaviourRanges& data, TransferFunction& transfer);
};

struct StateMachineBehaviourVectorDescription
{
    StateBehaviourRanges m_StateMachineBehaviourRanges;
    DynamicArray<uint32_t> m_StateMachineBehaviourIndices{kMemAnimation};

    static const char* GetTypeString() { return "StateMachineBehaviourVectorDescription"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StateMachineBehaviourRanges, "m_StateMachineBehaviourRanges");
        transfer.Transfer(m_StateMachineBehaviourIndices, "m_StateMachineBehaviourIndices");
    }
    // The range of a state of a layer; null when it has none.
    const StateRange* Find(uint32_t stateID, int32_t layerIndex) const;
    void Clear();
};

// A clip of a controller and the clip an override controller plays instead.
struct AnimationClipOverride
{
    PPtr<AnimationClip> m_OriginalClip;
    PPtr<AnimationClip> m_OverrideClip;
};

// The base of what an Animator or a controller playable runs. Its users are
// told "OnDidModifyAnimatorController" before it goes; it is a user of each
// of its clips.
class RuntimeAnimatorController : public NamedObject
{
    SORVI_DECLARE_OBJECT_CLASS(RuntimeAnimatorController, NamedObject)
    SORVI_DECLARE_OBJECT_SERIALIZE()

public:
    static void RegisterClass(TypeRegistry& registry);

    RuntimeAnimatorController(MemoryLabel label, ObjectCreationMode mode);
    ~RuntimeAnimatorController() override;

    void BeforeDestroy() override;

    virtual ControllerConstant* GetControllerConstant(bool forceBuild = false) = 0;
    virtual const AnimationSetBindings* GetAnimationSetBindings() = 0;
    virtual const DynamicArray<PPtr<AnimationClip>>& GetAnimationClips() = 0;
    virtual String GetStringFromID(uint32_t id) const = 0;
    virtual const DynamicArray<PPtr<MonoBehaviour>>& GetBehaviours() const = 0;
    virtual const StateMachineBehaviourVectorDescription& GetBehaviourVectorDescription() const = 0;
    virtual bool GetMultiThreadedStateMachine() const = 0;
    // The clips played instead of the controller's own; null in the base.
    virtual const DynamicArray<AnimationClipOverride>* GetOverrides() const { return nullptr; }
    virtual void RegisterAsClipUser();
    // The instance ids of the clip list, in order.
    virtual DynamicArray<int32_t> CopyAnimationClipIDs() = 0;

    UserList* GetUsers() { return m_Users.Get(); }
    UserList* GetClipLinks() { return m_ClipLinks.Get(); }
    void NotifyUsers();

protected:
    AssetUserList m_Users{this};
    AssetUserList m_ClipLinks{this};
};

template <class TransferFunction> void RuntimeAnimatorController::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

template <class TransferFunction>
void SerializeTraits<StateBehaviourRanges>::Transfer(StateBehaviourRanges& data, TransferFunction& transfer)
{
    transfer.TransferSTLStyleArray(data.entries, kNoTransferMetaFlags);
    // Lookups are binary searches: stored entries are put in key order.
    if constexpr (TransferFunction::IsReading())
        std::stable_sort(data.entries.begin(), data.entries.end(),
                         [](const StateBehaviourRangeEntry& a, const StateBehaviourRangeEntry& b)
                         { return a.first < b.first; });
}
