// The bindings of the particle system's module structs: each struct holds the
// managed ParticleSystem it came from and passes it first. One form per kind
// of property (ParticleModuleBindings.def lists them), then the bindings
// that depart from the forms.
#include <algorithm>
#include <type_traits>

#include "Runtime/Mono/Bindings/NativeObjectOrRaise.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Particles/Modules/BySpeedModules.h"
#include "Runtime/Particles/Modules/CollisionModules.h"
#include "Runtime/Particles/Modules/MainModules.h"
#include "Runtime/Particles/Modules/OutputModules.h"
#include "Runtime/Particles/Modules/ParticleSystemModules.h"
#include "Runtime/Particles/System/ParticleSystem.h"
#include "Runtime/Particles/Rendering/ParticleSystemRenderer.h"
#include "Runtime/Particles/Values/MinMaxScriptValues.h"
#include "modules/ParticleSystem/ParticleScriptingClasses.h"
#include "modules/ParticleSystem/ParticleSystemBindings.h"

namespace
{
// Passed as an argument to a "%s" format in SystemForWrite, so the text itself is not parsed for
// format specifiers.
constexpr const char* kModuleInstanceMessage =
    "Do not create your own module instances, get them from a ParticleSystem instance";

// The quiet lookup: null is returned without raising, so each caller picks its own answer to a
// missing system. The scalar, bool and object getters turn it into zero, false or null, while
// SystemForWrite and SystemOrRaise raise.
ParticleSystem* SystemOf(ScriptingObjectPtr managed)
{
    return NativeObjectOrNull<ParticleSystem>(managed);
}

// The system of a module struct for a write: raises the module-instance
// message without one.
ParticleSystem* SystemForWrite(ScriptingObjectPtr managed)
{
    ParticleSystem* system = SystemOf(managed);
    if (system == nullptr)
        RaiseNullReferenceExceptionFormat("%s", kModuleInstanceMessage);
    // The raise is followed by a normal return of null, so callers must still test the result
    // before using it.
    return system;
}

// The system for bindings that report a missing one plainly.
ParticleSystem* SystemOrRaise(ScriptingObjectPtr managed)
{
    ParticleSystem* system = SystemOf(managed);
    if (system == nullptr)
        RaiseNullReferenceExceptionForObject(managed);
    return system;
}

// The end of a write: the system can no longer be computed from its time
// alone; a system that went during the write is reported plainly.
void FinishWrite(ScriptingObjectPtr managed, bool proceduralInvalid = true)
{
    // The system is looked up again from the managed object instead of being passed in, because
    // the pointer held before the write may no longer be good once the write has run.
    ParticleSystem* system = SystemOf(managed);
    if (system == nullptr)
        RaiseNullReferenceExceptionForObject(managed);
    else if (proceduralInvalid)
        system->GetState().proceduralInvalid = true;
}

// The write of the setter form: finishes the system's pending job first
// unless the value is a main setting.
template <bool Sync, class Write> void WriteModule(ScriptingObjectPtr managed, const Write& write)
{
    ParticleSystem* system = SystemForWrite(managed);
    if (system == nullptr)
        return;
    // The sync has to come before the write, so that a pending job is not still working on module
    // data while it changes. Rows with Sync false go straight to the write.
    if (Sync)
        system->SyncJobs(true);
    // The write runs here, before this function returns, which is why the forms may capture the
    // caller's value pointers in their lambdas without copying what they point to.
    write(*system);
    FinishWrite(managed);
}

// Scalar properties: T is the stored type, Script the type that crosses.
template <class Row, class Script, bool Sync> struct ValueForm
{
    // Without a system the result is a value-initialised Script, so 0 or 0.0f, and nothing is
    // raised. The read does not wait for a pending job.
    static Script Get(ScriptingObjectPtr managed)
    {
        ParticleSystem* system = SystemOf(managed);
        return system != nullptr ? Script(Row::At(*system)) : Script();
    }
    static void Set(ScriptingObjectPtr managed, Script value)
    {
        // At returns a reference, so decltype names a reference type; stripping it gives the
        // stored type for the cast. With a float field and an int32_t Script, 3 is stored as 3.0f,
        // and the getter casts back the other way.
        WriteModule<Sync>(managed, [value](ParticleSystem& s)
                          { Row::At(s) = std::remove_reference_t<decltype(Row::At(s))>(value); });
    }
};

template <class Row, bool Sync> struct BoolForm
{
    // A missing system reads as false, the same answer as a property that is off.
    static bool Get(ScriptingObjectPtr managed)
    {
        ParticleSystem* system = SystemOf(managed);
        return system != nullptr && Row::At(*system);
    }
    // The flag arrives as a byte and is compared with zero, so 2 or 255 is stored as true just
    // like 1.
    static void Set(ScriptingObjectPtr managed, uint8_t value)
    {
        WriteModule<Sync>(managed, [value](ParticleSystem& s) { Row::At(s) = value != 0; });
    }
};

// Tells whether the script's curve struct has the layout that the native ScriptMinMaxCurve
// expects. The curve bindings test it before they touch the struct's memory; on a mismatch they do
// nothing.
bool CurveLayoutMatches()
{
    return GetParticleScriptingClasses().minMaxCurveLayoutMatches;
}

// Each curve property gives four bindings: the whole curve through Get and Set, and its scalar
// alone through the multiplier pair.
template <class Row, bool Sync> struct CurveForm
{
    static void Set(ScriptingObjectPtr managed, const ScriptMinMaxCurve* value)
    {
        // This test comes before the system lookup, so a null value or a layout mismatch returns
        // without an exception even when the system is missing too.
        if (value == nullptr || !CurveLayoutMatches())
            return;
        WriteModule<Sync>(managed, [value](ParticleSystem& s) { MinMaxCurve::FromScript(*value, Row::At(s)); });
    }
    static void Get(ScriptingObjectPtr managed, ScriptMinMaxCurve* value)
    {
        // Unlike the scalar getters, this read raises the module-instance message when there is no
        // system, since there is no default curve to hand back. In that case the caller's struct
        // is left untouched.
        ParticleSystem* system = SystemForWrite(managed);
        if (system == nullptr || value == nullptr || !CurveLayoutMatches())
            return;
        // The sync does not depend on the Sync parameter: even a main setting, whose write skips
        // it, finishes the pending job before its curve is copied out.
        system->SyncJobs(true);
        MinMaxCurve::ToScript(Row::At(*system), *value);
    }
    static void SetMultiplier(ScriptingObjectPtr managed, float value)
    {
        // Changes the scalar in place and leaves the rest of the curve as it was, so no script
        // struct and no layout test are needed.
        WriteModule<Sync>(managed,
                          [value](ParticleSystem& s)
                          {
                              MinMaxCurve& curve = Row::At(s);
                              curve.scalar = value;
                              // The fast form must be rebuilt after the scalar is assigned and
                              // within the same write, or evaluation through it could still use
                              // the old scalar.
                              curve.BuildFastForm();
                          });
    }
    static float GetMultiplier(ScriptingObjectPtr managed)
    {
        ParticleSystem* system = SystemOf(managed);
        // Reads the scalar directly, with no sync, and gives 0 for a missing system instead of
        // raising.
        return system != nullptr ? Row::At(*system).scalar : 0.0f;
    }
};

// Follows the curve form, with the gradient's own layout flag and no multiplier. There is no Sync
// parameter: both directions finish the pending job first.
template <class Row> struct GradientForm
{
    static void Set(ScriptingObjectPtr managed, const ScriptMinMaxGradient* value)
    {
        if (value == nullptr || !GetParticleScriptingClasses().minMaxGradientLayoutMatches)
            return;
        WriteModule<true>(managed, [value](ParticleSystem& s) { MinMaxGradient::FromScript(*value, Row::At(s)); });
    }
    static void Get(ScriptingObjectPtr managed, ScriptMinMaxGradient* value)
    {
        ParticleSystem* system = SystemForWrite(managed);
        if (system == nullptr || value == nullptr || !GetParticleScriptingClasses().minMaxGradientLayoutMatches)
            return;
        system->SyncJobs(true);
        MinMaxGradient::ToScript(Row::At(*system), *value);
    }
};

// The speed ranges of the by-speed modules, written as given.
template <class Row> struct RangeForm
{
    static void Set(ScriptingObjectPtr managed, const Vector2f* range)
    {
        // A null range is ignored before the system is looked up, so it raises nothing.
        if (range != nullptr)
            WriteModule<true>(managed, [range](ParticleSystem& s) { Row::At(s) = *range; });
    }
    static void Get(ScriptingObjectPtr managed, Vector2f* range)
    {
        ParticleSystem* system = SystemOf(managed);
        // The output is written even without a system, as (0, 0), so the caller does not read an
        // uninitialised vector.
        if (range != nullptr)
            *range = system != nullptr ? Row::At(*system) : Vector2f(0.0f, 0.0f);
    }
};

// Objects kept by instance id, so a destroyed object later reads as null.
template <class Row, bool Sync> struct ObjectForm
{
    static void Set(ScriptingObjectPtr managed, ScriptingObjectPtr object)
    {
        // The id is taken before the write starts, so the lambda carries a plain integer and no
        // managed reference.
        const int32_t instanceID = ScriptingObjectToInstanceID(object);
        WriteModule<Sync>(managed, [instanceID](ParticleSystem& s) { Row::At(s).SetInstanceID(instanceID); });
    }
    static ScriptingObjectPtr Get(ScriptingObjectPtr managed)
    {
        ParticleSystem* system = SystemOf(managed);
        // The id is resolved to an object at the time of the read, and the wrapper is then fetched
        // for whatever was found.
        return system != nullptr ? GetScriptingWrapper(ResolvePPtr(Row::At(*system).GetInstanceID())) : nullptr;
    }
};

// The shape's mesh sources: another source drops the mesh data taken from
// the old one.
template <class Row> struct ShapeMeshForm
{
    static void Set(ScriptingObjectPtr managed, ScriptingObjectPtr object)
    {
        const int32_t instanceID = ScriptingObjectToInstanceID(object);
        WriteModule<true>(managed,
                          [instanceID](ParticleSystem& s)
                          {
                              // The comparison must come before the new id is stored, because
                              // afterwards the two would be equal and the old mesh data would
                              // stay. Setting the same source again keeps that data: with id 40
                              // stored, writing 40 clears nothing, while writing 41 clears first
                              // and then stores.
                              if (Row::At(s).GetInstanceID() != instanceID)
                                  s.GetModules().ShapeModule_.ClearMeshReference();
                              Row::At(s).SetInstanceID(instanceID);
                          });
    }
    static ScriptingObjectPtr Get(ScriptingObjectPtr managed) { return ObjectForm<Row, true>::Get(managed); }
};

// ---- Play on awake, set over the hierarchy of particle systems

void MainModule_SetPlayOnAwake(ScriptingObjectPtr managed, uint8_t value)
{
    // Treated as a main setting, so there is no sync before the call. The managed system is the
    // starting point and SetPlayOnAwakeHierarchy carries the value further.
    WriteModule<false>(managed, [value](ParticleSystem& s) { s.SetPlayOnAwakeHierarchy(value != 0); });
}

bool MainModule_GetPlayOnAwake(ScriptingObjectPtr managed)
{
    ParticleSystem* system = SystemOf(managed);
    // Reads the flag of this one system; the hierarchy is not consulted.
    return system != nullptr && system->GetSettings().playOnAwake;
}

// ---- The shape's box

void ShapeModule_SetBox(ScriptingObjectPtr managed, const Vector3f* box)
{
    if (box == nullptr)
        return;
    WriteModule<true>(managed,
                      [box](ParticleSystem& s)
                      {
                          ShapeModule& shape = s.GetModules().ShapeModule_;
                          // The three extents are stored as separate floats in the module, so the
                          // vector is taken apart here and put together again in
                          // ShapeModule_GetBox.
                          shape.boxX = box->x;
                          shape.boxY = box->y;
                          shape.boxZ = box->z;
                      });
}

void ShapeModule_GetBox(ScriptingObjectPtr managed, Vector3f* box)
{
    if (box == nullptr)
        return;
    ParticleSystem* system = SystemOf(managed);
    *box = Vector3f(0.0f, 0.0f, 0.0f);
    // The output was zeroed just above, so a missing system leaves a box of (0, 0, 0).
    if (system != nullptr)
    {
        const ShapeModule& shape = system->GetModules().ShapeModule_;
        *box = Vector3f(shape.boxX, shape.boxY, shape.boxZ);
    }
}

// ---- Emission bursts

// The script's burst: time, minimum and maximum count.
struct ScriptBurst
{
    float time;
    uint16_t minCount;
    uint16_t maxCount;
};
// 4 bytes of time plus two 2-byte counts make 8. This size is also the element stride used to step
// through the script array, so a change to the struct would misread every element after the first.
static_assert(sizeof(ScriptBurst) == 8, "a script burst is 8 bytes");

// Replaces the whole burst list. A missing system is ignored without an exception, and a null
// array counts as length 0, which leaves the system with no bursts.
void EmissionModule_SetBursts(ScriptingObjectPtr managed, ScriptingArrayPtr bursts, int32_t size)
{
    ParticleSystem* system = SystemOf(managed);
    if (system == nullptr)
        return;
    const int32_t length = bursts != nullptr ? int32_t(ScriptingArrayLength(bursts)) : 0;
    // A negative size, or one beyond the array, means the whole array. With a length of 3, sizes
    // -1 and 10 both give 3, and size 2 gives 2.
    int32_t n = size < 0 || size > length ? length : size;
    // This second cap protects the module's fixed arrays: bursts past kMaxNumBursts are dropped
    // silently.
    n = std::min(n, int32_t(EmissionModule::kMaxNumBursts));
    system->SyncJobs(true);
    EmissionModule& emission = system->GetModules().EmissionModule_;
    for (int32_t i = 0; i < n; ++i)
    {
        const ScriptBurst* burst =
            static_cast<const ScriptBurst*>(ScriptingArrayElementPtr(bursts, uintptr_t(i), sizeof(ScriptBurst)));
        emission.time[i] = burst->time;
        emission.cnt[i] = burst->minCount;
        emission.cntmax[i] = burst->maxCount;
    }
    // The count is set once the entries are in place. When the new list is shorter, old values
    // remain in the slots past n, but EmissionModule_GetBursts stops at the count.
    emission.SetBurstCount(n);
    system->GetState().proceduralInvalid = true;
}

// Fills the caller's array from the front and returns how many entries were written. Elements past
// that number are left as they were, so the script must use the returned count and not the array's
// length.
int32_t EmissionModule_GetBursts(ScriptingObjectPtr managed, ScriptingArrayPtr bursts)
{
    ParticleSystem* system = SystemOf(managed);
    if (system == nullptr || bursts == nullptr)
        return 0;
    const EmissionModule& emission = system->GetModules().EmissionModule_;
    // The smaller of the two lengths wins: 4 stored bursts and an array of 2 copy 2, and an array
    // of 10 copies 4.
    const int32_t n = std::min(emission.m_BurstCount, int32_t(ScriptingArrayLength(bursts)));
    for (int32_t i = 0; i < n; ++i)
    {
        ScriptBurst* burst =
            static_cast<ScriptBurst*>(ScriptingArrayElementPtr(bursts, uintptr_t(i), sizeof(ScriptBurst)));
        *burst = {emission.time[i], uint16_t(emission.cnt[i]), uint16_t(emission.cntmax[i])};
    }
    return n;
}

int32_t EmissionModule_GetBurstCount(ScriptingObjectPtr managed)
{
    ParticleSystem* system = SystemOf(managed);
    return system != nullptr ? system->GetModules().EmissionModule_.m_BurstCount : 0;
}

// ---- Speed ranges

void SizeBySpeedModule_SetRange(ScriptingObjectPtr managed, const Vector2f* range)
{
    if (range == nullptr)
        return;
    // The range is checked as after a load, so the speed scale stays finite.
    WriteModule<true>(managed,
                      [range](ParticleSystem& s)
                      {
                          // The range must be stored before CheckRange runs, since the check works
                          // on the module's own field. A script may therefore read back a range
                          // that differs from the one it wrote.
                          SizeBySpeedModule& module = s.GetModules().SizeBySpeedModule_;
                          module.range = *range;
                          module.CheckRange();
                      });
}

void SizeBySpeedModule_GetRange(ScriptingObjectPtr managed, Vector2f* range)
{
    ParticleSystem* system = SystemOf(managed);
    if (range != nullptr)
        *range = system != nullptr ? system->GetModules().SizeBySpeedModule_.range : Vector2f(0.0f, 0.0f);
}

// ---- Collision planes

int ClampSlot(int32_t index)
{
    // Indices outside the planes are pulled to the nearest end instead of raising: -3 becomes slot
    // 0, and kMaxPlanes becomes kMaxPlanes - 1. A write with a bad index therefore replaces the
    // first or last plane.
    return std::clamp(index, 0, CollisionModule::kMaxPlanes - 1);
}

// Does by hand what WriteModule does, in the same order of sync, write and flag, because a missing
// system is reported here with the plain exception and not the module-instance message.
void CollisionModule_SetPlane(ScriptingObjectPtr managed, int32_t index, ScriptingObjectPtr transform)
{
    ParticleSystem* system = SystemOrRaise(managed);
    if (system == nullptr)
        return;
    system->SyncJobs(true);
    system->GetModules().CollisionModule_.planes[ClampSlot(index)].SetInstanceID(
        ScriptingObjectToInstanceID(transform));
    system->GetState().proceduralInvalid = true;
}

ScriptingObjectPtr CollisionModule_GetPlane(ScriptingObjectPtr managed, int32_t index)
{
    ParticleSystem* system = SystemOrRaise(managed);
    if (system == nullptr)
        return nullptr;
    // The slot is clamped the same way as in the setter, so reading with the index just written
    // finds the same plane, even when that index was out of range.
    return GetScriptingWrapper(
        ResolvePPtr(system->GetModules().CollisionModule_.planes[ClampSlot(index)].GetInstanceID()));
}

// The limit is a compile-time constant, so the managed argument goes unused and the call works
// without a system.
int32_t CollisionModule_GetMaxPlaneCount(ScriptingObjectPtr)
{
    return CollisionModule::kMaxPlanes;
}

// ---- Trigger colliders (no procedural flag: triggers do not change the
// simulation's course)

int ClampColliderSlot(int32_t index)
{
    // Clamps like ClampSlot, but against the trigger module's own limit, so the two helpers must
    // not be swapped.
    return std::clamp(index, 0, TriggerModule::kMaxColliders - 1);
}

void TriggerModule_SetCollider(ScriptingObjectPtr managed, int32_t index, ScriptingObjectPtr collider)
{
    ParticleSystem* system = SystemOrRaise(managed);
    if (system == nullptr)
        return;
    // The pending job is still finished first, although the procedural flag is left alone.
    system->SyncJobs(true);
    system->GetModules().TriggerModule_.collisionShapes[ClampColliderSlot(index)].SetInstanceID(
        ScriptingObjectToInstanceID(collider));
}

ScriptingObjectPtr TriggerModule_GetCollider(ScriptingObjectPtr managed, int32_t index)
{
    ParticleSystem* system = SystemOrRaise(managed);
    if (system == nullptr)
        return nullptr;
    return GetScriptingWrapper(system->GetModules().TriggerModule_.collisionShapes[ClampColliderSlot(index)].Resolve());
}

int32_t TriggerModule_GetMaxColliderCount(ScriptingObjectPtr)
{
    return TriggerModule::kMaxColliders;
}

// ---- Sub-emitters

// The sub-emitters module of a system whose entry index exists; raises the
// bounds message (or the plain one without a system).
SubModule* SubModuleAt(ScriptingObjectPtr managed, int32_t index)
{
    // The system is tested before the index, so a missing system raises the plain exception
    // whatever the index is.
    ParticleSystem* system = SystemOrRaise(managed);
    if (system == nullptr)
        return nullptr;
    SubModule& module = system->GetModules().SubModule_;
    const int32_t count = int32_t(module.subEmitters.Size());
    // Valid indices run from 0 to count - 1. With 3 entries, index 3 is refused and the message
    // shows the range 0-2.
    if (index < 0 || index >= count)
    {
        RaiseOutOfRangeException("index (%d) is out of bounds (0-%d)", index, count - 1);
        return nullptr;
    }
    return &module;
}

int32_t SubEmittersModule_GetSubEmittersCount(ScriptingObjectPtr managed)
{
    ParticleSystem* system = SystemOf(managed);
    // A missing system counts as no sub-emitters, so a script loop over the count simply does not
    // run.
    return system != nullptr ? system->GetModules().SubModule_.GetSubEmittersCount() : 0;
}

void SubEmittersModule_AddSubEmitter(ScriptingObjectPtr managed, ScriptingObjectPtr subEmitter, int32_t type,
                                     int32_t properties)
{
    // The argument is tested before the system, so when both are missing the exception names the
    // sub-emitter.
    if (subEmitter == nullptr)
    {
        RaiseNullReferenceExceptionFormat("subEmitter is null");
        return;
    }
    ParticleSystem* system = SystemOrRaise(managed);
    if (system == nullptr)
        return;
    system->SyncJobs(true);
    // The type and property bits are handed on as given; no range check is made here.
    system->GetModules().SubModule_.AddSubEmitter(ScriptingObjectToInstanceID(subEmitter), type, properties);
}

void SubEmittersModule_RemoveSubEmitter(ScriptingObjectPtr managed, int32_t index)
{
    SubModule* module = SubModuleAt(managed, index);
    if (module == nullptr)
        return;
    // SystemOf can be dereferenced without a test because SubModuleAt has just returned a module,
    // which it does only after finding the system. The index is checked first, so a bad one raises
    // without waiting for the job.
    SystemOf(managed)->SyncJobs(true);
    module->subEmitters.Erase(size_t(index));
}

// The type or the property bits of an existing entry, stored as given.
template <int32_t SubEmitterData::*Field> struct SubEmitterValue
{
    static void Set(ScriptingObjectPtr managed, int32_t index, int32_t value)
    {
        SubModule* module = SubModuleAt(managed, index);
        if (module == nullptr)
            return;
        SystemOf(managed)->SyncJobs(true);
        module->subEmitters[size_t(index)].*Field = value;
    }
    static int32_t Get(ScriptingObjectPtr managed, int32_t index)
    {
        SubModule* module = SubModuleAt(managed, index);
        // A bad index has already raised in SubModuleAt; the 0 is just the value returned after
        // that.
        return module != nullptr ? module->subEmitters[size_t(index)].*Field : 0;
    }
};

void SubEmittersModule_SetSubEmitterSystem(ScriptingObjectPtr managed, int32_t index, ScriptingObjectPtr emitter)
{
    SubModule* module = SubModuleAt(managed, index);
    if (module == nullptr)
        return;
    SystemOf(managed)->SyncJobs(true);
    module->subEmitters[size_t(index)].emitter.SetInstanceID(ScriptingObjectToInstanceID(emitter));
}

ScriptingObjectPtr SubEmittersModule_GetSubEmitterSystem(ScriptingObjectPtr managed, int32_t index)
{
    SubModule* module = SubModuleAt(managed, index);
    // The emitter is kept by id and resolved on each read.
    return module != nullptr ? GetScriptingWrapper(module->subEmitters[size_t(index)].emitter.Resolve()) : nullptr;
}

// The older accessors by type: the index-th entry of the type, appended when
// there is none.
template <int32_t Type> struct SubEmitterOfType
{
    static void Set(ScriptingObjectPtr managed, int32_t index, ScriptingObjectPtr emitter)
    {
        ParticleSystem* system = SystemOrRaise(managed);
        if (system == nullptr)
            return;
        system->SyncJobs(true);
        system->GetModules().SubModule_.SetSubEmitterOfType(Type, index, ScriptingObjectToInstanceID(emitter));
    }
    static ScriptingObjectPtr Get(ScriptingObjectPtr managed, int32_t index)
    {
        ParticleSystem* system = SystemOrRaise(managed);
        if (system == nullptr)
            return nullptr;
        return GetScriptingWrapper(ResolvePPtr(system->GetModules().SubModule_.GetSubEmitterOfType(Type, index)));
    }
};

// ---- Trail space: a change empties the trails

void TrailModule_SetWorldSpace(ScriptingObjectPtr managed, uint8_t value)
{
    // Goes through the module's SetWorldSpace instead of writing the field, because the setter
    // also deals with the existing trails.
    WriteModule<true>(managed, [value](ParticleSystem& s) { s.GetModules().TrailModule_.SetWorldSpace(value != 0); });
}

bool TrailModule_GetWorldSpace(ScriptingObjectPtr managed)
{
    ParticleSystem* system = SystemOf(managed);
    return system != nullptr && system->GetModules().TrailModule_.worldSpace;
}

// ---- Texture sheet cycles, stored as a float

void TextureSheetAnimationModule_SetCycleCount(ScriptingObjectPtr managed, int32_t cycles)
{
    WriteModule<true>(managed, [cycles](ParticleSystem& s) { s.GetModules().UVModule_.cycles = float(cycles); });
}

int32_t TextureSheetAnimationModule_GetCycleCount(ScriptingObjectPtr managed)
{
    ParticleSystem* system = SystemOf(managed);
    // The conversion drops the fraction, so a stored 2.7 reads as 2. Whole counts written by the
    // setter come back unchanged as long as a float can hold them exactly.
    return system != nullptr ? int32_t(system->GetModules().UVModule_.cycles) : 0;
}

// ---- Custom data: the stream is checked before the system.

CustomDataModule* CustomDataStream(ScriptingObjectPtr managed, int32_t stream, bool sync)
{
    if (stream < 0 || stream >= CustomDataModule::kStreamCount)
    {
        RaiseOutOfRangeException("stream (%d) is out of bounds (0-%d)", stream, CustomDataModule::kStreamCount - 1);
        return nullptr;
    }
    ParticleSystem* system = SystemOrRaise(managed);
    if (system == nullptr)
        return nullptr;
    // The mode and component count getters pass false and read at once; the setters and the colour
    // and vector bindings pass true.
    if (sync)
        system->SyncJobs(true);
    return &system->GetCustomDataModule();
}

// A per-stream int32 of the custom data module (its mode or its vector
// component count): written after the update job, without the procedural flag.
template <int32_t (CustomDataModule::*Field)[CustomDataModule::kStreamCount]> struct StreamValue
{
    static void Set(ScriptingObjectPtr managed, int32_t stream, int32_t value)
    {
        // Null means that an exception has been raised, so the write is just skipped.
        if (CustomDataModule* module = CustomDataStream(managed, stream, true))
            (module->*Field)[stream] = value;
    }
    static int32_t Get(ScriptingObjectPtr managed, int32_t stream)
    {
        CustomDataModule* module = CustomDataStream(managed, stream, false);
        return module != nullptr ? (module->*Field)[stream] : 0;
    }
};

// The colour and the vector curves of a stream, in their script forms; a
// component outside the stream's four curves is refused like a stream.
void CustomDataModule_SetColor(ScriptingObjectPtr managed, int32_t stream, const ScriptMinMaxGradient* value)
{
    if (value == nullptr || !GetParticleScriptingClasses().minMaxGradientLayoutMatches)
        return;
    // The value and layout are tested earlier than the stream, so a null value with a bad stream
    // returns without an exception.
    if (CustomDataModule* module = CustomDataStream(managed, stream, true))
        MinMaxGradient::FromScript(*value, module->color[stream]);
}

void CustomDataModule_GetColor(ScriptingObjectPtr managed, int32_t stream, ScriptMinMaxGradient* value)
{
    if (value == nullptr || !GetParticleScriptingClasses().minMaxGradientLayoutMatches)
        return;
    if (CustomDataModule* module = CustomDataStream(managed, stream, true))
        MinMaxGradient::ToScript(module->color[stream], *value);
}

// Checks the component first, then the stream, then the system, and the first failure decides
// which exception is raised. It syncs for reads as well as writes, since both use the returned
// curve directly.
MinMaxCurve* CustomDataVector(ScriptingObjectPtr managed, int32_t stream, int32_t component)
{
    if (component < 0 || component >= CustomDataModule::kComponentCount)
    {
        RaiseOutOfRangeException("component (%d) is out of bounds (0-%d)", component,
                                 CustomDataModule::kComponentCount - 1);
        return nullptr;
    }
    CustomDataModule* module = CustomDataStream(managed, stream, true);
    // The pointer leads into the module's own storage, so it is meant for immediate use by the
    // caller and not for keeping.
    return module != nullptr ? &module->vector[stream][component] : nullptr;
}

void CustomDataModule_SetVector(ScriptingObjectPtr managed, int32_t stream, int32_t component,
                                const ScriptMinMaxCurve* value)
{
    if (value == nullptr || !CurveLayoutMatches())
        return;
    if (MinMaxCurve* curve = CustomDataVector(managed, stream, component))
        MinMaxCurve::FromScript(*value, *curve);
}

void CustomDataModule_GetVector(ScriptingObjectPtr managed, int32_t stream, int32_t component, ScriptMinMaxCurve* value)
{
    if (value == nullptr || !CurveLayoutMatches())
        return;
    if (MinMaxCurve* curve = CustomDataVector(managed, stream, component))
        MinMaxCurve::ToScript(*curve, *value);
}

// ---- The table

#define ROW(kind, Module, Property, location)                                                                          \
    struct Module##_##Property                                                                                         \
    {                                                                                                                  \
        static auto& At(ParticleSystem& s) { return location; }                                                        \
    };
// The .def file is included twice. In this first pass CALL expands to nothing and ROW makes one
// accessor struct per property, which the forms take as their Row argument; the location text is
// compiled with s as the system.
#define CALL(Module, binding, function)
#include "modules/ParticleSystem/ParticleModuleBindings.def"
#undef ROW
#undef CALL

// Expands to two table entries, setter first. The casts erase the function signatures, so the
// compiler cannot check them against the script declarations: changing a parameter here means
// changing the script side too.
#define SORVI_PAIR(Module, Property, get, set)                                                                         \
    {"SorviEngine.ParticleSystem/" #Module "::Set" #Property, reinterpret_cast<const void*>(&set)},                    \
        {"SorviEngine.ParticleSystem/" #Module "::Get" #Property, reinterpret_cast<const void*>(&get)},
// The parentheses around each function keep the comma in the template argument list from splitting
// it into two macro arguments.
#define SORVI_ROW_BOOL(M, P, Sync) SORVI_PAIR(M, P, (BoolForm<M##_##P, Sync>::Get), (BoolForm<M##_##P, Sync>::Set))
#define SORVI_ROW_VALUE(M, P, Script, Sync)                                                                            \
    SORVI_PAIR(M, P, (ValueForm<M##_##P, Script, Sync>::Get), (ValueForm<M##_##P, Script, Sync>::Set))
// A curve row P gives SetP, GetP, SetPMultiplier and GetPMultiplier.
#define SORVI_ROW_CURVE(M, P, Sync)                                                                                    \
    SORVI_PAIR(M, P, (CurveForm<M##_##P, Sync>::Get), (CurveForm<M##_##P, Sync>::Set))                                 \
    SORVI_PAIR(M, P##Multiplier, (CurveForm<M##_##P, Sync>::GetMultiplier), (CurveForm<M##_##P, Sync>::SetMultiplier))
#define ROW_BOOL(M, P) SORVI_ROW_BOOL(M, P, true)
#define ROW_FLOAT(M, P) SORVI_ROW_VALUE(M, P, float, true)
#define ROW_INT(M, P) SORVI_ROW_VALUE(M, P, int32_t, true)
#define ROW_CURVE(M, P) SORVI_ROW_CURVE(M, P, true)
#define ROW_GRADIENT(M, P) SORVI_PAIR(M, P, GradientForm<M##_##P>::Get, GradientForm<M##_##P>::Set)
// The vector crosses by pointer, and these entries carry the INTERNAL_CALL_ prefix in their names,
// so SORVI_PAIR does not fit.
#define ROW_RANGE(M, P)                                                                                                \
    {"SorviEngine.ParticleSystem/" #M "::INTERNAL_CALL_Set" #P,                                                        \
     reinterpret_cast<const void*>(&RangeForm<M##_##P>::Set)},                                                         \
        {"SorviEngine.ParticleSystem/" #M "::INTERNAL_CALL_Get" #P,                                                    \
         reinterpret_cast<const void*>(&RangeForm<M##_##P>::Get)},
#define ROW_OBJECT(M, P) SORVI_PAIR(M, P, (ObjectForm<M##_##P, true>::Get), (ObjectForm<M##_##P, true>::Set))
#define ROW_SHAPE_MESH(M, P) SORVI_PAIR(M, P, ShapeMeshForm<M##_##P>::Get, ShapeMeshForm<M##_##P>::Set)
// The ROW_SETTINGS_ variants differ from the plain ones just in passing false for Sync, so their
// writes do not wait for the pending job.
#define ROW_SETTINGS_OBJECT(M, P) SORVI_PAIR(M, P, (ObjectForm<M##_##P, false>::Get), (ObjectForm<M##_##P, false>::Set))
#define ROW_SETTINGS_BOOL(M, P) SORVI_ROW_BOOL(M, P, false)
#define ROW_SETTINGS_FLOAT(M, P) SORVI_ROW_VALUE(M, P, float, false)
#define ROW_SETTINGS_INT(M, P) SORVI_ROW_VALUE(M, P, int32_t, false)
#define ROW_SETTINGS_CURVE(M, P) SORVI_ROW_CURVE(M, P, false)

// In the second pass ROW picks its macro by pasting the row's kind onto ROW_, so a new kind in the
// .def file needs a matching ROW_ macro above. CALL now adds a single entry that names its
// function directly. Entries stand in the order of the .def file.
const ParticleBinding kModuleBindings[] = {
#define ROW(kind, Module, Property, location) ROW_##kind(Module, Property)
#define CALL(Module, binding, function)                                                                                \
    {"SorviEngine.ParticleSystem/" #Module "::" #binding, reinterpret_cast<const void*>(&function)},
#include "modules/ParticleSystem/ParticleModuleBindings.def"
#undef ROW
#undef CALL
};
} // namespace

ParticleBindingList GetParticleModuleBindingList()
{
    // The count comes from the array itself, so added rows are included without further edits. The
    // array has static storage, so the returned pointer stays valid after the call.
    return {kModuleBindings, sizeof(kModuleBindings) / sizeof(kModuleBindings[0])};
}
