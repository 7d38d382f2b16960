// The native side of the SkinnedMeshRenderer and MeshFilter script classes:
// a skinned renderer's bones, root, quality, mesh, flags, bounds, baking and
// blend-shape weights, and a filter's shared and instanced mesh.
#include <vector>

#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Bindings/NativeObjectOrRaise.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Mesh/MeshFilter.h"
#include "Runtime/Rendering/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Rendering/RenderingInstalls.h"
#include "Runtime/Rendering/ScriptBindingTables.h"
#include "Runtime/Shell/Startup/ScriptBindingRegistration.h"

namespace
{
// ---- SkinnedMeshRenderer ----

ScriptingArrayPtr SkinnedMeshRenderer_get_bones(ScriptingObjectPtr self)
{
    SkinnedMeshRenderer* renderer = NativeObjectOrRaise<SkinnedMeshRenderer>(self);
    // The class is needed to give the new array its element type, so a failed lookup ends the call
    // with null, just as a missing renderer does.
    ScriptingClassPtr klass = GetScriptingClassByName("SorviEngine.dll", "SorviEngine", "Transform");
    if (renderer == nullptr || klass == nullptr)
        return nullptr;
    const auto& bones = renderer->GetBones();
    // The array gets one slot per bone, and the loop below fills slot i from bone i, so script
    // indices match the renderer's bone order.
    ScriptingArrayPtr array = ScriptingArrayNew(klass, bones.size());
    // Each stored reference is resolved at the time of the call, so the array is a snapshot:
    // writing to its slots later doesn't alter the renderer. Scripts have to assign an array
    // through set_bones for that.
    for (size_t i = 0; i < bones.size(); ++i)
        ScriptingArraySetRef(array, i, GetScriptingWrapper(bones[i].Resolve()));
    return array;
}

// A null array sets no bones.
void SkinnedMeshRenderer_set_bones(ScriptingObjectPtr self, ScriptingArrayPtr bones)
{
    SkinnedMeshRenderer* renderer = NativeObjectOrRaise<SkinnedMeshRenderer>(self);
    if (renderer == nullptr)
        return;
    // A null array is given length 0 without being read, so SetBones is still called, with a count
    // of 0.
    const size_t count = bones != nullptr ? ScriptingArrayLength(bones) : 0;
    // The vector is sized up front rather than grown, so each entry keeps the index it had in the
    // script array.
    std::vector<const Transform*> transforms(count);
    // Entries without a native Transform are stored as null, not dropped: bones A, null, B give
    // three entries with B still at index 2. Closing the gap would shift later bones.
    for (size_t i = 0; i < count; ++i)
        transforms[i] = NativeObjectOrNull<Transform>(ScriptingArrayGetRef(bones, i));
    // The pointer refers to a local vector that is destroyed when this function returns, so it may
    // be used only during the call.
    renderer->SetBones(transforms.data(), count);
}

ScriptingObjectPtr SkinnedMeshRenderer_get_rootBone(ScriptingObjectPtr self)
{
    SkinnedMeshRenderer* renderer = NativeObjectOrRaise<SkinnedMeshRenderer>(self);
    // The native transform is translated back to its script wrapper; null is returned when the
    // renderer itself is missing.
    return renderer != nullptr ? GetScriptingWrapper(renderer->GetRootBone()) : nullptr;
}

// The two arguments are treated differently: a missing renderer raises, while a missing bone is
// passed to the renderer as null.
void SkinnedMeshRenderer_set_rootBone(ScriptingObjectPtr self, ScriptingObjectPtr bone)
{
    if (SkinnedMeshRenderer* renderer = NativeObjectOrRaise<SkinnedMeshRenderer>(self))
        renderer->SetRootBone(NativeObjectOrNull<Transform>(bone));
}

int32_t SkinnedMeshRenderer_get_quality(ScriptingObjectPtr self)
{
    SkinnedMeshRenderer* renderer = NativeObjectOrRaise<SkinnedMeshRenderer>(self);
    // A missing renderer gives 0 after the lookup has raised, so this 0 doesn't come from a stored
    // quality.
    return renderer != nullptr ? renderer->GetQuality() : 0;
}

// Stored as given: other values select no bones-per-vertex kernel.
void SkinnedMeshRenderer_set_quality(ScriptingObjectPtr self, int32_t quality)
{
    if (SkinnedMeshRenderer* renderer = NativeObjectOrRaise<SkinnedMeshRenderer>(self))
        renderer->SetQuality(quality);
}

ScriptingObjectPtr SkinnedMeshRenderer_get_sharedMesh(ScriptingObjectPtr self)
{
    SkinnedMeshRenderer* renderer = NativeObjectOrRaise<SkinnedMeshRenderer>(self);
    // Hands out the wrapper of the very mesh the renderer refers to, without making a copy here,
    // so script edits to it affect the shared object.
    return renderer != nullptr ? GetScriptingWrapper(renderer->GetSharedMesh()) : nullptr;
}

// A null mesh argument isn't an error here, in contrast to BakeMesh; it reaches SetMesh as null.
void SkinnedMeshRenderer_set_sharedMesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh)
{
    if (SkinnedMeshRenderer* renderer = NativeObjectOrRaise<SkinnedMeshRenderer>(self))
        renderer->SetMesh(NativeObjectOrNull<Mesh>(mesh));
}

bool SkinnedMeshRenderer_get_updateWhenOffscreen(ScriptingObjectPtr self)
{
    SkinnedMeshRenderer* renderer = NativeObjectOrRaise<SkinnedMeshRenderer>(self);
    // The null test runs first, so a missing renderer reads as false and the getter isn't called.
    return renderer != nullptr && renderer->GetUpdateWhenOffscreen();
}

void SkinnedMeshRenderer_set_updateWhenOffscreen(ScriptingObjectPtr self, bool value)
{
    if (SkinnedMeshRenderer* renderer = NativeObjectOrRaise<SkinnedMeshRenderer>(self))
        renderer->SetUpdateWhenOffscreen(value);
}

bool SkinnedMeshRenderer_get_skinnedMotionVectors(ScriptingObjectPtr self)
{
    SkinnedMeshRenderer* renderer = NativeObjectOrRaise<SkinnedMeshRenderer>(self);
    return renderer != nullptr && renderer->GetSkinnedMotionVectors();
}

void SkinnedMeshRenderer_set_skinnedMotionVectors(ScriptingObjectPtr self, bool value)
{
    // The mesh renderer is looked up inside the condition, so the value is dropped when the lookup
    // yields null.
    if (SkinnedMeshRenderer* renderer = NativeObjectOrRaise<SkinnedMeshRenderer>(self))
        renderer->SetSkinnedMotionVectors(value);
}

// The result is written through a pointer instead of being returned. If either the renderer or the
// pointer is null, the caller's bounds are left as they were.
void SkinnedMeshRenderer_INTERNAL_get_localBounds(ScriptingObjectPtr self, AABB* bounds)
{
    SkinnedMeshRenderer* renderer = NativeObjectOrRaise<SkinnedMeshRenderer>(self);
    if (renderer != nullptr && bounds != nullptr)
        *bounds = renderer->GetLocalBounds();
}

void SkinnedMeshRenderer_INTERNAL_set_localBounds(ScriptingObjectPtr self, const AABB* bounds)
{
    // The renderer is looked up before the bounds pointer is tested, so a missing renderer raises
    // even when bounds is null.
    SkinnedMeshRenderer* renderer = NativeObjectOrRaise<SkinnedMeshRenderer>(self);
    if (renderer != nullptr && bounds != nullptr)
        renderer->SetLocalBounds(*bounds);
}

void SkinnedMeshRenderer_BakeMesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh)
{
    // The target mesh is checked before the renderer, so when both are missing the script is told
    // about the mesh argument.
    Mesh* target = NativeObjectOrNull<Mesh>(mesh);
    if (target == nullptr)
    {
        RaiseArgumentNullException("mesh");
        // The return is needed in case raising comes back here, because the target is dereferenced
        // below.
        return;
    }
    // BakeMesh takes the mesh by reference, so target must be non-null by this point. The mesh
    // comes from the script, and the renderer writes into it rather than creating one.
    if (SkinnedMeshRenderer* renderer = NativeObjectOrRaise<SkinnedMeshRenderer>(self))
        renderer->BakeMesh(*target);
}

float SkinnedMeshRenderer_GetBlendShapeWeight(ScriptingObjectPtr self, int32_t index)
{
    SkinnedMeshRenderer* renderer = NativeObjectOrRaise<SkinnedMeshRenderer>(self);
    // The index is handed on unchanged, with no range check at this level. The 0.0f stands in only
    // when there is no renderer.
    return renderer != nullptr ? renderer->GetBlendShapeWeight(index) : 0.0f;
}

void SkinnedMeshRenderer_SetBlendShapeWeight(ScriptingObjectPtr self, int32_t index, float weight)
{
    // Both index and weight pass through as given; nothing is clamped or scaled here.
    if (SkinnedMeshRenderer* renderer = NativeObjectOrRaise<SkinnedMeshRenderer>(self))
        renderer->SetBlendShapeWeight(index, weight);
}

// ---- MeshFilter ----

ScriptingObjectPtr MeshFilter_get_sharedMesh(ScriptingObjectPtr self)
{
    MeshFilter* filter = NativeObjectOrRaise<MeshFilter>(self);
    // Returns the shared mesh itself, whereas MeshFilter_get_mesh asks for the filter's own copy;
    // use this one to read without causing a copy to be made.
    return filter != nullptr ? GetScriptingWrapper(filter->GetSharedMesh()) : nullptr;
}

void MeshFilter_set_sharedMesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh)
{
    // The mesh is converted only once the filter is known to exist, and a null mesh is passed on
    // to the filter.
    if (MeshFilter* filter = NativeObjectOrRaise<MeshFilter>(self))
        filter->SetSharedMesh(NativeObjectOrNull<Mesh>(mesh));
}

// The filter's own copy, made on first use.
ScriptingObjectPtr MeshFilter_get_mesh(ScriptingObjectPtr self)
{
    MeshFilter* filter = NativeObjectOrRaise<MeshFilter>(self);
    // Reading this property can change the filter, since the copy is created by the call that
    // first needs it.
    return filter != nullptr ? GetScriptingWrapper(filter->GetInstantiatedMesh()) : nullptr;
}

// Assigning either property has the same effect: the given mesh becomes the shared mesh and no
// copy is made here. The null checks are those of the function it forwards to.
void MeshFilter_set_mesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh)
{
    MeshFilter_set_sharedMesh(self, mesh);
}

// One row per script method, as class and method name. Together they spell the function above, so
// MeshFilter and get_mesh stand for MeshFilter_get_mesh; a new binding needs both the function and
// a row. Each row but the last must end in a backslash, or the list is cut short there.
#define SORVI_SKINNED_BINDINGS(X)                                                                                      \
    X(SkinnedMeshRenderer, get_bones)                                                                                  \
    X(SkinnedMeshRenderer, set_bones)                                                                                  \
    X(SkinnedMeshRenderer, get_rootBone)                                                                               \
    X(SkinnedMeshRenderer, set_rootBone)                                                                               \
    X(SkinnedMeshRenderer, get_quality)                                                                                \
    X(SkinnedMeshRenderer, set_quality)                                                                                \
    X(SkinnedMeshRenderer, get_sharedMesh)                                                                             \
    X(SkinnedMeshRenderer, set_sharedMesh)                                                                             \
    X(SkinnedMeshRenderer, get_updateWhenOffscreen)                                                                    \
    X(SkinnedMeshRenderer, set_updateWhenOffscreen)                                                                    \
    X(SkinnedMeshRenderer, get_skinnedMotionVectors)                                                                   \
    X(SkinnedMeshRenderer, set_skinnedMotionVectors)                                                                   \
    X(SkinnedMeshRenderer, INTERNAL_get_localBounds)                                                                   \
    X(SkinnedMeshRenderer, INTERNAL_set_localBounds)                                                                   \
    X(SkinnedMeshRenderer, BakeMesh)                                                                                   \
    X(SkinnedMeshRenderer, GetBlendShapeWeight)                                                                        \
    X(SkinnedMeshRenderer, SetBlendShapeWeight)                                                                        \
    X(MeshFilter, get_sharedMesh)                                                                                      \
    X(MeshFilter, set_sharedMesh)                                                                                      \
    X(MeshFilter, get_mesh)                                                                                            \
    X(MeshFilter, set_mesh)

// Expands the list into the name and function tables used below, so both come from the same rows
// and can't drift apart in order. It has to follow the functions it refers to, and the unnamed
// namespace keeps the table names private to this source file.
SORVI_DEFINE_BINDING_TABLES(SORVI_SKINNED_BINDINGS)
} // namespace

void ProvideSkinnedMeshBindings()
{
    // Passes the two generated tables on for registration; until this has run, the functions above
    // are not registered from here.
    ProvideCoreBindingFunctions(kBindingNames, kBindingFunctions);
}
