/*
 * Turns authored float curves into the blob the Animator samples, and authored events into the
 * clip's event list. Curves are first sorted into bindings, one per animated property, each axis
 * holding a pointer to its curve. The bindings are then walked once to number the curves and to
 * collect stream keys, start and stop values and muscle slots, all under the same running index.
 * The keys are sorted by time, packed into 32-bit words and handed to the clip with the binding
 * list. The clip is touched only in that last step, so an earlier failure leaves it as it was.
 */
#include "Tools/SerializedFile/AnimationClipWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/AnimationData/Clip.h"
#include "Runtime/AnimationData/ClipMuscleConstant.h"
#include "Runtime/AnimationEvaluation/GenericCurveNames.h"
#include "Runtime/Foundation/Hashing/CRC32.h"
#include "Runtime/Mono/Behaviours/BehaviourEnabledBinding.h"
#include "Runtime/Mono/Behaviours/MonoBehaviour.h"
#include "Runtime/Mono/Scripts/MonoScript.h"
#include "Runtime/Rendering/Lighting/Light.h"

namespace
{
// The rotation order of Euler curves written by the editor (z, x, then y).
constexpr uint8_t kEulerCustomType = 10 + 4;

// What a transform attribute binds to: the binding's attribute id, how many consecutive curve
// indices it takes, and the value an axis holds when neither a curve nor the rest value callback
// gives one.
struct Property
{
    uint32_t attribute;
    int components;
    float rest;
};

// Maps "localScale.y" to the scale property with three components, rest 1 and component 1.
// Position and Euler angles rest at 0. On false, property is left as the caller had it.
bool PropertyOf(const std::string& attribute, Property& property, int& component)
{
    ClipTransformFamily family;
    if (!ClipTransformAxis(attribute, family, component))
        return false;
    property = family == ClipTransformFamily::kPosition ? Property{kBindTransformPosition, 3, 0.0f}
               : family == ClipTransformFamily::kEuler  ? Property{kBindTransformEuler, 3, 0.0f}
                                                        : Property{kBindTransformScale, 3, 1.0f};
    return true;
}

// The slot of a motion, root, goal or muscle curve of the Animator: its
// index among the humanoid curve names; -1 for other attributes.
int32_t HumanCurveSlot(const std::string& attribute)
{
    // A linear search over exact names; the position in the list is itself the slot that later
    // indexes the muscle constant's index array.
    for (int32_t i = 0; i < kGenericCurveNameCount; ++i)
        if (attribute == GetGenericCurveName(i))
            return i;
    return -1;
}

// The float's bit pattern, not its rounded value: 1.0f gives 0x3F800000. The copy through memcpy
// avoids reading a float through an integer pointer, which the language does not allow.
uint32_t FloatWord(float value)
{
    uint32_t word;
    std::memcpy(&word, &value, sizeof(word));
    return word;
}

// One cubic piece of one curve, in force from its time until the same curve's next key. The last
// coefficient is the constant term, so {0, 0, 0, v} holds v.
struct StreamKey
{
    float time;
    uint32_t curve;
    float coeff[4];
};

// The curve's cubic segments as the curve code caches them, then the last
// value held.
void AppendSegments(const AnimationCurve* curve, float rest, uint32_t index, std::vector<StreamKey>& keys)
{
    // A missing or empty curve still gets one key at time 0, so each curve index has something in
    // the stream.
    if (curve == nullptr || curve->GetKeyCount() == 0)
    {
        keys.push_back({0.0f, index, {0.0f, 0.0f, 0.0f, rest}});
        return;
    }
    const int count = curve->GetKeyCount();
    for (int k = 0; k + 1 < count; ++k)
    {
        const float start = curve->GetKey(k).time, end = curve->GetKey(k + 1).time;
        // Two keys at the same time span no segment, so the pair is skipped; the next segment or
        // the final hold takes over at that time.
        if (!(end > start))
            continue;
        AnimationCurve::Cache cache;
        // Evaluating at the middle of the span, away from both keys, makes the curve pick this
        // very segment and leave its coefficients in the cache. The evaluated value itself is not
        // needed.
        curve->EvaluateClamp(start + (end - start) * 0.5f, &cache);
        keys.push_back({cache.time, index, {cache.coeff[0], cache.coeff[1], cache.coeff[2], cache.coeff[3]}});
    }
    const AnimationCurve::KeyframeType& last = curve->GetKey(count - 1);
    // A single key is a constant, so it is moved to time 0 to hold from the start of the clip.
    // Otherwise the hold begins at the last key: keys at 0, 1 and 2 give segments at 0 and 1 and a
    // hold at 2.
    keys.push_back({count == 1 ? 0.0f : last.time, index, {0.0f, 0.0f, 0.0f, last.value}});
}

// The rest values of a transform binding's axes that have no curve.
void FillRestValues(const std::string& path, const std::string& attribute, const Property& property,
                    const ClipRestValues& restOf, float rest[3])
{
    // The property's default goes in first and stays if there is no callback or it returns false;
    // values is read only after a true result.
    std::fill(rest, rest + 3, property.rest);
    ClipTransformFamily family;
    int axis;
    float values[3];
    if (ClipTransformAxis(attribute, family, axis) && restOf && restOf(path, family, values))
        std::copy(values, values + 3, rest);
}
} // namespace

bool ClipTransformAxis(const std::string& attribute, ClipTransformFamily& family, int& axis)
{
    // Exactly one character, x to z, must follow the last dot, so "localPosition.xy" and
    // "localRotation.w" are both turned down here.
    const size_t dot = attribute.rfind('.');
    if (dot == std::string::npos || dot + 2 != attribute.size() || attribute[dot + 1] < 'x' || attribute[dot + 1] > 'z')
        return false;
    const std::string name = attribute.substr(0, dot);
    axis = attribute[dot + 1] - 'x';
    if (name == "localPosition" || name == "m_LocalPosition")
        family = ClipTransformFamily::kPosition;
    else if (name == "localEulerAngles" || name == "localEulerAnglesRaw" || name == "m_LocalEulerAnglesHint")
        family = ClipTransformFamily::kEuler;
    else if (name == "localScale" || name == "m_LocalScale")
        family = ClipTransformFamily::kScale;
    else
        return false;
    return true;
}

// Sorts each curve into a binding by the form of its attribute, then flattens the bindings into
// stream, deltas and index array. The bindings keep pointers into curves, which must therefore
// stay unchanged during the call. On false, error holds the reason.
bool WriteAnimatorClip(AnimationClip& clip, const std::vector<ComposedClipCurve>& curves, bool loop, std::string& error,
                       const ClipScriptResolver& scriptOf, const ClipRestValues& restOf)
{
    // One binding per (path, property), in the order first met.
    struct Binding
    {
        GenericBinding binding;
        Property property;
        const AnimationCurve* components[3] = {nullptr, nullptr, nullptr};
        // What each axis holds without a curve.
        float rest[3] = {0.0f, 0.0f, 0.0f};
        // The motion or root slot of the muscle constant, -1 for others.
        int32_t motionSlot = -1;
    };
    std::vector<Binding> bindings;
    // The latest last key over all the curves, which becomes the clip's stop time. It stays 0 when
    // no curve has a key.
    float stop = 0.0f;
    // Checked before anything else because a NaN time would break the ordering of the sort below
    // and, being unequal to itself, would keep the packing loop from ever moving on.
    for (const ComposedClipCurve& curve : curves)
        for (int k = 0; k < curve.curve.GetKeyCount(); ++k)
            if (!std::isfinite(curve.curve.GetKey(k).time))
            {
                error = "a key time of '" + curve.attribute + "' is not finite";
                return false;
            }
    for (const ComposedClipCurve& curve : curves)
    {
        Property property{};
        int component = 0;
        // A one-value curve of the binding: its own entry.
        auto addSingle = [&](GenericBinding binding, int32_t slot)
        {
            Binding added;
            added.binding = binding;
            added.property = {binding.attribute, 1, 0.0f};
            added.components[0] = &curve.curve;
            added.motionSlot = slot;
            bindings.push_back(added);
            if (curve.curve.GetKeyCount() > 0)
                stop = std::max(stop, curve.curve.GetKey(curve.curve.GetKeyCount() - 1).time);
        };
        GenericBinding single;
        single.path = ComputeCRC32OfString(curve.path.c_str());
        single.typeID = kAnimatorPersistentTypeId;
        // "MotionT.x" ... "RootQ.w", goals and muscles on the root: the
        // clip's root motion and human pose.
        if (const int32_t motionSlot = curve.path.empty() ? HumanCurveSlot(curve.attribute) : -1; motionSlot != -1)
        {
            single.path = 0;
            single.attribute = ComputeCRC32OfString(curve.attribute.c_str());
            single.customType = kMuscleCustomType;
            addSingle(single, motionSlot);
            continue;
        }
        // "<Class>::<field>": a field of the object's script.
        if (const size_t colons = curve.attribute.find("::"); colons != std::string::npos)
        {
            // With "Door::open" the resolver is asked for "Door", and the field hashed below is
            // "open", two characters past the first colon. Without a resolver every such curve is
            // an error.
            MonoScript* script = scriptOf ? scriptOf(curve.attribute.substr(0, colons)) : nullptr;
            if (script == nullptr)
            {
                error = "no script for the animated field '" + curve.attribute + "'";
                return false;
            }
            const char* field = curve.attribute.c_str() + colons + 2;
            single.attribute = ComputeCRC32OfString(field);
            single.typeID = MonoBehaviour::kPersistentTypeID;
            single.script = PPtr<Object>(script);
            // The enabled state is the behaviour's, served by its binding kind.
            if (strcmp(field, "m_Enabled") == 0)
                single.customType = uint8_t(kBehaviourEnabledBindingKind);
            addSingle(single, -1);
            continue;
        }
        // "Light.<property>": a property of the light, which the light's own
        // binding kind serves (its fields live outside the object).
        if (curve.attribute.rfind("Light.", 0) == 0)
        {
            // The 6 skips "Light.", so only the property name is hashed; the 9 in the next branch
            // does the same for "Animator.".
            single.attribute = ComputeCRC32OfString(curve.attribute.c_str() + 6);
            single.typeID = kLightPersistentTypeId;
            single.customType = uint8_t(kLightBindingKind);
            addSingle(single, -1);
            continue;
        }
        // "Animator.<parameter>": a curve that drives a controller parameter.
        if (curve.attribute.rfind("Animator.", 0) == 0)
        {
            single.attribute = ComputeCRC32OfString(curve.attribute.c_str() + 9);
            addSingle(single, -1);
            continue;
        }
        if (!PropertyOf(curve.attribute, property, component))
        {
            error = "unknown animated attribute '" + curve.attribute + "'";
            return false;
        }
        const uint32_t path = ComputeCRC32OfString(curve.path.c_str());
        // Axes of one property meet here whatever spelling they use: "localPosition.x" and
        // "m_LocalPosition.y" on the same path share a binding. A second curve for the same axis
        // replaces the first.
        auto found = std::find_if(bindings.begin(), bindings.end(),
                                  [&](const Binding& b)
                                  { return b.binding.path == path && b.binding.attribute == property.attribute; });
        if (found == bindings.end())
        {
            Binding added;
            added.binding.path = path;
            added.binding.attribute = property.attribute;
            added.binding.typeID = kTransformPersistentTypeId;
            added.binding.customType = property.attribute == kBindTransformEuler ? kEulerCustomType : 0;
            added.property = property;
            FillRestValues(curve.path, curve.attribute, property, restOf, added.rest);
            bindings.push_back(added);
            // Looked up afresh, since push_back may have moved the elements and made the old
            // iterator invalid.
            found = bindings.end() - 1;
        }
        found->components[component] = &curve.curve;
        if (curve.curve.GetKeyCount() > 0)
            stop = std::max(stop, curve.curve.GetKey(curve.curve.GetKeyCount() - 1).time);
    }

    std::vector<StreamKey> keys;
    std::vector<ValueDelta> deltas;
    AnimationClipBindingConstant bindingConstant;
    uint32_t curveIndex = 0;
    // For each muscle slot, the index of the curve that drives it, or -1 when the clip has none.
    int32_t motionSlots[kClipMuscleIndexCount];
    std::fill(std::begin(motionSlots), std::end(motionSlots), -1);
    // Curve indices are given out here in binding order, one per component. A position binding
    // followed by an Animator parameter takes 0, 1, 2 and then 3, even if only the x axis has a
    // curve. Bindings, deltas and stream keys must all follow this one order, or values would
    // reach the wrong property.
    for (const Binding& binding : bindings)
    {
        if (binding.motionSlot != -1)
            motionSlots[binding.motionSlot] = int32_t(curveIndex);
        bindingConstant.genericBindings.PushBack(binding.binding);
        for (int c = 0; c < binding.property.components; ++c, ++curveIndex)
        {
            const AnimationCurve* curve = binding.components[c];
            const float rest = binding.property.components == 3 ? binding.rest[c] : binding.property.rest;
            AppendSegments(curve, rest, curveIndex, keys);
            ValueDelta delta;
            // The value at the clip's start and at its common stop time, not at the curve's own
            // last key. A curve that ends early is clamped and gives its last value.
            delta.m_Start = curve != nullptr && curve->GetKeyCount() > 0 ? curve->EvaluateClamp(0.0f) : rest;
            delta.m_Stop = curve != nullptr && curve->GetKeyCount() > 0 ? curve->EvaluateClamp(stop) : rest;
            deltas.push_back(delta);
        }
    }
    // Keys were added curve by curve; sorting puts them in time order, and the stable sort keeps
    // keys of equal time in curve order.
    std::stable_sort(keys.begin(), keys.end(), [](const StreamKey& a, const StreamKey& b) { return a.time < b.time; });
    std::vector<uint32_t> words;
    // Each distinct time becomes a frame: the time, the number of keys, then five words per key
    // (curve index and four coefficients). One curve with keys at 0 and 1 gives two frames of
    // seven words, 14 in all.
    for (size_t i = 0; i < keys.size();)
    {
        size_t end = i;
        while (end < keys.size() && keys[end].time == keys[i].time)
            ++end;
        words.push_back(FloatWord(keys[i].time));
        words.push_back(uint32_t(end - i));
        for (; i < end; ++i)
        {
            words.push_back(keys[i].curve);
            for (float c : keys[i].coeff)
                words.push_back(FloatWord(c));
        }
    }

    // The blob from pieces in scratch blocks; the clip copies it.
    ChainedBlockAllocator scratch;
    ClipMuscleConstant* constant = NewBlobRecord<ClipMuscleConstant>(scratch);
    Clip* data = NewBlobRecord<Clip>(scratch);
    constant->m_Clip.Set(data);
    OffsetPtrArray<uint32_t> stream(data->m_StreamedClip.m_DataCount, data->m_StreamedClip.m_Data);
    stream.Allocate(uint32_t(words.size()), scratch);
    std::copy(words.begin(), words.end(), stream.Data());
    // Counts the components without a curve too, since they own an index and a constant key.
    data->m_StreamedClip.curveCount = curveIndex;
    OffsetPtrArray<ValueDelta> values(constant->m_ValueArrayDeltaCount, constant->m_ValueArrayDelta);
    values.Allocate(uint32_t(deltas.size()), scratch);
    std::copy(deltas.begin(), deltas.end(), values.Data());
    for (size_t i = 0; i < kClipMuscleIndexCount; ++i)
        constant->m_IndexArray[i] = motionSlots[i];
    constant->m_StartTime = 0.0f;
    constant->m_StopTime = stop;
    constant->m_LoopTime = loop;
    if (!clip.SetMuscleClip(*constant, bindingConstant))
    {
        error = "the clip's curves do not make a valid clip";
        return false;
    }
    return true;
}

void WriteClipEvents(AnimationClip& clip, const std::vector<ComposedClipEvent>& events)
{
    // The records and the strings they are filled from need to last only until SetEvents returns.
    // Order is the caller's, one record per event.
    std::vector<AnimationEvent> records(events.size());
    for (size_t i = 0; i < events.size(); ++i)
    {
        records[i].time = events[i].time;
        records[i].functionName = events[i].function.c_str();
        records[i].data = events[i].text.c_str();
        records[i].floatParameter = events[i].floatValue;
        records[i].intParameter = events[i].intValue;
    }
    clip.SetEvents(records.data(), records.size());
}
