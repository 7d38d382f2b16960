#pragma once

#include <cstdint>

#include <set>

#include "Runtime/Animation/Animator/GenericAnimationBindingCache.h"
#include "Runtime/Animation/Legacy/AnimationState.h"
#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"

class AnimationClip;
class Transform;
class GameObject;
class Renderer;
struct FloatCurve;

// The legacy animation component: a default clip and the clips it can play,
// with the wrap mode given to new states, whether it plays automatically,
// whether it animates in the physics step and its culling type.
// Serialized (version 3): the Behaviour fields, m_Animation, m_Animations,
// m_WrapMode, m_PlayAutomatically, m_AnimatePhysics, align, m_CullingType.
// At run time it plays its clips through one AnimationState per clip (plus
// queued clones), stepped from the player loop by the legacy update lists.
class Animation : public Behaviour
{
    SORVI_DECLARE_OBJECT_CLASS(Animation, Behaviour)
    SORVI_DECLARE_OBJECT_SERIALIZE()

public:
    static void RegisterClass(TypeRegistry& registry);

    Animation(MemoryLabel label, ObjectCreationMode mode);
    ~Animation() override;

    // Joins or leaves the update list; in play mode, plays the default clip
    // when it plays automatically.
    void OnCreatedOrLoaded(AwakeMode mode) override;
    // Drops the states and destroys the clips AddClip made.
    void BeforeDestroy() override;
    void AddToManager() override { JoinUpdateList(); }
    void RemoveFromManager() override { LeaveUpdateList(); }
    void JoinUpdateList();
    void LeaveUpdateList();

    enum CullingType : int32_t
    {
        kCullingAlwaysAnimate = 0,
        kCullingBasedOnRenderers = 1,
    };

    int32_t GetDefaultClipID() const { return m_Animation.GetInstanceID(); }
    const DynamicArray<PPtr<AnimationClip>>& GetClips() const { return m_Animations; }
    int32_t GetWrapMode() const { return m_WrapMode; }
    bool GetPlayAutomatically() const { return m_PlayAutomatically; }
    void SetPlayAutomatically(bool value) { m_PlayAutomatically = value; }
    bool GetAnimatePhysics() const { return m_AnimatePhysics; }
    int32_t GetCullingType() const { return m_CullingType; }

    // A pending play: started by the update once the states before it end.
    struct QueuedPlay
    {
        int32_t playMode = 0;
        float fadeLength = 0.0f;
        AnimationState* state = nullptr;
    };
    // The intrusive link of the legacy update lists.
    struct UpdateListNode
    {
        UpdateListNode* next = nullptr;
        UpdateListNode* previous = nullptr;
        Animation* owner = nullptr;
    };

    // One animated property. Types 1 local position, 2 local rotation, 3 local
    // scale, 4 local Euler rotation in degrees (target is the transform);
    // 5 float field, 6 bool field, 7 game object active state, 9 reference
    // field (written through the field binding); from 10 up a material
    // property of the renderer, packed as by BindLegacyMaterialAttribute.
    struct BoundCurve
    {
        Transform* target = nullptr;
        Object* object = nullptr;
        PPtr<Object> objectReference;
        uint32_t type = 0;
        int32_t materialIndex = 0;
        BoundValue field;
    };

    // Binds the curves of every state's clip to the properties under this
    // component; curves whose path names no transform, or whose property is
    // not found, are dropped.
    void RebuildBoundCurves();
    const DynamicArray<BoundCurve>& GetBoundCurves() const { return m_BoundCurves; }

    // Playback by name.
    bool Play(const char* name, int32_t playMode);
    void CrossFade(const char* name, float fadeLength, int32_t playMode);
    void Blend(const char* name, float targetWeight, float fadeLength);
    AnimationState* CrossFadeQueued(const char* name, float fadeLength, int32_t queueMode, int32_t playMode);
    bool PlayDefaultAnimation(int32_t playMode);
    bool IsPlayingByName(const char* name);
    void RewindByName(const char* name);
    void StopByName(const char* name);
    AnimationState* GetState(const char* name);
    // Playback by state.
    void CrossFadeState(AnimationState* state, float fadeLength, int32_t playMode, bool removeQueued);
    void BlendState(AnimationState* state, float targetWeight, float fadeLength);
    AnimationState* QueueCrossFade(AnimationState* state, float fadeLength, int32_t queueMode, int32_t playMode);
    AnimationState* CloneForQueue(AnimationState* state);
    AnimationClip* CheckLegacyClip(AnimationClip* clip);
    void BuildAnimationStates();
    void StopAllStates();
    // Stops every state and drops the bound curves (rebuilt on the next sample).
    void Stop();
    // Removes the clips of that name (or that clip) and their states.
    void RemoveClip(const char* name);
    void RemoveClip(AnimationClip* clip);

    // Adds the clip under a name (frames [first, last] cut from it when a
    // range or a loop frame is given) and gives it a new state.
    void AddClip(AnimationClip* clip, const char* name, int firstFrame, int lastFrame, bool addLoopFrame);
    void AddClip(AnimationClip* clip, const char* name);
    // Destroys the clips AddClip made (each through the checked destroy, so
    // one that may not be destroyed stays, with its message) and forgets them.
    void ReleaseOwnedObjects();
    const DynamicArray<int32_t>& GetOwnedObjects() const { return m_CreatedClips; }
    // Writes the states' current times onto the targets without advancing.
    void Sample();

    // Properties.
    void SetClip(AnimationClip* clip);
    void SetAnimatePhysics(bool animatePhysics);
    void SetWrapMode(int32_t mode);
    // 2 and 3 are read as BasedOnRenderers; changing the type moves the
    // component between renderer culling and the update lists.
    void SetCullingType(int32_t type);
    // Renderer-visibility culling: the renderers under the transform, depth
    // first, tell the component when they become visible, invisible or go.
    void RegisterVisibilityCallbacks(Transform& transform);
    void UnregisterVisibilityCallbacks();
    void CheckRendererVisibleState();
    static void OnRendererVisibilityEvent(void* userData, Object* object, int eventType);
    bool IsVisible() const { return m_Visible; }
    const DynamicArray<Renderer*>& GetRegisteredRenderers() const { return m_Renderers; }
    void SetClips(const DynamicArray<PPtr<AnimationClip>>& clips) { m_Animations = clips; }
    int GetClipCount() const { return static_cast<int>(m_Animations.Size()); }
    bool IsPlaying() const;
    void Rewind();
    void SyncLayer(int32_t layer) { m_SyncLayers.insert(layer); }

    // The per-frame step: layer sync, state steps, queue drain and sample.
    void UpdateAnimation(double time);
    void SampleInternal();

    const DynamicArray<AnimationState*>& GetStateList() const { return m_States; }
    const DynamicArray<QueuedPlay>& GetQueue() const { return m_Queue; }
    UpdateListNode& GetUpdateListNode() { return m_UpdateNode; }
    uint32_t GetDirtyMask() const { return m_DirtyMask; }
    // States taken by the last sample's fast path; 0 after a rebuild or when
    // too many were active for it.
    int32_t GetActiveStateCount() const { return m_ActiveStateCount; }

private:
    void SyncLayerTimes(int32_t layer);
    void RegisterFromOwnTransform();
    // Registers on the renderers under the own transform and takes their
    // visibility, without touching the update lists.
    void RegisterRenderersOfOwnTransform();
    bool AnyRegisteredRendererVisible() const;
    // Joins the update list and, when that made it join while playing, runs
    // the update at once so the first visible frame is posed.
    void JoinAndCatchUp();
    void DrainQueue(bool& needsSample);
    void RemainingTimes(int32_t layer, double& all, double& sameLayer) const;
    void SortStates();
    void SampleBoundCurves();
    void DeleteAllStates();
    // Deletes a state and its queue entries (the caller removes it from the list).
    void DeleteState(AnimationState* state);
    template <class ClipTest, class StateTest> void RemoveClipWhere(ClipTest clipTest, StateTest stateTest);
    bool OwnsState(const AnimationState* state) const;

    bool BoundTargetsValid() const;
    // The fast path: up to 32 active states, with a mask per bound curve of
    // the cached states that animate it. False when more states are active.
    bool RebuildActiveStateCache();
    void BlendActiveStates();
    void BlendAllStates();
    void ApplyAdditiveStates();
    void SendTransformChanges();

    DynamicArray<AnimationState*> m_States{kMemAnimation};
    DynamicArray<int32_t> m_CreatedClips{kMemAnimation};
    DynamicArray<BoundCurve> m_BoundCurves{kMemAnimation};
    DynamicArray<Transform*> m_AffectedTransforms{kMemAnimation};
    DynamicArray<QueuedPlay> m_Queue{kMemAnimation};
    std::set<int32_t> m_SyncLayers;
    UpdateListNode m_UpdateNode;
    uint32_t m_DirtyMask = 0;
    static constexpr int32_t kActiveStateCacheSize = 32;
    AnimationState* m_ActiveStates[kActiveStateCacheSize] = {};
    DynamicArray<uint32_t> m_ActiveMasks{kMemAnimation};
    int32_t m_ActiveStateCount = 0;
    bool m_Visible = false;
    DynamicArray<Renderer*> m_Renderers{kMemAnimation};

    PPtr<AnimationClip> m_Animation;
    DynamicArray<PPtr<AnimationClip>> m_Animations{kMemAnimation};
    int32_t m_WrapMode = 0;
    bool m_PlayAutomatically = true;
    bool m_AnimatePhysics = false;
    int32_t m_CullingType = kCullingAlwaysAnimate;
};

// The normalised weight of each state on one bound curve: higher layers take
// up to their full weight, lower layers share what is left.
void ComputeCurveStateWeights(AnimationState* const* states, size_t count, size_t entry, float* weights);

// The bound-curve key of a transform curve: the path and attribute hashes
// and the Transform type id combined, never 0 or 1.
uint32_t ComputeLegacyCurveKey(const char* path, const char* attribute);

// Parses a material attribute: "[index].name.c", "name.c" or "name", where
// c picks a colour or vector component (r/x 0, g/y 1, b/z 2, a/w 3; "r" only
// as the last character) or a texture's scale and offset component ("s" or
// "o", then "x" as the last character for the first of the pair). The bind
// word holds the kind in bits 0-3 (10 float, 11 colour or vector component,
// 12 scale-and-offset component), the property id in bits 4-27 and the
// component in bits 28-31. False when the text does not parse.
bool BindLegacyMaterialAttribute(const char* attribute, uint32_t& bindType, int32_t& materialIndex);

// Binds a float curve's property below the root (a field, a game object's
// active state or a renderer's material property); false when not found.
bool BindLegacyFloatCurve(Transform& root, const FloatCurve& curve, Animation::BoundCurve& entry);
// Writes a value to a bound float curve's property; false when nothing was
// written.
bool WriteLegacyBoundFloat(const Animation::BoundCurve& entry, float value);

// Samples the clip's legacy curves at the wrapped time onto the hierarchy
// under the game object.
void SampleAnimation(GameObject& gameObject, AnimationClip& clip, float time, int32_t wrapMode);
