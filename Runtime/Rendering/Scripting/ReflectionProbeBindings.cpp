// The script side of reflection probes: their settings, textures and
// realtime requests, and the default reflection.
#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Rendering/TextureDrawing/CubemapFiltering.h"
#include "Runtime/Rendering/Lighting/ReflectionProbe.h"
#include "Runtime/Rendering/Lighting/ReflectionProbeRegistry.h"
#include "Runtime/Rendering/RenderingInstalls.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexture.h"
#include "Runtime/Rendering/Renderers/Renderer.h"
#include "Runtime/Rendering/Renderers/RendererBounds.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Rendering/Textures/Texture.h"
#include "Runtime/Shell/Startup/ScriptBindingRegistration.h"

namespace
{
// The probe behind the script's object; raises NullReferenceException and
// answers null when there is none.
ReflectionProbe* Probe(ScriptingObjectPtr self)
{
    ReflectionProbe* probe = ObjectCast<ReflectionProbe>(ScriptingObjectGetNativeObject(self));
    // The raise is followed by a normal return of null, so callers must test the result before
    // using it. The bindings here then skip their work or answer zero, false or null.
    if (probe == nullptr)
        RaiseNullReferenceExceptionForObject(self);
    return probe;
}

// For optional arguments, where null is a legal value: unlike Probe, it raises nothing and simply
// hands null on. Use Probe for self and this for textures and render targets.
template <class T> T* NativeOrNull(ScriptingObjectPtr object)
{
    return object != nullptr ? ObjectCast<T>(ScriptingObjectGetNativeObject(object)) : nullptr;
}

// Plain settings by value, and settings passed through a reference.
#define SORVI_PROBE_SETTING(name, type, getter, setter)                                                                \
    type ReflectionProbe_get_##name(ScriptingObjectPtr self)                                                           \
    {                                                                                                                  \
        ReflectionProbe* probe = Probe(self);                                                                          \
        return probe != nullptr ? type(probe->getter()) : type();                                                      \
    }                                                                                                                  \
    void ReflectionProbe_set_##name(ScriptingObjectPtr self, type value)                                               \
    {                                                                                                                  \
        if (ReflectionProbe* probe = Probe(self))                                                                      \
            probe->setter(value);                                                                                      \
    }
// The by-pointer counterpart of SORVI_PROBE_SETTING, for structures. The generated names carry an
// INTERNAL_ prefix, which the list in SORVI_PROBE_BINDINGS has to repeat. Both directions test the
// pointer as well as the probe. Probe runs first, so a missing probe raises even when value is
// null, while a null value with a valid probe is ignored silently.
#define SORVI_PROBE_VALUE(name, type, getter, setter)                                                                  \
    void ReflectionProbe_INTERNAL_get_##name(ScriptingObjectPtr self, type* value)                                     \
    {                                                                                                                  \
        ReflectionProbe* probe = Probe(self);                                                                          \
        if (probe != nullptr && value != nullptr)                                                                      \
            *value = probe->getter();                                                                                  \
    }                                                                                                                  \
    void ReflectionProbe_INTERNAL_set_##name(ScriptingObjectPtr self, const type* value)                               \
    {                                                                                                                  \
        ReflectionProbe* probe = Probe(self);                                                                          \
        if (probe != nullptr && value != nullptr)                                                                      \
            probe->setter(*value);                                                                                     \
    }
// The first argument is the script property's name and the second its type, so this line yields
// int ReflectionProbe_get_type and void ReflectionProbe_set_type. Without a probe the getters
// answer type(), which is 0, 0.0f or false. Setters pass the value on unchecked, so limits are
// left to the component. Defining a property here does not expose it: its get_ and set_ names must
// also be in SORVI_PROBE_BINDINGS.
SORVI_PROBE_SETTING(type, int, GetProbeType, SetProbeType)
SORVI_PROBE_SETTING(mode, int, GetMode, SetMode)
SORVI_PROBE_SETTING(refreshMode, int, GetRefreshMode, SetRefreshMode)
SORVI_PROBE_SETTING(timeSlicingMode, int, GetTimeSlicingMode, SetTimeSlicingMode)
SORVI_PROBE_SETTING(resolution, int, GetResolution, SetResolution)
SORVI_PROBE_SETTING(importance, int, GetImportance, SetImportance)
SORVI_PROBE_SETTING(nearClipPlane, float, GetNearClip, SetNearClip)
SORVI_PROBE_SETTING(farClipPlane, float, GetFarClip, SetFarClip)
SORVI_PROBE_SETTING(shadowDistance, float, GetShadowDistance, SetShadowDistance)
SORVI_PROBE_SETTING(cullingMask, int, GetCullingMask, SetCullingMask)
SORVI_PROBE_SETTING(clearFlags, int, GetClearFlags, SetClearFlags)
SORVI_PROBE_SETTING(intensity, float, GetIntensity, SetIntensity)
SORVI_PROBE_SETTING(blendDistance, float, GetBlendDistance, SetBlendDistance)
SORVI_PROBE_SETTING(hdr, bool, GetHDR, SetHDR)
SORVI_PROBE_SETTING(boxProjection, bool, GetBoxProjection, SetBoxProjection)
SORVI_PROBE_VALUE(size, Vector3f, GetBoxSize, SetBoxSize)
SORVI_PROBE_VALUE(center, Vector3f, GetBoxOffset, SetBoxOffset)
SORVI_PROBE_VALUE(backgroundColor, ColorRGBA, GetBackgroundColor, SetBackgroundColor)
#undef SORVI_PROBE_VALUE
#undef SORVI_PROBE_SETTING

ScriptingObjectPtr ReflectionProbe_get_bakedTexture(ScriptingObjectPtr self)
{
    ReflectionProbe* probe = Probe(self);
    // The script needs a managed object, so the native texture is turned into its wrapper before
    // it is returned.
    return probe != nullptr ? GetScriptingWrapper(probe->GetBakedTexture()) : nullptr;
}

// Assigning null is allowed: NativeOrNull passes it through, and the probe's setter receives a
// null texture. Only a missing probe raises.
void ReflectionProbe_set_bakedTexture(ScriptingObjectPtr self, ScriptingObjectPtr texture)
{
    if (ReflectionProbe* probe = Probe(self))
        probe->SetBakedTexture(NativeOrNull<Texture>(texture));
}

ScriptingObjectPtr ReflectionProbe_get_customBakedTexture(ScriptingObjectPtr self)
{
    ReflectionProbe* probe = Probe(self);
    return probe != nullptr ? GetScriptingWrapper(probe->GetCustomBakedTexture()) : nullptr;
}

// Kept apart from the baked texture: each property has its own getter and setter on the probe, so
// assigning one here does not go through the other.
void ReflectionProbe_set_customBakedTexture(ScriptingObjectPtr self, ScriptingObjectPtr texture)
{
    if (ReflectionProbe* probe = Probe(self))
        probe->SetCustomBakedTexture(NativeOrNull<Texture>(texture));
}

// Read-only for scripts, as the binding list has no setter for it. The box is changed through the
// size and center properties instead.
void ReflectionProbe_INTERNAL_get_bounds(ScriptingObjectPtr self, AABB* bounds)
{
    ReflectionProbe* probe = Probe(self);
    if (probe != nullptr && bounds != nullptr)
        *bounds = probe->GetBounds();
}

// Asks the probe which texture it is using, so the choice between its textures is made in the
// component and not here. Scripts can read this but not assign it.
ScriptingObjectPtr ReflectionProbe_get_texture(ScriptingObjectPtr self)
{
    ReflectionProbe* probe = Probe(self);
    return probe != nullptr ? GetScriptingWrapper(probe->GetTexture()) : nullptr;
}

// Belongs with get_texture: a script that samples that texture itself reads these values to decode
// it. When there is no probe, the caller's vector is left untouched.
void ReflectionProbe_INTERNAL_get_textureHDRDecodeValues(ScriptingObjectPtr self, Vector4f* value)
{
    ReflectionProbe* probe = Probe(self);
    if (probe != nullptr && value != nullptr)
        *value = probe->GetTextureHDRDecodeValues();
}

// Starts a render with the probe's own time slicing mode, so a script changes that property before
// the call to affect it. The target is optional, and null reaches the probe as null. The int
// returned is the probe's answer, or 0 when there is no probe.
int ReflectionProbe_RenderProbe(ScriptingObjectPtr self, ScriptingObjectPtr target)
{
    ReflectionProbe* probe = Probe(self);
    return probe != nullptr
               ? probe->RenderProbe(probe->GetTimeSlicingMode(), NativeOrNull<RenderTexture>(target), false)
               : 0;
}

// Takes a render ID, as answered by RenderProbe, and lets the probe judge it. A missing probe
// gives false, so a script that loops until this turns true would not be released by that answer.
bool ReflectionProbe_IsFinishedRendering(ScriptingObjectPtr self, int renderID)
{
    ReflectionProbe* probe = Probe(self);
    return probe != nullptr && probe->IsFinishedRendering(renderID);
}

// This and the maximum below are fixed numbers that need no probe. The resolution setter above
// does not consult them, so changing them alters only what scripts are told.
int ReflectionProbe_get_minBakedCubemapResolution()
{
    return 16;
}

int ReflectionProbe_get_maxBakedCubemapResolution()
{
    return 2048;
}

// Static, so it relies on the registry instead of a probe. With no registry the answer is null and
// nothing is raised.
ScriptingObjectPtr ReflectionProbe_get_defaultTexture()
{
    ReflectionProbeRegistry* registry = GetReflectionProbeRegistry();
    return registry != nullptr ? GetScriptingWrapper(registry->GetDefaultReflectionTexture()) : nullptr;
}

void ReflectionProbe_INTERNAL_get_defaultTextureHDRDecodeValues(Vector4f* value)
{
    ReflectionProbeRegistry* registry = GetReflectionProbeRegistry();
    // Unlike the per-probe version, this writes a result even when its source is missing: without
    // a registry the caller gets (1, 1, 0, 0). Only a null pointer leaves nothing written.
    if (value != nullptr)
        *value = registry != nullptr ? registry->GetDefaultTextureHDRDecodeValues() : Vector4f(1, 1, 0, 0);
}

// Blends two cubemaps into a cube render texture; null arguments go on as
// null, and the engine's blend refuses them.
bool ReflectionProbe_BlendCubemap(ScriptingObjectPtr src, ScriptingObjectPtr dst, float blend,
                                  ScriptingObjectPtr target)
{
    return BlendCubemap(NativeOrNull<Texture>(src), NativeOrNull<Texture>(dst), blend,
                        NativeOrNull<RenderTexture>(target));
}

// The single list of ReflectionProbe bindings. X is applied to each method name, once to build the
// names and once to build the functions, so the two tables cannot get out of step. To add a
// binding, define ReflectionProbe_ plus the method name and add one line here; a name without a
// matching function fails to compile.
#define SORVI_PROBE_BINDINGS(X)                                                                                        \
    X(get_type)                                                                                                        \
    X(set_type)                                                                                                        \
    X(get_mode)                                                                                                        \
    X(set_mode)                                                                                                        \
    X(get_refreshMode)                                                                                                 \
    X(set_refreshMode)                                                                                                 \
    X(get_timeSlicingMode)                                                                                             \
    X(set_timeSlicingMode)                                                                                             \
    X(get_resolution)                                                                                                  \
    X(set_resolution)                                                                                                  \
    X(get_importance)                                                                                                  \
    X(set_importance)                                                                                                  \
    X(get_nearClipPlane)                                                                                               \
    X(set_nearClipPlane)                                                                                               \
    X(get_farClipPlane)                                                                                                \
    X(set_farClipPlane)                                                                                                \
    X(get_shadowDistance)                                                                                              \
    X(set_shadowDistance)                                                                                              \
    X(get_cullingMask)                                                                                                 \
    X(set_cullingMask)                                                                                                 \
    X(get_clearFlags)                                                                                                  \
    X(set_clearFlags)                                                                                                  \
    X(get_intensity)                                                                                                   \
    X(set_intensity)                                                                                                   \
    X(get_blendDistance)                                                                                               \
    X(set_blendDistance)                                                                                               \
    X(get_hdr)                                                                                                         \
    X(set_hdr)                                                                                                         \
    X(get_boxProjection)                                                                                               \
    X(set_boxProjection)                                                                                               \
    X(INTERNAL_get_size)                                                                                               \
    X(INTERNAL_set_size)                                                                                               \
    X(INTERNAL_get_center)                                                                                             \
    X(INTERNAL_set_center)                                                                                             \
    X(INTERNAL_get_backgroundColor)                                                                                    \
    X(INTERNAL_set_backgroundColor)                                                                                    \
    X(get_bakedTexture)                                                                                                \
    X(set_bakedTexture)                                                                                                \
    X(get_customBakedTexture)                                                                                          \
    X(set_customBakedTexture)                                                                                          \
    X(INTERNAL_get_bounds)                                                                                             \
    X(get_texture)                                                                                                     \
    X(INTERNAL_get_textureHDRDecodeValues)                                                                             \
    X(RenderProbe)                                                                                                     \
    X(IsFinishedRendering)                                                                                             \
    X(get_minBakedCubemapResolution)                                                                                   \
    X(get_maxBakedCubemapResolution)                                                                                   \
    X(get_defaultTexture)                                                                                              \
    X(INTERNAL_get_defaultTextureHDRDecodeValues)                                                                      \
    X(BlendCubemap)

// The script's ReflectionProbeBlendInfo: the probe's wrapper and its weight.
struct ScriptBlendInfo
{
    // This struct is laid over elements of the managed array, so the order and size of its fields
    // must match the script's struct. The probe is a managed reference held as a raw pointer, not
    // a native ReflectionProbe.
    void* probe;
    float weight;
};

// Fills the script's list with the renderer's closest probes.
void Renderer_GetClosestReflectionProbesInternal(ScriptingObjectPtr self, ScriptingObjectPtr list)
{
    Renderer* renderer = ObjectCast<Renderer>(ScriptingObjectGetNativeObject(self));
    if (renderer == nullptr)
    {
        // The renderer is checked before the list, so when both are missing the script sees the
        // NullReferenceException. Each raise is followed by a return because native code continues
        // after it.
        RaiseNullReferenceExceptionForObject(self);
        return;
    }
    if (list == nullptr)
    {
        RaiseArgumentNullException("result");
        return;
    }
    // Stays empty unless all the conditions below hold. An empty result is not an error: the list
    // is still resized, to zero, so entries left from an earlier call do not remain.
    std::vector<ReflectionProbeBlendInfo> closest;
    AABB bounds;
    const ReflectionProbeRegistry* registry = GetReflectionProbeRegistry();
    GameObject* gameObject = renderer->GetGameObject();
    // The order of the tests matters: the game object is dereferenced for the bounds only after
    // its null test, and bounds is used only when GetRendererWorldAABB reports success. A usage of
    // 0 skips the search altogether. Otherwise the usage goes on to the registry, along with the
    // renderer's resolved probe anchor.
    if (registry != nullptr && renderer->GetReflectionProbeUsage() != 0 && gameObject != nullptr &&
        GetRendererWorldAABB(*gameObject, bounds))
        closest = registry->GetClosestProbes(bounds, renderer->GetProbeAnchor().Resolve(),
                                             renderer->GetReflectionProbeUsage());
    ScriptingClassPtr infoClass =
        GetScriptingType("SorviEngine.dll", "SorviEngine.Rendering", "ReflectionProbeBlendInfo");
    // Sizes the caller's own list and gives back the array to fill, so the results land in the
    // list that the script passed in. Null means there is nothing to write to, and the call ends
    // there.
    ScriptingArrayPtr items = ResizeScriptingList(list, infoClass, closest.size());
    if (items == nullptr)
        return;
    for (size_t i = 0; i < closest.size(); ++i)
    {
        // The element size is passed explicitly and includes padding: with 8-byte pointers the
        // struct takes 16 bytes, 8 for the reference, 4 for the weight and 4 unused, so element 2
        // starts 32 bytes in. The loop is bounded by the number of probes found, not by the
        // array's length.
        auto* element = static_cast<ScriptBlendInfo*>(ScriptingArrayElementPtr(items, i, int(sizeof(ScriptBlendInfo))));
        // A managed reference written into a managed array goes through the runtime's store
        // helper, so that the garbage collector can learn of it. The weight is a plain float and
        // needs no such care.
        ScriptingStoreReference(&element->probe, GetScriptingWrapper(closest[i].probe));
        element->weight = closest[i].weight;
    }
}

// For get_type this gives "SorviEngine.ReflectionProbe::get_type", as the two adjacent literals
// join into one. The trailing comma belongs to the macro, which lets the list expand straight into
// an array initialiser.
#define SORVI_PROBE_BINDING_NAME(method) "SorviEngine.ReflectionProbe::" #method,
// Pastes the same method name onto ReflectionProbe_, so get_type becomes the address of
// ReflectionProbe_get_type. This is why the functions above must keep that prefix exactly.
#define SORVI_PROBE_BINDING_FUNCTION(method) reinterpret_cast<const void*>(&ReflectionProbe_##method),
// The list's last entry already ends in a comma, so the closing null follows it directly. Both
// tables need that null, as registration receives no count.
const char* const kBindingNames[] = {SORVI_PROBE_BINDINGS(SORVI_PROBE_BINDING_NAME) nullptr};
const void* const kBindingFunctions[] = {SORVI_PROBE_BINDINGS(SORVI_PROBE_BINDING_FUNCTION) nullptr};
#undef SORVI_PROBE_BINDING_FUNCTION
#undef SORVI_PROBE_BINDING_NAME
} // namespace

void ProvideReflectionProbeBindings()
{
    ProvideCoreBindingFunctions(kBindingNames, kBindingFunctions);
    // The renderer's binding belongs to another script class, and the name macro puts
    // ReflectionProbe in front of each entry, so it needs its own pair of tables. They are static,
    // so they outlive this call just as the file-level tables do.
    static const char* const kRendererNames[] = {"SorviEngine.Renderer::GetClosestReflectionProbesInternal", nullptr};
    static const void* const kRendererFunctions[] = {
        reinterpret_cast<const void*>(&Renderer_GetClosestReflectionProbesInternal), nullptr};
    ProvideCoreBindingFunctions(kRendererNames, kRendererFunctions);
}
