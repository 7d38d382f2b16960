#pragma once

#include <cstdint>
#include <utility>

#include "Runtime/AnimationData/AnimationCurves.h"
#include "Runtime/AnimationData/AnimationEvent.h"
#include "Runtime/AnimationData/BlobAllocator.h"
#include "Runtime/AnimationData/ClipMuscleConstant.h"
#include "Runtime/AnimationData/GenericBinding.h"
#include "Runtime/Animation/Clips/Motion.h"
#include "Runtime/Animation/Clips/UserListSeam.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Foundation/Serialize/TransferVector.h"

class BackLinkedList;

// The legacy states playing a clip; their type belongs to the legacy
// animation module, which fills and reads the list.
struct AttachedLegacyStates
{
    DynamicArray<void*> states{kMemAnimation};
};

class AnimationClip;
// Installed by the legacy animation module: keeps the states playing a clip
// in step with it (a null clip: the clip goes away). Without it a changed
// clip tells no legacy state.
class LegacyClipChangedInterface
{
public:
    virtual void OnClipChanged(AnimationClip* clip, AttachedLegacyStates& states) = 0;

protected:
    ~LegacyClipChangedInterface() = default;
};

class NullLegacyClipChangedInterface final : public LegacyClipChangedInterface
{
public:
    void OnClipChanged(AnimationClip* clip, AttachedLegacyStates& states) override
    {
        (void)clip;
        (void)states;
    }
};

Seam<LegacyClipChangedInterface>& LegacyClipChangedSeam();

// Appends to destination a copy of every source curve cut to [begin, end],
// re-timed to start at 0, wrapping Once, with a closing loop key when asked.
void CopyCurvesInRange(const TransferVector<QuaternionCurve>& source, TransferVector<QuaternionCurve>& destination,
                       float begin, float end, float sampleRate, bool addLoopFrame);
void CopyCurvesInRange(const TransferVector<Vector3Curve>& source, TransferVector<Vector3Curve>& destination,
                       float begin, float end, float sampleRate, bool addLoopFrame);
void CopyCurvesInRange(const TransferVector<FloatCurve>& source, TransferVector<FloatCurve>& destination, float begin,
                       float end, float sampleRate, bool addLoopFrame);

// The statistics report of a list of clips (null entries count as clips
// without curves): their counts summed, in three lines.
String GetClipListStatsText(AnimationClip* const* clips, size_t count);

// An animation: editable curve lists that the legacy Animation component
// plays, events, and the compiled runtime blob with its bindings that the
// Animator evaluates.
class AnimationClip : public Motion
{
    SORVI_DECLARE_OBJECT_CLASS(AnimationClip, Motion)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    static void RegisterClass(TypeRegistry& registry);

    // The option that leaves compressed rotation data out of a transfer.
    static constexpr uint32_t kTransferSkipCompressedRotations = 0x2000000;

    AnimationClip(MemoryLabel label, ObjectCreationMode mode);
    ~AnimationClip() override;

    // Leaves its users' lists on the main thread (the memory may be freed
    // later on the batch-delete thread).
    void BeforeDestroy() override;
    void OnCreatedOrLoaded(AwakeMode mode) override;
    void SetName(const char* name) override;
    // The muscle clip's stop time less its start time; 0 without one.
    float GetLength() const override
    {
        return m_MuscleClip != nullptr ? m_MuscleClip->m_StopTime - m_MuscleClip->m_StartTime : 0.0f;
    }
    Vector3f GetAverageSpeed() const override;
    float GetAverageAngularSpeed() const override
    {
        return m_MuscleClip != nullptr ? m_MuscleClip->m_AverageAngularSpeed : 0.0f;
    }
    bool IsLooping() const override { return m_MuscleClip != nullptr && m_MuscleClip->m_LoopTime; }
    DynamicArray<int32_t> CollectAnimationClips() const override;
    bool IsLegacy() const override { return m_Legacy; }
    void SetLegacy(bool legacy) { m_Legacy = legacy; }

    // (start, stop), cached until the next change.
    std::pair<float, float> GetRange();
    // The end of the range: how long the curves play from time 0.
    float GetRangeStop() { return GetRange().second; }
    float GetSampleRate() const { return m_SampleRate; }
    void SetSampleRate(float rate);
    int32_t GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int32_t mode) { m_WrapMode = mode; }
    const AABB& GetBounds() const { return m_Bounds; }
    void SetBounds(const AABB& bounds) { m_Bounds = bounds; }
    // No runtime data, or runtime data that animates no value.
    bool IsEmpty() const { return m_MuscleClip == nullptr || m_MuscleClip->m_ValueArrayDeltaCount == 0; }
    // Each quaternion curve's keys are turned into the hemisphere of their
    // predecessor (curves without keys or with infinite ends stay as they
    // are); then the legacy states are told.
    void EnsureQuaternionContinuity();

    // Drops the runtime data (unless the clip has no curves to rebuild it
    // from), tells the users, invalidates the range and the legacy states.
    void ClipWasModified();
    bool HasEditableCurves() const;
    void CleanupRuntimeData();

    // Adds, replaces, merges or (curve null) removes the curve of one property.
    void SetCurve(const char* path, const TypeDescriptor* type, int32_t scriptInstanceID, const char* attribute,
                  const AnimationCurve* curve);
    void ClearCurves();
    void SetEvents(const AnimationEvent* events, size_t count);
    // Inserts before the events at the same time or later; a move of the
    // clip's end tells the users and the legacy states.
    void AddEventInternal(const AnimationEvent& event);
    const TransferVector<AnimationEvent>& GetEvents() const { return m_Events; }

    // A float curve or binding drives a humanoid value beyond the motion and root.
    bool IsHumanMotion() const;
    ClipStats GetStats() const;

    TransferVector<QuaternionCurve>& GetRotationCurves() { return m_RotationCurves; }
    TransferVector<Vector3Curve>& GetEulerCurves() { return m_EulerCurves; }
    TransferVector<Vector3Curve>& GetPositionCurves() { return m_PositionCurves; }
    TransferVector<Vector3Curve>& GetScaleCurves() { return m_ScaleCurves; }
    TransferVector<FloatCurve>& GetFloatCurves() { return m_FloatCurves; }
    TransferVector<PPtrCurve>& GetPPtrCurves() { return m_PPtrCurves; }
    bool IsCompressed() const { return m_Compressed; }
    // One compressed curve per rotation curve; a curve starting before time 0
    // is reported once per call.
    void CompressRotationCurves(TransferVector<CompressedAnimationCurve>& output) const;
    void DecompressRotationCurves(const TransferVector<CompressedAnimationCurve>& compressed);
    void SetCompressed(bool compressed) { m_Compressed = compressed; }

    const ClipMuscleConstant* GetMuscleClip() const { return m_MuscleClip; }
    // Authoring: replaces the runtime blob by a copy of constant and the
    // bindings of its curves, then tells the users. False when the copy
    // fails or is not a valid clip (the clip is then without one).
    bool SetMuscleClip(const ClipMuscleConstant& constant, const AnimationClipBindingConstant& bindings);
    uint32_t GetMuscleClipSize() const { return m_MuscleClipSize; }
    ChainedBlockAllocator& GetClipAllocator() { return m_ClipAllocator; }
    AnimationClipBindingConstant& GetBindingConstant() { return m_ClipBindingConstant; }
    AttachedLegacyStates& GetAttachedStates() { return m_AttachedStates; }
    // The clip's user list (null while no user lists exist).
    BackLinkedList* GetUsers();

private:
    template <class TransferFunction> void TransferRotationCurves(TransferFunction& transfer);
    template <class TransferFunction> void FinishRead(TransferFunction& transfer, bool blobRead);
    void InvalidateRange();
    void NotifyUsers();
    void CallLegacyHook();
    void RenameRootMotionCurves();
    void Refuse(const char* reason);

    ChainedBlockAllocator m_ClipAllocator;
    AttachedLegacyStates m_AttachedStates;
    float m_SampleRate = 60.0f;
    bool m_Compressed = false;
    bool m_UseHighQualityCurve = true;
    int32_t m_WrapMode = 0;
    TransferVector<QuaternionCurve> m_RotationCurves;
    TransferVector<Vector3Curve> m_EulerCurves;
    TransferVector<Vector3Curve> m_PositionCurves;
    TransferVector<Vector3Curve> m_ScaleCurves;
    TransferVector<FloatCurve> m_FloatCurves;
    TransferVector<PPtrCurve> m_PPtrCurves;
    TransferVector<AnimationEvent> m_Events;
    bool m_Legacy = false;
    ClipMuscleConstant* m_MuscleClip = nullptr;
    uint32_t m_MuscleClipSize = 0;
    AnimationClipBindingConstant m_ClipBindingConstant;
    std::pair<float, float> m_CachedRange;
    AABB m_Bounds;
    AssetUserList m_Users{this};
    bool m_CompressedRotationFault = false;
};
