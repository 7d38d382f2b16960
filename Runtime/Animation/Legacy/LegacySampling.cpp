// Binding the legacy states' transform curves and blending them onto the
// transforms under the component.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <xxhash.h>

#include "Runtime/Animation/Legacy/Animation.h"
#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/Animation/Legacy/LegacyMaterialAttribute.h"
#include "Runtime/Foundation/Math/Rotations.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Rendering/Renderers/Renderer.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"
#include "Runtime/Rendering/Shaders/Material.h"

namespace
{
// What a bound curve writes to. The ranges carry meaning: 1 to 4 are transform properties, and
// from 10 on the value is a material kind that shares its integer with a property index and
// component. Material kinds must therefore fit in four bits and match those
// ParseLegacyMaterialAttribute returns.
enum BoundCurveType : int32_t
{
    kBoundPosition = 1,
    kBoundRotation = 2,
    kBoundScale = 3,
    kBoundEuler = 4,
    kBoundFloatField = 5,
    kBoundBoolField = 6,
    kBoundActive = 7,
    kBoundMaterialFloat = 10,
    kBoundMaterialColor = 11,
    kBoundMaterialScaleOffset = 12,
};

bool IsTransformType(uint32_t type)
{
    return type >= kBoundPosition && type <= kBoundEuler;
}

constexpr float kDegreesToRadians = 0.017453292f;
// The awake mode that tells a component its fields were written by a sample.
constexpr AwakeMode kAwakeModeFieldsAnimated = 16;

// Curves of different states that drive the same property of the same transform share one entry.
// The returned index is also the slot for that property in every state's m_CurveSlots.
int FindOrAddEntry(DynamicArray<Animation::BoundCurve>& entries, Transform* target, int32_t type)
{
    for (size_t i = 0; i < entries.Size(); ++i)
        if (entries[i].target == target && entries[i].type == static_cast<uint32_t>(type))
            return static_cast<int>(i);
    Animation::BoundCurve entry;
    entry.target = target;
    entry.object = target;
    entry.objectReference = PPtr<Object>(target);
    entry.type = static_cast<uint32_t>(type);
    entries.PushBack(entry);
    return static_cast<int>(entries.Size() - 1);
}

// Resolves each curve's path below the root, with an empty path meaning the root itself, and
// stores the curve in the state's slot. Curves without keys or without a matching transform are
// skipped.
template <class CurveList>
void BindList(Transform& root, CurveList& curves, int32_t type, AnimationState& state,
              DynamicArray<Animation::BoundCurve>& entries)
{
    for (const auto& curve : curves)
    {
        if (curve.curve.GetKeyCount() == 0)
            continue;
        Transform* target = curve.path.Empty() ? &root : root.Find(curve.path.CStr());
        if (target == nullptr)
            continue;
        // The entry is made even if the mixing transforms then reject the target. The state's slot
        // stays null in that case, so it takes no part in the blend.
        const int index = FindOrAddEntry(entries, target, type);
        if (!state.AcceptsTransform(*target))
            continue;
        if (state.m_CurveSlots.Size() <= static_cast<size_t>(index))
            state.m_CurveSlots.Resize(index + 1, nullptr);
        // The slot borrows a pointer into the clip, so it is valid only while the clip's curve
        // lists stay unchanged. If a clip has two curves for one property, the later one wins.
        state.m_CurveSlots[index] = &curve.curve;
    }
}

// The key of a float curve within one rebuild: path, class, attribute and
// script, as the entry it bound (or -1 when it did not bind).
struct FloatCurveKey
{
    uint32_t hash;
    // Borrowed from a clip for the length of one rebuild.
    const FloatCurve* first;
    int index;
};

// The hash covers only path and attribute and can collide, so class and script are compared here
// too.
bool SameFloatKey(const FloatCurve& a, const FloatCurve& b)
{
    return a.classID == b.classID && a.script.GetInstanceID() == b.script.GetInstanceID() && a.path == b.path &&
           a.attribute == b.attribute;
}

// Float curves are matched by key instead of by target, because resolving a property is the costly
// part. The keys are shared by all states of a rebuild, so a property used in several clips is
// resolved once. Mixing transforms are not consulted here.
void BindFloatCurves(Transform& root, TransferVector<FloatCurve>& curves, AnimationState& state,
                     DynamicArray<Animation::BoundCurve>& entries, DynamicArray<FloatCurveKey>& keys)
{
    for (const FloatCurve& curve : curves)
    {
        const int keyCount = curve.curve.GetKeyCount();
        if (keyCount == 0 || !std::isfinite(curve.curve.GetKeys()[0].time) ||
            !std::isfinite(curve.curve.GetKeys()[keyCount - 1].time))
            continue;
        // The key is stored on the curve for later rebuilds. Zero can mean not computed because
        // ComputeLegacyCurveKey never returns it.
        if (curve.keyHash == 0)
            curve.keyHash = ComputeLegacyCurveKey(curve.path.CStr(), curve.attribute.CStr());
        const uint32_t hash = curve.keyHash;
        // -2 means the property was not met before, while -1 records a failed binding, so the same
        // failure is not tried again for each state.
        int index = -2;
        for (const FloatCurveKey& key : keys)
            if (key.hash == hash && SameFloatKey(*key.first, curve))
                index = key.index;
        if (index == -2)
        {
            Animation::BoundCurve entry;
            // The index is the entry count before the push, which is where the new entry lands.
            index = BindLegacyFloatCurve(root, curve, entry) ? static_cast<int>(entries.Size()) : -1;
            if (index >= 0)
                entries.PushBack(entry);
            keys.PushBack(FloatCurveKey{hash, &curve, index});
        }
        if (index < 0)
            continue;
        if (state.m_CurveSlots.Size() <= static_cast<size_t>(index))
            state.m_CurveSlots.Resize(index + 1, nullptr);
        state.m_CurveSlots[index] = &curve.curve;
    }
}

// Decides whether a state takes part in the normal blend of one entry. Blend mode 1 is left to
// ApplyAdditiveStates.
bool Contributes(const AnimationState& state, size_t entry)
{
    return state.m_Clip != nullptr && state.IsEnabled() && state.m_Weight > kLegacyWeightEpsilon &&
           state.m_BlendMode == 0 && entry < state.m_CurveSlots.Size() && state.m_CurveSlots[entry] != nullptr;
}

Quaternionf EulerDegreesToQuaternion(const Vector3f& degrees)
{
    return EulerToQuaternion(degrees * kDegreesToRadians, 4);
}

Quaternionf NormalizeOrIdentity(const Quaternionf& q)
{
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // A sum of rotations can shrink to almost nothing; identity is returned then instead of
    // dividing by a length near zero.
    if (length < 0.00001f)
        return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    return Quaternionf(q.x / length, q.y / length, q.z / length, q.w / length);
}
} // namespace

// Binds one float curve's property below the root; false when the path names
// no transform or the property is not there.
bool BindLegacyFloatCurve(Transform& root, const FloatCurve& curve, Animation::BoundCurve& entry)
{
    // Three routes follow: material properties through the renderer, the active flag of the
    // object, and all else through the generic binding cache. The entry may be partly filled when
    // false is returned, so callers must discard it.
    Transform* transform = curve.path.Empty() ? &root : root.Find(curve.path.CStr());
    if (transform == nullptr || curve.classID == nullptr)
        return false;
    GameObject* go = transform->GetGameObject();
    if (go == nullptr)
        return false;
    if (curve.classID == TypeOf<Material>())
    {
        Renderer* renderer = go->FindComponent<Renderer>();
        if (renderer == nullptr ||
            !BindLegacyMaterialAttribute(curve.attribute.CStr(), entry.type, entry.materialIndex))
            return false;
        entry.object = renderer;
    }
    else if (curve.classID == TypeOf<GameObject>() && curve.attribute == "m_IsActive")
    {
        entry.type = kBoundActive;
        entry.object = go;
    }
    else
    {
        GenericAnimationBindingCache& cache = GetGenericAnimationBindingCache();
        const GenericBinding binding = cache.CreateBinding(curve.path.CStr(), curve.classID,
                                                           curve.script.GetInstanceID(), curve.attribute.CStr(), false);
        if (cache.Bind(binding, *transform, entry.field) == nullptr || entry.field.target == nullptr)
            return false;
        // Without a handler, only plain float, bool and active-flag kinds can be written, so other
        // kinds are refused at bind time.
        if (entry.field.handler == nullptr && entry.field.kind != kBoundValueFloatField &&
            entry.field.kind != kBoundValueBoolField && entry.field.kind != kBoundValueGameObjectActive)
            return false;
        entry.type = entry.field.kind == kBoundValueBoolField ? kBoundBoolField : kBoundFloatField;
        entry.object = entry.field.target;
    }
    // Kept beside the raw pointer so that BoundTargetsValid can tell when the object is gone.
    entry.objectReference = PPtr<Object>(entry.object);
    return true;
}

// Writes a blended value to a non-transform entry; false when nothing could
// be written.
bool WriteLegacyBoundFloat(const Animation::BoundCurve& entry, float value)
{
    // For material entries the low four bits hold the kind, the next 24 the property index and the
    // top four the component: 0x1000005B is kind 11, index 5, component 1.
    const uint32_t kind = entry.type & 0xFu;
    if (entry.type < kBoundMaterialFloat)
    {
        // Blended flags are seldom exactly 0 or 1, so anything beyond 0.001 either way counts as
        // on: 0.5 is on, 0.0005 is off.
        const bool on = value > 0.001f || value < -0.001f;
        if (entry.type == kBoundActive)
        {
            static_cast<GameObject*>(entry.object)->SetActive(on);
            return true;
        }
        if (entry.type == kBoundBoolField)
            return SetBoundFloat(entry.field, on ? 1.0f : 0.0f);
        return SetBoundFloat(entry.field, value);
    }
    Renderer& renderer = *static_cast<Renderer*>(entry.object);
    // Checked on each write, since the renderer's material list may have changed after binding.
    if (entry.materialIndex < 0 || entry.materialIndex >= renderer.GetMaterialCount())
        return false;
    Material* material = renderer.GetMaterial(entry.materialIndex).Resolve();
    if (material == nullptr)
        return false;
    FastPropertyName name;
    name.index = static_cast<int32_t>((entry.type >> 4) & 0xFFFFFFu);
    const int component = static_cast<int>(entry.type >> 28);
    if (kind == kBoundMaterialFloat)
        material->SetFloat(name, value);
    else if (kind == kBoundMaterialColor)
        material->SetColorComponent(name, component, value);
    else if (kind == kBoundMaterialScaleOffset)
        material->SetTextureScaleOffsetComponent(name, component, value);
    else
        return false;
    return true;
}

// Turns raw state weights into shares that sum to 1 for one entry; the states must be sorted by
// descending layer. If all contribute, with 0.25 on the upper layer and 0.5 and 1.0 on the lower,
// the upper takes 0.25 and leaves 0.75. The lower sum of 1.5 gives scale 0.75 / 1.5 = 0.5, so the
// shares are 0.25, 0.25 and 0.5.
void ComputeCurveStateWeights(AnimationState* const* states, size_t count, size_t entry, float* weights)
{
    // Group consecutive included states by layer, highest layer first.
    DynamicArray<double> sums(kMemTempAlloc);
    DynamicArray<int> groups(count, kMemTempAlloc);
    int group = 0;
    int32_t previousLayer = count > 0 ? states[0]->m_Layer : 0;
    sums.PushBack(0.0);
    for (size_t i = 0; i < count; ++i)
    {
        const AnimationState& state = *states[i];
        if (Contributes(state, entry))
        {
            if (state.m_Layer != previousLayer)
            {
                ++group;
                sums.PushBack(0.0);
            }
            sums[group] += state.m_Weight;
            groups[i] = group;
            weights[i] = state.m_Weight;
        }
        else
        {
            groups[i] = -1;
            weights[i] = 0.0f;
        }
        previousLayer = state.m_Layer;
    }
    DynamicArray<double> scales(sums.Size(), kMemTempAlloc);
    double remaining = 1.0;
    for (size_t g = 0; g < sums.Size(); ++g)
    {
        // A layer whose weights sum to more than 1 is scaled down to what is left, but a smaller
        // sum is not scaled up, so the rest passes to the layers below.
        scales[g] = remaining / std::max(sums[g], 1.0);
        remaining -= sums[g] * remaining;
        // A sum above 1 would make the remainder negative, and lower layers would then be
        // subtracted.
        if (!(remaining > 0.0))
            remaining = 0.0;
    }
    double total = 0.0;
    for (size_t i = 0; i < count; ++i)
        if (groups[i] >= 0)
        {
            weights[i] = static_cast<float>(weights[i] * scales[groups[i]]);
            total += weights[i];
        }
    // A lone state with weight 0.5 still writes its full pose, because the shares are normalised.
    // If the total is negligible, every weight becomes 0 and the blend writes nothing.
    const double inverse = total > kLegacyWeightEpsilon ? 1.0 / total : 0.0;
    for (size_t i = 0; i < count; ++i)
        weights[i] = static_cast<float>(weights[i] * inverse);
}

// Binds every state's clip from scratch and refills the slots, whose indices refer to positions in
// m_BoundCurves. Entries and slots therefore have to be rebuilt together.
void Animation::RebuildBoundCurves()
{
    m_BoundCurves.Clear();
    m_AffectedTransforms.Clear();
    m_DirtyMask &= ~1u;
    m_ActiveStateCount = 0;
    Transform* root = GetTransform();
    DynamicArray<FloatCurveKey> floatKeys(kMemTempAlloc);
    for (AnimationState* state : m_States)
    {
        state->m_CurveSlots.Clear();
        if (root == nullptr || state->m_Clip == nullptr)
            continue;
        AnimationClip& clip = *state->m_Clip;
        BindList(*root, clip.GetPositionCurves(), kBoundPosition, *state, m_BoundCurves);
        BindList(*root, clip.GetRotationCurves(), kBoundRotation, *state, m_BoundCurves);
        BindList(*root, clip.GetScaleCurves(), kBoundScale, *state, m_BoundCurves);
        BindList(*root, clip.GetEulerCurves(), kBoundEuler, *state, m_BoundCurves);
        BindFloatCurves(*root, clip.GetFloatCurves(), *state, m_BoundCurves, floatKeys);
    }
    // Entries are added while later states bind, so earlier states may have shorter slot arrays.
    // Padding with null gives all of them the same length.
    for (AnimationState* state : m_States)
        state->m_CurveSlots.Resize(m_BoundCurves.Size(), nullptr);
    for (const BoundCurve& entry : m_BoundCurves)
    {
        // Float, active and material entries get no target; only transforms that need their
        // changes sent are collected, each once.
        if (entry.target == nullptr)
            continue;
        bool known = false;
        for (Transform* t : m_AffectedTransforms)
            known = known || t == entry.target;
        if (!known)
            m_AffectedTransforms.PushBack(entry.target);
    }
}

// Compares what each reference resolves to now with the raw pointer stored at binding. One
// mismatch is enough for SampleInternal to rebind everything.
bool Animation::BoundTargetsValid() const
{
    for (const BoundCurve& entry : m_BoundCurves)
        if (entry.objectReference.Resolve() != entry.object)
            return false;
    return true;
}

// Blends every bound curve over the states given and writes the results.
// With masks (one per curve, bit i for states[i]) the weights are computed
// again only when the mask differs from the previous curve's.
void BlendStatesOntoCurves(AnimationState* const* states, size_t count,
                           const DynamicArray<Animation::BoundCurve>& curves, const uint32_t* masks)
{
    DynamicArray<float> weights(count, kMemTempAlloc);
    Object* notify = nullptr;
    uint32_t previousMask = 0;
    for (size_t e = 0; e < curves.Size(); ++e)
    {
        const Animation::BoundCurve& entry = curves[e];
        if (masks != nullptr)
        {
            if (masks[e] == 0)
                continue;
            // Equal masks mean the same contributing states and so the same weights. The initial 0
            // never matches a curve by accident, because curves with mask 0 are skipped first.
            if (masks[e] != previousMask)
                ComputeCurveStateWeights(states, count, e, weights.Data());
            previousMask = masks[e];
        }
        else
            ComputeCurveStateWeights(states, count, e, weights.Data());
        Vector3f sum(0.0f, 0.0f, 0.0f);
        Quaternionf rotation(0.0f, 0.0f, 0.0f, 0.0f);
        double value = 0.0;
        bool any = false;
        for (size_t i = 0; i < count; ++i)
        {
            const AnimationState& state = *states[i];
            const float w = weights[i];
            if (masks != nullptr ? (masks[e] & (1u << i)) == 0 : !Contributes(state, e))
                continue;
            // A state squeezed out by higher layers has a share near 0, so its curve need not be
            // evaluated.
            if (!(w > kLegacyWeightEpsilon))
                continue;
            any = true;
            const void* curve = state.m_CurveSlots[e];
            const float t = state.m_WrappedTime;
            if (entry.type == kBoundRotation || entry.type == kBoundEuler)
            {
                const Quaternionf q =
                    entry.type == kBoundRotation
                        ? static_cast<const AnimationCurveTpl<Quaternionf>*>(curve)->EvaluateClamp(t)
                        : EulerDegreesToQuaternion(static_cast<const AnimationCurveVec3*>(curve)->EvaluateClamp(t));
                // q and -q are the same rotation, so a sample facing away from the running sum is
                // added with its sign flipped. Mixing (0,0,0,1) and (0,0,0,-1) at 0.5 each thus
                // gives (0,0,0,1) instead of cancelling to zero. The first sample meets a zero
                // sum, has dot 0 and keeps its sign.
                const float dot = rotation.x * q.x + rotation.y * q.y + rotation.z * q.z + rotation.w * q.w;
                const float s = dot >= 0.0f ? w : -w;
                rotation =
                    Quaternionf(rotation.x + s * q.x, rotation.y + s * q.y, rotation.z + s * q.z, rotation.w + s * q.w);
            }
            else if (IsTransformType(entry.type))
                sum = sum + static_cast<const AnimationCurveVec3*>(curve)->EvaluateClamp(t) * w;
            else
                value += static_cast<double>(static_cast<const AnimationCurve*>(curve)->EvaluateClamp(t)) * w;
        }
        // With no contributor the property keeps its present value instead of being set to zero.
        if (!any)
            continue;
        if (!IsTransformType(entry.type))
        {
            WriteLegacyBoundFloat(entry, static_cast<float>(value));
            // Consecutive fields of one component are announced once.
            if (entry.type == kBoundFloatField || entry.type == kBoundBoolField)
            {
                // A component is told only when the next one begins, after its run of fields is
                // written. The last one is handled after the loop.
                if (notify != nullptr && notify != entry.object)
                    notify->OnCreatedOrLoaded(kAwakeModeFieldsAnimated);
                notify = entry.object;
            }
            continue;
        }
        // These setters hold back the change messages; SendTransformChanges flushes them once per
        // transform when position, rotation and scale are all in place.
        if (entry.type == kBoundPosition)
            entry.target->SetLocalPositionNoNotify(sum);
        else if (entry.type == kBoundScale)
            entry.target->SetLocalScaleNoNotify(sum);
        else
            entry.target->SetLocalRotationNoNotify(NormalizeOrIdentity(rotation));
    }
    if (notify != nullptr)
        notify->OnCreatedOrLoaded(kAwakeModeFieldsAnimated);
}

void Animation::BlendAllStates()
{
    BlendStatesOntoCurves(m_States.Data(), m_States.Size(), m_BoundCurves, nullptr);
}

// Collects the states that take part in the normal blend and gives each curve a bit mask of those
// with a curve for it. Returns false if they do not fit the array, and the caller then blends over
// all states without masks. Bit i stands for m_ActiveStates[i], so the array may not outgrow the
// 32 bits of a mask.
bool Animation::RebuildActiveStateCache()
{
    m_ActiveStateCount = 0;
    for (AnimationState* state : m_States)
    {
        // Must agree with the state tests in Contributes, because the weights are computed with
        // that function and the masks with this filter.
        if (state->m_Clip == nullptr || !state->IsEnabled() || !(state->m_Weight > kLegacyWeightEpsilon) ||
            state->m_BlendMode != 0)
            continue;
        if (m_ActiveStateCount == kActiveStateCacheSize)
        {
            // A partly filled cache is not left behind.
            m_ActiveStateCount = 0;
            return false;
        }
        m_ActiveStates[m_ActiveStateCount++] = state;
    }
    m_ActiveMasks.Resize(m_BoundCurves.Size());
    for (size_t e = 0; e < m_BoundCurves.Size(); ++e)
    {
        uint32_t mask = 0;
        for (int32_t i = 0; i < m_ActiveStateCount; ++i)
        {
            const AnimationState& state = *m_ActiveStates[i];
            if (e < state.m_CurveSlots.Size() && state.m_CurveSlots[e] != nullptr)
                mask |= 1u << i;
        }
        m_ActiveMasks[e] = mask;
    }
    return true;
}

void Animation::BlendActiveStates()
{
    // The cache was filled in m_States order, so its layers still descend as the weight
    // computation requires.
    BlendStatesOntoCurves(m_ActiveStates, static_cast<size_t>(m_ActiveStateCount), m_BoundCurves, m_ActiveMasks.Data());
}

uint32_t ComputeLegacyCurveKey(const char* path, const char* attribute)
{
    constexpr uint32_t kSeed = 0x8F37154Bu;
    constexpr uint32_t kTransformTypeId = 4;
    // The XOR makes equal path and attribute texts cancel to 4, and swapping them gives the same
    // key. The key therefore only narrows a search and needs a full comparison after it.
    const uint32_t key =
        XXH32(path, std::strlen(path), kSeed) ^ kTransformTypeId ^ XXH32(attribute, std::strlen(attribute), kSeed);
    return key < 2 ? 2 : key; // 0 and 1 stay free for the key set's empty and deleted marks
}

// Adds each additive state's change since its first key on top of what the transforms hold now, so
// it must run after the normal blend. Weights are clamped to 0..1 but not normalised, so several
// states add up in full. Only transform curves are handled.
void Animation::ApplyAdditiveStates()
{
    DynamicArray<AnimationState*> additive(kMemTempAlloc);
    for (AnimationState* state : m_States)
        if (state->m_Clip != nullptr && state->m_BlendMode == 1 && state->IsEnabled() &&
            state->m_Weight > kLegacyWeightEpsilon)
            additive.PushBack(state);
    if (additive.Empty())
        return;
    for (size_t e = 0; e < m_BoundCurves.Size(); ++e)
    {
        const BoundCurve& entry = m_BoundCurves[e];
        if (!IsTransformType(entry.type))
            continue;
        Transform& target = *entry.target;
        const bool rotation = entry.type == kBoundRotation || entry.type == kBoundEuler;
        Vector3f value = entry.type == kBoundScale ? target.GetLocalScale() : target.GetLocalPosition();
        // Value and rotation start from the transform's present state, and each contributing state
        // is applied to the running result before one final write.
        Quaternionf accumulated = target.GetLocalRotation();
        bool any = false;
        for (const AnimationState* state : additive)
        {
            const void* curve = e < state->m_CurveSlots.Size() ? state->m_CurveSlots[e] : nullptr;
            if (curve == nullptr)
                continue;
            const float w = std::clamp(state->m_Weight, 0.0f, 1.0f);
            const float t = state->m_WrappedTime;
            if (rotation)
            {
                Quaternionf first, now;
                if (entry.type == kBoundRotation)
                {
                    const auto* q = static_cast<const AnimationCurveTpl<Quaternionf>*>(curve);
                    if (q->GetKeyCount() == 0)
                        continue;
                    first = q->GetKeys()[0].value;
                    now = q->EvaluateClamp(t);
                }
                else
                {
                    const auto* v = static_cast<const AnimationCurveVec3*>(curve);
                    if (v->GetKeyCount() == 0)
                        continue;
                    first = EulerDegreesToQuaternion(v->GetKeys()[0].value);
                    now = EulerDegreesToQuaternion(v->EvaluateClamp(t));
                }
                // The rotation from the first key to the current sample; for unit quaternions the
                // conjugate is the inverse.
                Quaternionf d = Conjugate(first) * now;
                // Chooses the form of the rotation nearer to identity, so that scaling by the
                // weight follows the shorter arc.
                if (d.w < 0.0f)
                    d = d * -1.0f;
                // Interpolates from identity to the difference: weight 0 gives identity and weight
                // 1 the full change. With d.w 0.6 and weight 0.5, w becomes (0.6 - 1) * 0.5 + 1 =
                // 0.8. The result is not of unit length, hence the normalisation below.
                d = Quaternionf(d.x * w, d.y * w, d.z * w, (d.w - 1.0f) * w + 1.0f);
                // Multiplying on the right applies the change in the space of the rotation reached
                // so far, so the order of the states affects the result.
                accumulated = accumulated * NormalizeOrIdentity(d);
            }
            else
            {
                const auto* v = static_cast<const AnimationCurveVec3*>(curve);
                if (v->GetKeyCount() == 0)
                    continue;
                // A first key of 1, a current value of 3 and a weight of 0.5 add 1.
                value = value + (v->EvaluateClamp(t) - v->GetKeys()[0].value) * w;
            }
            any = true;
        }
        if (!any)
            continue;
        if (rotation)
            target.SetLocalRotationNoNotify(NormalizeOrIdentity(accumulated));
        else if (entry.type == kBoundScale)
            target.SetLocalScaleNoNotify(value);
        else
            target.SetLocalPositionNoNotify(value);
    }
}

void Animation::SendTransformChanges()
{
    // Flushes every transform with a bound curve, whether or not this sample wrote to it.
    for (Transform* transform : m_AffectedTransforms)
        transform->FlushPendingMessages();
}

// The order matters: normal states set the base pose, additive states build on it, and the change
// messages go out last so that listeners see the finished pose.
void Animation::SampleBoundCurves()
{
    if (m_BoundCurves.Empty())
        return;
    // False means too many states for the cache, not that there is nothing to blend. A successful
    // rebuild with a count of 0 skips the blend but still lets additive states run.
    if (!RebuildActiveStateCache())
        BlendAllStates();
    else if (m_ActiveStateCount > 0)
        BlendActiveStates();
    ApplyAdditiveStates();
    SendTransformChanges();
}

// Parses the attribute and packs the outcome into the single integer WriteLegacyBoundFloat takes
// apart. Both outputs are written only on success.
bool BindLegacyMaterialAttribute(const char* attribute, uint32_t& bindType, int32_t& materialIndex)
{
    LegacyMaterialAttribute parsed;
    if (!ParseLegacyMaterialAttribute(attribute, parsed))
        return false;
    FastPropertyName id;
    id.Init(parsed.name.CStr());
    if (!id.IsValid())
        return false;
    materialIndex = parsed.materialIndex;
    // The mask keeps the property index within its 24 bits, so it cannot spill into the component
    // above it. The kind in the low bits is at least 10, which keeps the packed value out of the
    // transform and field ranges.
    bindType = parsed.kind | ((static_cast<uint32_t>(id.index) & 0xFFFFFFu) << 4) | (parsed.component << 28);
    return true;
}
