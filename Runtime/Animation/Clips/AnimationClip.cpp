/*
 * Keeps an animation in two forms, editable curve lists and a compiled muscle clip with its
 * bindings, and keeps both in step with the cached time range and with whoever plays the clip.
 * Edits such as SetCurve, SetSampleRate and ClearCurves end in ClipWasModified, which drops
 * outdated compiled data, messages the user list, resets the range and calls the legacy seam.
 * Loading goes through Transfer: its reading side clears the runtime data, reads the fields in a
 * fixed order and lets FinishRead accept the result or pass it to Refuse. The free functions cut
 * curve lists to a time range and match property names to curve records.
 */
#include "Runtime/Animation/Clips/AnimationClip.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/AnimationData/BlobCopy.h"
#include "Runtime/AnimationData/ControllerBlob.h"
#include "Runtime/AnimationEvaluation/GenericCurveNames.h"
#include "Runtime/Animation/Clips/UserListSeam.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/VectorCurves.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Hashing/CRC32.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Transform/Transform.h"

SORVI_DEFINE_SEAM(LegacyClipChangedSeam, LegacyClipChangedInterface, NullLegacyClipChangedInterface, Animation,
                  kRequired)

namespace
{

// How a failed read shows depends on the reader: a type tree read reports corruption itself, the
// others are judged by whether their cached reader went out of bounds.
template <class TransferFunction> bool StreamIsCorrupt(TransferFunction& transfer)
{
    if constexpr (IsTypeTreeReadTransfer<TransferFunction>())
        return transfer.IsCorrupt();
    else
        return transfer.GetCachedReader().IsOutOfBounds();
}

constexpr int32_t kScriptWrapOnce = 1;

bool StartsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool Equals(const String& a, const char* b)
{
    return std::strcmp(a.CStr(), b) == 0;
}

// One family of transform curves SetCurve can reach.
struct VectorFamily
{
    // Both spellings are listed because matching starts at the first letter, so "localPosition"
    // would not match "m_LocalPosition".
    const char* names[2];
    // Also the limit for ComponentOf: the letter w is accepted with 4 components and refused with
    // 3.
    int components;
    // The error text is prefix, attribute, suffix, used when a removal names less than the whole
    // curve.
    const char* removalPrefix;
    const char* removalSuffix;
};

const VectorFamily kRotationFamily = {{"m_LocalRotation", "localRotation"},
                                      4,
                                      "Can't remove individual animation rotation curve ",
                                      " you must remove the entire animation curve with m_LocalRotation."};
const VectorFamily kEulerFamily = {{"m_LocalEuler", "localEuler"},
                                   3,
                                   "Can't remove individual rotation animation curve ",
                                   " you must remove the entire animation curve with m_LocalEuler."};
const VectorFamily kPositionFamily = {{"m_LocalPosition", "localPosition"},
                                      3,
                                      "Can't remove individual position animation curve ",
                                      " you must remove the entire animation curve with m_LocalPosition."};
const VectorFamily kScaleFamily = {{"m_LocalScale", "localScale"},
                                   3,
                                   "Can't remove individual scale animation curve ",
                                   " you must remove the entire animation curve with m_LocalScale."};

// A prefix test, so "m_LocalPosition.x" and "localEulerAngles.y" both find their family. SetCurve
// picks the curve list with it.
bool BeginsWithFamily(const char* attribute, const VectorFamily& family)
{
    return StartsWith(attribute, family.names[0]) || StartsWith(attribute, family.names[1]);
}

// The full name has to match. This separates removing a whole curve ("m_LocalScale") from removing
// one component ("m_LocalScale.x"), which SetCurve refuses.
bool IsFamilyName(const char* attribute, const VectorFamily& family)
{
    return std::strcmp(attribute, family.names[0]) == 0 || std::strcmp(attribute, family.names[1]) == 0;
}

// The component of the attribute's last letter; -1 when it names none.
int ComponentOf(const char* attribute, int components)
{
    const size_t length = std::strlen(attribute);
    // The length is tested first because length - 1 would wrap around for an empty attribute.
    const char letter = length != 0 ? attribute[length - 1] : '\0';
    const int index = letter == 'x' ? 0 : letter == 'y' ? 1 : letter == 'z' ? 2 : letter == 'w' ? 3 : -1;
    // "m_LocalRotation.w" with 4 components gives 3. "m_LocalPosition.w" with 3 components gives
    // -1, as does plain "m_LocalPosition", whose last letter is n.
    return index < components ? index : -1;
}

// Returns the first match as a pointer into the vector, so the pointer must not be used after
// records are added or erased.
template <class Record> Record* FindByPath(TransferVector<Record>& records, const char* path)
{
    for (Record& record : records)
        if (Equals(record.path, path))
            return &record;
    return nullptr;
}

// The record must be an element of this same vector: its distance from data() becomes the index to
// erase. Later records move down and pointers to them go stale.
template <class Record> void EraseRecord(TransferVector<Record>& records, Record* record)
{
    records.erase(records.begin() + (record - records.data()));
}

// Keeps first and last key times of the curve in the running range.
template <class Curve> void IncludeKeys(const Curve& curve, float& start, float& stop)
{
    // Keys are taken to be in time order, so the first and last are enough. A curve without keys
    // leaves the range as it is; GetRange relies on that to notice a clip with no content.
    if (curve.GetKeyCount() == 0)
        return;
    start = std::min(start, curve.GetKey(0).time);
    stop = std::max(stop, curve.GetKey(curve.GetKeyCount() - 1).time);
}

template <class Record>
void CopyRecordsInRange(const TransferVector<Record>& source, TransferVector<Record>& destination, float begin,
                        float end, float sampleRate, bool addLoopFrame)
{
    for (const Record& record : source)
    {
        Record copy;
        // A curve with nothing inside the range is left out altogether, so the destination can
        // gain fewer records than the source has.
        if (!ExtractCurveRange(record.curve, copy.curve, begin, end) || copy.curve.GetKeyCount() == 0)
            continue;
        copy.path = record.path;
        // Float records are identified by attribute, class and script as well as path; the other
        // record types have only the path to carry over.
        if constexpr (std::is_same_v<Record, FloatCurve>)
        {
            copy.attribute = record.attribute;
            copy.classID = record.classID;
            copy.script = record.script;
        }
        // The copy is a fresh curve, so its wrap modes and rotation order have to be set here.
        copy.curve.SetPreInfinity(kScriptWrapOnce);
        copy.curve.SetPostInfinity(kScriptWrapOnce);
        copy.curve.SetRotationOrder(record.curve.GetRotationOrder());
        if (addLoopFrame)
        {
            // The copy starts at 0, so the loop key lies one frame past the length of the range.
            // For begin 1, end 3 and 60 samples per second that is 2 + 1/60, about 2.017.
            const float loopTime = (end - begin) + 1.0f / sampleRate;
            const auto& keys = copy.curve.GetKeys();
            // The comparison is exact: a key that is merely close to the loop time does not count,
            // and a loop key is still added.
            const bool keyAtLoop =
                std::any_of(keys.begin(), keys.end(), [&](const auto& key) { return key.time == loopTime; });
            if (!keyAtLoop)
                copy.curve.AddLoopKey(loopTime);
            // Runs for quaternion curves whether the last key was added just now or was there
            // already.
            if constexpr (std::is_same_v<Record, QuaternionCurve>)
                copy.curve.AlignLastKey();
        }
        destination.push_back(std::move(copy));
    }
}
} // namespace

// These three overloads are the outside entry to the template above, which is local to this source
// file.
void CopyCurvesInRange(const TransferVector<QuaternionCurve>& source, TransferVector<QuaternionCurve>& destination,
                       float begin, float end, float sampleRate, bool addLoopFrame)
{
    CopyRecordsInRange(source, destination, begin, end, sampleRate, addLoopFrame);
}

void CopyCurvesInRange(const TransferVector<Vector3Curve>& source, TransferVector<Vector3Curve>& destination,
                       float begin, float end, float sampleRate, bool addLoopFrame)
{
    CopyRecordsInRange(source, destination, begin, end, sampleRate, addLoopFrame);
}

void CopyCurvesInRange(const TransferVector<FloatCurve>& source, TransferVector<FloatCurve>& destination, float begin,
                       float end, float sampleRate, bool addLoopFrame)
{
    CopyRecordsInRange(source, destination, begin, end, sampleRate, addLoopFrame);
}

String GetClipListStatsText(AnimationClip* const* clips, size_t count)
{
    ClipStats total;
    // Null entries add nothing to the totals, yet the report is still given the full count.
    for (size_t i = 0; i < count; ++i)
        if (clips[i] != nullptr)
            total.Add(clips[i]->GetStats());
    return FormatClipStatsText(int(count), total);
}

// The range starts inverted, from plus to minus infinity, which GetRange reads as "not computed
// yet".
AnimationClip::AnimationClip(MemoryLabel label, ObjectCreationMode mode)
    : Motion(label, mode), m_CachedRange(kInfinity, -kInfinity)
{
}

AnimationClip::~AnimationClip()
{
    // The muscle clip lives in memory owned by m_ClipAllocator, so it is not deleted on its own;
    // the pointer is dropped before the blocks are released.
    m_MuscleClip = nullptr;
    m_ClipAllocator.ReleaseAll();
}

void AnimationClip::BeforeDestroy()
{
    m_Users.Clear();
    Super::BeforeDestroy();
}

BackLinkedList* AnimationClip::GetUsers()
{
    return m_Users.Get();
}

void AnimationClip::NotifyUsers()
{
    m_Users.Send(kOnDidModifyMotion);
}

void AnimationClip::CallLegacyHook()
{
    LegacyClipChangedSeam()->OnClipChanged(this, m_AttachedStates);
}

void AnimationClip::InvalidateRange()
{
    m_CachedRange = {kInfinity, -kInfinity};
}

// Pointer, size, memory and bindings go together: the bindings describe the curves of the muscle
// clip and mean nothing without it. Pointers obtained from GetMuscleClip dangle after this call.
void AnimationClip::CleanupRuntimeData()
{
    m_MuscleClip = nullptr;
    m_MuscleClipSize = 0;
    m_ClipAllocator.ReleaseAll();
    m_ClipBindingConstant.genericBindings.Clear();
    m_ClipBindingConstant.pptrCurveMapping.Clear();
}

bool AnimationClip::HasEditableCurves() const
{
    return !m_RotationCurves.empty() || !m_EulerCurves.empty() || !m_PositionCurves.empty() || !m_ScaleCurves.empty() ||
           !m_FloatCurves.empty() || !m_PPtrCurves.empty();
}

void AnimationClip::ClipWasModified()
{
    // Compiled runtime data with no curves behind it is the clip's only form
    // of its animation: dropping it would leave every Animator that plays
    // the clip in the default pose after it rebuilds, so it stays.
    if (HasEditableCurves())
        CleanupRuntimeData();
    NotifyUsers();
    InvalidateRange();
    CallLegacyHook();
}

// Unlike ClipWasModified this keeps the runtime data, since it may have just been loaded.
void AnimationClip::OnCreatedOrLoaded(AwakeMode mode)
{
    Super::OnCreatedOrLoaded(mode);
    NotifyUsers();
    InvalidateRange();
    CallLegacyHook();
}

void AnimationClip::SetName(const char* name)
{
    // A copy is taken because the old name has to outlive the base call for the comparison below.
    // Setting the same name again sends no message.
    const String previous(GetName(), kMemTempAlloc);
    Super::SetName(name);
    if (std::strcmp(previous.CStr(), GetName()) != 0)
        NotifyUsers();
}

Vector3f AnimationClip::GetAverageSpeed() const
{
    if (m_MuscleClip == nullptr)
        return Vector3f(0.0f, 0.0f, 0.0f);
    const float3& speed = m_MuscleClip->m_AverageSpeed;
    return Vector3f(speed.x, speed.y, speed.z);
}

DynamicArray<int32_t> AnimationClip::CollectAnimationClips() const
{
    DynamicArray<int32_t> clips(kMemAnimation);
    clips.PushBack(GetInstanceID());
    return clips;
}

std::pair<float, float> AnimationClip::GetRange()
{
    // Either end differing from its infinity marks a computed range, so a second call returns here
    // without walking the curves.
    if (m_CachedRange.first != kInfinity || m_CachedRange.second != -kInfinity)
        return m_CachedRange;
    float start = kInfinity;
    float stop = -kInfinity;
    // A legacy clip takes its range from curves and events alone. For other clips the compiled
    // times come first and the curves below can still widen them.
    if (!m_Legacy && m_MuscleClip != nullptr)
    {
        start = m_MuscleClip->m_StartTime;
        stop = m_MuscleClip->m_StopTime;
    }
    for (const QuaternionCurve& c : m_RotationCurves)
        IncludeKeys(c.curve, start, stop);
    for (const TransferVector<Vector3Curve>* family : {&m_EulerCurves, &m_PositionCurves, &m_ScaleCurves})
        for (const Vector3Curve& c : *family)
            IncludeKeys(c.curve, start, stop);
    for (const FloatCurve& c : m_FloatCurves)
        IncludeKeys(c.curve, start, stop);
    for (const PPtrCurve& c : m_PPtrCurves)
    {
        if (c.curve.Size() == 0)
            continue;
        start = std::min(start, c.curve[0].time);
        // An object reference holds its value for one more frame after its last key: a last key at
        // 1.0 with 60 samples per second ends at about 1.017.
        stop = std::max(stop, c.curve[c.curve.Size() - 1].time + 1.0f / m_SampleRate);
    }
    // Only the first and last events are looked at, which relies on the time order that SetEvents
    // and AddEventInternal keep. Events at infinite or NaN times do not stretch the range.
    if (!m_Events.empty())
    {
        if (std::isfinite(m_Events.front().time))
            start = std::min(start, m_Events.front().time);
        if (std::isfinite(m_Events.back().time))
            stop = std::max(stop, m_Events.back().time);
    }
    // A clip without keys, events or compiled times gets the range 0 to 1, so callers do not see
    // infinities.
    if (start == kInfinity && stop == -kInfinity)
    {
        start = 0.0f;
        stop = 1.0f;
    }
    m_CachedRange = {start, stop};
    return m_CachedRange;
}

void AnimationClip::SetSampleRate(float rate)
{
    // Refused before anything changes, because the rate is used as a divisor when GetRange adds a
    // frame.
    if (rate < 0.00001f)
    {
        LogStringObject("Framerate of 0 or less is not allowed", this);
        return;
    }
    m_SampleRate = rate;
    ClipWasModified();
}

// Transform rotation, Euler, position and scale go to vector curves, one record per path, into
// which single components are merged. Every other property becomes a float curve of its own. A
// null curve removes; removing a curve that is not there does nothing and notifies nobody.
void AnimationClip::SetCurve(const char* path, const TypeDescriptor* type, int32_t scriptInstanceID,
                             const char* attribute, const AnimationCurve* curve)
{
    if (!m_Legacy)
    {
        ErrorString("Can't use AnimationClip::SetCurve at Runtime on non Legacy AnimationClips");
        return;
    }
    if (type == nullptr || !type->IsKindOf(TypeOf<Object>()))
    {
        ErrorString("Can't assign curve because the type does not inherit from Object.");
        return;
    }
    path = path != nullptr ? path : "";
    attribute = attribute != nullptr ? attribute : "";
    const bool isTransform = type->IsKindOf(TypeOf<Transform>());

    // Shared by the four transform families. It captures path, attribute and curve, so only the
    // list, the names and the default value differ between calls.
    auto vectorFamily = [&](auto& records, const VectorFamily& family, const auto& defaultValue)
    {
        auto* record = FindByPath(records, path);
        if (curve == nullptr)
        {
            // Components share one record, so "m_LocalPosition.x" cannot be removed alone;
            // "m_LocalPosition" erases the record with x, y and z.
            if (!IsFamilyName(attribute, family))
            {
                String message(family.removalPrefix, kMemTempAlloc);
                message.Append(attribute);
                message.Append(family.removalSuffix);
                ErrorString(message.CStr());
                return;
            }
            if (record == nullptr)
                return;
            EraseRecord(records, record);
            ClipWasModified();
            return;
        }
        if (record == nullptr)
        {
            records.emplace_back();
            // Taken again after the insertion, since growing the vector may move its records.
            record = &records.back();
            record->path.Assign(path);
        }
        const int component = ComponentOf(attribute, family.components);
        if (component < 0)
            ErrorString(
                FormatString("Can't assign curve because %s is not a valid Transform property.", attribute).CStr());
        else
            SetComponentCurve(*curve, component, record->curve, defaultValue);
        // Called after the edit, so that HasEditableCurves already sees the new record and the
        // outdated compiled data is dropped.
        ClipWasModified();
    };

    // Order and conditions matter: a property that fits no family, or a type that is not a
    // Transform, falls through to the float curves at the end.
    if (isTransform && BeginsWithFamily(attribute, kRotationFamily))
        vectorFamily(m_RotationCurves, kRotationFamily, Quaternionf(0.0f, 0.0f, 0.0f, 0.0f));
    else if (isTransform && BeginsWithFamily(attribute, kEulerFamily))
        vectorFamily(m_EulerCurves, kEulerFamily, Vector3f(0.0f, 0.0f, 0.0f));
    else if (type == TypeOf<Transform>() && BeginsWithFamily(attribute, kPositionFamily))
        vectorFamily(m_PositionCurves, kPositionFamily, Vector3f(0.0f, 0.0f, 0.0f));
    else if (isTransform && BeginsWithFamily(attribute, kScaleFamily))
        vectorFamily(m_ScaleCurves, kScaleFamily, Vector3f(1.0f, 1.0f, 1.0f));
    else
    {
        FloatCurve* record = nullptr;
        // Class, path, attribute and script must all agree. The same attribute on two scripts of
        // one object therefore gives two separate curves.
        for (FloatCurve& c : m_FloatCurves)
            if (c.classID == type && Equals(c.path, path) && Equals(c.attribute, attribute) &&
                c.script.GetInstanceID() == scriptInstanceID)
            {
                record = &c;
                break;
            }
        if (curve == nullptr)
        {
            if (record == nullptr)
                return;
            EraseRecord(m_FloatCurves, record);
            ClipWasModified();
            return;
        }
        if (record == nullptr)
        {
            m_FloatCurves.emplace_back();
            record = &m_FloatCurves.back();
            record->path.Assign(path);
            record->attribute.Assign(attribute);
            record->classID = type;
            record->script.SetInstanceID(scriptInstanceID);
        }
        // The whole curve is replaced, in contrast to the vector families, where one component is
        // merged into the record.
        record->curve = *curve;
        ClipWasModified();
    }
}

void AnimationClip::EnsureQuaternionContinuity()
{
    for (QuaternionCurve& record : m_RotationCurves)
    {
        AnimationCurveTpl<Quaternionf>& curve = record.curve;
        const int count = curve.GetKeyCount();
        if (count == 0 || !std::isfinite(curve.GetKey(0).time) || !std::isfinite(curve.GetKey(count - 1).time))
            continue;
        // A quaternion and its negative are the same rotation, but interpolating between opposite
        // signs takes the long way round. Each key is compared with its already corrected
        // predecessor, so a flip carries on along the curve.
        for (int k = 1; k < count; ++k)
        {
            const Quaternionf& previous = curve.GetKey(k - 1).value;
            KeyframeTpl<Quaternionf>& key = curve.GetKey(k);
            const float dot = previous.x * key.value.x + previous.y * key.value.y + previous.z * key.value.z +
                              previous.w * key.value.w;
            // With a previous key of (0, 0, 0, 1) and a key of (0, 0, 0, -1) the dot product is -1
            // and the key becomes (0, 0, 0, 1). The slopes are negated too, or the tangents would
            // point away from the new value.
            if (dot < 0.0f)
            {
                key.value = key.value * -1.0f;
                key.inSlope = key.inSlope * -1.0f;
                key.outSlope = key.outSlope * -1.0f;
            }
        }
        // The keys were changed in place through references, so cached evaluation data has to be
        // discarded by hand.
        curve.InvalidateCache();
    }
    CallLegacyHook();
}

void AnimationClip::ClearCurves()
{
    // Events are not touched and go on counting towards the range.
    m_RotationCurves.clear();
    m_EulerCurves.clear();
    m_PositionCurves.clear();
    m_ScaleCurves.clear();
    m_FloatCurves.clear();
    m_PPtrCurves.clear();
    // Clearing the curves clears the animation, compiled or not.
    CleanupRuntimeData();
    // With the lists empty ClipWasModified no longer drops runtime data itself, which is why the
    // explicit cleanup comes first.
    ClipWasModified();
}

void AnimationClip::SetEvents(const AnimationEvent* events, size_t count)
{
    // The old end has to be read before the events are replaced, because GetRange works from the
    // current list.
    const float oldStop = GetRange().second;
    m_Events.assign(events, events + count);
    // The stable sort keeps events at equal times in the order they were passed in.
    std::stable_sort(m_Events.begin(), m_Events.end(),
                     [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    InvalidateRange();
    const float newStop = GetRange().second;
    // Only a moved end is announced. Replacing an event at 0.5 in a clip whose curves run to 2
    // sends no message.
    if (std::fabs(oldStop - newStop) > 1e-5f)
    {
        NotifyUsers();
        CallLegacyHook();
    }
}

void AnimationClip::AddEventInternal(const AnimationEvent& event)
{
    const float oldStop = GetRange().second;
    // Finds the first event that is not earlier: adding time 1 to events at 0, 1 and 2 inserts at
    // index 1, ahead of the existing one, so the list stays sorted.
    auto at =
        std::find_if(m_Events.begin(), m_Events.end(), [&](const AnimationEvent& e) { return !(e.time < event.time); });
    m_Events.insert(at, event);
    InvalidateRange();
    if (std::fabs(oldStop - GetRange().second) > 1e-5f)
    {
        NotifyUsers();
        CallLegacyHook();
    }
}

bool AnimationClip::IsHumanMotion() const
{
    // Curves carry attribute names, so the name is hashed and looked up to get an index; the
    // bindings below already hold the index in their attribute.
    for (const FloatCurve& c : m_FloatCurves)
        if (c.classID != nullptr && c.classID->persistentId == kAnimatorPersistentTypeId &&
            FindGenericCurveIndex(ComputeCRC32OfString(c.attribute.CStr())) > 13)
            return true;
    for (const GenericBinding& b : m_ClipBindingConstant.genericBindings)
        if (b.typeID == kAnimatorPersistentTypeId && b.attribute > 13)
            return true;
    return false;
}

ClipStats AnimationClip::GetStats() const
{
    return ComputeClipStats(m_MuscleClip, m_MuscleClipSize, m_ClipBindingConstant);
}

void AnimationClip::RenameRootMotionCurves()
{
    static const char* const kRenames[][2] = {
        {"MotionT.x", "RootT.x"}, {"MotionT.y", "RootT.y"}, {"MotionT.z", "RootT.z"}, {"MotionQ.x", "RootQ.x"},
        {"MotionQ.y", "RootQ.y"}, {"MotionQ.z", "RootQ.z"}, {"MotionQ.w", "RootQ.w"}};
    // Only curves on the Animator type are renamed; an equally named attribute on another class
    // stays as it is.
    for (FloatCurve& c : m_FloatCurves)
    {
        if (c.classID == nullptr || c.classID->persistentId != kAnimatorPersistentTypeId)
            continue;
        for (const auto& rename : kRenames)
            if (Equals(c.attribute, rename[0]))
            {
                c.attribute.Assign(rename[1]);
                // The stored hash is reset along with the name, so no value belonging to the old
                // name remains.
                c.keyHash = 0;
                break;
            }
    }
}

// The clip stays loaded, with its name, events and other curve lists. Only the rotation curves and
// the runtime data are given up.
void AnimationClip::Refuse(const char* reason)
{
    ErrorStringObject(
        FormatString("The AnimationClip '%s' holds invalid clip data (%s); it is loaded without it.", GetName(), reason)
            .CStr(),
        this);
    m_RotationCurves.clear();
    CleanupRuntimeData();
}

void AnimationClip::CompressRotationCurves(TransferVector<CompressedAnimationCurve>& output) const
{
    // Output entry i belongs to rotation curve i; earlier contents of the list are overwritten.
    output.resize(m_RotationCurves.size());
    bool warned = false;
    for (size_t i = 0; i < m_RotationCurves.size(); ++i)
    {
        const QuaternionCurve& curve = m_RotationCurves[i];
        // The key count is tested before the first key is read. The small tolerance lets a time
        // just below 0, such as -0.000001, pass without a warning.
        if (!warned && curve.curve.GetKeyCount() > 0 && curve.curve.GetKeys()[0].time < -0.00001f)
        {
            warned = true;
            const String text = FormatString("Animation Clip %s contains negative time keys. This may cause your "
                                             "animation to look wrong, as negative time keys are not supported in "
                                             "compressed animation clips!",
                                             GetName());
            LogStringObject(text, this);
        }
        output[i].CompressFrom(curve);
    }
}

void AnimationClip::DecompressRotationCurves(const TransferVector<CompressedAnimationCurve>& compressed)
{
    // Built in a local list and moved in at the end, replacing the former rotation curves rather
    // than adding to them.
    TransferVector<QuaternionCurve> rotations;
    rotations.resize(compressed.size());
    for (size_t i = 0; i < compressed.size(); ++i)
        compressed[i].DecompressTo(rotations[i]);
    m_RotationCurves = std::move(rotations);
}

// Rotations are kept as quaternion curves; a compressed clip stores them
// packed and an empty quaternion list.
template <class TransferFunction> void AnimationClip::TransferRotationCurves(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsReading())
    {
        TransferVector<CompressedAnimationCurve> compressed;
        // m_Compressed decides which list counts, so Transfer has to read it before calling this.
        if (!m_Compressed)
        {
            transfer.Transfer(m_RotationCurves, "m_RotationCurves");
            // Read and thrown away: the field is part of the layout even for an uncompressed clip,
            // and skipping it would shift everything after it.
            transfer.Transfer(compressed, "m_CompressedRotationCurves");
            return;
        }
        // For a compressed clip the plain list is read only to move past it.
        TransferVector<QuaternionCurve> dropped;
        transfer.Transfer(dropped, "m_RotationCurves");
        if (transfer.HasOption(kTransferSkipCompressedRotations))
            return;
        transfer.Transfer(compressed, "m_CompressedRotationCurves");
        if constexpr (IsTypeTreeReadTransfer<TransferFunction>())
            if (!transfer.DidReadLastField())
                return;
        // All curves are checked before the first is unpacked. A bad one only sets a flag here, so
        // the remaining fields are still read and FinishRead reports the fault.
        for (const CompressedAnimationCurve& curve : compressed)
            if (!curve.IsConsistent())
            {
                m_RotationCurves.clear();
                m_CompressedRotationFault = true;
                return;
            }
        DecompressRotationCurves(compressed);
    }
    else if constexpr (TransferFunction::IsWriting())
    {
        TransferVector<CompressedAnimationCurve> compressed;
        if (!m_Compressed)
        {
            transfer.Transfer(m_RotationCurves, "m_RotationCurves");
            transfer.Transfer(compressed, "m_CompressedRotationCurves");
            return;
        }
        // Mirrors the reading side: a compressed clip writes an empty plain list first, then the
        // packed one unless the option leaves it out.
        TransferVector<QuaternionCurve> empty;
        transfer.Transfer(empty, "m_RotationCurves");
        if (transfer.HasOption(kTransferSkipCompressedRotations))
            return;
        CompressRotationCurves(compressed);
        transfer.Transfer(compressed, "m_CompressedRotationCurves");
    }
    else
    {
        // The type tree and the remap see both lists.
        TransferVector<CompressedAnimationCurve> compressed;
        if constexpr (TransferFunction::IsTypeTreeBuild())
            compressed.resize(1);
        transfer.Transfer(m_RotationCurves, "m_RotationCurves");
        transfer.Transfer(compressed, "m_CompressedRotationCurves");
    }
}

template <class TransferFunction> void AnimationClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(6);
    if constexpr (TransferFunction::IsReading())
    {
        // Done before any field is read, so that old compiled data and a fault from an earlier
        // read cannot mix with the new contents.
        CleanupRuntimeData();
        m_CompressedRotationFault = false;
    }
    transfer.Transfer(m_Legacy, "m_Legacy");
    transfer.Transfer(m_Compressed, "m_Compressed");
    transfer.Transfer(m_UseHighQualityCurve, "m_UseHighQualityCurve");
    // The three bools before this do not fill a whole word, so the stream is padded before the
    // curve lists.
    transfer.Align();
    TransferRotationCurves(transfer);
    transfer.Transfer(m_EulerCurves, "m_EulerCurves");
    transfer.Transfer(m_PositionCurves, "m_PositionCurves");
    transfer.Transfer(m_ScaleCurves, "m_ScaleCurves");
    transfer.Transfer(m_FloatCurves, "m_FloatCurves");
    transfer.Transfer(m_PPtrCurves, "m_PPtrCurves");
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    transfer.Transfer(m_Bounds, "m_Bounds");
    if constexpr (IsTypeTreeReadTransfer<TransferFunction>())
    {
        // Has to follow the float curves it renames. The bindings were cleared above and are read
        // further down, so IsHumanMotion judges by the float curves alone at this point.
        if (transfer.IsVersionAtMost(4) && !IsHumanMotion())
            RenameRootMotionCurves();
        if (transfer.IsVersionAtMost(5))
        {
            int32_t animationType = 1;
            transfer.Transfer(animationType, "m_AnimationType");
            // For these versions the animation type overrides the m_Legacy value read earlier: 1
            // means legacy, any other value does not.
            m_Legacy = animationType == 1;
        }
    }
    // The result is kept rather than acted on at once, so the bindings and events that follow are
    // still read.
    const bool blobRead =
        TransferBlob(transfer, m_MuscleClip, "m_MuscleClip", m_MuscleClipSize, "m_MuscleClipSize", m_ClipAllocator);
    transfer.Transfer(m_ClipBindingConstant, "m_ClipBindingConstant");
    transfer.Transfer(m_Events, "m_Events");
    if constexpr (TransferFunction::IsReading())
        FinishRead(transfer, blobRead);
}

template <class TransferFunction> void AnimationClip::FinishRead(TransferFunction& transfer, bool blobRead)
{
    // The range may have been cached from the former contents.
    InvalidateRange();
    String reason(kMemTempAlloc);
    // The first fault found gives the reason, and the checks run from the specific to the general:
    // a truncated stream is named only when nothing more precise applies.
    if (m_CompressedRotationFault)
        reason = "a compressed rotation curve's times, rotations and slopes disagree";
    else if (!blobRead)
        reason = "the muscle clip does not fit its data";
    else if (m_MuscleClip != nullptr && !ValidateClipMuscleConstant(*m_MuscleClip, reason))
    {
    }
    else if (StreamIsCorrupt(transfer))
        reason = "the data ends early";
    else
        return;
    Refuse(reason.CStr());
}

bool AnimationClip::SetMuscleClip(const ClipMuscleConstant& constant, const AnimationClipBindingConstant& bindings)
{
    CleanupRuntimeData();
    uint32_t size = 0;
    ClipMuscleConstant* copy = CopyBlobRoot(constant, m_ClipAllocator, size);
    String reason(kMemTempAlloc);
    // The copy is validated, not the argument, as the copy is what will be evaluated. The members
    // are set only after it passes, so a failure leaves the clip without runtime data.
    if (copy == nullptr || !ValidateClipMuscleConstant(*copy, reason))
    {
        CleanupRuntimeData();
        return false;
    }
    m_MuscleClip = copy;
    m_MuscleClipSize = size;
    m_ClipBindingConstant.genericBindings = bindings.genericBindings;
    m_ClipBindingConstant.pptrCurveMapping = bindings.pptrCurveMapping;
    InvalidateRange();
    NotifyUsers();
    return true;
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(AnimationClip)
SORVI_IMPLEMENT_OBJECT_SERIALIZE(Motion)

Motion::Motion(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

void Motion::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<Motion>(registry, {207, "Motion", "", true});
}

void AnimationClip::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{74, "AnimationClip"};
    info.facts.integration = kIntegratedApart | kIntegratedLater;
    RegisterObjectClass<AnimationClip>(registry, info);
}
