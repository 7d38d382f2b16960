// The native side of the small renderer relatives: the projector's frustum
// fields (each frustum write followed by its consistency check), the
// camera's own skybox material and the sorting group's layer and order.
#include "Runtime/Mono/Bindings/NativeObjectOrRaise.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Rendering/Lighting/Projector.h"
#include "Runtime/Rendering/Lighting/Skybox.h"
#include "Runtime/Rendering/Renderers/SortingGroup.h"
#include "Runtime/Rendering/RenderingInstalls.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Shell/Startup/ScriptBindingRegistration.h"

namespace
{
// Turns a script value into a native material for the two material setters. It does not use
// NativeObjectOrRaise, which is kept for the object being changed, so a script may assign null to
// clear a material.
Material* MaterialOf(ScriptingObjectPtr value)
{
    return ObjectCast<Material>(ScriptingObjectGetNativeObject(value));
}

// Name is the script property and Field the stem of the native accessors, so one line yields a
// getter and a setter. The check runs after the write because it has to see the new value together
// with the other frustum fields. A script that sets several fields therefore triggers it after
// each one, with the remaining fields still at their old values.
#define SORVI_PROJECTOR_FIELD(Name, Type, Field)                                                                       \
    Type Projector_get_##Name(ScriptingObjectPtr self)                                                                 \
    {                                                                                                                  \
        Projector* projector = NativeObjectOrRaise<Projector>(self);                                                   \
        return projector != nullptr ? Type(projector->Get##Field()) : Type();                                          \
    }                                                                                                                  \
    void Projector_set_##Name(ScriptingObjectPtr self, Type value)                                                     \
    {                                                                                                                  \
        if (Projector* projector = NativeObjectOrRaise<Projector>(self))                                               \
        {                                                                                                              \
            projector->Set##Field(value);                                                                              \
            projector->CheckConsistency();                                                                             \
        }                                                                                                              \
    }
// Expands to Projector_get_nearClipPlane and Projector_set_nearClipPlane, which call
// GetNearClipPlane and SetNearClipPlane. Without a projector the float getters return 0 and
// orthographic returns false.
SORVI_PROJECTOR_FIELD(nearClipPlane, float, NearClipPlane)
SORVI_PROJECTOR_FIELD(farClipPlane, float, FarClipPlane)
SORVI_PROJECTOR_FIELD(fieldOfView, float, FieldOfView)
SORVI_PROJECTOR_FIELD(aspectRatio, float, AspectRatio)
SORVI_PROJECTOR_FIELD(orthographic, bool, Orthographic)
SORVI_PROJECTOR_FIELD(orthographicSize, float, OrthographicSize)
#undef SORVI_PROJECTOR_FIELD

int32_t Projector_get_ignoreLayers(ScriptingObjectPtr self)
{
    Projector* projector = NativeObjectOrRaise<Projector>(self);
    // Scripts see the layer mask as a signed integer while the projector holds it unsigned. The
    // cast keeps the bits, so a mask with all 32 bits set reads as -1.
    return projector != nullptr ? int32_t(projector->GetIgnoreLayers()) : 0;
}

void Projector_set_ignoreLayers(ScriptingObjectPtr self, int32_t layers)
{
    // The reverse cast, so -1 from a script becomes a mask with every bit set. The mask is no part
    // of the frustum, and no consistency check follows.
    if (Projector* projector = NativeObjectOrRaise<Projector>(self))
        projector->SetIgnoreLayers(uint32_t(layers));
}

ScriptingObjectPtr Projector_get_material(ScriptingObjectPtr self)
{
    Projector* projector = NativeObjectOrRaise<Projector>(self);
    // The script receives the wrapper of the native material, not the native pointer; without a
    // projector it receives null.
    return projector != nullptr ? GetScriptingWrapper(projector->GetMaterial()) : nullptr;
}

void Projector_set_material(ScriptingObjectPtr self, ScriptingObjectPtr material)
{
    // Two lookups with different rules: the projector goes through NativeObjectOrRaise, the
    // material through MaterialOf, whose result is passed on even when it is null.
    if (Projector* projector = NativeObjectOrRaise<Projector>(self))
        projector->SetMaterial(MaterialOf(material));
}

ScriptingObjectPtr Skybox_get_material(ScriptingObjectPtr self)
{
    Skybox* skybox = NativeObjectOrRaise<Skybox>(self);
    // Follows the same path as the projector's material: the native object is found first, then
    // its material is wrapped for the script.
    return skybox != nullptr ? GetScriptingWrapper(skybox->GetMaterial()) : nullptr;
}

void Skybox_set_material(ScriptingObjectPtr self, ScriptingObjectPtr material)
{
    // If the skybox is missing, the material argument is never looked up.
    if (Skybox* skybox = NativeObjectOrRaise<Skybox>(self))
        skybox->SetMaterial(MaterialOf(material));
}

ScriptingStringPtr SortingGroup_get_sortingLayerName(ScriptingObjectPtr self)
{
    SortingGroup* group = NativeObjectOrRaise<SortingGroup>(self);
    // Makes a new script string from the group's UTF-8 name on each read. A missing group gives a
    // null string, which a script can tell apart from a name.
    return group != nullptr ? ScriptingStringNewUTF8(group->GetSortingLayerName().CStr()) : nullptr;
}

void SortingGroup_set_sortingLayerName(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    // The text is converted for this one call, so the character pointer should not be counted on
    // after the statement ends.
    if (SortingGroup* group = NativeObjectOrRaise<SortingGroup>(self))
        group->SetSortingLayerName(ScriptingStringToEngineString(name).CStr());
}

int32_t SortingGroup_get_sortingLayerID(ScriptingObjectPtr self)
{
    SortingGroup* group = NativeObjectOrRaise<SortingGroup>(self);
    // The id is unsigned on the native side and signed in scripts, so a large one shows as
    // negative: 3000000000 reads as -1294967296.
    return group != nullptr ? int32_t(group->GetSortingLayerID()) : 0;
}

void SortingGroup_set_sortingLayerID(ScriptingObjectPtr self, int32_t id)
{
    // Casting back restores the same bits, so an id read by a script can be written again without
    // loss: -1294967296 becomes 3000000000.
    if (SortingGroup* group = NativeObjectOrRaise<SortingGroup>(self))
        group->SetSortingLayerID(uint32_t(id));
}

int32_t SortingGroup_get_sortingOrder(ScriptingObjectPtr self)
{
    SortingGroup* group = NativeObjectOrRaise<SortingGroup>(self);
    // The order is returned without a cast, so negative values keep their meaning. A result of 0
    // may be a real order or a missing group.
    return group != nullptr ? group->GetSortingOrder() : 0;
}

void SortingGroup_set_sortingOrder(ScriptingObjectPtr self, int32_t order)
{
    // Passed on as a signed value, with no limit applied at this point.
    if (SortingGroup* group = NativeObjectOrRaise<SortingGroup>(self))
        group->SetSortingOrder(order);
}

int32_t SortingGroup_get_sortingGroupID(ScriptingObjectPtr self)
{
    SortingGroup* group = NativeObjectOrRaise<SortingGroup>(self);
    // This value and the two after it have getters but no setters in the binding list, so scripts
    // can read them but not assign them through these bindings.
    return group != nullptr ? int32_t(group->GetSortingGroupID()) : 0;
}

int32_t SortingGroup_get_sortingGroupOrder(ScriptingObjectPtr self)
{
    SortingGroup* group = NativeObjectOrRaise<SortingGroup>(self);
    // Converted to a signed integer for the script, with 0 when the group is missing.
    return group != nullptr ? int32_t(group->GetSortingGroupOrder()) : 0;
}

int32_t SortingGroup_get_index(ScriptingObjectPtr self)
{
    SortingGroup* group = NativeObjectOrRaise<SortingGroup>(self);
    // An index of 0 is also the answer for a missing group, so by itself it does not prove that
    // the group exists.
    return group != nullptr ? int32_t(group->GetIndex()) : 0;
}

// Each entry gives a namespace part, a class and a method, because three classes share this list.
// Both tables are expanded from it, which keeps names and functions in step. An entry needs a
// function named class, underscore, method, whether written out or generated by the projector
// macro.
#define SORVI_RENDERER_FAMILY_BINDINGS(X)                                                                              \
    X("", Projector, get_nearClipPlane)                                                                                \
    X("", Projector, set_nearClipPlane)                                                                                \
    X("", Projector, get_farClipPlane)                                                                                 \
    X("", Projector, set_farClipPlane)                                                                                 \
    X("", Projector, get_fieldOfView)                                                                                  \
    X("", Projector, set_fieldOfView)                                                                                  \
    X("", Projector, get_aspectRatio)                                                                                  \
    X("", Projector, set_aspectRatio)                                                                                  \
    X("", Projector, get_orthographic)                                                                                 \
    X("", Projector, set_orthographic)                                                                                 \
    X("", Projector, get_orthographicSize)                                                                             \
    X("", Projector, set_orthographicSize)                                                                             \
    X("", Projector, get_ignoreLayers)                                                                                 \
    X("", Projector, set_ignoreLayers)                                                                                 \
    X("", Projector, get_material)                                                                                     \
    X("", Projector, set_material)                                                                                     \
    X("", Skybox, get_material)                                                                                        \
    X("", Skybox, set_material)                                                                                        \
    X("Rendering.", SortingGroup, get_sortingLayerName)                                                                \
    X("Rendering.", SortingGroup, set_sortingLayerName)                                                                \
    X("Rendering.", SortingGroup, get_sortingLayerID)                                                                  \
    X("Rendering.", SortingGroup, set_sortingLayerID)                                                                  \
    X("Rendering.", SortingGroup, get_sortingOrder)                                                                    \
    X("Rendering.", SortingGroup, set_sortingOrder)                                                                    \
    X("Rendering.", SortingGroup, get_sortingGroupID)                                                                  \
    X("Rendering.", SortingGroup, get_sortingGroupOrder)                                                               \
    X("Rendering.", SortingGroup, get_index)

// Joins the parts as adjacent string literals, so the namespace part must be a quoted literal with
// its own dot. The last entry becomes "SorviEngine.Rendering.SortingGroup::get_index".
#define SORVI_FAMILY_BINDING_NAME(space, klass, method) "SorviEngine." space #klass "::" #method,
// Pastes class and method into a function name such as SortingGroup_get_index. The namespace part
// plays no role here, so two classes of the same name in different namespaces would collide.
#define SORVI_FAMILY_BINDING_FUNCTION(space, klass, method) reinterpret_cast<const void*>(&klass##_##method),
// The unnamed namespace keeps this table local, so it can share its name with the render texture
// table without a link conflict.
const char* const kBindingNames[] = {SORVI_RENDERER_FAMILY_BINDINGS(SORVI_FAMILY_BINDING_NAME) nullptr};
// Position links a function to its name, and both tables end in nullptr at the same index.
const void* const kBindingFunctions[] = {SORVI_RENDERER_FAMILY_BINDINGS(SORVI_FAMILY_BINDING_FUNCTION) nullptr};
#undef SORVI_FAMILY_BINDING_FUNCTION
#undef SORVI_FAMILY_BINDING_NAME
} // namespace

void ProvideRendererFamilyBindings()
{
    // Hands over both tables in a single call, so the projector, skybox and sorting group bindings
    // are registered together.
    ProvideCoreBindingFunctions(kBindingNames, kBindingFunctions);
}
