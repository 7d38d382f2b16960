/*
 * Lets particle system fields be read and written as floats through a hash of their property path.
 * Static row tables pair each path with a value kind and a function that finds the field in a
 * given system, and the constructor turns them into one list sorted by hash. Binding stores the
 * hash in the BoundCurve, and later reads and writes look it up again before going through
 * GetParticleProperty or SetParticleProperty. CreateParticlePropertyBindings must run while the
 * animation interface exists, or there is no bindings object to use.
 */
#include "Runtime/Particles/System/ParticlePropertyBindings.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/StaticInit/DeferredStaticRecord.h"
#include "Runtime/Foundation/Hashing/CRC32.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Particles/System/ParticleSystem.h"

namespace
{
using K = ParticlePropertyKind;

// The single instance, null until CreateParticlePropertyBindings succeeds.
ParticlePropertyBindings* s_Bindings = nullptr;

// The address of a module member, or of a main setting.
#define PP_MODULE(Module, member)                                                                                      \
    [](ParticleSystem& s) -> void* { return &s.GetModules().Module##_.member; }
// Settings are held by the system itself and not in its modules, so they need an accessor of their
// own.
#define PP_SETTING(member)                                                                                             \
    [](ParticleSystem& s) -> void* { return &s.GetSettings().member; }
// The custom data module has its own getter on the system, so PP_MODULE cannot reach it.
#define PP_CUSTOM(member)                                                                                              \
    [](ParticleSystem& s) -> void* { return &s.GetCustomDataModule().member; }
// A curve scalar, a float, an int and a bool of a module, by path suffix.
#define PP_CURVE(Module, member)                                                                                       \
    {                                                                                                                  \
#Module "." #member ".scalar", K::kCurveScalar, PP_MODULE(Module, member)                                      \
    }
// The path is spelled from the member's name, so renaming a member changes its path and hash, and
// a binding that holds the old hash no longer finds it. PP_FLOAT(ShapeModule, radius) gives
// "ShapeModule.radius".
#define PP_FLOAT(Module, member)                                                                                       \
    {                                                                                                                  \
#Module "." #member, K::kFloat, PP_MODULE(Module, member)                                                      \
    }
#define PP_BOOL(Module, member)                                                                                        \
    {                                                                                                                  \
#Module "." #member, K::kBool, PP_MODULE(Module, member)                                                       \
    }
// The eight colour components of a gradient: minColor then maxColor, r g b a.
#define PP_COLOR_HALF(prefix, Access, gradient, half)                                                                  \
    {prefix "." #half ".r", K::kFloat, Access(gradient.half.r)},                                                       \
        {prefix "." #half ".g", K::kFloat, Access(gradient.half.g)},                                                   \
        {prefix "." #half ".b", K::kFloat, Access(gradient.half.b)},                                                   \
    {                                                                                                                  \
        prefix "." #half ".a", K::kFloat, Access(gradient.half.a)                                                      \
    }
// Access is the name of a one-argument accessor macro, applied to each component. For ColorModule
// the first row is "ColorModule.gradient.minColor.r" and the eighth
// "ColorModule.gradient.maxColor.a".
#define PP_GRADIENT(prefix, Access, gradient)                                                                          \
    PP_COLOR_HALF(prefix, Access, gradient, minColor), PP_COLOR_HALF(prefix, Access, gradient, maxColor)

// PP_GRADIENT passes its accessor a single argument while PP_MODULE takes two, so these shorthands
// fix the module.
#define PP_CLAMP(member) PP_MODULE(ClampVelocityModule, member)
#define PP_CBS(member) PP_MODULE(ColorBySpeedModule, member)
#define PP_COLOR(member) PP_MODULE(ColorModule, member)
#define PP_INITIAL(member) PP_MODULE(InitialModule, member)
#define PP_TRAIL(member) PP_MODULE(TrailModule, member)

// A row's position in its array is the index that GetParticleProperty and SetParticleProperty
// take, here 0 for x and 4 for dampen. Inserting a row shifts the index of each row after it,
// while lookups by hash are unaffected because the entries are built from these arrays.
const ParticlePropertyRow kClampVelocityRows[] = {
    PP_CURVE(ClampVelocityModule, x),
    PP_CURVE(ClampVelocityModule, y),
    PP_CURVE(ClampVelocityModule, z),
    {"ClampVelocityModule.magnitude", K::kCurveScalar, PP_CLAMP(magnitude)},
    PP_FLOAT(ClampVelocityModule, dampen)};

// The m_ prefix is part of the path where the member has one, as in
// "CollisionModule.m_Dampen.scalar".
const ParticlePropertyRow kCollisionRows[] = {PP_CURVE(CollisionModule, m_Dampen),
                                              PP_CURVE(CollisionModule, m_Bounce),
                                              PP_CURVE(CollisionModule, m_EnergyLossOnCollision),
                                              PP_FLOAT(CollisionModule, minKillSpeed),
                                              PP_FLOAT(CollisionModule, maxKillSpeed),
                                              PP_BOOL(CollisionModule, collidesWithDynamic),
                                              PP_BOOL(CollisionModule, interiorCollisions),
                                              PP_FLOAT(CollisionModule, radiusScale)};

// The gradient fills indices 0 to 7, so range.x is row 8 and range.y row 9.
const ParticlePropertyRow kColorBySpeedRows[] = {PP_GRADIENT("ColorBySpeedModule.gradient", PP_CBS, gradient),
                                                 {"ColorBySpeedModule.range.x", K::kFloat, PP_CBS(range.x)},
                                                 {"ColorBySpeedModule.range.y", K::kFloat, PP_CBS(range.y)}};

const ParticlePropertyRow kColorRows[] = {PP_GRADIENT("ColorModule.gradient", PP_COLOR, gradient)};

// k picks the vector and i its component: PP_CUSTOM_CURVE(1, 2) binds
// "CustomDataModule.vector1_2.scalar" to vector[1][2].
#define PP_CUSTOM_CURVE(k, i)                                                                                          \
    {                                                                                                                  \
        "CustomDataModule.vector" #k "_" #i ".scalar", K::kCurveScalar, PP_CUSTOM(vector[k][i])                        \
    }
// Eight curves come first, then eight floats for each colour: color0 starts at index 8 and color1
// at 16, 24 rows in all.
const ParticlePropertyRow kCustomDataRows[] = {PP_CUSTOM_CURVE(0, 0),
                                               PP_CUSTOM_CURVE(0, 1),
                                               PP_CUSTOM_CURVE(0, 2),
                                               PP_CUSTOM_CURVE(0, 3),
                                               PP_CUSTOM_CURVE(1, 0),
                                               PP_CUSTOM_CURVE(1, 1),
                                               PP_CUSTOM_CURVE(1, 2),
                                               PP_CUSTOM_CURVE(1, 3),
                                               PP_GRADIENT("CustomDataModule.color0", PP_CUSTOM, color[0]),
                                               PP_GRADIENT("CustomDataModule.color1", PP_CUSTOM, color[1])};

const ParticlePropertyRow kExternalForcesRows[] = {PP_FLOAT(ExternalForcesModule, multiplier)};

// The name is given separately because the path writes an array element without brackets:
// "EmissionModule.cnt0" is cnt[0].
#define PP_EMISSION_INT(name, member)                                                                                  \
    {                                                                                                                  \
        "EmissionModule." name, K::kInt, PP_MODULE(EmissionModule, member)                                             \
    }
#define PP_EMISSION_TIME(name, member)                                                                                 \
    {                                                                                                                  \
        "EmissionModule." name, K::kFloat, PP_MODULE(EmissionModule, member)                                           \
    }
// The burst count has a kind of its own because writing it must go through the emission module's
// setter, while the cnt and cntmax rows are stored directly.
const ParticlePropertyRow kEmissionRows[] = {
    PP_CURVE(EmissionModule, rateOverTime),
    PP_CURVE(EmissionModule, rateOverDistance),
    PP_EMISSION_INT("cnt0", cnt[0]),
    PP_EMISSION_INT("cnt1", cnt[1]),
    PP_EMISSION_INT("cnt2", cnt[2]),
    PP_EMISSION_INT("cnt3", cnt[3]),
    PP_EMISSION_INT("cntmax0", cntmax[0]),
    PP_EMISSION_INT("cntmax1", cntmax[1]),
    PP_EMISSION_INT("cntmax2", cntmax[2]),
    PP_EMISSION_INT("cntmax3", cntmax[3]),
    PP_EMISSION_TIME("time0", time[0]),
    PP_EMISSION_TIME("time1", time[1]),
    PP_EMISSION_TIME("time2", time[2]),
    PP_EMISSION_TIME("time3", time[3]),
    {"EmissionModule.m_BurstCount", K::kBurstCount, PP_MODULE(EmissionModule, m_BurstCount)}};

const ParticlePropertyRow kForceRows[] = {PP_CURVE(ForceModule, x), PP_CURVE(ForceModule, y), PP_CURVE(ForceModule, z),
                                          PP_BOOL(ForceModule, randomizePerFrame)};

const ParticlePropertyRow kInheritVelocityRows[] = {PP_CURVE(InheritVelocityModule, m_Curve)};

// The first three rows live in the system's settings, and their paths carry no module prefix,
// although they are listed under the InitialModule descriptor.
const ParticlePropertyRow kInitialRows[] = {{"looping", K::kBool, PP_SETTING(looping)},
                                            {"simulationSpeed", K::kFloat, PP_SETTING(simulationSpeed)},
                                            {"startDelay", K::kCurveScalar, PP_SETTING(startDelay)},
                                            PP_CURVE(InitialModule, startLifetime),
                                            PP_CURVE(InitialModule, startSpeed),
                                            PP_CURVE(InitialModule, startSize),
                                            PP_CURVE(InitialModule, startSizeY),
                                            PP_CURVE(InitialModule, startSizeZ),
                                            PP_CURVE(InitialModule, startRotationX),
                                            PP_CURVE(InitialModule, startRotationY),
                                            PP_CURVE(InitialModule, startRotation),
                                            PP_GRADIENT("InitialModule.startColor", PP_INITIAL, startColor),
                                            PP_FLOAT(InitialModule, randomizeRotationDirection),
                                            PP_CURVE(InitialModule, gravityModifier)};

// Three flags are written out by hand because their path names differ from the members:
// useParticleColor is stored in color, sizeAffectsRange in range and alphaAffectsIntensity in
// intensity.
const ParticlePropertyRow kLightsRows[] = {
    PP_FLOAT(LightsModule, ratio),
    PP_BOOL(LightsModule, randomDistribution),
    {"LightsModule.useParticleColor", K::kBool, PP_MODULE(LightsModule, color)},
    {"LightsModule.sizeAffectsRange", K::kBool, PP_MODULE(LightsModule, range)},
    {"LightsModule.alphaAffectsIntensity", K::kBool, PP_MODULE(LightsModule, intensity)},
    PP_CURVE(LightsModule, rangeCurve),
    PP_CURVE(LightsModule, intensityCurve)};

const ParticlePropertyRow kNoiseRows[] = {
    PP_CURVE(NoiseModule, strength),    PP_CURVE(NoiseModule, strengthY),   PP_CURVE(NoiseModule, strengthZ),
    PP_FLOAT(NoiseModule, frequency),   PP_BOOL(NoiseModule, damping),      PP_FLOAT(NoiseModule, octaveMultiplier),
    PP_FLOAT(NoiseModule, octaveScale), PP_CURVE(NoiseModule, scrollSpeed), PP_CURVE(NoiseModule, remap),
    PP_CURVE(NoiseModule, remapY),      PP_CURVE(NoiseModule, remapZ)};

// The third curve's path ends in "curve.scalar" and not "z.scalar", since it follows the member's
// name; the rotation rows below do the same.
const ParticlePropertyRow kRotationBySpeedRows[] = {
    PP_CURVE(RotationBySpeedModule, x),
    PP_CURVE(RotationBySpeedModule, y),
    PP_CURVE(RotationBySpeedModule, curve),
    {"RotationBySpeedModule.range.x", K::kFloat, PP_MODULE(RotationBySpeedModule, range.x)},
    {"RotationBySpeedModule.range.y", K::kFloat, PP_MODULE(RotationBySpeedModule, range.y)}};

const ParticlePropertyRow kRotationRows[] = {PP_CURVE(RotationModule, x), PP_CURVE(RotationModule, y),
                                             PP_CURVE(RotationModule, curve)};

// The kind of each row has to match the member's C++ type, and the compiler does not check it:
// m_MeshMaterialIndex is an int32_t, while m_UseMeshMaterialIndex is a bool.
const ParticlePropertyRow kShapeRows[] = {
    PP_FLOAT(ShapeModule, radius),
    PP_FLOAT(ShapeModule, angle),
    PP_FLOAT(ShapeModule, length),
    PP_FLOAT(ShapeModule, boxX),
    PP_FLOAT(ShapeModule, boxY),
    PP_FLOAT(ShapeModule, boxZ),
    PP_FLOAT(ShapeModule, arc),
    {"ShapeModule.m_MeshMaterialIndex", K::kInt, PP_MODULE(ShapeModule, m_MeshMaterialIndex)},
    PP_FLOAT(ShapeModule, m_MeshNormalOffset),
    PP_FLOAT(ShapeModule, m_MeshScale),
    PP_BOOL(ShapeModule, alignToDirection),
    PP_FLOAT(ShapeModule, randomDirectionAmount),
    PP_FLOAT(ShapeModule, sphericalDirectionAmount),
    PP_BOOL(ShapeModule, m_UseMeshMaterialIndex),
    PP_BOOL(ShapeModule, m_UseMeshColors)};

const ParticlePropertyRow kSizeBySpeedRows[] = {
    PP_CURVE(SizeBySpeedModule, curve),
    PP_CURVE(SizeBySpeedModule, y),
    PP_CURVE(SizeBySpeedModule, z),
    {"SizeBySpeedModule.range.x", K::kFloat, PP_MODULE(SizeBySpeedModule, range.x)},
    {"SizeBySpeedModule.range.y", K::kFloat, PP_MODULE(SizeBySpeedModule, range.y)}};

// Here it is the first curve that is named curve, with y and z after it, as in the size by speed
// rows.
const ParticlePropertyRow kSizeRows[] = {PP_CURVE(SizeModule, curve), PP_CURVE(SizeModule, y), PP_CURVE(SizeModule, z)};

// Two gradients make this longer than it looks: colorOverLifetime takes indices 7 to 14,
// widthOverTrail is 15 and colorOverTrail takes 16 to 23.
const ParticlePropertyRow kTrailRows[] = {PP_FLOAT(TrailModule, ratio),
                                          PP_CURVE(TrailModule, lifetime),
                                          PP_FLOAT(TrailModule, minVertexDistance),
                                          PP_BOOL(TrailModule, dieWithParticles),
                                          PP_BOOL(TrailModule, sizeAffectsWidth),
                                          PP_BOOL(TrailModule, sizeAffectsLifetime),
                                          PP_BOOL(TrailModule, inheritParticleColor),
                                          PP_GRADIENT("TrailModule.colorOverLifetime", PP_TRAIL, colorOverLifetime),
                                          PP_CURVE(TrailModule, widthOverTrail),
                                          PP_GRADIENT("TrailModule.colorOverTrail", PP_TRAIL, colorOverTrail)};

const ParticlePropertyRow kTriggerRows[] = {PP_FLOAT(TriggerModule, radiusScale)};

const ParticlePropertyRow kUVRows[] = {PP_CURVE(UVModule, frameOverTime), PP_CURVE(UVModule, startFrame)};

const ParticlePropertyRow kVelocityRows[] = {PP_CURVE(VelocityModule, x), PP_CURVE(VelocityModule, y),
                                             PP_CURVE(VelocityModule, z)};

// The row count comes from sizeof, so rows can be added without touching a number, but the
// argument must be the array itself and not a pointer to it.
#define PP_DESCRIPTOR(Name, rows)                                                                                      \
    {                                                                                                                  \
#Name, rows, int(sizeof(rows) / sizeof(rows[0]))                                                               \
    }
// The constructor walks this list, so a row array that is not named here gets no entries and its
// paths are never found. The entries keep pointers to these descriptors, which is sound because
// the array has static storage.
const ParticlePropertyDescriptor kDescriptors[] = {PP_DESCRIPTOR(ClampVelocityModule, kClampVelocityRows),
                                                   PP_DESCRIPTOR(CollisionModule, kCollisionRows),
                                                   PP_DESCRIPTOR(ColorBySpeedModule, kColorBySpeedRows),
                                                   PP_DESCRIPTOR(ColorModule, kColorRows),
                                                   PP_DESCRIPTOR(CustomDataModule, kCustomDataRows),
                                                   PP_DESCRIPTOR(ExternalForcesModule, kExternalForcesRows),
                                                   PP_DESCRIPTOR(EmissionModule, kEmissionRows),
                                                   PP_DESCRIPTOR(ForceModule, kForceRows),
                                                   PP_DESCRIPTOR(InheritVelocityModule, kInheritVelocityRows),
                                                   PP_DESCRIPTOR(InitialModule, kInitialRows),
                                                   PP_DESCRIPTOR(LightsModule, kLightsRows),
                                                   PP_DESCRIPTOR(NoiseModule, kNoiseRows),
                                                   PP_DESCRIPTOR(RotationBySpeedModule, kRotationBySpeedRows),
                                                   PP_DESCRIPTOR(RotationModule, kRotationRows),
                                                   PP_DESCRIPTOR(ShapeModule, kShapeRows),
                                                   PP_DESCRIPTOR(SizeBySpeedModule, kSizeBySpeedRows),
                                                   PP_DESCRIPTOR(SizeModule, kSizeRows),
                                                   PP_DESCRIPTOR(TrailModule, kTrailRows),
                                                   PP_DESCRIPTOR(TriggerModule, kTriggerRows),
                                                   PP_DESCRIPTOR(UVModule, kUVRows),
                                                   PP_DESCRIPTOR(VelocityModule, kVelocityRows)};

// Truncation toward zero; a value outside the 32-bit range (or not a
// number) gives the lowest int.
int32_t TruncateTowardZero(float value)
{
    // The lower bound is the next float below -2147483648, so the lowest int itself still passes.
    // The test is negated so that a NaN, which fails both comparisons, is caught too. 2.9 gives 2,
    // -2.9 gives -2 and 3000000000 gives INT32_MIN.
    if (!(value > -2147483904.0f && value < 2147483648.0f))
        return INT32_MIN;
    return int32_t(value);
}

// Orders hashes as signed numbers, so 0x80000000 comes before 0x00000001. The sort in the
// constructor and the search in FindEntry must both use this order, or the binary search would
// miss entries.
bool SignedLess(const ParticlePropertyEntry& a, const ParticlePropertyEntry& b)
{
    return int32_t(a.hash) < int32_t(b.hash);
}
} // namespace

const ParticlePropertyDescriptor* GetParticlePropertyDescriptors(int& count)
{
    count = int(sizeof(kDescriptors) / sizeof(kDescriptors[0]));
    return kDescriptors;
}

float GetParticleProperty(const ParticlePropertyDescriptor& descriptor, ParticleSystem& system, int index)
{
    // An index outside the descriptor reads as 0, which a caller cannot tell from a field that
    // holds 0.
    if (index < 0 || index >= descriptor.rowCount)
        return 0.0f;
    const ParticlePropertyRow& row = descriptor.rows[index];
    // The accessor returns an untyped address, so the row's kind alone decides how the bytes are
    // read.
    void* field = row.field(system);
    switch (row.kind)
    {
    case K::kCurveScalar:
        return static_cast<MinMaxCurve*>(field)->scalar;
    case K::kFloat:
        return *static_cast<float*>(field);
    case K::kInt:
    case K::kBurstCount:
        // Integers beyond 2^24 may be rounded by the conversion to float: 16777217 reads back as
        // 16777216.
        return float(*static_cast<int32_t*>(field));
    case K::kBool:
        return *static_cast<bool*>(field) ? 1.0f : 0.0f;
    }
    return 0.0f;
}

void SetParticleProperty(const ParticlePropertyDescriptor& descriptor, ParticleSystem& system, int index, float value)
{
    if (index < 0 || index >= descriptor.rowCount)
        return;
    // Synchronises the system's jobs before the field is looked up and changed. The index test
    // comes first, so a bad index returns without that wait.
    system.SyncJobs(true);
    const ParticlePropertyRow& row = descriptor.rows[index];
    void* field = row.field(system);
    switch (row.kind)
    {
    case K::kCurveScalar:
        SetCurveScalar(*static_cast<MinMaxCurve*>(field), value);
        break;
    case K::kFloat:
        *static_cast<float*>(field) = value;
        break;
    case K::kInt:
        *static_cast<int32_t*>(field) = TruncateTowardZero(value);
        break;
    // The field address is not used here; the setter receives the truncated count, so 2.7 asks for
    // 2 bursts.
    case K::kBurstCount:
        system.GetModules().EmissionModule_.SetBurstCount(TruncateTowardZero(value));
        break;
    // Any value but zero switches the flag on, so writing 0.25 reads back as 1. Negative zero
    // counts as zero, and a NaN as on.
    case K::kBool:
        *static_cast<bool*>(field) = value != 0.0f;
        break;
    }
}

ParticlePropertyBindings::ParticlePropertyBindings()
{
    for (const ParticlePropertyDescriptor& descriptor : kDescriptors)
        for (int i = 0; i < descriptor.rowCount; ++i)
        {
            const ParticlePropertyRow& row = descriptor.rows[i];
            // Only flags are reported as bool. Integer and burst count rows are reported as float,
            // the form in which GetFloat and SetFloat carry each value.
            const TypeDescriptor* type = row.kind == K::kBool ? TypeOf<bool>() : TypeOf<float>();
            m_Entries.PushBack(ParticlePropertyEntry{ComputeCRC32OfString(row.path), &descriptor, type, i});
        }
    // FindEntry relies on this order, so entries must not be added later without sorting again.
    std::sort(m_Entries.begin(), m_Entries.end(), &SignedLess);
}

const ParticlePropertyEntry* ParticlePropertyBindings::FindEntry(uint32_t hash) const
{
    // Only the hash takes part in the comparison, so the other members of the key can stay empty.
    const ParticlePropertyEntry key{hash, nullptr, nullptr, 0};
    const ParticlePropertyEntry* found = std::lower_bound(m_Entries.begin(), m_Entries.end(), key, &SignedLess);
    // The search gives the first entry not below the key. For an unknown hash that is the next
    // larger entry or the end, hence both tests.
    return found != m_Entries.end() && found->hash == hash ? found : nullptr;
}

bool ParticlePropertyBindings::FindBinding(const char* path, uint32_t& outHash) const
{
    // The hash is written even when the path is unknown, so callers must go by the return value
    // and not by outHash.
    outHash = ComputeCRC32OfString(path);
    const ParticlePropertyEntry* entry = FindEntry(outHash);
    return entry != nullptr && entry->valueType != nullptr;
}

float ParticlePropertyBindings::GetFloat(ParticleSystem& system, uint32_t hash) const
{
    // An unknown hash reads as 0, and SetFloat likewise ignores one.
    const ParticlePropertyEntry* entry = FindEntry(hash);
    return entry != nullptr ? GetParticleProperty(*entry->descriptor, system, entry->index) : 0.0f;
}

void ParticlePropertyBindings::SetFloat(ParticleSystem& system, uint32_t hash, float value) const
{
    if (const ParticlePropertyEntry* entry = FindEntry(hash))
        SetParticleProperty(*entry->descriptor, system, entry->index, value);
}

float ParticlePropertyBindings::GetFloatValue(const BoundCurve& bind) const
{
    // The bound target may be null or not a particle system after the cast; reads then give 0 and
    // writes do nothing.
    ParticleSystem* system = ObjectCast<ParticleSystem>(bind.targetObject);
    // Despite its name, boundPropertyIndex holds the path hash that BindValue stored, so each
    // access repeats the binary search.
    return system != nullptr ? GetFloat(*system, uint32_t(bind.boundPropertyIndex)) : 0.0f;
}

void ParticlePropertyBindings::SetFloatValue(const BoundCurve& bind, float value) const
{
    if (ParticleSystem* system = ObjectCast<ParticleSystem>(bind.targetObject))
        SetFloat(*system, uint32_t(bind.boundPropertyIndex), value);
}

// No row kind describes an object reference, and BindValue refuses such curves, so there is
// nothing to store.
void ParticlePropertyBindings::SetPPtrValue(const BoundCurve& bind, int32_t value) const
{
    (void)bind;
    (void)value;
}

int32_t ParticlePropertyBindings::GetPPtrValue(const BoundCurve& bind) const
{
    (void)bind;
    return 0;
}

bool ParticlePropertyBindings::GenerateBinding(const String& attribute, bool isPPtrCurve,
                                               CurveBinding& outBinding) const
{
    uint32_t hash = 0;
    // For an object reference curve the path is not hashed at all: the attribute stays 0 and the
    // result is false.
    const bool found = !isPPtrCurve && FindBinding(attribute.CStr(), hash);
    // The binding is filled in even when the property was not found, so it is meaningful only when
    // the result is true.
    outBinding.attribute = hash;
    outBinding.customType = uint8_t(kParticleSystemBindingKind);
    outBinding.isPPtrCurve = isPPtrCurve ? 1 : 0;
    return found;
}

const TypeDescriptor* ParticlePropertyBindings::BindValue(Object* target, const CurveBinding& binding,
                                                          BoundCurve& outBind) const
{
    // A refused curve leaves outBind untouched, unlike an unknown hash, which fills outBind and
    // then returns null.
    if (binding.isPPtrCurve != 0)
        return nullptr;
    outBind.targetObject = target;
    // The unsigned hash is kept in a signed field and cast back when the value is read or written.
    // The round trip loses nothing: 0xFFFFFFFF is stored as -1 and becomes 0xFFFFFFFF again.
    outBind.boundPropertyIndex = int32_t(binding.attribute);
    const ParticlePropertyEntry* entry = FindEntry(binding.attribute);
    return entry != nullptr ? entry->valueType : nullptr;
}

String ParticlePropertyBindings::SerializedPropertyPathToCurveAttribute(Object& target, const char* propertyPath) const
{
    (void)target;
    (void)propertyPath;
    return String(kMemString);
}

String ParticlePropertyBindings::CurveAttributeToSerializedPath(const BoundCurve& bind) const
{
    (void)bind;
    return String(kMemString);
}

ParticlePropertyBindings* GetParticlePropertyBindings()
{
    // Null before creation, and also when creation found no animation interface.
    return s_Bindings;
}

void CreateParticlePropertyBindings()
{
    AnimationInterface* animation = GetAnimationInterface();
    // A second call keeps the existing object and does not register again. Without an animation
    // interface nothing is allocated, so a later call can still succeed.
    if (animation == nullptr || s_Bindings != nullptr)
        return;
    s_Bindings = NewLabelledObject<ParticlePropertyBindings>(kMemParticles, 16);
    // Registered under the same kind that GenerateBinding writes into customType, so the two must
    // stay equal. The interface is given the raw pointer while s_Bindings goes on holding the
    // object.
    if (s_Bindings != nullptr)
        animation->RegisterGenericBinding(TypeOf<ParticleSystem>(), kParticleSystemBindingKind, s_Bindings);
}

void DestroyParticlePropertyBindings()
{
    DeleteLabelledObject(s_Bindings, kMemParticles);
}
