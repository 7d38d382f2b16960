#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Playables/Playable.h"

class PlayableGraph;
class PlayableOutput;

// A consumer's per-group work: called once with every output that asked
// for it in that group.
using PlayableEvaluationCallback = void (*)(const DynamicArray<PlayableOutput*>& outputs);

struct PlayableEvaluationCallbackRequest
{
    PlayableEvaluationCallback callback;
    int32_t group;
};

enum PlayableOutputKind : int32_t
{
    kAnimationOutputKind = 0,
    kAudioOutputKind = 1,
    kScriptOutputKind = 3,
};

// A graph output: the source playable a consumer system pulls from.
class PlayableOutput
{
public:
    PlayableOutput(PlayableGraph* graph, uint32_t nameHash);
    virtual ~PlayableOutput();
    PlayableOutput(const PlayableOutput&) = delete;
    PlayableOutput& operator=(const PlayableOutput&) = delete;

    // Returns the handle node and drops the user data.
    virtual void Release();
    virtual int32_t GetKind() const = 0;
    virtual void CollectEvaluationCallbacks(DynamicArray<PlayableEvaluationCallbackRequest>& requests) = 0;
    // Null clears; a playable of another kind than 3 or the output's is refused.
    virtual bool SetSourcePlayable(Playable* playable);
    virtual void OnSourceTreeChanged() = 0;

    PlayableOutputHandle GetHandle();
    PlayableGraph* GetGraph() const { return m_Graph; }
    // Null when the source handle is stale; the live form also when the
    // source is marked for destruction.
    Playable* GetSourcePlayable() const;
    Playable* GetLiveSourcePlayable() const;
    const PlayableHandle& GetSourceHandle() const { return m_Source; }
    float GetWeight() const { return m_Weight; }
    void SetWeight(float weight) { m_Weight = weight; }
    uint32_t GetNameHash() const { return m_NameHash; }
    int32_t GetSourceInputPort() const { return m_SourceInputPort; }
    void SetSourceInputPort(int32_t port) { m_SourceInputPort = port; }
    int32_t GetReferenceObject() const { return m_ReferenceObject; }
    void SetReferenceObject(int32_t instanceID) { m_ReferenceObject = instanceID; }
    ScriptingObjectPtr GetUserData() const { return m_UserData.GetTarget(); }
    void SetUserData(ScriptingObjectPtr data);
    uint64_t GetSourceHash() const { return m_SourceHash; }
    void SetSourceHash(uint64_t hash) { m_SourceHash = hash; }
    bool IsDirty() const { return m_Dirty; }
    void SetDirty(bool dirty) { m_Dirty = dirty; }

    PlayableListNode m_GraphLink; // in the graph's output list

protected:
    void StoreSource(Playable* playable);

    PlayableHandleNode* m_HandleNode = nullptr;
    PlayableGraph* m_Graph;
    PlayableHandle m_Source;
    float m_Weight = 1.0f;
    uint64_t m_SourceHash = 0;
    bool m_Dirty = false;
    uint32_t m_NameHash;
    int32_t m_SourceInputPort = 0;
    int32_t m_ReferenceObject = 0;
    ManagedHandle m_UserData;
};

inline PlayableOutput* OutputFromGraphLink(ListNode* link)
{
    return static_cast<PlayableOutput*>(static_cast<PlayableListNode*>(link)->owner);
}

// A script output: its source tree gets ProcessFrame once per frame in group 2.
class ScriptPlayableOutput final : public PlayableOutput
{
public:
    using PlayableOutput::PlayableOutput;
    int32_t GetKind() const override { return kScriptOutputKind; }
    void CollectEvaluationCallbacks(DynamicArray<PlayableEvaluationCallbackRequest>& requests) override;
    void OnSourceTreeChanged() override {}
};

// The ProcessFrame walk of script outputs (the callback of group 2).
void ProcessScriptOutputs(const DynamicArray<PlayableOutput*>& outputs);
