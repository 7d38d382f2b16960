/*
 * Binds the script-side particle system calls to the native ParticleSystem. A call arrives with
 * the managed wrapper, is resolved to the native object, usually with its jobs synchronised first,
 * and then reads, writes or forwards to the system; a missing system yields a zero, false or
 * null-effect result. Plain settings and start scalars are generated from two macro tables, while
 * calls that pass particles, events or custom data check the managed element size before touching
 * memory as native records. At the end the functions are gathered into two name-to-address tables,
 * which the two public functions return.
 */
#include "modules/ParticleSystem/ParticleSystemBindings.h"

#include <algorithm>

#include "Runtime/Mono/Bindings/NativeObjectOrRaise.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Particles/Simulation/ParticleBuffer.h"
#include "Runtime/Particles/System/ParticleCollisionEvent.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Particles/Modules/ParticleSystemModules.h"
#include "Runtime/Particles/Modules/BySpeedModules.h"
#include "Runtime/Particles/Modules/LifetimeModules.h"
#include "Runtime/Particles/Modules/MainModules.h"
#include "Runtime/Particles/System/ParticleSystem.h"
#include "Runtime/Particles/Rendering/ParticleSystemRenderer.h"

namespace
{
// The system behind the wrapper after its jobs are synchronised; null (a
// raised null reference) without one.
ParticleSystem* Self(ScriptingObjectPtr self)
{
    // Raises for a wrapper without a native object, so callers only need to return a default value
    // and must not raise again. The sync has to come before the pointer is handed out, because
    // callers read and write particle data and settings straight after.
    ParticleSystem* system = NativeObjectOrRaise<ParticleSystem>(self);
    if (system != nullptr)
        system->SyncJobs(true);
    return system;
}

int32_t ParticleSystem_get_particleCount(ScriptingObjectPtr self)
{
    ParticleSystem* system = Self(self);
    return system != nullptr ? int32_t(system->GetParticleCount()) : 0;
}

bool ParticleSystem_get_isPlaying(ScriptingObjectPtr self)
{
    ParticleSystem* system = Self(self);
    // The null test comes first, so a missing system gives false without a second call; the other
    // state queries follow the same pattern.
    return system != nullptr && system->IsPlaying();
}

void ParticleSystem_Internal_Play(ScriptingObjectPtr self)
{
    if (ParticleSystem* system = Self(self))
        system->Play(true);
}

void ParticleSystem_Internal_Stop(ScriptingObjectPtr self, int32_t behavior)
{
    if (ParticleSystem* system = Self(self))
        system->Stop(behavior);
}

void ParticleSystem_INTERNAL_CALL_Emit(ScriptingObjectPtr self, int32_t count)
{
    if (ParticleSystem* system = Self(self))
        system->Emit(count);
}

uint32_t ParticleSystem_get_randomSeed(ScriptingObjectPtr self)
{
    ParticleSystem* system = Self(self);
    // Zero is also a value a real seed can have, so the result alone doesn't tell a missing system
    // from a seed of 0; the raised exception does.
    return system != nullptr ? system->GetSettings().randomSeed : 0u;
}

void ParticleSystem_set_randomSeed(ScriptingObjectPtr self, uint32_t seed)
{
    // Goes through the system's own setter and not straight into the settings, unlike the
    // automatic seed flag below, which is a plain store.
    if (ParticleSystem* system = Self(self))
        system->SetRandomSeed(seed);
}

bool ParticleSystem_get_useAutoRandomSeed(ScriptingObjectPtr self)
{
    ParticleSystem* system = Self(self);
    return system != nullptr && system->GetSettings().autoRandomSeed;
}

// The flag arrives as a byte, and a value other than 0 counts as true: 1 and 2 both store true, 0
// stores false.
void ParticleSystem_set_useAutoRandomSeed(ScriptingObjectPtr self, uint8_t automatic)
{
    if (ParticleSystem* system = Self(self))
        system->GetSettings().autoRandomSeed = automatic != 0;
}

void ParticleSystem_Internal_Pause(ScriptingObjectPtr self)
{
    if (ParticleSystem* system = Self(self))
        system->Pause();
}

void ParticleSystem_Internal_Clear(ScriptingObjectPtr self)
{
    if (ParticleSystem* system = Self(self))
        system->Clear();
}

bool ParticleSystem_Internal_IsAlive(ScriptingObjectPtr self)
{
    ParticleSystem* system = Self(self);
    return system != nullptr && system->IsAlive();
}

bool ParticleSystem_get_isEmitting(ScriptingObjectPtr self)
{
    ParticleSystem* system = Self(self);
    return system != nullptr && system->IsEmitting();
}

bool ParticleSystem_get_isStopped(ScriptingObjectPtr self)
{
    ParticleSystem* system = Self(self);
    return system != nullptr && system->IsStopped();
}

bool ParticleSystem_get_isPaused(ScriptingObjectPtr self)
{
    ParticleSystem* system = Self(self);
    return system != nullptr && system->IsPaused();
}

// The playback speed is read without waiting for the update job.
float ParticleSystem_get_playbackSpeed(ScriptingObjectPtr self)
{
    ParticleSystem* system = NativeObjectOrRaise<ParticleSystem>(self);
    return system != nullptr ? system->GetSettings().simulationSpeed : 0.0f;
}

// Stored settings of the system: script name, script type, location from s.
#define SORVI_SYSTEM_FIELDS(FIELD)                                                                                     \
    FIELD(time, float, s.GetState().time)                                                                              \
    FIELD(loop, bool, s.GetSettings().looping)                                                                         \
    FIELD(playOnAwake, bool, s.GetSettings().playOnAwake)                                                              \
    FIELD(maxParticles, int32_t, s.GetModules().InitialModule_.maxNumParticles)                                        \
    FIELD(simulationSpace, int32_t, s.GetSettings().simulationSpace)                                                   \
    FIELD(scalingMode, int32_t, s.GetSettings().scalingMode)

// The older single-valued start properties: the curve's scalar, mode and
// keys kept; those marked also make the system no longer computable from
// its time alone.
#define SORVI_SYSTEM_SCALARS(SCALAR)                                                                                   \
    SCALAR(startDelay, s.GetSettings().startDelay, false)                                                              \
    SCALAR(startSpeed, s.GetModules().InitialModule_.startSpeed, true)                                                 \
    SCALAR(startSize, s.GetModules().InitialModule_.startSize, false)                                                  \
    SCALAR(startRotation, s.GetModules().InitialModule_.startRotation, false)                                          \
    SCALAR(startLifetime, s.GetModules().InitialModule_.startLifetime, true)                                           \
    SCALAR(gravityModifier, s.GetModules().InitialModule_.gravityModifier, true)

// Getter and setter for one row of the field table. Row::At returns a reference to the stored
// value, so one location expression serves both directions. Get converts to the script type T and
// returns T(), which is 0 or false, when there is no system; Set stores the value as it came, with
// no other side effect. A property that needs more than a store has to be bound to its own
// function, as the playOnAwake setter is.
template <class Row, class T> struct SystemField
{
    static T Get(ScriptingObjectPtr self)
    {
        ParticleSystem* system = Self(self);
        return system != nullptr ? T(Row::At(*system)) : T();
    }
    static void Set(ScriptingObjectPtr self, T value)
    {
        if (ParticleSystem* system = Self(self))
            Row::At(*system) = value;
    }
};

// Getter and setter for a start property that is a curve natively but a single float in the older
// script interface. Get returns only the curve's scalar, whatever mode the curve is in.
template <class Row, bool Invalidates> struct SystemScalar
{
    static float Get(ScriptingObjectPtr self)
    {
        ParticleSystem* system = Self(self);
        return system != nullptr ? Row::At(*system).scalar : 0.0f;
    }
    static void Set(ScriptingObjectPtr self, float value)
    {
        ParticleSystem* system = Self(self);
        if (system == nullptr)
            return;
        // The curve is changed through the helper and the flag is raised afterwards, only for rows
        // with Invalidates set. Setting startSpeed to 5 changes its scalar and sets
        // proceduralInvalid; setting startSize to 5 changes the scalar and leaves the flag as it
        // was. Nothing here resets the flag.
        SetCurveScalar(Row::At(*system), value);
        if (Invalidates)
            system->GetState().proceduralInvalid = true;
    }
};

// Makes one tag struct per property, whose At gives access to the storage. For loop it produces
// System_loop, with At returning s.GetSettings().looping. The return type is auto&, so a location
// must name stored data and not a temporary, and the parameter has to be called s because the
// table expressions use that name.
#define SORVI_SYSTEM_ROW(name, location)                                                                               \
    struct System_##name                                                                                               \
    {                                                                                                                  \
        static auto& At(ParticleSystem& s) { return location; }                                                        \
    };
// These two adapters drop the table columns that a row struct has no use for: the script type and
// the invalidates flag. The binding list further down states both again, and those are the values
// the templates receive. A change to a type or flag in the tables above therefore needs the same
// change in the binding list to take effect.
#define SORVI_FIELD_ROW(name, type, location) SORVI_SYSTEM_ROW(name, location)
#define SORVI_SCALAR_ROW(name, location, invalidates) SORVI_SYSTEM_ROW(name, location)
// Expands both tables into their row structs. This must stand before the binding lists, which name
// the structs as template arguments.
SORVI_SYSTEM_FIELDS(SORVI_FIELD_ROW)
SORVI_SYSTEM_SCALARS(SORVI_SCALAR_ROW)

float ParticleSystem_get_duration(ScriptingObjectPtr self)
{
    // Only a getter is bound for the duration, so it has no place in the field table, whose rows
    // are bound in pairs or share their getter.
    ParticleSystem* system = Self(self);
    return system != nullptr ? system->GetSettings().lengthInSec : 0.0f;
}

void ParticleSystem_set_playbackSpeed(ScriptingObjectPtr self, float speed)
{
    // Unlike the getter, the write goes through Self, so the jobs are synchronised before the
    // setting changes under them.
    if (ParticleSystem* system = Self(self))
        system->GetSettings().simulationSpeed = speed;
}

// ---- The current size and colour of a script's particle record: its start
// values through the enabled size and colour modules (no job wait).

void CurrentSizes(const ParticleSystem& system, const Particle& particle, bool size3D, float sizes[3])
{
    // The array is both input and output. It starts with the particle's start size and each
    // enabled module then works on what the step before left in it, so the size module has to run
    // before the by-speed module. With both modules disabled the start size comes back unchanged,
    // for example (2, 3, 4).
    sizes[0] = particle.startSize.x;
    sizes[1] = particle.startSize.y;
    sizes[2] = particle.startSize.z;
    const ParticleSystemModules& modules = system.GetModules();
    if (modules.SizeModule_.enabled)
        modules.SizeModule_.ComputeParticleSize(particle, size3D, sizes);
    if (modules.SizeBySpeedModule_.enabled)
        modules.SizeBySpeedModule_.EvaluateParticle(particle, size3D, sizes);
}

float Particle_GetCurrentSize(ScriptingObjectPtr self, const Particle* particle)
{
    // Resolves the system without Self, so the module settings are read with no sync. The particle
    // is the script's own record, passed by pointer, and not one in the system's buffer.
    const ParticleSystem* system = NativeObjectOrRaise<ParticleSystem>(self);
    if (system == nullptr || particle == nullptr)
        return 0.0f;
    float sizes[3];
    // Evaluated with size3D false, and only the first component is returned as the size.
    CurrentSizes(*system, *particle, false, sizes);
    return sizes[0];
}

void Particle_INTERNAL_CALL_GetCurrentSize3D(ScriptingObjectPtr self, const Particle* particle, Vector3f* out)
{
    ParticleSystem* system = NativeObjectOrRaise<ParticleSystem>(self);
    if (system == nullptr || particle == nullptr || out == nullptr)
        return;
    // Whether the axes are separate is a property of the system's particle buffer and not of the
    // single record. The flag decides the output: sizes of (2, 3, 4) are returned as they are when
    // it is set, and as (2, 2, 2) when it isn't, so that a uniform particle reports its x size on
    // each axis.
    const bool size3D = system->GetParticles().usesSize3D;
    float sizes[3];
    CurrentSizes(*system, *particle, true, sizes);
    *out = size3D ? Vector3f(sizes[0], sizes[1], sizes[2]) : Vector3f(sizes[0], sizes[0], sizes[0]);
}

void Particle_INTERNAL_CALL_GetCurrentColor(ScriptingObjectPtr self, const Particle* particle, ColorRGBA32* out)
{
    const ParticleSystem* system = NativeObjectOrRaise<ParticleSystem>(self);
    if (system == nullptr || particle == nullptr || out == nullptr)
        return;
    // Works on a local copy that each enabled module changes in turn, lifetime colour first and
    // by-speed colour second. The result is written to the script's memory once at the end, and
    // the script's record itself isn't modified.
    ColorRGBA32 color = particle->startColor;
    const ParticleSystemModules& modules = system->GetModules();
    if (modules.ColorModule_.enabled)
        modules.ColorModule_.ApplyToParticle(*particle, color);
    if (modules.ColorBySpeedModule_.enabled)
        modules.ColorBySpeedModule_.ApplyToParticle(*particle, color);
    *out = color;
}

// The three start-rotation scalars (x, y, z) and the start colour's upper
// colour; modes and keys stay.
void ParticleSystem_INTERNAL_get_startRotation3D(ScriptingObjectPtr self, Vector3f* out)
{
    ParticleSystem* system = Self(self);
    if (system == nullptr || out == nullptr)
        return;
    // The z angle lives in startRotation, while x and y have curves of their own. The
    // single-valued startRotation property uses the same curve, so it reads and writes the z
    // component seen here.
    const InitialModule& initial = system->GetModules().InitialModule_;
    *out = Vector3f(initial.startRotationX.scalar, initial.startRotationY.scalar, initial.startRotation.scalar);
}

void ParticleSystem_INTERNAL_set_startRotation3D(ScriptingObjectPtr self, const Vector3f* value)
{
    ParticleSystem* system = Self(self);
    if (system == nullptr || value == nullptr)
        return;
    // Each axis goes through the same helper as the single-valued properties. The procedural flag
    // isn't touched, in line with the startRotation row, which is marked false.
    InitialModule& initial = system->GetModules().InitialModule_;
    SetCurveScalar(initial.startRotationX, value->x);
    SetCurveScalar(initial.startRotationY, value->y);
    SetCurveScalar(initial.startRotation, value->z);
}

void ParticleSystem_INTERNAL_get_startColor(ScriptingObjectPtr self, ColorRGBA* out)
{
    ParticleSystem* system = Self(self);
    // On a missing system or output pointer nothing is written, so the caller's colour keeps the
    // value it had before the call.
    if (system != nullptr && out != nullptr)
        *out = system->GetModules().InitialModule_.startColor.maxColor;
}

void ParticleSystem_INTERNAL_set_startColor(ScriptingObjectPtr self, const ColorRGBA* value)
{
    ParticleSystem* system = Self(self);
    if (system != nullptr && value != nullptr)
        system->GetModules().InitialModule_.startColor.maxColor = *value;
}

// Declared ahead of its definition because the older emit call below needs it for its layout
// check.
ScriptingClassPtr ParticleClass();
ScriptingClassPtr EmitParamsClass()
{
    // The slash marks a nested type: EmitParams declared inside ParticleSystem. The particle
    // lookup uses the same form, while Vector4 and ParticleCollisionEvent are top-level names.
    return GetScriptingClassByName("SorviEngine.dll", "SorviEngine", "ParticleSystem/EmitParams");
}
ScriptingClassPtr Vector4Class()
{
    return GetScriptingClassByName("SorviEngine.dll", "SorviEngine", "Vector4");
}
// Whether the managed value type has the engine record's size.
template <class Record> bool SameLayout(ScriptingClassPtr klass)
{
    // Native code reads managed memory directly as Record, so a type of another size must be
    // turned away; a class that wasn't found counts as a mismatch. Only the total size is
    // compared. Whoever reorders fields on one side has to reorder them on the other, as two
    // layouts of equal size pass this test.
    return klass != nullptr && ScriptingClassArrayElementSize(klass) == int(sizeof(Record));
}

void ParticleSystem_Internal_Emit(ScriptingObjectPtr self, const EmitParams* params, int32_t count)
{
    ParticleSystem* system = Self(self);
    // The layout is checked before the parameters are read. On a mismatch the call emits nothing
    // and raises nothing, so an emit without effect can mean that the managed and native
    // EmitParams differ in size.
    if (system != nullptr && params != nullptr && SameLayout<EmitParams>(EmitParamsClass()))
        system->EmitWithParams(*params, count);
}

void ParticleSystem_Internal_EmitOld(ScriptingObjectPtr self, const Particle* particle)
{
    ParticleSystem* system = Self(self);
    if (system != nullptr && particle != nullptr && SameLayout<Particle>(ParticleClass()))
        system->EmitParticle(*particle);
}

void ParticleSystem_Internal_Simulate(ScriptingObjectPtr self, float t, bool restart, bool fixedTimeStep)
{
    // Packs the two switches into one flag word. With restart true and fixedTimeStep false the
    // result is kSimulateRestart alone; with both false it is 0.
    if (ParticleSystem* system = Self(self))
        system->Simulate(t, (restart ? kSimulateRestart : 0u) | (fixedTimeStep ? kSimulateFixedTimeStep : 0u));
}

// The records the event and trigger queries hand to scripts; their element
// size is read from the runtime and must be the engine's record.
template <class Record> Record* Elements(ScriptingArrayPtr items, ScriptingClassPtr klass)
{
    // Gives a pointer to the first element, or null when the array or class is missing or the
    // element size differs from the record. The pointer carries no length, so each caller has to
    // bring its own bound, taken from the array or list it came from. The array's contents are
    // used in place, with no copy, so writes through the pointer land in the script's array.
    if (items == nullptr || klass == nullptr || ScriptingClassArrayElementSize(klass) != int(sizeof(Record)))
        return nullptr;
    return static_cast<Record*>(ScriptingArrayElementPtr(items, 0, sizeof(Record)));
}

ScriptingClassPtr CollisionEventClass()
{
    return GetScriptingClassByName("SorviEngine.dll", "SorviEngine", "ParticleCollisionEvent");
}

ScriptingClassPtr ParticleClass()
{
    return GetScriptingClassByName("SorviEngine.dll", "SorviEngine", "ParticleSystem/Particle");
}

int32_t ParticleSystemExtensionsImpl_GetSafeCollisionEventSize(ScriptingObjectPtr self)
{
    ParticleSystem* system = Self(self);
    return system != nullptr ? int32_t(system->GetSafeCollisionEventSize()) : 0;
}

int32_t ParticleSystemExtensionsImpl_GetCollisionEventsDeprecated(ScriptingObjectPtr self, ScriptingObjectPtr go,
                                                                  ScriptingArrayPtr events)
{
    ParticleSystem* system = Self(self);
    if (system == nullptr)
        return 0;
    // The other object is resolved only after the system, so when both wrappers are dead just the
    // first one raises.
    GameObject* other = NativeObjectOrRaise<GameObject>(go);
    if (other == nullptr)
        return 0;
    ParticleCollisionEvent* records = Elements<ParticleCollisionEvent>(events, CollisionEventClass());
    if (records == nullptr)
        return 0;
    // This form fills a fixed array supplied by the script and never resizes it. The array length
    // is passed as the capacity, and the result is the count the system reports, which tells the
    // script how many leading entries to read.
    return int32_t(system->GetCollisionEvents(other->GetInstanceID(), records, ScriptingArrayLength(events)));
}

// The list grows to hold every event of the system; the query fills those of
// the other object from the start, and the list keeps only what it copied
// (the entries after them would be stale).
int32_t ParticleSystemExtensionsImpl_GetCollisionEvents(ScriptingObjectPtr self, ScriptingObjectPtr go,
                                                        ScriptingObjectPtr list)
{
    ParticleSystem* system = Self(self);
    if (system == nullptr)
        return 0;
    if (list == nullptr)
    {
        RaiseArgumentNullException("collisionEvents");
        return 0;
    }
    // The capacity covers the events with all objects, since the number for one object isn't known
    // until the query has run.
    const size_t n = system->GetSafeCollisionEventSize();
    const ScriptingClassPtr klass = CollisionEventClass();
    ScriptingArrayPtr items = ResizeScriptingList(list, klass, n);
    GameObject* other = NativeObjectOrRaise<GameObject>(go);
    if (other == nullptr)
        return 0;
    // The pointer is taken from the array that the resize returned, because growing a list can
    // replace its backing array.
    ParticleCollisionEvent* records = Elements<ParticleCollisionEvent>(items, klass);
    const int32_t copied =
        records != nullptr ? int32_t(system->GetCollisionEvents(other->GetInstanceID(), records, n)) : 0;
    // Trims the list's logical size without shrinking its storage. With 10 events in the system
    // and 3 of them with the other object, the list is resized to 10, the first 3 entries are
    // filled, and _size becomes 3. If the element layout didn't match, copied is 0 and the list
    // ends up empty. The field name must match the private field of the managed List class.
    ScriptingObjectWriteField<int32_t>(list, "_size", copied);
    return copied;
}

int32_t ParticleSystemExtensionsImpl_GetSafeTriggerParticlesSize(ScriptingObjectPtr self, int32_t type)
{
    ParticleSystem* system = Self(self);
    return system != nullptr ? int32_t(system->GetSafeTriggerParticlesSize(type)) : 0;
}

int32_t ParticleSystemExtensionsImpl_GetTriggerParticles(ScriptingObjectPtr self, int32_t type, ScriptingObjectPtr list)
{
    ParticleSystem* system = Self(self);
    if (system == nullptr)
        return 0;
    if (list == nullptr)
    {
        RaiseArgumentNullException("particles");
        return 0;
    }
    // The count and the copy are asked for with the same type, so n serves as the list's new size
    // and as the capacity of the copy. The size isn't rewritten afterwards, in contrast to the
    // collision query, where the count covers more than the query copies.
    const size_t n = system->GetSafeTriggerParticlesSize(type);
    const ScriptingClassPtr klass = ParticleClass();
    Particle* records = Elements<Particle>(ResizeScriptingList(list, klass, n), klass);
    return records != nullptr ? int32_t(system->GetTriggerParticles(type, records, n)) : 0;
}

void ParticleSystemExtensionsImpl_SetTriggerParticles(ScriptingObjectPtr self, int32_t type, ScriptingObjectPtr list,
                                                      int32_t offset, int32_t count)
{
    ParticleSystem* system = Self(self);
    if (system == nullptr)
        return;
    if (list == nullptr)
    {
        RaiseArgumentNullException("particles");
        return;
    }
    // A list's backing array can be longer than the list itself, so the logical size is fetched
    // along with it and used as the bound.
    ScriptingArrayPtr items = nullptr;
    int32_t size = 0;
    if (!GetScriptingListContents(list, &items, &size))
        return;
    // Limits the script's count to the entries the list holds and to no less than 0. With a list
    // of 4, a count of 10 gives 4, a count of 3 gives 3 and a count of -1 gives 0; the lower bound
    // also keeps the later conversion to size_t from wrapping.
    const int32_t n = std::max(0, std::min(count, size));
    const Particle* records = Elements<Particle>(items, ParticleClass());
    // Null records are refused only if there is something to read. With n equal to 0 the call
    // still goes on, so that an empty set reaches the system together with its type and offset.
    if (records == nullptr && n > 0)
        return;
    system->SetTriggerParticles(type, records, offset, size_t(n));
}

int32_t ParticleSystem_GetParticles(ScriptingObjectPtr self, ScriptingArrayPtr particles)
{
    ParticleSystem* system = Self(self);
    if (system == nullptr)
        return 0;
    if (particles == nullptr)
    {
        RaiseArgumentNullException("particles");
        return 0;
    }
    Particle* records = Elements<Particle>(particles, ParticleClass());
    if (records == nullptr)
        return 0;
    // Bounds the copy by both sides. An array of 100 with 30 live particles receives 30, and its
    // other 70 entries aren't written; an array of 10 receives only 10. The array is never
    // resized, so the script has to go by the returned count.
    const size_t n = std::min(size_t(ScriptingArrayLength(particles)), system->GetParticleCount());
    return int32_t(system->GetParticles(records, n));
}

void ParticleSystem_SetParticles(ScriptingObjectPtr self, ScriptingArrayPtr particles, int32_t size)
{
    ParticleSystem* system = Self(self);
    if (system == nullptr)
        return;
    if (particles == nullptr)
    {
        RaiseArgumentNullException("particles");
        return;
    }
    const Particle* records = Elements<Particle>(particles, ParticleClass());
    if (records == nullptr)
        return;
    const size_t length = ScriptingArrayLength(particles);
    // A size within 0 to the array length is taken as given, and one outside that range means the
    // whole array. For a length of 8, size 5 gives 5, 0 gives 0, and both -1 and 20 give 8. The
    // sign is tested before the cast, since a negative size would turn into a huge unsigned one.
    const size_t n = size >= 0 && size_t(size) <= length ? size_t(size) : length;
    system->SetParticles(records, n);
}

// The list and the stream of the custom data calls; raises for a missing
// list or a stream other than 0 and 1.
bool CustomDataArgumentsValid(ScriptingObjectPtr list, int32_t stream)
{
    // The list is checked before the stream, so at most one exception is raised per call. A
    // missing list raises a null reference here, not the argument exception that the particle and
    // event calls use.
    if (list == nullptr)
    {
        RaiseNullReferenceExceptionFormat("customData is null");
        return false;
    }
    if (stream < 0 || stream > 1)
    {
        // Both limits in the message go with the test above: stream 2 reports "streamIndex (2) is
        // out of range (0-1)".
        RaiseOutOfRangeException("streamIndex (%d) is out of range (0-%d)", stream, 1);
        return false;
    }
    return true;
}

void ParticleSystem_SetCustomParticleDataInternal(ScriptingObjectPtr self, ScriptingObjectPtr list, int32_t stream)
{
    ParticleSystem* system = Self(self);
    // The order matters: a missing system has already raised inside Self, and the short circuit
    // then skips the argument checks and a second exception.
    if (system == nullptr || !CustomDataArgumentsValid(list, stream))
        return;
    ScriptingArrayPtr items = nullptr;
    int32_t size = 0;
    if (!GetScriptingListContents(list, &items, &size))
        return;
    // The array gives the storage and the list gives the length, so unused capacity past the
    // list's end isn't sent to the system. A negative size is raised to 0 before the conversion to
    // size_t.
    const Vector4f* values = Elements<Vector4f>(items, Vector4Class());
    if (values != nullptr)
        system->SetCustomParticleData(values, size_t(std::max(size, 0)), stream);
}

int32_t ParticleSystem_GetCustomParticleDataInternal(ScriptingObjectPtr self, ScriptingObjectPtr list, int32_t stream)
{
    ParticleSystem* system = Self(self);
    if (system == nullptr || !CustomDataArgumentsValid(list, stream))
        return 0;
    // The list is resized to one vector per particle before the copy. The particle count stays
    // valid between this line and the copy because Self has synchronised the jobs.
    const size_t n = system->GetParticleCount();
    const ScriptingClassPtr klass = Vector4Class();
    Vector4f* values = Elements<Vector4f>(ResizeScriptingList(list, klass, n), klass);
    return values != nullptr ? int32_t(system->GetCustomParticleData(values, n, stream)) : 0;
}

ScriptingObjectPtr ParticleCollisionEvent_InstanceIDToColliderComponent(int32_t instanceID)
{
    // Works from an instance ID alone, with no particle system wrapper, so this binding neither
    // synchronises jobs nor raises for a missing system.
    return GetScriptingWrapper(Object::FindByInstanceID(instanceID));
}

// play on awake is set over the hierarchy of particle systems.
void ParticleSystem_set_playOnAwake(ScriptingObjectPtr self, uint8_t value)
{
    // The getter bound beside this one reads the flag of this system alone, through the field
    // template.
    if (ParticleSystem* system = Self(self))
        system->SetPlayOnAwakeHierarchy(value != 0);
}

// Binds a property whose two functions are written by hand: for randomSeed it pastes
// ParticleSystem_get_randomSeed and ParticleSystem_set_randomSeed. Both functions have to exist
// under exactly those names.
#define SORVI_SYSTEM_PAIR(BINDING, name)                                                                               \
    BINDING("SorviEngine.ParticleSystem::get_" #name, ParticleSystem_get_##name)                                       \
    BINDING("SorviEngine.ParticleSystem::set_" #name, ParticleSystem_set_##name)
// The parentheses around the template are required. Without them the preprocessor would take the
// comma in SystemField<System_time, float> as an argument separator and pass BINDING three
// arguments in place of two. The scalar pair below needs them for the same reason.
#define SORVI_FIELD_PAIR(BINDING, name, type)                                                                          \
    BINDING("SorviEngine.ParticleSystem::get_" #name, (SystemField<System_##name, type>::Get))                         \
    BINDING("SorviEngine.ParticleSystem::set_" #name, (SystemField<System_##name, type>::Set))
// The flag given here becomes the template argument, so this is where a property's effect on
// proceduralInvalid is decided.
#define SORVI_SCALAR_PAIR(BINDING, name, invalidates)                                                                  \
    BINDING("SorviEngine.ParticleSystem::get_" #name, (SystemScalar<System_##name, invalidates>::Get))                 \
    BINDING("SorviEngine.ParticleSystem::set_" #name, (SystemScalar<System_##name, invalidates>::Set))

// SorviEngine.ParticleSystem and its Particle record, in table order.
#define SORVI_PARTICLE_BINDINGS(BINDING)                                                                               \
    BINDING("SorviEngine.ParticleSystem::Internal_Play", ParticleSystem_Internal_Play)                                 \
    BINDING("SorviEngine.ParticleSystem::Internal_Stop", ParticleSystem_Internal_Stop)                                 \
    BINDING("SorviEngine.ParticleSystem::Internal_Pause", ParticleSystem_Internal_Pause)                               \
    BINDING("SorviEngine.ParticleSystem::Internal_Clear", ParticleSystem_Internal_Clear)                               \
    BINDING("SorviEngine.ParticleSystem::Internal_IsAlive", ParticleSystem_Internal_IsAlive)                           \
    BINDING("SorviEngine.ParticleSystem::Internal_Simulate", ParticleSystem_Internal_Simulate)                         \
    BINDING("SorviEngine.ParticleSystem::INTERNAL_CALL_Emit", ParticleSystem_INTERNAL_CALL_Emit)                       \
    BINDING("SorviEngine.ParticleSystem::Internal_EmitOld", ParticleSystem_Internal_EmitOld)                           \
    BINDING("SorviEngine.ParticleSystem::Internal_Emit", ParticleSystem_Internal_Emit)                                 \
    BINDING("SorviEngine.ParticleSystem::get_isPlaying", ParticleSystem_get_isPlaying)                                 \
    BINDING("SorviEngine.ParticleSystem::get_isEmitting", ParticleSystem_get_isEmitting)                               \
    BINDING("SorviEngine.ParticleSystem::get_isStopped", ParticleSystem_get_isStopped)                                 \
    BINDING("SorviEngine.ParticleSystem::get_isPaused", ParticleSystem_get_isPaused)                                   \
    SORVI_FIELD_PAIR(BINDING, time, float)                                                                             \
    BINDING("SorviEngine.ParticleSystem::get_duration", ParticleSystem_get_duration)                                   \
    SORVI_FIELD_PAIR(BINDING, loop, bool)                                                                              \
    BINDING("SorviEngine.ParticleSystem::get_playOnAwake", (SystemField<System_playOnAwake, bool>::Get))               \
    BINDING("SorviEngine.ParticleSystem::set_playOnAwake", ParticleSystem_set_playOnAwake)                             \
    SORVI_SYSTEM_PAIR(BINDING, playbackSpeed)                                                                          \
    BINDING("SorviEngine.ParticleSystem::get_particleCount", ParticleSystem_get_particleCount)                         \
    SORVI_SCALAR_PAIR(BINDING, startDelay, false)                                                                      \
    SORVI_SCALAR_PAIR(BINDING, startSpeed, true)                                                                       \
    SORVI_SCALAR_PAIR(BINDING, startSize, false)                                                                       \
    SORVI_SCALAR_PAIR(BINDING, startRotation, false)                                                                   \
    SORVI_SCALAR_PAIR(BINDING, startLifetime, true)                                                                    \
    SORVI_SCALAR_PAIR(BINDING, gravityModifier, true)                                                                  \
    BINDING("SorviEngine.ParticleSystem::INTERNAL_get_startRotation3D", ParticleSystem_INTERNAL_get_startRotation3D)   \
    BINDING("SorviEngine.ParticleSystem::INTERNAL_set_startRotation3D", ParticleSystem_INTERNAL_set_startRotation3D)   \
    BINDING("SorviEngine.ParticleSystem::INTERNAL_get_startColor", ParticleSystem_INTERNAL_get_startColor)             \
    BINDING("SorviEngine.ParticleSystem::INTERNAL_set_startColor", ParticleSystem_INTERNAL_set_startColor)             \
    SORVI_FIELD_PAIR(BINDING, maxParticles, int32_t)                                                                   \
    SORVI_FIELD_PAIR(BINDING, simulationSpace, int32_t)                                                                \
    SORVI_FIELD_PAIR(BINDING, scalingMode, int32_t)                                                                    \
    SORVI_SYSTEM_PAIR(BINDING, randomSeed)                                                                             \
    SORVI_SYSTEM_PAIR(BINDING, useAutoRandomSeed)                                                                      \
    BINDING("SorviEngine.ParticleSystem::SetParticles", ParticleSystem_SetParticles)                                   \
    BINDING("SorviEngine.ParticleSystem::GetParticles", ParticleSystem_GetParticles)                                   \
    BINDING("SorviEngine.ParticleSystem::SetCustomParticleDataInternal", ParticleSystem_SetCustomParticleDataInternal) \
    BINDING("SorviEngine.ParticleSystem::GetCustomParticleDataInternal", ParticleSystem_GetCustomParticleDataInternal) \
    BINDING("SorviEngine.ParticleSystem/Particle::GetCurrentSize", Particle_GetCurrentSize)                            \
    BINDING("SorviEngine.ParticleSystem/Particle::INTERNAL_CALL_GetCurrentSize3D",                                     \
            Particle_INTERNAL_CALL_GetCurrentSize3D)                                                                   \
    BINDING("SorviEngine.ParticleSystem/Particle::INTERNAL_CALL_GetCurrentColor",                                      \
            Particle_INTERNAL_CALL_GetCurrentColor)

// The collision and trigger calls of the extension class, then the
// collision event's collider lookup.
#define SORVI_PARTICLE_EVENT_BINDINGS(BINDING)                                                                         \
    BINDING("SorviEngine.ParticleSystemExtensionsImpl::GetSafeCollisionEventSize",                                     \
            ParticleSystemExtensionsImpl_GetSafeCollisionEventSize)                                                    \
    BINDING("SorviEngine.ParticleSystemExtensionsImpl::GetCollisionEventsDeprecated",                                  \
            ParticleSystemExtensionsImpl_GetCollisionEventsDeprecated)                                                 \
    BINDING("SorviEngine.ParticleSystemExtensionsImpl::GetCollisionEvents",                                            \
            ParticleSystemExtensionsImpl_GetCollisionEvents)                                                           \
    BINDING("SorviEngine.ParticleSystemExtensionsImpl::GetSafeTriggerParticlesSize",                                   \
            ParticleSystemExtensionsImpl_GetSafeTriggerParticlesSize)                                                  \
    BINDING("SorviEngine.ParticleSystemExtensionsImpl::GetTriggerParticles",                                           \
            ParticleSystemExtensionsImpl_GetTriggerParticles)                                                          \
    BINDING("SorviEngine.ParticleSystemExtensionsImpl::SetTriggerParticles",                                           \
            ParticleSystemExtensionsImpl_SetTriggerParticles)                                                          \
    BINDING("SorviEngine.ParticleCollisionEvent::InstanceIDToColliderComponent",                                       \
            ParticleCollisionEvent_InstanceIDToColliderComponent)

// Turns one list row into an initialiser with its trailing comma, so rows can follow each other
// without separators. The cast to const void* drops the function's signature, and the compiler
// can't check it against the managed declaration. Parameter types, their order and the return type
// must be kept in step by hand when either side changes.
#define SORVI_BINDING_ENTRY(name, function) {name, reinterpret_cast<const void*>(&function)},
// Both arrays take their length from the lists, so adding a row to a list is enough to bind a new
// call; no count has to be updated.
const ParticleBinding kSystemBindings[] = {SORVI_PARTICLE_BINDINGS(SORVI_BINDING_ENTRY)};
const ParticleBinding kEventBindings[] = {SORVI_PARTICLE_EVENT_BINDINGS(SORVI_BINDING_ENTRY)};
} // namespace

ParticleBindingList GetParticleSystemBindingList()
{
    // The length is derived as the array's bytes divided by the bytes of one entry. The list only
    // points at the table, which has static storage, so the caller has nothing to free.
    return {kSystemBindings, sizeof(kSystemBindings) / sizeof(kSystemBindings[0])};
}

ParticleBindingList GetParticleEventBindingList()
{
    return {kEventBindings, sizeof(kEventBindings) / sizeof(kEventBindings[0])};
}
