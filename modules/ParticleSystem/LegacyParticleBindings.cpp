// The script bindings of the legacy emitter, animator and renderer: one
// table, beginning with "SorviEngine.ParticleEmitter::get_emit".
#include <algorithm>
#include <vector>

#include "Runtime/Mono/Bindings/NativeObjectOrRaise.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Foundation/StaticInit/DeferredStaticRecord.h"
#include "Runtime/Particles/Legacy/LegacyParticles.h"
#include "modules/ParticleSystem/ParticleSystemBindings.h"

// The managed particle structs the legacy bindings make arrays of, looked up
// silently; built on first use, cleared before each domain unload and filled
// again after each load.
struct LegacyParticleScriptingClasses
{
    // Element type of the arrays that the emitter's particles property creates and accepts.
    ScriptingClassPtr particleClass = nullptr;
    ScriptingClassPtr particleSystemParticleClass = nullptr;
};

namespace
{
// Null means not filled yet, or that the allocation failed. The record is allocated under
// kMemScriptManager and has to be deleted under the same label.
LegacyParticleScriptingClasses* s_LegacyClasses = nullptr;
// Stays true once set, so refilling the record after it has been cleared does not register the
// callbacks a second time.
bool s_LegacyCallbacksRegistered = false;

void FillLegacyParticleScriptingClasses()
{
    // Deleting first lets this run repeatedly, as the load callback does, without leaking the
    // previous record.
    DeleteLabelledObject(s_LegacyClasses, kMemScriptManager);
    s_LegacyClasses = NewLabelledObject<LegacyParticleScriptingClasses>(kMemScriptManager);
    if (s_LegacyClasses == nullptr)
        return;
    s_LegacyClasses->particleClass = GetScriptingType("SorviEngine.dll", "SorviEngine", "Particle");
    // The slash is Mono's notation for a nested type: Particle inside ParticleSystem, a different
    // class from the top-level Particle above.
    s_LegacyClasses->particleSystemParticleClass =
        GetScriptingType("SorviEngine.dll", "SorviEngine", "ParticleSystem/Particle");
}

void ClearLegacyParticleScriptingClasses()
{
    DeleteLabelledObject(s_LegacyClasses, kMemScriptManager);
}

// Fills the record on first use and then registers the fill and clear functions, so that later
// domain reloads keep it current. Callers should fetch it afresh for each use and not store the
// reference, because a reload deletes the record and builds another.
const LegacyParticleScriptingClasses& GetLegacyParticleScriptingClasses()
{
    if (s_LegacyClasses == nullptr)
    {
        FillLegacyParticleScriptingClasses();
        if (!s_LegacyCallbacksRegistered)
        {
            s_LegacyCallbacksRegistered = true;
            RegisterScriptingClassCacheCallbacks(&FillLegacyParticleScriptingClasses,
                                                 &ClearLegacyParticleScriptingClasses);
        }
    }
    // Stands in when the record could not be allocated. Both of its classes are null, which
    // Elements and the array getters already handle as "no class", so callers need no separate
    // check.
    static const LegacyParticleScriptingClasses s_None;
    return s_LegacyClasses != nullptr ? *s_LegacyClasses : s_None;
}

// Looks the class up on each call and keeps nothing, so Color and Rect need no part in the
// clearing and refilling around a domain reload.
ScriptingClassPtr EngineClass(const char* name)
{
    return GetScriptingClassByName("SorviEngine.dll", "SorviEngine", name);
}

// The elements of a script array of records of this size; null when the
// managed type is not the record.
template <class Record> Record* Elements(ScriptingArrayPtr items, ScriptingClassPtr klass)
{
    // Scripts and native code share the array memory directly, so the managed element must have
    // exactly the record's size; otherwise a native loop would step across element boundaries. The
    // size is taken from klass, not from the array, so the caller has to pass the array's own
    // element class.
    if (items == nullptr || klass == nullptr || ScriptingClassArrayElementSize(klass) != int(sizeof(Record)))
        return nullptr;
    // An empty array has no element 0 to take the address of. Callers therefore see null both for
    // an empty array and for a refused one, and must not read a length of at least one into
    // anything but a non-null result.
    if (ScriptingArrayLength(items) == 0)
        return nullptr;
    return static_cast<Record*>(ScriptingArrayElementPtr(items, 0, sizeof(Record)));
}

// Raises negative values to zero: -0.5 becomes 0 and 0.25 stays. A NaN compares false with 0 and
// passes through unchanged.
float NotNegative(float value)
{
    return value < 0.0f ? 0.0f : value;
}

// ---- emitter ----

#define SORVI_LEGACY_EMITTER_FLOATS(FIELD)                                                                             \
    FIELD(minSize, NotNegative)                                                                                        \
    FIELD(maxSize, NotNegative)                                                                                        \
    FIELD(minEnergy, NotNegative)                                                                                      \
    FIELD(maxEnergy, NotNegative)                                                                                      \
    FIELD(minEmission, NotNegative)                                                                                    \
    FIELD(maxEmission, NotNegative)                                                                                    \
    FIELD(emitterVelocityScale, )                                                                                      \
    FIELD(angularVelocity, )                                                                                           \
    FIELD(rndAngularVelocity, )

// Defines a getter and setter pair for a float that is a plain member of Class. The setter passes
// the value through filter: with NotNegative, setting minSize to -2 stores 0. An empty filter
// argument leaves just "(value)", so setting angularVelocity to -2 stores -2. When there is no
// native object, the getter returns 0 as a placeholder and the setter does nothing.
#define SORVI_LEGACY_FLOAT_ACCESS(Class, field, filter)                                                                \
    float Class##_get_##field(ScriptingObjectPtr self)                                                                 \
    {                                                                                                                  \
        Class* object = NativeObjectOrRaise<Class>(self);                                                              \
        return object != nullptr ? object->field : 0.0f;                                                               \
    }                                                                                                                  \
    void Class##_set_##field(ScriptingObjectPtr self, float value)                                                     \
    {                                                                                                                  \
        if (Class* object = NativeObjectOrRaise<Class>(self))                                                          \
            object->field = filter(value);                                                                             \
    }
// The same pair for a plain bool member, without a filter. Flags that the component handles
// through methods, such as emit, enabled and autodestruct, are written out by hand instead,
// because assigning a member would bypass those methods.
#define SORVI_LEGACY_BOOL_ACCESS(Class, field)                                                                         \
    bool Class##_get_##field(ScriptingObjectPtr self)                                                                  \
    {                                                                                                                  \
        Class* object = NativeObjectOrRaise<Class>(self);                                                              \
        return object != nullptr && object->field;                                                                     \
    }                                                                                                                  \
    void Class##_set_##field(ScriptingObjectPtr self, bool value)                                                      \
    {                                                                                                                  \
        if (Class* object = NativeObjectOrRaise<Class>(self))                                                          \
            object->field = value;                                                                                     \
    }
// Vectors cross the script boundary by address, not by value, which is why these functions carry
// the INTERNAL_ prefix and a pointer parameter. If the component or the pointer is missing, the
// getter leaves the caller's vector as it was.
#define SORVI_LEGACY_VECTOR_ACCESS(Class, field)                                                                       \
    void Class##_INTERNAL_get_##field(ScriptingObjectPtr self, Vector3f* out)                                          \
    {                                                                                                                  \
        Class* object = NativeObjectOrRaise<Class>(self);                                                              \
        if (object != nullptr && out != nullptr)                                                                       \
            *out = object->field;                                                                                      \
    }                                                                                                                  \
    void Class##_INTERNAL_set_##field(ScriptingObjectPtr self, const Vector3f* value)                                  \
    {                                                                                                                  \
        Class* object = NativeObjectOrRaise<Class>(self);                                                              \
        if (object != nullptr && value != nullptr)                                                                     \
            object->field = *value;                                                                                    \
    }

// Turns one row of the emitter's float list into accessor functions. The same list is expanded
// again in the binding table, so a float added to it gets its functions and its table entries
// together.
#define SORVI_EMITTER_FLOAT(field, filter) SORVI_LEGACY_FLOAT_ACCESS(ParticleEmitter, field, filter)
SORVI_LEGACY_EMITTER_FLOATS(SORVI_EMITTER_FLOAT)
SORVI_LEGACY_BOOL_ACCESS(ParticleEmitter, rndRotation)
SORVI_LEGACY_BOOL_ACCESS(ParticleEmitter, useWorldSpace)
SORVI_LEGACY_VECTOR_ACCESS(ParticleEmitter, worldVelocity)
SORVI_LEGACY_VECTOR_ACCESS(ParticleEmitter, localVelocity)
SORVI_LEGACY_VECTOR_ACCESS(ParticleEmitter, rndVelocity)

bool ParticleEmitter_get_emit(ScriptingObjectPtr self)
{
    ParticleEmitter* emitter = NativeObjectOrRaise<ParticleEmitter>(self);
    return emitter != nullptr && emitter->GetEmit();
}

void ParticleEmitter_set_emit(ScriptingObjectPtr self, bool value)
{
    if (ParticleEmitter* emitter = NativeObjectOrRaise<ParticleEmitter>(self))
        emitter->SetEmit(value);
}

bool ParticleEmitter_get_enabled(ScriptingObjectPtr self)
{
    ParticleEmitter* emitter = NativeObjectOrRaise<ParticleEmitter>(self);
    return emitter != nullptr && emitter->GetEnabled();
}

void ParticleEmitter_set_enabled(ScriptingObjectPtr self, bool value)
{
    if (ParticleEmitter* emitter = NativeObjectOrRaise<ParticleEmitter>(self))
        emitter->SetEnabled(value);
}

int32_t ParticleEmitter_get_particleCount(ScriptingObjectPtr self)
{
    ParticleEmitter* emitter = NativeObjectOrRaise<ParticleEmitter>(self);
    return emitter != nullptr ? int32_t(emitter->GetParticles().size()) : 0;
}

// Builds a new managed array on each read. Scripts get a snapshot: editing its elements does not
// reach the emitter until the array is assigned back through the setter.
ScriptingArrayPtr ParticleEmitter_get_particles(ScriptingObjectPtr self)
{
    ParticleEmitter* emitter = NativeObjectOrRaise<ParticleEmitter>(self);
    if (emitter == nullptr)
        return nullptr;
    const ScriptingClassPtr klass = GetLegacyParticleScriptingClasses().particleClass;
    // One count sizes the array and limits the copy, so ReadParticles cannot be asked for more
    // than was allocated. With no particles the script gets an empty array, not null, and the copy
    // is skipped because Elements returns null.
    const int count = int(emitter->GetParticles().size());
    ScriptingArrayPtr items = klass != nullptr ? ScriptingArrayNew(klass, uintptr_t(count)) : nullptr;
    if (LegacyScriptParticle* out = Elements<LegacyScriptParticle>(items, klass))
        emitter->ReadParticles(out, 0, count);
    return items;
}

void ParticleEmitter_set_particles(ScriptingObjectPtr self, ScriptingArrayPtr items)
{
    ParticleEmitter* emitter = NativeObjectOrRaise<ParticleEmitter>(self);
    if (emitter == nullptr)
        return;
    const LegacyScriptParticle* in =
        Elements<LegacyScriptParticle>(items, GetLegacyParticleScriptingClasses().particleClass);
    // A null array, an empty one and one whose element size does not match all arrive here as a
    // null pointer with count 0. The length is read only when in is set, so a null array is not
    // asked for its length.
    emitter->WriteParticles(in, in != nullptr ? int(ScriptingArrayLength(items)) : 0);
}

void ParticleEmitter_INTERNAL_CALL_ClearParticles(ScriptingObjectPtr self)
{
    if (ParticleEmitter* emitter = NativeObjectOrRaise<ParticleEmitter>(self))
        emitter->ClearParticles();
}

void ParticleEmitter_Emit2(ScriptingObjectPtr self, int32_t count)
{
    if (ParticleEmitter* emitter = NativeObjectOrRaise<ParticleEmitter>(self))
    {
        // The reset has to come before Emit, so that the burst works from the emitter position as
        // just reset.
        emitter->ResetEmitterPosition();
        emitter->Emit(count, 0.0f);
    }
}

void ParticleEmitter_Emit3(ScriptingObjectPtr self, const Vector3f* position, const Vector3f* velocity, float size,
                           float energy, const ColorRGBA* color, float rotation, float angularVelocity)
{
    ParticleEmitter* emitter = NativeObjectOrRaise<ParticleEmitter>(self);
    // A missing component has already been reported by the lookup, whereas a null vector or colour
    // simply ends the call without emitting.
    if (emitter == nullptr || position == nullptr || velocity == nullptr || color == nullptr)
        return;
    // The script's colour has float channels and the particle stores bytes, so each channel is
    // converted separately. Size and energy go on as given, without the NotNegative filter that
    // the emitter's size and energy properties apply.
    const ColorRGBA32 bytes(LegacyFloatToByte(color->r), LegacyFloatToByte(color->g), LegacyFloatToByte(color->b),
                            LegacyFloatToByte(color->a));
    emitter->EmitParticle(*position, *velocity, size, energy, bytes, rotation, angularVelocity);
}

void ParticleEmitter_Simulate(ScriptingObjectPtr self, float deltaTime)
{
    // Runs the update directly within the script call, with the script's own time step, so the
    // emitter has been advanced by the time the call returns.
    if (ParticleEmitter* emitter = NativeObjectOrRaise<ParticleEmitter>(self))
        emitter->UpdateParticleSystem(deltaTime);
}

// ---- animator ----

float Unfiltered(float value)
{
    // Identity filter for the animator and renderer floats, which accept negative values. It has
    // the same effect as the empty filter argument in the emitter's list.
    return value;
}
SORVI_LEGACY_BOOL_ACCESS(ParticleAnimator, doesAnimateColor)
SORVI_LEGACY_VECTOR_ACCESS(ParticleAnimator, worldRotationAxis)
SORVI_LEGACY_VECTOR_ACCESS(ParticleAnimator, localRotationAxis)
SORVI_LEGACY_VECTOR_ACCESS(ParticleAnimator, rndForce)
SORVI_LEGACY_VECTOR_ACCESS(ParticleAnimator, force)
SORVI_LEGACY_FLOAT_ACCESS(ParticleAnimator, sizeGrow, Unfiltered)
SORVI_LEGACY_FLOAT_ACCESS(ParticleAnimator, damping, Unfiltered)

bool ParticleAnimator_get_autodestruct(ScriptingObjectPtr self)
{
    ParticleAnimator* animator = NativeObjectOrRaise<ParticleAnimator>(self);
    return animator != nullptr && animator->GetAutodestruct();
}

void ParticleAnimator_set_autodestruct(ScriptingObjectPtr self, bool value)
{
    // Goes through the animator's method, unlike doesAnimateColor, which the macro assigns
    // directly.
    if (ParticleAnimator* animator = NativeObjectOrRaise<ParticleAnimator>(self))
        animator->SetAutodestruct(value);
}

ScriptingArrayPtr ParticleAnimator_get_colorAnimation(ScriptingObjectPtr self)
{
    ParticleAnimator* animator = NativeObjectOrRaise<ParticleAnimator>(self);
    if (animator == nullptr)
        return nullptr;
    const ScriptingClassPtr klass = EngineClass("Color");
    // GetColorAnimation receives only a pointer and no count, so the length of 5 here is what
    // gives it room for its colours. It must agree with the 5 that the setter demands.
    ScriptingArrayPtr items = klass != nullptr ? ScriptingArrayNew(klass, 5) : nullptr;
    if (ColorRGBA* out = Elements<ColorRGBA>(items, klass))
        animator->GetColorAnimation(out);
    return items;
}

// A null array is refused before the count, and both before the component.
void ParticleAnimator_set_colorAnimation(ScriptingObjectPtr self, ScriptingArrayPtr items)
{
    // On a null array the helper raises and returns true, and the length is not looked at.
    if (RaiseNullReferenceIfNull(items))
        return;
    const ColorRGBA* colors = Elements<ColorRGBA>(items, EngineClass("Color"));
    // Elements gives null for an empty array, so zero colours fail on the first test and four or
    // six on the second; all of them raise the same message. An array whose element size does not
    // match ColorRGBA ends here too.
    if (colors == nullptr || ScriptingArrayLength(items) != 5)
    {
        RaiseSorviException(" Array needs to contain exactly 5 Colors for colorAnimation.");
        return;
    }
    ParticleAnimator* animator = NativeObjectOrRaise<ParticleAnimator>(self);
    if (animator == nullptr)
        return;
    // No count is passed along: the check above is what guarantees that five colours can be read.
    animator->SetColorAnimation(colors);
}

// ---- renderer ----

SORVI_LEGACY_FLOAT_ACCESS(ParticleRenderer, lengthScale, Unfiltered)
SORVI_LEGACY_FLOAT_ACCESS(ParticleRenderer, velocityScale, Unfiltered)
SORVI_LEGACY_FLOAT_ACCESS(ParticleRenderer, cameraVelocityScale, Unfiltered)
SORVI_LEGACY_FLOAT_ACCESS(ParticleRenderer, maxParticleSize, Unfiltered)

int32_t ParticleRenderer_get_particleRenderMode(ScriptingObjectPtr self)
{
    ParticleRenderer* renderer = NativeObjectOrRaise<ParticleRenderer>(self);
    return renderer != nullptr ? renderer->renderMode : 0;
}

void ParticleRenderer_set_particleRenderMode(ScriptingObjectPtr self, int32_t value)
{
    // The mode is a plain member and is assigned directly, unlike the tile counts and cycles
    // below, which are written through methods of the renderer.
    if (ParticleRenderer* renderer = NativeObjectOrRaise<ParticleRenderer>(self))
        renderer->renderMode = value;
}

int32_t ParticleRenderer_get_uvAnimationXTile(ScriptingObjectPtr self)
{
    ParticleRenderer* renderer = NativeObjectOrRaise<ParticleRenderer>(self);
    return renderer != nullptr ? renderer->xTile : 0;
}

void ParticleRenderer_set_uvAnimationXTile(ScriptingObjectPtr self, int32_t value)
{
    // Reading takes the member directly, but writing goes through SetXTile. Assigning xTile here
    // would skip whatever that method does besides storing the value; the Y tile count and the
    // cycles follow the same pattern.
    if (ParticleRenderer* renderer = NativeObjectOrRaise<ParticleRenderer>(self))
        renderer->SetXTile(value);
}

int32_t ParticleRenderer_get_uvAnimationYTile(ScriptingObjectPtr self)
{
    ParticleRenderer* renderer = NativeObjectOrRaise<ParticleRenderer>(self);
    return renderer != nullptr ? renderer->yTile : 0;
}

void ParticleRenderer_set_uvAnimationYTile(ScriptingObjectPtr self, int32_t value)
{
    if (ParticleRenderer* renderer = NativeObjectOrRaise<ParticleRenderer>(self))
        renderer->SetYTile(value);
}

float ParticleRenderer_get_uvAnimationCycles(ScriptingObjectPtr self)
{
    ParticleRenderer* renderer = NativeObjectOrRaise<ParticleRenderer>(self);
    return renderer != nullptr ? renderer->cycles : 0.0f;
}

void ParticleRenderer_set_uvAnimationCycles(ScriptingObjectPtr self, float value)
{
    if (ParticleRenderer* renderer = NativeObjectOrRaise<ParticleRenderer>(self))
        renderer->SetCycles(value);
}

ScriptingArrayPtr ParticleRenderer_get_uvTiles(ScriptingObjectPtr self)
{
    ParticleRenderer* renderer = NativeObjectOrRaise<ParticleRenderer>(self);
    if (renderer == nullptr)
        return nullptr;
    const ScriptingClassPtr klass = EngineClass("Rect");
    const std::vector<Rectf>& tiles = renderer->GetUVTiles();
    // The array is sized from the same vector that is copied below, so the copy fits exactly.
    // Without tiles the script receives an empty array and the copy is skipped; null is returned
    // only when there is no component or no array could be made.
    ScriptingArrayPtr items = klass != nullptr ? ScriptingArrayNew(klass, tiles.size()) : nullptr;
    if (Rectf* out = Elements<Rectf>(items, klass))
        std::copy(tiles.begin(), tiles.end(), out);
    return items;
}

void ParticleRenderer_set_uvTiles(ScriptingObjectPtr self, ScriptingArrayPtr items)
{
    ParticleRenderer* renderer = NativeObjectOrRaise<ParticleRenderer>(self);
    if (renderer == nullptr)
        return;
    const Rectf* tiles = Elements<Rectf>(items, EngineClass("Rect"));
    // As with the emitter's particles, a null or empty array becomes a null pointer with count 0,
    // and the length is read only for an array that passed Elements.
    renderer->SetUVTiles(tiles, tiles != nullptr ? int(ScriptingArrayLength(items)) : 0);
}

// Makes two table rows from a class and a property name: ParticleEmitter and emit give
// "SorviEngine.ParticleEmitter::get_emit" paired with ParticleEmitter_get_emit, and likewise for
// set. The functions must follow that naming or the table does not compile. BINDING is still
// undefined here; it is resolved where the list is expanded.
#define SORVI_PROPERTY(Class, name)                                                                                    \
    BINDING("SorviEngine." #Class "::get_" #name, Class##_get_##name)                                                  \
    BINDING("SorviEngine." #Class "::set_" #name, Class##_set_##name)
// The vector form of the above, with INTERNAL_ in both the script name and the function name,
// matching what SORVI_LEGACY_VECTOR_ACCESS defines.
#define SORVI_VECTOR(Class, name)                                                                                      \
    BINDING("SorviEngine." #Class "::INTERNAL_get_" #name, Class##_INTERNAL_get_##name)                                \
    BINDING("SorviEngine." #Class "::INTERNAL_set_" #name, Class##_INTERNAL_set_##name)
// Takes the filter only because the float list supplies one; the table has no use for it.
#define SORVI_EMITTER_FLOAT_PROPERTY(field, filter) SORVI_PROPERTY(ParticleEmitter, field)

// The single list of bindings, expanded twice below, once for names and once for functions.
// Keeping both arrays on one list is what keeps them in step: entry n of one belongs to entry n of
// the other. A new binding is added here as one row, not to the arrays.
#define SORVI_LEGACY_BINDINGS                                                                                          \
    SORVI_PROPERTY(ParticleEmitter, emit)                                                                              \
    SORVI_LEGACY_EMITTER_FLOATS(SORVI_EMITTER_FLOAT_PROPERTY)                                                          \
    SORVI_PROPERTY(ParticleEmitter, rndRotation)                                                                       \
    SORVI_PROPERTY(ParticleEmitter, useWorldSpace)                                                                     \
    SORVI_VECTOR(ParticleEmitter, worldVelocity)                                                                       \
    SORVI_VECTOR(ParticleEmitter, localVelocity)                                                                       \
    SORVI_VECTOR(ParticleEmitter, rndVelocity)                                                                         \
    SORVI_PROPERTY(ParticleEmitter, enabled)                                                                           \
    SORVI_PROPERTY(ParticleEmitter, particles)                                                                         \
    BINDING("SorviEngine.ParticleEmitter::get_particleCount", ParticleEmitter_get_particleCount)                       \
    BINDING("SorviEngine.ParticleEmitter::INTERNAL_CALL_ClearParticles", ParticleEmitter_INTERNAL_CALL_ClearParticles) \
    BINDING("SorviEngine.ParticleEmitter::Emit2", ParticleEmitter_Emit2)                                               \
    BINDING("SorviEngine.ParticleEmitter::Emit3", ParticleEmitter_Emit3)                                               \
    BINDING("SorviEngine.ParticleEmitter::Simulate", ParticleEmitter_Simulate)                                         \
    SORVI_PROPERTY(ParticleAnimator, doesAnimateColor)                                                                 \
    SORVI_VECTOR(ParticleAnimator, worldRotationAxis)                                                                  \
    SORVI_VECTOR(ParticleAnimator, localRotationAxis)                                                                  \
    SORVI_PROPERTY(ParticleAnimator, sizeGrow)                                                                         \
    SORVI_VECTOR(ParticleAnimator, rndForce)                                                                           \
    SORVI_VECTOR(ParticleAnimator, force)                                                                              \
    SORVI_PROPERTY(ParticleAnimator, damping)                                                                          \
    SORVI_PROPERTY(ParticleAnimator, autodestruct)                                                                     \
    SORVI_PROPERTY(ParticleAnimator, colorAnimation)                                                                   \
    SORVI_PROPERTY(ParticleRenderer, particleRenderMode)                                                               \
    SORVI_PROPERTY(ParticleRenderer, lengthScale)                                                                      \
    SORVI_PROPERTY(ParticleRenderer, velocityScale)                                                                    \
    SORVI_PROPERTY(ParticleRenderer, cameraVelocityScale)                                                              \
    SORVI_PROPERTY(ParticleRenderer, maxParticleSize)                                                                  \
    SORVI_PROPERTY(ParticleRenderer, uvAnimationXTile)                                                                 \
    SORVI_PROPERTY(ParticleRenderer, uvAnimationYTile)                                                                 \
    SORVI_PROPERTY(ParticleRenderer, uvAnimationCycles)                                                                \
    SORVI_PROPERTY(ParticleRenderer, uvTiles)

// This expansion keeps the name and drops the function. The definition is removed afterwards so
// that BINDING can be given its second meaning.
#define BINDING(name, function) name,
// Each row ends in a comma, and the closing nullptr follows the last one. It also marks the end,
// since the array is handed out without a count.
const char* const kBindingNames[] = {SORVI_LEGACY_BINDINGS nullptr};
#undef BINDING
// Casting to an untyped pointer discards the signature, so the compiler cannot compare a function
// with its script declaration. Whoever changes parameters or a return type here has to change the
// managed side to match.
#define BINDING(name, function) reinterpret_cast<const void*>(&function),
const void* const kBindingFunctions[] = {SORVI_LEGACY_BINDINGS nullptr};
#undef BINDING
} // namespace

void RegisterLegacyParticleBindings()
{
    // Both arrays have static storage and remain valid for the life of the program.
    RegisterBindingTable(kBindingNames, kBindingFunctions);
}

// Hands out the same array that is registered, so the two cannot differ. The caller reads up to
// the closing null and does not own the array.
const char* const* GetLegacyParticleBindingNames()
{
    return kBindingNames;
}
