#pragma once

#include <cstdint>
#include <limits>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Memory/ListNode.h"
#include "Runtime/Foundation/Scripting/ManagedHandle.h"
#include "Runtime/Foundation/Scripting/ScriptingTypes.h"
#include "Runtime/Foundation/Threads/LockFreeStack.h"
#include "Runtime/Playables/PlayableHandle.h"

class Playable;
class PlayableGraph;

// A list link that knows the object it is embedded in.
struct PlayableListNode : ListNode
{
    void* owner = nullptr;
};

// One port: the playable at its other end and the port's weight.
struct PlayablePortEntry
{
    float weight = 0.0f;
    Playable* playable = nullptr;
};

// The inputs (sources) and outputs (consumers) of one playable. Records come
// in five size classes, k holding 4 << k ports in both arrays, and are pooled
// per class by the registry.
struct PlayablePorts : LockFreeNode
{
    static constexpr int kClassCount = 5;

    DynamicArray<PlayablePortEntry> inputs;
    DynamicArray<PlayablePortEntry> outputs;
    int sizeClass = 0;

    // A record of the class with both arrays empty (from the pool, or new
    // with the pool-ran-dry flag raised).
    static PlayablePorts* Acquire(int sizeClass);
    // Back to its class's pool.
    static void ReleaseRecord(PlayablePorts* ports);
    // A record of the next class holding both arrays (the old one is
    // released); a class-4 record doubles its arrays in place instead.
    static PlayablePorts* Grow(PlayablePorts* ports);
    // At frame start, after a pool ran dry: every empty class that has made
    // records makes as many again.
    static void RefillPools();
};

// The frame information of one walk (see PlayableGraph::PrepareFrame).
enum PlayableEvaluationType : int32_t
{
    kEvaluateFrame = 0,
    kEvaluateGraphStart = 1,
    kEvaluateGraphStop = 2,
    kEvaluateManual = 3,
    kEvaluateGraphDestroy = 4,
};

struct PlayableFrameData
{
    uint64_t frameId = 0;
    double deltaTime = 0.0;
    double time = 0.0;
    ScriptingObjectPtr outputUserData = nullptr;
    float effectiveWeight = 1.0f;
    float weight = 1.0f;
    float effectiveSpeed = 1.0f;
    int32_t effectivePlayState = 1;
    int32_t evaluationType = kEvaluateFrame;
};

// The frame data scripts receive (a value type of the engine assembly).
struct ScriptFrameData
{
    uint64_t frameId;
    double deltaTime;
    float weight;
    float effectiveWeight;
    float effectiveSpeed;
    int32_t flags; // bit 0 manual evaluation, bit 1 time discontinuity
};

struct PlayableVisit
{
    PlayableFrameData* data = nullptr;
    Playable* playable = nullptr;
    Playable* parent = nullptr;
    float weight = 1.0f;
};

enum PlayableKind : int32_t
{
    kAnimationPlayableKind = 0,
    kScriptPlayableKind = 3,
};

enum PlayableCapability : uint32_t
{
    kPlayableInputsFixed = 1u << 0,
    kPlayableWeightsFixed = 1u << 1,
    kPlayableNotDestroyable = 1u << 2,
};

enum PlayableStateFlag : uint32_t
{
    kPlayableMarkedForDestroy = 1u << 0,
    kPlayableTimeSet = 1u << 1,
    kPlayablePropagateSetTime = 1u << 2,
    kPlayableGraphStartReported = 1u << 3,
    kPlayableGraphStopReported = 1u << 4,
    kPlayableDone = 1u << 5,
    kPlayableTimeDiscontinuity = 1u << 6,
};

enum PlayablePlayState : int32_t
{
    kPlayablePaused = 0,
    kPlayablePlaying = 1,
};

// A node of a playable graph. Playables belong to their graph; scripts reach
// them only through handles.
class Playable
{
public:
    // Kind 0 animation, 3 script; a script instance (or a class to make one
    // of) becomes the playable's script object.
    explicit Playable(int32_t kind);
    virtual ~Playable();
    Playable(const Playable&) = delete;
    Playable& operator=(const Playable&) = delete;

    // The script object, or a new instance of the class, becomes the
    // script instance; its callbacks are resolved when first needed.
    void Init(ScriptingClassPtr scriptClass, ScriptingObjectPtr instance);

    virtual bool CanRunInJob() const;
    virtual void SetInputWeight(int index, float weight);
    virtual float GetInputWeight(int index) const;
    virtual void PrepareFrame(const PlayableVisit& visit);
    virtual void SetDuration(double duration) { m_Duration = duration; }
    virtual double GetDuration() const { return m_Duration; }
    virtual void SetTime(double time);
    virtual double GetTime() const { return m_Time; }
    virtual void SetPlayState(int32_t state) { m_PlayState = state; }
    virtual int32_t GetPlayState() const { return m_PlayState; }
    virtual void PropagateToInputs(int32_t a, int32_t b, int32_t c);
    virtual void ProcessFrame(const PlayableVisit& visit, ScriptingObjectPtr userData);
    virtual ScriptingClassPtr GetScriptClass() const;
    virtual bool IsOfType(ScriptingClassPtr klass) const;
    virtual void PlayStateChangedHook(int32_t) {}
    virtual void Release();
    virtual void AdvanceTime(double delta);
    virtual bool ConnectInput(Playable* source, int port);
    virtual bool ConnectOutput(Playable* consumer, int port);
    virtual void DisconnectInputPort(int port);
    virtual void DisconnectOutputPort(int port);

    // The handle, making the node on first use.
    PlayableHandle GetHandle();

    // Resizes a port array in place; dropped ports are disconnected at
    // their other end first, new ports have weight 0 and no playable.
    void SetInputCount(int count);
    void SetOutputCount(int count);
    int GetInputCount() const { return int(m_Ports->inputs.Size()); }
    int GetOutputCount() const { return int(m_Ports->outputs.Size()); }
    Playable* GetInput(int index) const;
    Playable* GetOutput(int index) const;
    const PlayablePortEntry& GetInputPort(int index) const { return m_Ports->inputs[size_t(index)]; }
    // Clears the first output port pointing at consumer, without logging.
    void ClearOutputPortTo(const Playable* consumer);
    // Empties every input port holding source.
    void ClearInputPortsFrom(const Playable* source);
    // Empties an output port (-1 is port 0) whatever it holds.
    void ClearOutputPort(int port);

    // Script side.
    ScriptingObjectPtr GetScriptInstance() const { return m_ScriptInstance.GetTarget(); }
    void SetScriptInstance(ScriptingObjectPtr instance);
    bool HasScriptInstance() const { return !m_ScriptInstance.IsEmpty(); }

    // The play-state and graph start/stop reports of one visit.
    void UpdatePlayState(const PlayableVisit& visit);
    void NotifyGraphStart();
    void NotifyGraphStop();
    void SendDestroy();

    int32_t GetKind() const { return m_Kind; }
    uint32_t GetCapabilities() const { return m_Capabilities; }
    void SetCapabilities(uint32_t bits) { m_Capabilities = bits; }
    bool CanChangeInputs() const { return (m_Capabilities & kPlayableInputsFixed) == 0; }
    bool CanSetWeights() const { return (m_Capabilities & kPlayableWeightsFixed) == 0; }
    bool CanDestroy() const { return (m_Capabilities & kPlayableNotDestroyable) == 0; }
    uint32_t GetFlags() const { return m_Flags; }
    bool HasFlag(uint32_t flag) const { return (m_Flags & flag) != 0; }
    void SetFlag(uint32_t flag, bool on) { m_Flags = on ? (m_Flags | flag) : (m_Flags & ~flag); }
    bool IsMarkedForDestroy() const { return HasFlag(kPlayableMarkedForDestroy); }
    PlayableGraph* GetGraph() const { return m_Graph; }
    void SetGraph(PlayableGraph* graph) { m_Graph = graph; }
    double GetSpeed() const { return m_Speed; }
    void SetSpeed(double speed) { m_Speed = speed; }
    void SetTimeWrapMode(int32_t mode) { m_TimeWrapMode = mode; }
    uint64_t GetLastVisitedFrame() const { return m_LastVisitedFrame; }
    void SetLastVisitedFrame(uint64_t frame) { m_LastVisitedFrame = frame; }
    uint64_t GetSubtreeHash() const { return m_SubtreeHash; }
    void SetSubtreeHash(uint64_t hash) { m_SubtreeHash = hash; }

    PlayableListNode m_GraphLink; // in the owning graph's playable list

protected:
    // Grows the port record until both arrays hold count ports.
    void EnsurePortCapacity(size_t count);
    // Invokes one of the six script callbacks (index in the callback entry).
    void InvokeScriptCallback(int which, const PlayableVisit* visit, ScriptingObjectPtr userData, int32_t state);

    PlayablePorts* m_Ports;
    uint64_t m_LastVisitedFrame = ~uint64_t(0);
    double m_Time = 0.0;
    double m_PreviousTime = 0.0;
    double m_Duration = std::numeric_limits<double>::max();
    double m_Speed = 1.0;
    int32_t m_PlayState = kPlayablePlaying;
    int32_t m_LastReportedPlayState = -1;
    int32_t m_Kind;
    PlayableHandleNode* m_HandleNode = nullptr;
    int16_t m_CallbackReference = 0;
    uint64_t m_SubtreeHash = 0;
    ManagedHandle m_ScriptInstance;
    uint32_t m_Capabilities = 0;
    PlayableGraph* m_Graph = nullptr;
    uint32_t m_Flags = 0;
    int32_t m_TimeWrapMode = 2;
};

// The playable whose graph link this is.
inline Playable* PlayableFromGraphLink(ListNode* link)
{
    return static_cast<Playable*>(static_cast<PlayableListNode*>(link)->owner);
}
