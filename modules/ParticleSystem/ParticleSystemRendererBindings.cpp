// The native side of the ParticleSystemRenderer script class: its stored
// render settings (read and written as they are, without clamping), its
// meshes, its trail material and its vertex streams.
#include <algorithm>
#include <type_traits>

#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Mono/Bindings/NativeObjectOrRaise.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Particles/Rendering/ParticleSystemRenderer.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "modules/ParticleSystem/ParticleSystemBindings.h"

namespace
{
// The bindings below start here, turning the script wrapper into its native renderer. The result
// can be null, so the callers test it before touching a member and then answer zero or null, or
// change nothing.
ParticleSystemRenderer* Self(ScriptingObjectPtr self)
{
    return NativeObjectOrRaise<ParticleSystemRenderer>(self);
}

// One stored field read and written as the script's type (an enum field
// travels as an int).
template <auto Field, class Script> struct FieldAccess
{
    static Script Get(ScriptingObjectPtr self)
    {
        ParticleSystemRenderer* renderer = Self(self);
        return renderer != nullptr ? Script(renderer->*Field) : Script();
    }
    static void Set(ScriptingObjectPtr self, Script value)
    {
        // The member access is an lvalue, so its decltype is a reference; stripping that gives the
        // field's own type. The cast to it is what lets an int be stored in an enum field, which
        // has no implicit conversion from int.
        if (ParticleSystemRenderer* renderer = Self(self))
            renderer->*Field = static_cast<std::remove_reference_t<decltype(renderer->*Field)>>(value);
    }
};

// The vector goes back through the pointer, which is written on both paths, so the script gets
// zeros rather than leftover memory when there is no renderer.
void INTERNAL_get_pivot(ScriptingObjectPtr self, Vector3f* value)
{
    ParticleSystemRenderer* renderer = Self(self);
    *value = renderer != nullptr ? renderer->m_Pivot : Vector3f(0.0f, 0.0f, 0.0f);
}

void INTERNAL_set_pivot(ScriptingObjectPtr self, const Vector3f* value)
{
    if (ParticleSystemRenderer* renderer = Self(self))
        renderer->m_Pivot = *value;
}

ScriptingObjectPtr get_mesh(ScriptingObjectPtr self)
{
    ParticleSystemRenderer* renderer = Self(self);
    return renderer != nullptr ? PPtrToScriptingWrapper(renderer->GetMesh(0).GetInstanceID()) : nullptr;
}

void set_mesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh)
{
    if (ParticleSystemRenderer* renderer = Self(self))
        renderer->SetMesh(0, PPtr<Mesh>::FromInstanceID(ScriptingObjectToInstanceID(mesh)));
}

// Fills the array with the four slots' references in slot order, as far as
// it reaches; the number written.
int32_t GetMeshes(ScriptingObjectPtr self, ScriptingArrayPtr meshes)
{
    ParticleSystemRenderer* renderer = Self(self);
    if (renderer == nullptr)
        return 0;
    if (meshes == nullptr)
    {
        RaiseArgumentNullException("meshes");
        return 0;
    }
    // The minimum is taken at the full width of the length and narrowed afterwards, so a huge
    // length cannot wrap in the int. An array of 2 gets slots 0 and 1; an array of 6 gets four
    // references, and its entries 4 and 5 keep what they held.
    const int n = int(std::min<uintptr_t>(ScriptingArrayLength(meshes), 4));
    for (int i = 0; i < n; ++i)
        ScriptingArraySetRef(meshes, uintptr_t(i), PPtrToScriptingWrapper(renderer->GetMesh(i).GetInstanceID()));
    return n;
}

// Writes up to four references (no more than the array holds) and nulls the
// other slots; the meshes are resolved again.
void SetMeshes(ScriptingObjectPtr self, ScriptingArrayPtr meshes, int32_t size)
{
    ParticleSystemRenderer* renderer = Self(self);
    if (renderer == nullptr)
        return;
    // A null array raises and leaves the stored meshes alone; clearing them takes an empty array
    // or a size of 0.
    if (meshes == nullptr)
    {
        RaiseArgumentNullException("meshes");
        return;
    }
    // The size comes from the script separately from the array, so it is held between 0 and the
    // smaller of the array's length and four. Size 3 with an array of 2 gives 2, size -1 gives 0,
    // and size 9 with an array of 6 gives 4.
    const int n = std::clamp<int>(size, 0, int(std::min<uintptr_t>(ScriptingArrayLength(meshes), 4)));
    // All four entries exist from the start because SetMeshes takes no count. Those from n on keep
    // their default value, so a call with one mesh replaces slots 1 to 3 too.
    PPtr<Mesh> slots[4];
    for (int i = 0; i < n; ++i)
        slots[i] = PPtr<Mesh>::FromInstanceID(ScriptingObjectToInstanceID(ScriptingArrayGetRef(meshes, uintptr_t(i))));
    renderer->SetMeshes(slots);
}

int32_t Internal_GetMeshCount(ScriptingObjectPtr self)
{
    ParticleSystemRenderer* renderer = Self(self);
    return renderer != nullptr ? renderer->GetMeshCount() : 0;
}

// Material slot 1; null while the renderer has fewer than two slots.
ScriptingObjectPtr get_trailMaterial(ScriptingObjectPtr self)
{
    ParticleSystemRenderer* renderer = Self(self);
    if (renderer == nullptr || renderer->GetMaterialCount() < 2)
        return nullptr;
    return PPtrToScriptingWrapper(renderer->GetMaterial(1).GetInstanceID());
}

void set_trailMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material)
{
    ParticleSystemRenderer* renderer = Self(self);
    if (renderer == nullptr)
        return;
    // Index 1 has to exist before the assignment below. The count only grows: 0 or 1 becomes 2,
    // while 3 stays 3. A null material takes the same path, so clearing the trail material can
    // also add slots.
    if (renderer->GetMaterialCount() < 2)
        renderer->SetMaterialCount(2);
    renderer->SetMaterialAtIndex(ScriptingObjectToInstanceID(material), 1);
}

int32_t get_activeVertexStreamsCount(ScriptingObjectPtr self)
{
    ParticleSystemRenderer* renderer = Self(self);
    return renderer != nullptr ? renderer->GetActiveVertexStreamsCount() : 0;
}

// Points into the array's own storage, with elements taken as four bytes wide, so the getter below
// fills the script's array directly. An empty array has no element 0 to point at and gives null.
// The array itself must not be null, since its length is read first; both callers check that.
int32_t* IntElements(ScriptingArrayPtr array)
{
    return ScriptingArrayLength(array) > 0 ? static_cast<int32_t*>(ScriptingArrayElementPtr(array, 0, sizeof(int32_t)))
                                           : nullptr;
}

void SetActiveVertexStreamsInternal(ScriptingObjectPtr self, ScriptingArrayPtr streams, int32_t count)
{
    ParticleSystemRenderer* renderer = Self(self);
    if (renderer == nullptr)
        return;
    // A null array means an empty stream list here, whereas the getter raises for it. The count is
    // capped by the array's length: 5 with an array of 3 passes 3.
    const int n = streams != nullptr ? std::min<int>(count, int(ScriptingArrayLength(streams))) : 0;
    renderer->SetActiveVertexStreams(streams != nullptr ? IntElements(streams) : nullptr, n);
}

int32_t GetActiveVertexStreamsInternal(ScriptingObjectPtr self, ScriptingArrayPtr streams)
{
    ParticleSystemRenderer* renderer = Self(self);
    if (renderer == nullptr)
        return 0;
    if (streams == nullptr)
    {
        RaiseArgumentNullException("streams");
        return 0;
    }
    return renderer->GetActiveVertexStreams(IntElements(streams), int(ScriptingArrayLength(streams)));
}

// The stored fields: script property name, member, script type.
#define SORVI_PARTICLE_RENDERER_FIELDS(FIELD)                                                                          \
    FIELD(renderMode, m_RenderMode, int32_t)                                                                           \
    FIELD(sortMode, m_SortMode, int32_t)                                                                               \
    FIELD(minParticleSize, m_MinParticleSize, float)                                                                   \
    FIELD(maxParticleSize, m_MaxParticleSize, float)                                                                   \
    FIELD(cameraVelocityScale, m_CameraVelocityScale, float)                                                           \
    FIELD(velocityScale, m_VelocityScale, float)                                                                       \
    FIELD(lengthScale, m_LengthScale, float)                                                                           \
    FIELD(normalDirection, m_NormalDirection, float)                                                                   \
    FIELD(sortingFudge, m_SortingFudge, float)                                                                         \
    FIELD(alignment, m_RenderAlignment, int32_t)

// The order here is the order in the table, after the fields. Ten fields make 20 entries and these
// calls 12, the 32 that the table's test counts for the renderer. Moving a line shifts indexes
// that test checks, such as SetActiveVertexStreamsInternal at 565.
#define SORVI_PARTICLE_RENDERER_CALLS(CALL)                                                                            \
    CALL(INTERNAL_get_pivot)                                                                                           \
    CALL(INTERNAL_set_pivot)                                                                                           \
    CALL(get_mesh)                                                                                                     \
    CALL(set_mesh)                                                                                                     \
    CALL(Internal_GetMeshCount)                                                                                        \
    CALL(GetMeshes)                                                                                                    \
    CALL(SetMeshes)                                                                                                    \
    CALL(get_trailMaterial)                                                                                            \
    CALL(set_trailMaterial)                                                                                            \
    CALL(get_activeVertexStreamsCount)                                                                                 \
    CALL(GetActiveVertexStreamsInternal)                                                                               \
    CALL(SetActiveVertexStreamsInternal)

// A field expands to its getter and then its setter, and the trailing comma lets the expansions
// follow each other in the initializer. For renderMode the adjacent literals join to
// SorviEngine.ParticleSystemRenderer::get_renderMode.
#define SORVI_FIELD_ENTRIES(name, member, type)                                                                        \
    {"SorviEngine.ParticleSystemRenderer::get_" #name,                                                                 \
     reinterpret_cast<const void*>(&FieldAccess<&ParticleSystemRenderer::member, type>::Get)},                         \
        {"SorviEngine.ParticleSystemRenderer::set_" #name,                                                             \
         reinterpret_cast<const void*>(&FieldAccess<&ParticleSystemRenderer::member, type>::Set)},
#define SORVI_CALL_ENTRY(function)                                                                                     \
    {"SorviEngine.ParticleSystemRenderer::" #function, reinterpret_cast<const void*>(&function)},

const ParticleBinding kRendererBindings[] = {SORVI_PARTICLE_RENDERER_FIELDS(SORVI_FIELD_ENTRIES)
                                                 SORVI_PARTICLE_RENDERER_CALLS(SORVI_CALL_ENTRY)};
} // namespace

ParticleBindingList GetParticleSystemRendererBindingList()
{
    // The count follows from the array's size, so a line added to either list needs no change
    // here. The array is static, so the pointer stays valid after the return.
    return {kRendererBindings, sizeof(kRendererBindings) / sizeof(kRendererBindings[0])};
}
