// The native side of the light probe script classes: the baked probes and
// their interpolation, light probe groups (which keep no positions in the
// player) and light probe proxy volumes.
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/SphericalHarmonicsL2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Mono/Bindings/NativeObjectOrRaise.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Rendering/Lighting/LightProbeProxyVolume.h"
#include "Runtime/Rendering/Lighting/LightProbes.h"
#include "Runtime/Rendering/Lighting/LightmapSettings.h"
#include "Runtime/Rendering/Lighting/RenderSettings.h"
#include "Runtime/Rendering/Scripting/SceneLightProbe.h"
#include "Runtime/Rendering/RenderingInstalls.h"
#include "Runtime/Rendering/Renderers/Renderer.h"
#include "Runtime/Shell/Startup/ScriptBindingRegistration.h"

namespace
{
// Looks up a managed class in the engine's own assembly. The arrays built below take their element
// type from it, so the class named must have the same memory layout as the native type copied into
// the array.
ScriptingClassPtr EngineClass(const char* nameSpace, const char* name)
{
    return GetScriptingClassByName("SorviEngine.dll", nameSpace, name);
}

// ---- LightProbes ----

LightProbes* ProbesOf(ScriptingObjectPtr self)
{
    return NativeObjectOrRaise<LightProbes>(self);
}

// Builds a new managed array on each call and copies the positions into it, so a script that
// changes the array does not move the probes. Without a native object it answers null, which
// differs from the empty array given for a probe set that holds no positions.
ScriptingArrayPtr LightProbes_get_positions(ScriptingObjectPtr self)
{
    LightProbes* probes = ProbesOf(self);
    if (probes == nullptr)
        return nullptr;
    const TransferVector<Vector3f>& positions = probes->GetData().m_Positions;
    ScriptingArrayPtr array = ScriptingArrayNew(EngineClass("SorviEngine", "Vector3"), positions.size());
    // The pointer to element 0 is fetched inside the loop, so an empty array is never asked for an
    // element it lacks. Indexing then steps by the native size, which is why Vector3f and the
    // managed Vector3 must agree byte for byte.
    for (size_t i = 0; i < positions.size(); ++i)
        static_cast<Vector3f*>(ScriptingArrayElementPtr(array, 0, sizeof(Vector3f)))[i] = positions[i];
    return array;
}

// A missing native object counts as zero probes, so the number alone does not tell that case from
// an empty set.
int LightProbes_get_count(ScriptingObjectPtr self)
{
    LightProbes* probes = ProbesOf(self);
    return probes != nullptr ? int(probes->GetProbeCount()) : 0;
}

int LightProbes_get_cellCount(ScriptingObjectPtr self)
{
    LightProbes* probes = ProbesOf(self);
    return probes != nullptr ? int(probes->GetCellCount()) : 0;
}

// Works like the positions getter: a fresh array holding a copy of the coefficients. Editing an
// element changes only the copy; a script has to assign the whole array back through
// set_bakedProbes for the change to reach the native data.
ScriptingArrayPtr LightProbes_get_bakedProbes(ScriptingObjectPtr self)
{
    LightProbes* probes = ProbesOf(self);
    if (probes == nullptr)
        return nullptr;
    const TransferVector<SphericalHarmonicsL2>& baked = probes->GetBakedCoefficients();
    ScriptingArrayPtr array =
        ScriptingArrayNew(EngineClass("SorviEngine.Rendering", "SphericalHarmonicsL2"), baked.size());
    for (size_t i = 0; i < baked.size(); ++i)
        static_cast<SphericalHarmonicsL2*>(ScriptingArrayElementPtr(array, 0, sizeof(SphericalHarmonicsL2)))[i] =
            baked[i];
    return array;
}

// Replaces all the coefficients at once or none of them. The length must equal the probe count
// exactly: with 27 probes, an array of 27 is accepted, while 26 or 28 raises an ArgumentException
// and leaves the baked data alone.
void LightProbes_set_bakedProbes(ScriptingObjectPtr self, ScriptingArrayPtr coefficients)
{
    LightProbes* probes = ProbesOf(self);
    if (probes == nullptr)
        return;
    const size_t count = coefficients != nullptr ? ScriptingArrayLength(coefficients) : 0;
    // Null is tested separately from the length because its count is taken as 0, which would
    // otherwise match a set with no probes. A null array is therefore refused even there, while an
    // empty array is accepted.
    if (coefficients == nullptr || count != probes->GetProbeCount())
    {
        RaiseArgumentException("Coefficients array must have the same amount of elements as the probe count.");
        return;
    }
    // Element 0 is addressed only when there is one; for an empty array the setter receives a null
    // pointer together with a count of 0.
    probes->SetBakedCoefficients(count > 0 ? static_cast<const SphericalHarmonicsL2*>(ScriptingArrayElementPtr(
                                                 coefficients, 0, sizeof(SphericalHarmonicsL2)))
                                           : nullptr,
                                 count);
}

// Has no self, since it reads the scene's probes and not one LightProbes object. The position and
// the result both pass by pointer, and the result is written into the caller's storage.
void LightProbes_INTERNAL_CALL_GetInterpolatedProbe(const Vector3f* position, ScriptingObjectPtr renderer,
                                                    SphericalHarmonicsL2* out)
{
    // The renderer is optional. A null argument stays null and goes on to the interpolation
    // without raising anything, unlike the self arguments elsewhere, which go through
    // NativeObjectOrRaise.
    const Renderer* native =
        renderer != nullptr ? ObjectCast<Renderer>(ScriptingObjectGetNativeObject(renderer)) : nullptr;
    InterpolateSceneLightProbe(*position, native, *out);
}

// ---- LightProbeGroup ----

ScriptingArrayPtr LightProbeGroup_get_probePositions(ScriptingObjectPtr)
{
    // Answers an empty array, not null, so script code can read its length or loop over it without
    // a test. The object itself is not looked at, so a missing native group raises nothing here.
    return ScriptingArrayNew(EngineClass("SorviEngine", "Vector3"), 0);
}

// Accepts the assignment and drops it, so reading the property afterwards still gives an empty
// array.
void LightProbeGroup_set_probePositions(ScriptingObjectPtr, ScriptingArrayPtr) {}

// ---- LightProbeProxyVolume ----

LightProbeProxyVolume* VolumeOf(ScriptingObjectPtr self)
{
    return NativeObjectOrRaise<LightProbeProxyVolume>(self);
}

// A static property, so there is no object to check. Support is the manager's answer, and a
// missing manager counts as unsupported.
bool LightProbeProxyVolume_get_isFeatureSupported()
{
    const LightProbeProxyVolumeManager* manager = GetLightProbeProxyVolumeManager();
    return manager != nullptr && manager->IsSupported();
}

// Generates the getter and setter for one plain property. The getter converts the component's
// value to the script's type, and without a volume it answers Type(), which is 0 for the int modes
// and 0.0f for the density. The setter passes the value to the component unchanged, so any range
// check has to happen there. The Name argument becomes part of the function name, and the binding
// tables below refer to the functions by that name.
#define SORVI_VOLUME_VALUE(Name, Type, Getter, Setter)                                                                 \
    Type LightProbeProxyVolume_get_##Name(ScriptingObjectPtr self)                                                     \
    {                                                                                                                  \
        LightProbeProxyVolume* volume = VolumeOf(self);                                                                \
        return volume != nullptr ? Type(volume->Getter()) : Type();                                                    \
    }                                                                                                                  \
    void LightProbeProxyVolume_set_##Name(ScriptingObjectPtr self, Type value)                                         \
    {                                                                                                                  \
        if (LightProbeProxyVolume* volume = VolumeOf(self))                                                            \
            volume->Setter(value);                                                                                     \
    }
SORVI_VOLUME_VALUE(boundingBoxMode, int, GetBoundingBoxMode, SetBoundingBoxMode)
SORVI_VOLUME_VALUE(resolutionMode, int, GetResolutionMode, SetResolutionMode)
SORVI_VOLUME_VALUE(probePositionMode, int, GetProbePositionMode, SetProbePositionMode)
SORVI_VOLUME_VALUE(refreshMode, int, GetRefreshMode, SetRefreshMode)
SORVI_VOLUME_VALUE(probeDensity, float, GetProbeDensity, SetProbeDensity)
#undef SORVI_VOLUME_VALUE

// One axis of the grid resolution; the other two keep theirs.
template <int Axis> int LightProbeProxyVolume_get_gridResolution(ScriptingObjectPtr self)
{
    LightProbeProxyVolume* volume = VolumeOf(self);
    if (volume == nullptr)
        return 0;
    // Axis 0, 1 and 2 select X, Y and Z. The index is a template argument so that each axis
    // becomes a separate function with its own address for the binding table.
    const uint32_t grid[3] = {volume->GetGridResolutionX(), volume->GetGridResolutionY(), volume->GetGridResolutionZ()};
    return int(grid[Axis]);
}

// The component takes all three axes in one call, so this reads the current grid, replaces one
// entry and writes the whole grid back. With a grid of 4, 8, 16, setting axis 1 to 32 calls
// SetGridResolution(4, 32, 16).
template <int Axis> void LightProbeProxyVolume_set_gridResolution(ScriptingObjectPtr self, int value)
{
    LightProbeProxyVolume* volume = VolumeOf(self);
    if (volume == nullptr)
        return;
    uint32_t grid[3] = {volume->GetGridResolutionX(), volume->GetGridResolutionY(), volume->GetGridResolutionZ()};
    grid[Axis] = uint32_t(value);
    volume->SetGridResolution(grid[0], grid[1], grid[2]);
}

// Structures go through a pointer, while the int and float properties above return by value.
// Without a volume the caller's bounds stay as they were. The tables register no setter for this
// property.
void LightProbeProxyVolume_INTERNAL_get_boundsGlobal(ScriptingObjectPtr self, AABB* bounds)
{
    if (LightProbeProxyVolume* volume = VolumeOf(self))
        *bounds = volume->GetWorldBounds();
}

void LightProbeProxyVolume_INTERNAL_get_sizeCustom(ScriptingObjectPtr self, Vector3f* size)
{
    if (LightProbeProxyVolume* volume = VolumeOf(self))
        *size = volume->GetSizeCustom();
}

void LightProbeProxyVolume_INTERNAL_set_sizeCustom(ScriptingObjectPtr self, const Vector3f* size)
{
    if (LightProbeProxyVolume* volume = VolumeOf(self))
        volume->SetSizeCustom(*size);
}

void LightProbeProxyVolume_INTERNAL_get_originCustom(ScriptingObjectPtr self, Vector3f* origin)
{
    if (LightProbeProxyVolume* volume = VolumeOf(self))
        *origin = volume->GetOriginCustom();
}

void LightProbeProxyVolume_INTERNAL_set_originCustom(ScriptingObjectPtr self, const Vector3f* origin)
{
    if (LightProbeProxyVolume* volume = VolumeOf(self))
        volume->SetOriginCustom(*origin);
}

// Only passes the request to the component. Nothing is returned, so the script does not learn from
// this call when the update has been carried out.
void LightProbeProxyVolume_Update(ScriptingObjectPtr self)
{
    if (LightProbeProxyVolume* volume = VolumeOf(self))
        volume->RequestUpdate();
}

// Deduces the function's type, so one helper serves all the signatures in the table, including the
// gridResolution template instances. The type is lost in the cast, so each function's parameters
// must match its script declaration by hand.
template <class F> const void* Fn(F function)
{
    return reinterpret_cast<const void*>(function);
}

// Entry i belongs to entry i of kBindingFunctions. Both tables list the volume's getters before
// its setters, so a new property needs its two entries in separate places, at matching positions
// in each table.
const char* const kBindingNames[] = {
    "SorviEngine.LightProbes::get_positions",
    "SorviEngine.LightProbes::get_count",
    "SorviEngine.LightProbes::get_cellCount",
    "SorviEngine.LightProbes::get_bakedProbes",
    "SorviEngine.LightProbes::set_bakedProbes",
    "SorviEngine.LightProbes::INTERNAL_CALL_GetInterpolatedProbe",
    "SorviEngine.LightProbeGroup::get_probePositions",
    "SorviEngine.LightProbeGroup::set_probePositions",
    "SorviEngine.LightProbeProxyVolume::get_isFeatureSupported",
    "SorviEngine.LightProbeProxyVolume::INTERNAL_get_boundsGlobal",
    "SorviEngine.LightProbeProxyVolume::INTERNAL_get_sizeCustom",
    "SorviEngine.LightProbeProxyVolume::INTERNAL_get_originCustom",
    "SorviEngine.LightProbeProxyVolume::get_boundingBoxMode",
    "SorviEngine.LightProbeProxyVolume::get_resolutionMode",
    "SorviEngine.LightProbeProxyVolume::get_probePositionMode",
    "SorviEngine.LightProbeProxyVolume::get_refreshMode",
    "SorviEngine.LightProbeProxyVolume::get_probeDensity",
    "SorviEngine.LightProbeProxyVolume::get_gridResolutionX",
    "SorviEngine.LightProbeProxyVolume::get_gridResolutionY",
    "SorviEngine.LightProbeProxyVolume::get_gridResolutionZ",
    "SorviEngine.LightProbeProxyVolume::INTERNAL_set_sizeCustom",
    "SorviEngine.LightProbeProxyVolume::INTERNAL_set_originCustom",
    "SorviEngine.LightProbeProxyVolume::set_boundingBoxMode",
    "SorviEngine.LightProbeProxyVolume::set_resolutionMode",
    "SorviEngine.LightProbeProxyVolume::set_probePositionMode",
    "SorviEngine.LightProbeProxyVolume::set_refreshMode",
    "SorviEngine.LightProbeProxyVolume::set_probeDensity",
    "SorviEngine.LightProbeProxyVolume::set_gridResolutionX",
    "SorviEngine.LightProbeProxyVolume::set_gridResolutionY",
    "SorviEngine.LightProbeProxyVolume::set_gridResolutionZ",
    "SorviEngine.LightProbeProxyVolume::Update",
    nullptr,
};
const void* const kBindingFunctions[] = {
    Fn(&LightProbes_get_positions),
    Fn(&LightProbes_get_count),
    Fn(&LightProbes_get_cellCount),
    Fn(&LightProbes_get_bakedProbes),
    Fn(&LightProbes_set_bakedProbes),
    Fn(&LightProbes_INTERNAL_CALL_GetInterpolatedProbe),
    Fn(&LightProbeGroup_get_probePositions),
    Fn(&LightProbeGroup_set_probePositions),
    Fn(&LightProbeProxyVolume_get_isFeatureSupported),
    Fn(&LightProbeProxyVolume_INTERNAL_get_boundsGlobal),
    Fn(&LightProbeProxyVolume_INTERNAL_get_sizeCustom),
    Fn(&LightProbeProxyVolume_INTERNAL_get_originCustom),
    Fn(&LightProbeProxyVolume_get_boundingBoxMode),
    Fn(&LightProbeProxyVolume_get_resolutionMode),
    Fn(&LightProbeProxyVolume_get_probePositionMode),
    Fn(&LightProbeProxyVolume_get_refreshMode),
    Fn(&LightProbeProxyVolume_get_probeDensity),
    Fn(&LightProbeProxyVolume_get_gridResolution<0>),
    Fn(&LightProbeProxyVolume_get_gridResolution<1>),
    Fn(&LightProbeProxyVolume_get_gridResolution<2>),
    Fn(&LightProbeProxyVolume_INTERNAL_set_sizeCustom),
    Fn(&LightProbeProxyVolume_INTERNAL_set_originCustom),
    Fn(&LightProbeProxyVolume_set_boundingBoxMode),
    Fn(&LightProbeProxyVolume_set_resolutionMode),
    Fn(&LightProbeProxyVolume_set_probePositionMode),
    Fn(&LightProbeProxyVolume_set_refreshMode),
    Fn(&LightProbeProxyVolume_set_probeDensity),
    Fn(&LightProbeProxyVolume_set_gridResolution<0>),
    Fn(&LightProbeProxyVolume_set_gridResolution<1>),
    Fn(&LightProbeProxyVolume_set_gridResolution<2>),
    Fn(&LightProbeProxyVolume_Update),
    nullptr,
};
// Both tables hold pointers of one size, so equal byte sizes mean equal entry counts. This stops
// the build when an entry is added to one table only, but two entries swapped within a table still
// pass, so the order has to be checked by eye.
static_assert(sizeof(kBindingNames) == sizeof(kBindingFunctions));
} // namespace

void ProvideProbeBindings()
{
    ProvideCoreBindingFunctions(kBindingNames, kBindingFunctions);
}
