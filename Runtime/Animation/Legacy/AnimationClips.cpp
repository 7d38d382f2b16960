// Adding clips to a legacy Animation, sampling it without advancing time,
// and sampling a clip onto a game object without any component.
#include <climits>
#include <cmath>
#include <cstring>

#include "Runtime/Animation/Legacy/Animation.h"
#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Foundation/Math/Rotations.h"
#include "Runtime/Objects/CloneObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Shell/Objects/DestroyObjects.h"

namespace
{
// Returns a renamed clone, or null when cloning gives no clip. The source is left untouched, and
// the caller must see to the clone's destruction.
AnimationClip* CutClip(AnimationClip& source, const char* name, int firstFrame, int lastFrame, bool addLoopFrame,
                       bool ranged)
{
    AnimationClip* copy = ObjectCast<AnimationClip>(CloneObject(&source));
    if (copy == nullptr)
        return nullptr;
    copy->SetName(name);
    if (ranged || addLoopFrame)
    {
        // Frames become seconds: at 30 frames a second, 15 to 45 is 0.5 to 1.5. Bounds given in
        // reverse are swapped.
        float begin = firstFrame / source.GetSampleRate();
        float end = lastFrame / source.GetSampleRate();
        if (begin > end)
            std::swap(begin, end);
        // The clone arrives with every source curve, so these are cleared before the cut ranges
        // are copied in from the source.
        copy->ClearCurves();
        const float rate = source.GetSampleRate();
        CopyCurvesInRange(source.GetRotationCurves(), copy->GetRotationCurves(), begin, end, rate, addLoopFrame);
        CopyCurvesInRange(source.GetEulerCurves(), copy->GetEulerCurves(), begin, end, rate, addLoopFrame);
        CopyCurvesInRange(source.GetPositionCurves(), copy->GetPositionCurves(), begin, end, rate, addLoopFrame);
        CopyCurvesInRange(source.GetScaleCurves(), copy->GetScaleCurves(), begin, end, rate, addLoopFrame);
        CopyCurvesInRange(source.GetFloatCurves(), copy->GetFloatCurves(), begin, end, rate, addLoopFrame);
        copy->ClipWasModified();
    }
    return copy;
}

// Guards the evaluation: a curve without keys has no first key to look at, and only the first and
// last key times are checked for being finite.
template <class CurveList> bool Sampleable(const CurveList& curve)
{
    if (curve.curve.GetKeyCount() == 0)
        return false;
    const auto& keys = curve.curve.GetKeys();
    return std::isfinite(keys[0].time) && std::isfinite(keys[keys.Size() - 1].time);
}

// An empty path means the root itself; for others the result can be null, and the samplers below
// then skip the curve.
Transform* Target(Transform& root, const String& path)
{
    return path.Empty() ? &root : root.Find(path.CStr());
}
} // namespace

void Animation::AddClip(AnimationClip* clip, const char* name)
{
    // The two extreme values mark an open range, which the other overload takes as "no cut".
    AddClip(clip, name, INT_MIN, INT_MAX, false);
}

void Animation::AddClip(AnimationClip* clip, const char* name, int firstFrame, int lastFrame, bool addLoopFrame)
{
    clip = CheckLegacyClip(clip);
    if (clip == nullptr)
        return;
    const bool ranged = firstFrame != INT_MIN || lastFrame != INT_MAX;
    // A clip that already has the name and needs no cutting is used directly, shared with its
    // other users. Otherwise a copy is made, so that the given clip is neither renamed nor cut.
    if (ranged || addLoopFrame || std::strcmp(clip->GetName(), name) != 0)
    {
        clip = CutClip(*clip, name, firstFrame, lastFrame, addLoopFrame, ranged);
        if (clip == nullptr)
            return;
        // Remembered by id so that ReleaseOwnedObjects can destroy it later; a clip used directly
        // is not recorded.
        m_CreatedClips.PushBack(clip->GetInstanceID());
    }
    bool replaced = false;
    for (PPtr<AnimationClip>& entry : m_Animations)
    {
        AnimationClip* existing = entry.Resolve();
        if (existing != nullptr && std::strcmp(existing->GetName(), name) == 0)
        {
            // The first entry of that name is replaced in place and keeps its index. The clip it
            // held is not destroyed here.
            entry = PPtr<AnimationClip>(clip);
            replaced = true;
            break;
        }
    }
    if (!replaced)
        m_Animations.PushBack(PPtr<AnimationClip>(clip));
    // Without existing states there is none to replace, so only the clip list changes.
    if (m_States.Empty())
        return;
    m_DirtyMask |= 1;
    for (size_t i = 0; i < m_States.Size(); ++i)
        if (std::strcmp(m_States[i]->m_Name.CStr(), name) == 0)
        {
            // DeleteState frees the state and its queue entries but leaves the list to its caller,
            // hence the erase. The active count is cleared because the cache may still point at
            // the freed state.
            DeleteState(m_States[i]);
            m_States.Erase(i);
            m_ActiveStateCount = 0;
            break;
        }
    AnimationState* state = new AnimationState();
    const TimeManager* time = GetTimeManager();
    // The clip's own wrap mode wins unless it is 0: a clip with 0 on a component with 2 starts
    // with 2.
    const int32_t wrap = clip->GetWrapMode() != 0 ? clip->GetWrapMode() : m_WrapMode;
    state->Init(name, clip, time != nullptr ? time->GetCurTime() : 0.0, wrap, false);
    m_States.PushBack(state);
}

void Animation::BeforeDestroy()
{
    Super::BeforeDestroy();
    // Leaving the update list and the renderer callbacks comes first, so neither can reach the
    // component while its states go. The clips are destroyed last, after the states that refer to
    // them.
    LeaveUpdateList();
    UnregisterVisibilityCallbacks();
    DeleteAllStates();
    m_BoundCurves.Clear();
    ReleaseOwnedObjects();
}

void Animation::ReleaseOwnedObjects()
{
    // The list is taken first: a destroy may reach back into this component.
    DynamicArray<int32_t> owned(kMemAnimation);
    owned.Swap(m_CreatedClips);
    for (int32_t id : owned)
    {
        Object* clip = Object::FindByInstanceID(id);
        // A clip that is not in memory is loaded by its id first, so that the checked destroy has
        // an object to work on.
        DestroyObjectChecked(clip != nullptr ? clip : Object::LoadByInstanceID(id), false);
    }
}

void Animation::Sample()
{
    bool needsSample = false;
    for (AnimationState* state : m_States)
    {
        // One enabled state with a clip and a weight above the threshold is enough to sample. The
        // loop still visits the rest, because every state's change mask must be moved to
        // m_DirtyMask.
        if (state->m_Clip != nullptr && state->IsEnabled() && state->m_Weight > kLegacyWeightEpsilon)
            needsSample = true;
        m_DirtyMask |= state->m_ChangeMask;
        state->m_ChangeMask = 0;
    }
    if (needsSample)
        SampleInternal();
}

void SampleAnimation(GameObject& gameObject, AnimationClip& clip, float time, int32_t wrapMode)
{
    Transform* root = gameObject.GetTransform();
    if (root == nullptr)
        return;
    const std::pair<float, float> range = clip.GetRange();
    const float t = WrapTime(time, range.first, range.second, wrapMode);
    // An Animator samples the clip's runtime data at the unwrapped time.
    if (Animator* animator = gameObject.FindComponent<Animator>();
        animator != nullptr && animator->SampleClip(clip, time))
        return;
    // Rotation curves come before Euler curves, so where both drive one transform the Euler result
    // stands.
    for (const QuaternionCurve& curve : clip.GetRotationCurves())
        if (Transform* target = Sampleable(curve) ? Target(*root, curve.path) : nullptr)
        {
            const Quaternionf q = curve.curve.EvaluateClamp(t);
            // The evaluated components need not form a unit quaternion, so they are divided by
            // their length: (0, 0, 0, 0.5) becomes w = 1. A length near zero would blow up the
            // division and gives the identity instead.
            const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
            target->SetLocalRotationNoNotify(length < 0.00001f
                                                 ? Quaternionf(0, 0, 0, 1)
                                                 : Quaternionf(q.x / length, q.y / length, q.z / length, q.w / length));
        }
    for (const Vector3Curve& curve : clip.GetEulerCurves())
        if (Transform* target = Sampleable(curve) ? Target(*root, curve.path) : nullptr)
            target->SetLocalRotationNoNotify(EulerToQuaternion(curve.curve.EvaluateClamp(t) * 0.01745329238474369f, 4));
    for (const Vector3Curve& curve : clip.GetPositionCurves())
        if (Transform* target = Sampleable(curve) ? Target(*root, curve.path) : nullptr)
            target->SetLocalPositionNoNotify(curve.curve.EvaluateClamp(t));
    for (const Vector3Curve& curve : clip.GetScaleCurves())
        if (Transform* target = Sampleable(curve) ? Target(*root, curve.path) : nullptr)
            target->SetLocalScaleNoNotify(curve.curve.EvaluateClamp(t));
    for (const FloatCurve& curve : clip.GetFloatCurves())
    {
        Animation::BoundCurve entry;
        // A fresh entry for each curve keeps one binding from leaking into the next; a curve that
        // finds no property is skipped without stopping the others.
        if (!Sampleable(curve) || !BindLegacyFloatCurve(*root, curve, entry))
            continue;
        WriteLegacyBoundFloat(entry, curve.curve.EvaluateClamp(t));
        if (entry.type == 5 || entry.type == 6)
            entry.object->OnCreatedOrLoaded(16); // the fields were animated
    }
    // The setters used above do not notify, so the pending changes are sent once here, after all
    // curves have been written.
    root->FlushPendingMessages();
}
