// The native side of the Renderer script class (its flags, probes, static
// batching, lightmaps, materials, property block and sorting) and of the mesh
// renderer's additional vertex streams.
#include <algorithm>
#include <vector>

#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Mono/Bindings/ManagedRecordHandles.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Renderers/MeshRenderer.h"
#include "Runtime/Rendering/Renderers/Renderer.h"
#include "Runtime/Rendering/RenderingInstalls.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/PropertyValueSheet.h"
#include "Runtime/Shell/Startup/ScriptBindingRegistration.h"

namespace
{
// These two values pick the slot in the renderer's lightmap index and scale-offset calls, so a
// baked and a realtime setting sit side by side. Each script-facing function fixes its slot
// itself; scripts have no way to pass one.
constexpr int kBakedLightmap = 0;
constexpr int kRealtimeLightmap = 1;

// Every property function here gets its native object through this cast. A null result raises the
// managed null reference exception and is still returned, so each caller must test the pointer
// before using it.
template <class T> T* NativeOf(ScriptingObjectPtr self)
{
    T* object = ObjectCast<T>(ScriptingObjectGetNativeObject(self));
    // The code does not count on the raise to leave the function. Null travels on to the caller,
    // which skips its work or hands back a neutral value such as false, 0, -1 or nullptr.
    if (object == nullptr)
        RaiseNullReferenceExceptionForObject(self);
    return object;
}

// Fixes the cast to the base type for the Renderer functions. The two MeshRenderer functions near
// the end call NativeOf with the derived type instead, because they need its extra members.
Renderer* RendererOf(ScriptingObjectPtr self)
{
    return NativeOf<Renderer>(self);
}

// Builds the pointer from the wrapper's instance id alone, without fetching the native object.
// Whoever reads the reference later has to resolve it, as the getters of the reference properties
// do.
template <class T> PPtr<T> ReferenceTo(ScriptingObjectPtr wrapper)
{
    PPtr<T> reference;
    reference.SetInstanceID(ScriptingObjectToInstanceID(wrapper));
    return reference;
}

// Element class for the arrays built by get_sharedMaterials and get_materials. It is looked up by
// name on each call, and both callers answer a null class with a null array.
ScriptingClassPtr MaterialClass()
{
    return GetScriptingClassByName("SorviEngine.dll", "SorviEngine", "Material");
}

bool Renderer_get_enabled(ScriptingObjectPtr self)
{
    Renderer* renderer = RendererOf(self);
    // The null test must stay on the left: && stops there, so a missing renderer gives false and
    // is not dereferenced.
    return renderer != nullptr && renderer->GetEnabled();
}

void Renderer_set_enabled(ScriptingObjectPtr self, bool enabled)
{
    // Setters share this shape: the pointer exists only inside the condition and its branch, so
    // without a renderer nothing is written once the exception has been raised.
    if (Renderer* renderer = RendererOf(self))
        renderer->SetEnabled(enabled);
}

bool Renderer_get_isVisible(ScriptingObjectPtr self)
{
    Renderer* renderer = RendererOf(self);
    return renderer != nullptr && renderer->IsVisibleInScene();
}

// Writes a getter and setter pair for one property. The getter converts the native value to Type
// and falls back to Type(), which is 0 for int32_t and false for bool. The setter passes the
// script's value on without masking or range checks, unlike the probe usage pair below.
#define SORVI_RENDERER_MODE(Name, Getter, Setter, Type)                                                                \
    Type Renderer_get_##Name(ScriptingObjectPtr self)                                                                  \
    {                                                                                                                  \
        Renderer* renderer = RendererOf(self);                                                                         \
        return renderer != nullptr ? Type(renderer->Getter()) : Type();                                                \
    }                                                                                                                  \
    void Renderer_set_##Name(ScriptingObjectPtr self, Type value)                                                      \
    {                                                                                                                  \
        if (Renderer* renderer = RendererOf(self))                                                                     \
            renderer->Setter(value);                                                                                   \
    }
// The first argument becomes part of the function names, so shadowCastingMode yields
// Renderer_get_shadowCastingMode and Renderer_set_shadowCastingMode. It must match the entries in
// SORVI_RENDERER_BINDINGS, which paste the same names together again to take their addresses.
SORVI_RENDERER_MODE(shadowCastingMode, GetShadowCastingMode, SetShadowCastingMode, int32_t)
SORVI_RENDERER_MODE(receiveShadows, GetReceiveShadows, SetReceiveShadows, bool)
SORVI_RENDERER_MODE(motionVectorGenerationMode, GetMotionVectors, SetMotionVectors, int32_t)
#undef SORVI_RENDERER_MODE

// The probe usages keep only the low 2 bits of what scripts give.
#define SORVI_RENDERER_PROBE_USAGE(Name, Getter, Setter)                                                               \
    int32_t Renderer_get_##Name(ScriptingObjectPtr self)                                                               \
    {                                                                                                                  \
        Renderer* renderer = RendererOf(self);                                                                         \
        return renderer != nullptr ? renderer->Getter() : 0;                                                           \
    }                                                                                                                  \
    void Renderer_set_##Name(ScriptingObjectPtr self, int32_t usage)                                                   \
    {                                                                                                                  \
        if (Renderer* renderer = RendererOf(self))                                                                     \
            renderer->Setter(usage & 3);                                                                               \
    }
SORVI_RENDERER_PROBE_USAGE(lightProbeUsage, GetLightProbeUsage, SetLightProbeUsage)
SORVI_RENDERER_PROBE_USAGE(reflectionProbeUsage, GetReflectionProbeUsage, SetReflectionProbeUsage)
#undef SORVI_RENDERER_PROBE_USAGE

// Persistent pointers: resolved on reading, the argument's instance id stored.
#define SORVI_RENDERER_REFERENCE(Name, Getter, Setter, Type)                                                           \
    ScriptingObjectPtr Renderer_get_##Name(ScriptingObjectPtr self)                                                    \
    {                                                                                                                  \
        Renderer* renderer = RendererOf(self);                                                                         \
        return renderer != nullptr ? GetScriptingWrapper(renderer->Getter().Resolve()) : nullptr;                      \
    }                                                                                                                  \
    void Renderer_set_##Name(ScriptingObjectPtr self, ScriptingObjectPtr value)                                        \
    {                                                                                                                  \
        if (Renderer* renderer = RendererOf(self))                                                                     \
            renderer->Setter(ReferenceTo<Type>(value));                                                                \
    }
SORVI_RENDERER_REFERENCE(lightProbeProxyVolumeOverride, GetLightProbeProxyVolumeOverride,
                         SetLightProbeProxyVolumeOverride, GameObject)
SORVI_RENDERER_REFERENCE(probeAnchor, GetProbeAnchor, SetProbeAnchor, Transform)
#undef SORVI_RENDERER_REFERENCE

ScriptingObjectPtr Renderer_get_staticBatchRootTransform(ScriptingObjectPtr self)
{
    Renderer* renderer = RendererOf(self);
    // The root is held as a persistent pointer too, so it is resolved on each read before a
    // wrapper is fetched for it.
    return renderer != nullptr ? GetScriptingWrapper(renderer->GetStaticBatchRoot().Resolve()) : nullptr;
}

// Unlike the reference setters above, this one fetches the native object and casts it to Transform
// at once, since SetStaticBatchRoot is given an object and not an instance id.
void Renderer_set_staticBatchRootTransform(ScriptingObjectPtr self, ScriptingObjectPtr value)
{
    if (Renderer* renderer = RendererOf(self))
        renderer->SetStaticBatchRoot(ObjectCast<Transform>(ScriptingObjectGetNativeObject(value)));
}

bool Renderer_get_isPartOfStaticBatch(ScriptingObjectPtr self)
{
    Renderer* renderer = RendererOf(self);
    return renderer != nullptr && renderer->IsPartOfStaticBatch();
}

int32_t Renderer_get_staticBatchIndex(ScriptingObjectPtr self)
{
    Renderer* renderer = RendererOf(self);
    // The fallback 0 comes together with a raised exception, so it should not be read as a real
    // batch index.
    return renderer != nullptr ? renderer->GetStaticBatchIndex() : 0;
}

// Both numbers are narrowed to 16 bits on the way to the renderer, so only 0 to 65535 arrive
// unchanged. A first sub-mesh of 12 with a count of 3 is passed on as exactly 12 and 3.
void Renderer_SetStaticBatchInfo(ScriptingObjectPtr self, int32_t firstSubMesh, int32_t subMeshCount)
{
    if (Renderer* renderer = RendererOf(self))
        renderer->SetStaticBatchInfo(uint16_t(firstSubMesh), uint16_t(subMeshCount));
}

// Statically batched renderers draw in their batch root's space (identity without one).
Matrix4x4f RenderingMatrix(Renderer& renderer, bool worldToLocal)
{
    Matrix4x4f matrix;
    matrix.SetIdentity();
    // Both matrix properties come through this function, so they use the same transform and the
    // same fallback. The flag only chooses which of that transform's two matrices is copied.
    if (Transform* transform = renderer.GetRenderingTransform())
        matrix = worldToLocal ? transform->GetWorldToLocalMatrix() : transform->GetLocalToWorldMatrix();
    return matrix;
}

void Renderer_INTERNAL_get_worldToLocalMatrix(ScriptingObjectPtr self, Matrix4x4f* matrix)
{
    Renderer* renderer = RendererOf(self);
    // The result goes out through the caller's pointer. If either pointer is null nothing is
    // written, and the caller's matrix keeps what it held before.
    if (renderer != nullptr && matrix != nullptr)
        *matrix = RenderingMatrix(*renderer, true);
}

void Renderer_INTERNAL_get_localToWorldMatrix(ScriptingObjectPtr self, Matrix4x4f* matrix)
{
    Renderer* renderer = RendererOf(self);
    if (renderer != nullptr && matrix != nullptr)
        *matrix = RenderingMatrix(*renderer, false);
}

// Reports the world-space box, but gives a box without any size a fixed form, so that scripts see
// zero bounds at the origin and not a point at some leftover centre.
void Renderer_INTERNAL_get_bounds(ScriptingObjectPtr self, AABB* bounds)
{
    Renderer* renderer = RendererOf(self);
    if (renderer == nullptr || bounds == nullptr)
        return;
    const AABB world = renderer->GetWorldAABB();
    // All three extents must be exactly zero to count as empty. With centre (5, 0, 0) and extent
    // (0, 0, 0) the script gets centre (0, 0, 0); a flat box with extent (1, 0, 1) is returned
    // unchanged, centre included.
    const bool empty = world.m_Extent.x == 0.0f && world.m_Extent.y == 0.0f && world.m_Extent.z == 0.0f;
    *bounds = empty ? AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)) : world;
}

int32_t Renderer_get_lightmapIndex(ScriptingObjectPtr self)
{
    Renderer* renderer = RendererOf(self);
    // The fallback is -1 here and in the realtime getter, where other integer getters use 0,
    // because 0 could be taken for the first lightmap.
    return renderer != nullptr ? renderer->GetLightmapIndex(kBakedLightmap) : -1;
}

int32_t Renderer_get_realtimeLightmapIndex(ScriptingObjectPtr self)
{
    Renderer* renderer = RendererOf(self);
    return renderer != nullptr ? renderer->GetLightmapIndex(kRealtimeLightmap) : -1;
}

void Renderer_set_lightmapIndex(ScriptingObjectPtr self, int32_t index)
{
    // The index is passed on as given, negative values included; the second argument keeps this
    // write away from the realtime slot.
    if (Renderer* renderer = RendererOf(self))
        renderer->SetLightmapIndex(index, kBakedLightmap);
}

void Renderer_set_realtimeLightmapIndex(ScriptingObjectPtr self, int32_t index)
{
    if (Renderer* renderer = RendererOf(self))
        renderer->SetLightmapIndex(index, kRealtimeLightmap);
}

void Renderer_INTERNAL_get_lightmapScaleOffset(ScriptingObjectPtr self, Vector4f* value)
{
    Renderer* renderer = RendererOf(self);
    // The four components are copied out in one assignment. A null renderer or a null target
    // leaves the caller's vector untouched.
    if (renderer != nullptr && value != nullptr)
        *value = renderer->GetLightmapST(kBakedLightmap);
}

void Renderer_INTERNAL_get_realtimeLightmapScaleOffset(ScriptingObjectPtr self, Vector4f* value)
{
    Renderer* renderer = RendererOf(self);
    if (renderer != nullptr && value != nullptr)
        *value = renderer->GetLightmapST(kRealtimeLightmap);
}

// Stores the baked scale and offset even when the renderer is statically batched. The warning
// tells the user that the value will have no visible effect; it does not block the write.
void Renderer_INTERNAL_set_lightmapScaleOffset(ScriptingObjectPtr self, const Vector4f* value)
{
    Renderer* renderer = RendererOf(self);
    // This test has to precede the batch check below, which already dereferences the renderer, and
    // the write, which dereferences the value.
    if (renderer == nullptr || value == nullptr)
        return;
    // The game object is passed along with the text as the warning's context object, while the
    // message itself names the renderer.
    if (renderer->IsPartOfStaticBatch())
        WarningStringObject(FormatString("The renderer %s is a part of a static batch. Setting the lightmap scale and "
                                         "offset will not affect the rendering. The scale and offset is already burnt "
                                         "into the lightmapping UVs in the static batch.",
                                         renderer->GetName()),
                            renderer->GetGameObject());
    renderer->SetLightmapST(*value, kBakedLightmap);
}

// The realtime slot is written without the static batch warning, which speaks only of the baked
// values.
void Renderer_INTERNAL_set_realtimeLightmapScaleOffset(ScriptingObjectPtr self, const Vector4f* value)
{
    Renderer* renderer = RendererOf(self);
    if (renderer != nullptr && value != nullptr)
        renderer->SetLightmapST(*value, kRealtimeLightmap);
}

ScriptingObjectPtr Renderer_get_sharedMaterial(ScriptingObjectPtr self)
{
    Renderer* renderer = RendererOf(self);
    // An empty material list is a normal state and gives null without an exception. The count must
    // be checked before slot 0 is read.
    if (renderer == nullptr || renderer->GetMaterialCount() == 0)
        return nullptr;
    // Returns the material stored in the slot itself. Nothing on the renderer changes, in contrast
    // to get_material, which may put an instance into the slot.
    return GetScriptingWrapper(renderer->GetMaterial(0).Resolve());
}

// Builds a new managed array on each call with one entry per slot, in slot order. Changing the
// array in a script therefore does not change the renderer until it is assigned back through
// set_sharedMaterials.
ScriptingArrayPtr Renderer_get_sharedMaterials(ScriptingObjectPtr self)
{
    Renderer* renderer = RendererOf(self);
    ScriptingClassPtr klass = MaterialClass();
    if (renderer == nullptr || klass == nullptr)
        return nullptr;
    const int count = renderer->GetMaterialCount();
    ScriptingArrayPtr array = ScriptingArrayNew(klass, size_t(count));
    // Entries are stored through ScriptingArraySetRef because they are managed references. A slot
    // whose pointer resolves to nothing still takes up its place, so array index and slot index
    // stay equal.
    for (int i = 0; i < count; ++i)
        ScriptingArraySetRef(array, size_t(i), GetScriptingWrapper(renderer->GetMaterial(i).Resolve()));
    return array;
}

void Renderer_set_sharedMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material)
{
    Renderer* renderer = RendererOf(self);
    if (renderer == nullptr)
        return;
    // Makes sure slot 0 exists before it is written and keeps any further slots: a count of 0
    // becomes 1, a count of 3 stays 3.
    renderer->SetMaterialCount(std::max(renderer->GetMaterialCount(), 1));
    // The slot takes an instance id, so the wrapper is turned into its id and no native Material
    // is fetched here.
    renderer->SetMaterialAtIndex(ScriptingObjectToInstanceID(material), 0);
}

// Replaces the whole list: the slot count becomes the array length, so an empty array leaves the
// renderer with no slots. This also serves as set_materials.
void Renderer_set_sharedMaterials(ScriptingObjectPtr self, ScriptingArrayPtr materials)
{
    // The array is tested before the renderer, so if both are missing the message about the array
    // is the one raised first.
    if (materials == nullptr)
    {
        RaiseNullReferenceExceptionFormat("material array is null");
        return;
    }
    Renderer* renderer = RendererOf(self);
    if (renderer == nullptr)
        return;
    const int count = int(ScriptingArrayLength(materials));
    // The resize must come before the loop, which writes slots 0 to count - 1. Going from four
    // materials to an array of two leaves two slots, both overwritten.
    renderer->SetMaterialCount(count);
    for (int i = 0; i < count; ++i)
        renderer->SetMaterialAtIndex(ScriptingObjectToInstanceID(ScriptingArrayGetRef(materials, size_t(i))), i);
}

// The renderer's own instance of the slot's material, made (and stored) on first use.
Material* InstancedMaterial(Renderer& renderer, int index)
{
    // An index at or past the count gives a null source and GetMaterial is not called. That
    // happens when get_material asks for slot 0 of a renderer without slots.
    Material* source = index < renderer.GetMaterialCount() ? renderer.GetMaterial(index).Resolve() : nullptr;
    // The renderer is passed as the owner, which is what ties the instance to it. The source may
    // be null here, so the result is checked before use.
    Material* instance = Material::GetInstanceForOwner(source, &renderer, false);
    // When the source comes back unchanged, the slot already holds the right material and needs no
    // write. This is what lets repeated reads settle on one instance.
    if (instance != nullptr && instance != source)
    {
        // Grows the list just far enough for the slot to exist: index 0 on an empty list gives
        // max(0, 1) = 1, while index 1 of 3 keeps 3.
        renderer.SetMaterialCount(std::max(renderer.GetMaterialCount(), index + 1));
        renderer.SetMaterialAtIndex(instance->GetInstanceID(), index);
    }
    return instance;
}

// Reading this property can change the renderer, since InstancedMaterial may swap slot 0 for the
// renderer's own instance. Code that only wants to look at the material should use
// get_sharedMaterial.
ScriptingObjectPtr Renderer_get_material(ScriptingObjectPtr self)
{
    Renderer* renderer = RendererOf(self);
    return renderer != nullptr ? GetScriptingWrapper(InstancedMaterial(*renderer, 0)) : nullptr;
}

// Does for each slot what get_material does for the first, so one read may replace every shared
// material in the list by an instance.
ScriptingArrayPtr Renderer_get_materials(ScriptingObjectPtr self)
{
    Renderer* renderer = RendererOf(self);
    ScriptingClassPtr klass = MaterialClass();
    if (renderer == nullptr || klass == nullptr)
        return nullptr;
    // The count can be read once up front: in the loop i + 1 is at most count, so
    // InstancedMaterial does not change the number of slots.
    const int count = renderer->GetMaterialCount();
    ScriptingArrayPtr array = ScriptingArrayNew(klass, size_t(count));
    for (int i = 0; i < count; ++i)
        ScriptingArraySetRef(array, size_t(i), GetScriptingWrapper(InstancedMaterial(*renderer, i)));
    return array;
}

// Follows the managed block to the native sheet its record slot points to. The result is null both
// when there is no slot and when the slot is empty, and the cast relies on the slot holding a
// PropertyValueSheet.
PropertyValueSheet* SheetOf(ScriptingObjectPtr block)
{
    void** slot = ManagedRecordSlot(block);
    return slot != nullptr ? static_cast<PropertyValueSheet*>(*slot) : nullptr;
}

void Renderer_SetPropertyBlock(ScriptingObjectPtr self, ScriptingObjectPtr block)
{
    // A null block is not an error here: SheetOf's null goes straight to the renderer.
    // GetPropertyBlock, which needs a sheet to write into, raises instead.
    if (Renderer* renderer = RendererOf(self))
        renderer->SetPropertyBlock(SheetOf(block));
}

void Renderer_GetPropertyBlock(ScriptingObjectPtr self, ScriptingObjectPtr dest)
{
    PropertyValueSheet* sheet = SheetOf(dest);
    // Checked ahead of the renderer, because the sheet is dereferenced in the call below. The
    // renderer fills the caller's existing sheet, so no new block is made.
    if (sheet == nullptr)
    {
        RaiseNullReferenceExceptionFormat("dest property block is null");
        return;
    }
    if (Renderer* renderer = RendererOf(self))
        renderer->GetPropertyBlock(*sheet);
}

ScriptingStringPtr Renderer_get_sortingLayerName(ScriptingObjectPtr self)
{
    Renderer* renderer = RendererOf(self);
    // The managed string is made from the name's UTF-8 characters. Without a renderer the result
    // is a null string, not an empty one.
    return renderer != nullptr ? ScriptingStringNewUTF8(renderer->GetSortingLayerName().CStr()) : nullptr;
}

void Renderer_set_sortingLayerName(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    Renderer* renderer = RendererOf(self);
    // The converted string is a temporary that lives until the end of this statement, so the CStr
    // pointer is valid during the call but must not be kept after it.
    if (renderer != nullptr)
        renderer->SetSortingLayerName(ScriptingStringToEngineString(name).CStr());
}

int32_t Renderer_get_sortingLayerID(ScriptingObjectPtr self)
{
    Renderer* renderer = RendererOf(self);
    // The native id is unsigned and the script's is signed. The casts here and in the setter undo
    // each other, so an id above 2147483647 shows up as a negative number in scripts and still
    // comes back as the same id.
    return renderer != nullptr ? int32_t(renderer->GetSortingLayerID()) : 0;
}

void Renderer_set_sortingLayerID(ScriptingObjectPtr self, int32_t id)
{
    if (Renderer* renderer = RendererOf(self))
        renderer->SetSortingLayerID(uint32_t(id));
}

int32_t Renderer_get_sortingOrder(ScriptingObjectPtr self)
{
    Renderer* renderer = RendererOf(self);
    // The order stays signed all the way through, unlike the layer id, so negative orders pass in
    // both directions without conversion.
    return renderer != nullptr ? renderer->GetSortingOrder() : 0;
}

void Renderer_set_sortingOrder(ScriptingObjectPtr self, int32_t order)
{
    if (Renderer* renderer = RendererOf(self))
        renderer->SetSortingOrder(order);
}

// The sorting group's id and order are read-only for scripts: this file defines and registers
// getters for them but no setters.
int32_t Renderer_get_sortingGroupID(ScriptingObjectPtr self)
{
    Renderer* renderer = RendererOf(self);
    return renderer != nullptr ? int32_t(renderer->GetSortingGroupID()) : 0;
}

int32_t Renderer_get_sortingGroupOrder(ScriptingObjectPtr self)
{
    Renderer* renderer = RendererOf(self);
    return renderer != nullptr ? int32_t(renderer->GetSortingGroupOrder()) : 0;
}

ScriptingObjectPtr MeshRenderer_get_additionalVertexStreams(ScriptingObjectPtr self)
{
    MeshRenderer* renderer = NativeOf<MeshRenderer>(self);
    // The mesh comes back as a direct pointer, so it is wrapped without the Resolve step that the
    // persistent references need.
    return renderer != nullptr ? GetScriptingWrapper(renderer->GetAdditionalVertexStreams()) : nullptr;
}

void MeshRenderer_set_additionalVertexStreams(ScriptingObjectPtr self, ScriptingObjectPtr mesh)
{
    // Hands the renderer a native Mesh pointer, not an instance id, so the wrapper's object is
    // fetched and cast during the call.
    if (MeshRenderer* renderer = NativeOf<MeshRenderer>(self))
        renderer->SetAdditionalVertexStreams(ObjectCast<Mesh>(ScriptingObjectGetNativeObject(mesh)));
}

// The single list from which both tables below are generated. Adding a function means defining
// klass_method and adding one X line here; names and addresses then stay in step by themselves.
// The entries carry no commas, since the macros passed as X supply them.
#define SORVI_RENDERER_BINDINGS(X)                                                                                     \
    X(Renderer, get_enabled)                                                                                           \
    X(Renderer, set_enabled)                                                                                           \
    X(Renderer, get_isVisible)                                                                                         \
    X(Renderer, get_shadowCastingMode)                                                                                 \
    X(Renderer, set_shadowCastingMode)                                                                                 \
    X(Renderer, get_receiveShadows)                                                                                    \
    X(Renderer, set_receiveShadows)                                                                                    \
    X(Renderer, get_motionVectorGenerationMode)                                                                        \
    X(Renderer, set_motionVectorGenerationMode)                                                                        \
    X(Renderer, get_lightProbeUsage)                                                                                   \
    X(Renderer, set_lightProbeUsage)                                                                                   \
    X(Renderer, get_reflectionProbeUsage)                                                                              \
    X(Renderer, set_reflectionProbeUsage)                                                                              \
    X(Renderer, get_lightProbeProxyVolumeOverride)                                                                     \
    X(Renderer, set_lightProbeProxyVolumeOverride)                                                                     \
    X(Renderer, get_probeAnchor)                                                                                       \
    X(Renderer, set_probeAnchor)                                                                                       \
    X(Renderer, get_staticBatchRootTransform)                                                                          \
    X(Renderer, set_staticBatchRootTransform)                                                                          \
    X(Renderer, get_isPartOfStaticBatch)                                                                               \
    X(Renderer, get_staticBatchIndex)                                                                                  \
    X(Renderer, SetStaticBatchInfo)                                                                                    \
    X(Renderer, INTERNAL_get_worldToLocalMatrix)                                                                       \
    X(Renderer, INTERNAL_get_localToWorldMatrix)                                                                       \
    X(Renderer, INTERNAL_get_bounds)                                                                                   \
    X(Renderer, get_lightmapIndex)                                                                                     \
    X(Renderer, get_realtimeLightmapIndex)                                                                             \
    X(Renderer, set_lightmapIndex)                                                                                     \
    X(Renderer, set_realtimeLightmapIndex)                                                                             \
    X(Renderer, INTERNAL_get_lightmapScaleOffset)                                                                      \
    X(Renderer, INTERNAL_get_realtimeLightmapScaleOffset)                                                              \
    X(Renderer, INTERNAL_set_lightmapScaleOffset)                                                                      \
    X(Renderer, INTERNAL_set_realtimeLightmapScaleOffset)                                                              \
    X(Renderer, get_sharedMaterial)                                                                                    \
    X(Renderer, get_sharedMaterials)                                                                                   \
    X(Renderer, set_sharedMaterial)                                                                                    \
    X(Renderer, set_sharedMaterials)                                                                                   \
    X(Renderer, get_material)                                                                                          \
    X(Renderer, get_materials)                                                                                         \
    X(Renderer, SetPropertyBlock)                                                                                      \
    X(Renderer, GetPropertyBlock)                                                                                      \
    X(Renderer, get_sortingLayerName)                                                                                  \
    X(Renderer, set_sortingLayerName)                                                                                  \
    X(Renderer, get_sortingLayerID)                                                                                    \
    X(Renderer, set_sortingLayerID)                                                                                    \
    X(Renderer, get_sortingOrder)                                                                                      \
    X(Renderer, set_sortingOrder)                                                                                      \
    X(Renderer, get_sortingGroupID)                                                                                    \
    X(Renderer, get_sortingGroupOrder)                                                                                 \
    X(MeshRenderer, get_additionalVertexStreams)                                                                       \
    X(MeshRenderer, set_additionalVertexStreams)

// Joins the pieces into the name to be bound: X(Renderer, get_enabled) becomes
// "SorviEngine.Renderer::get_enabled", followed by the comma that separates table entries.
#define SORVI_RENDERER_BINDING_NAME(klass, method) "SorviEngine." #klass "::" #method,
// Pastes the same two pieces into an address, here &Renderer_get_enabled. The cast drops the
// signature, so the compiler cannot notice when parameters differ from what the script side
// declares.
#define SORVI_RENDERER_BINDING_FUNCTION(klass, method) reinterpret_cast<const void*>(&klass##_##method),
// set_material and set_materials share the bodies of their shared forms.
const char* const kBindingNames[] = {
    SORVI_RENDERER_BINDINGS(SORVI_RENDERER_BINDING_NAME) "SorviEngine.Renderer::set_material",
    "SorviEngine.Renderer::set_materials", nullptr};
// Entry i here belongs to entry i of kBindingNames. The list keeps that order by itself, but the
// two entries written by hand after it must follow the order of their names, and both tables need
// their closing nullptr.
const void* const kBindingFunctions[] = {
    SORVI_RENDERER_BINDINGS(SORVI_RENDERER_BINDING_FUNCTION) reinterpret_cast<const void*>(
        &Renderer_set_sharedMaterial),
    reinterpret_cast<const void*>(&Renderer_set_sharedMaterials), nullptr};
#undef SORVI_RENDERER_BINDING_FUNCTION
#undef SORVI_RENDERER_BINDING_NAME
} // namespace

// The one function here with external linkage; everything else sits in the unnamed namespace and
// is reached through the tables.
void ProvideRendererBindings()
{
    // No count is passed, so the null entries at the end of the tables are what marks their
    // length.
    ProvideCoreBindingFunctions(kBindingNames, kBindingFunctions);
}
