// The native side of the LODGroup script class: its fields, the levels as
// managed LOD arrays, forcing a level and the global cross-fade duration.
#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Rendering/Renderers/LODGroup.h"
#include "Runtime/Rendering/Renderers/Renderer.h"
#include "Runtime/Rendering/Renderers/RendererStartupObjects.h"
#include "Runtime/Rendering/RenderingInstalls.h"
#include "Runtime/Shell/Startup/ScriptBindingRegistration.h"

namespace
{
// Upper limit on the levels SetLODs takes from a managed array; longer arrays are cut to this
// length.
constexpr int kMaxLODLevels = 8;

// Turns the managed object into its native group. When there is none, it raises the managed null
// reference exception and still returns null, so every binding below tests the result before using
// it and falls back to a neutral value or does nothing.
LODGroup* GroupOf(ScriptingObjectPtr self)
{
    LODGroup* group = ObjectCast<LODGroup>(ScriptingObjectGetNativeObject(self));
    if (group == nullptr)
        RaiseNullReferenceExceptionForObject(self);
    return group;
}

// Where the fields of one managed LOD element lie within it.
struct ManagedLODLayout
{
    // Element class for the arrays GetLODs creates.
    ScriptingClassPtr lodClass = nullptr;
    // Element class for the renderer array held by each level.
    ScriptingClassPtr rendererClass = nullptr;
    // Stride in bytes between neighbouring elements; LOD is a value type, so its elements lie
    // inline in the array rather than behind references.
    int elementSize = 0;
    // The three offsets count from the start of an array element, with no object header included.
    uint32_t height = 0;
    uint32_t fadeWidth = 0;
    uint32_t renderers = 0;
};

// Looks the field up by name and leaves offset untouched when the class has no such field.
bool FieldOffset(ScriptingClassPtr klass, const char* name, uint32_t& offset)
{
    ScriptingFieldPtr field = ScriptingClassGetFieldFromName(klass, name);
    // A renamed or removed managed field ends here, and the false result makes GetLODs and SetLODs
    // give up before touching any element memory.
    if (field == nullptr)
        return false;
    // Field offsets of a value type count the object header of its boxed form.
    offset = ScriptingFieldGetOffset(field) - uint32_t(ScriptingObjectHeaderSize());
    return true;
}

// Fills the layout from the managed classes on each call. It succeeds only if both classes and all
// three fields are found; after a false result the layout may be half filled and must not be used.
bool GetManagedLODLayout(ManagedLODLayout& layout)
{
    layout.lodClass = GetScriptingClassByName("SorviEngine.dll", "SorviEngine", "LOD");
    layout.rendererClass = GetScriptingClassByName("SorviEngine.dll", "SorviEngine", "Renderer");
    if (layout.lodClass == nullptr || layout.rendererClass == nullptr)
        return false;
    layout.elementSize = ScriptingClassArrayElementSize(layout.lodClass);
    // The field names are matched as strings, so they have to stay identical to those declared in
    // the managed LOD struct.
    return FieldOffset(layout.lodClass, "screenRelativeTransitionHeight", layout.height) &&
           FieldOffset(layout.lodClass, "fadeTransitionWidth", layout.fadeWidth) &&
           FieldOffset(layout.lodClass, "renderers", layout.renderers);
}

// Copies the bytes instead of casting the pointer, which avoids any alignment or aliasing
// assumption about the raw element memory.
float ReadFloat(const char* element, uint32_t offset)
{
    float value = 0.0f;
    std::memcpy(&value, element + offset, sizeof(value));
    return value;
}

// Limits a value to the range 0 to 1: 1.3 becomes 1, -0.2 becomes 0 and 0.4 stays as it is.
float Clamp01(float value)
{
    return std::min(std::max(value, 0.0f), 1.0f);
}

// Finds the managed object for a stored instance ID. An ID of 0 means an empty slot and gives
// null.
ScriptingObjectPtr WrapperOfRenderer(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    // Objects already in memory are tried first; loading is only the fallback for a renderer that
    // is referenced but not present yet.
    Object* object = Object::FindByInstanceID(instanceID);
    if (object == nullptr)
        object = Object::LoadByInstanceID(instanceID);
    return GetScriptingWrapper(object);
}

// Builds a managed array with the same length and order as the level's native list. Empty slots
// stay in place as null, so indices agree on both sides.
ScriptingArrayPtr RendererArray(const ManagedLODLayout& layout, const LOD& lod)
{
    ScriptingArrayPtr renderers = ScriptingArrayNew(layout.rendererClass, lod.renderers.size());
    for (size_t i = 0; i < lod.renderers.size(); ++i)
        ScriptingArraySetRef(renderers, i, WrapperOfRenderer(lod.renderers[i].renderer.GetInstanceID()));
    return renderers;
}

bool LODGroup_get_enabled(ScriptingObjectPtr self)
{
    LODGroup* group = GroupOf(self);
    return group != nullptr && group->GetEnabled();
}

void LODGroup_set_enabled(ScriptingObjectPtr self, bool enabled)
{
    if (LODGroup* group = GroupOf(self))
        group->SetEnabled(enabled);
}

// Takes no self because the duration belongs to the manager and is shared by all groups. Without a
// manager it reports 0, a value the setter itself would refuse.
float LODGroup_get_crossFadeAnimationDuration()
{
    const LODGroupManager* manager = GetLODGroupManager();
    return manager != nullptr ? manager->GetCrossFadeAnimationDuration() : 0.0f;
}

void LODGroup_set_crossFadeAnimationDuration(float duration)
{
    // Zero is refused along with negative values, and the early return leaves the manager's
    // current duration as it was.
    if (duration <= 0.0f)
    {
        RaiseArgumentException("Duration must be positive.");
        return;
    }
    if (LODGroupManager* manager = GetLODGroupManager())
        manager->SetCrossFadeAnimationDuration(duration);
}

// The vector travels through a pointer rather than as a return value; if the group is missing, the
// caller's vector is left unwritten.
void LODGroup_INTERNAL_get_localReferencePoint(ScriptingObjectPtr self, Vector3f* value)
{
    LODGroup* group = GroupOf(self);
    if (group != nullptr && value != nullptr)
        *value = group->GetLocalReferencePoint();
}

void LODGroup_INTERNAL_set_localReferencePoint(ScriptingObjectPtr self, const Vector3f* value)
{
    LODGroup* group = GroupOf(self);
    if (group != nullptr && value != nullptr)
        group->SetLocalReferencePoint(*value);
}

float LODGroup_get_size(ScriptingObjectPtr self)
{
    LODGroup* group = GroupOf(self);
    return group != nullptr ? group->GetSize() : 0.0f;
}

void LODGroup_set_size(ScriptingObjectPtr self, float size)
{
    if (LODGroup* group = GroupOf(self))
        group->SetSize(size);
}

int32_t LODGroup_get_fadeMode(ScriptingObjectPtr self)
{
    LODGroup* group = GroupOf(self);
    return group != nullptr ? group->GetFadeMode() : 0;
}

void LODGroup_set_fadeMode(ScriptingObjectPtr self, int32_t mode)
{
    LODGroup* group = GroupOf(self);
    // Setting the mode it already has is skipped, so the group sees a call only for a real change.
    // The cross-fade animation setter below works the same way.
    if (group != nullptr && group->GetFadeMode() != mode)
        group->SetFadeMode(mode);
}

bool LODGroup_get_animateCrossFading(ScriptingObjectPtr self)
{
    LODGroup* group = GroupOf(self);
    return group != nullptr && group->GetAnimateCrossFading();
}

void LODGroup_set_animateCrossFading(ScriptingObjectPtr self, bool animate)
{
    LODGroup* group = GroupOf(self);
    if (group != nullptr && group->GetAnimateCrossFading() != animate)
        group->SetAnimateCrossFading(animate);
}

int32_t LODGroup_get_lodCount(ScriptingObjectPtr self)
{
    LODGroup* group = GroupOf(self);
    return group != nullptr ? group->GetLODCount() : 0;
}

void LODGroup_RecalculateBounds(ScriptingObjectPtr self)
{
    if (LODGroup* group = GroupOf(self))
        group->RecalculateBounds();
}

void LODGroup_ForceLOD(ScriptingObjectPtr self, int32_t index)
{
    if (LODGroup* group = GroupOf(self))
        group->ForceLOD(index);
}

// Returns a fresh managed snapshot of the levels. Editing the returned array does not alter the
// group until it is handed back through SetLODs.
ScriptingArrayPtr LODGroup_GetLODs(ScriptingObjectPtr self)
{
    LODGroup* group = GroupOf(self);
    ManagedLODLayout layout;
    if (group == nullptr || !GetManagedLODLayout(layout))
        return nullptr;
    const std::vector<LOD>& lods = group->GetLODs();
    ScriptingArrayPtr array = ScriptingArrayNew(layout.lodClass, lods.size());
    for (size_t i = 0; i < lods.size(); ++i)
    {
        // The renderer array is allocated before the element address is taken, so no allocation by
        // this loop comes between obtaining the raw pointer and writing through it.
        ScriptingArrayPtr renderers = RendererArray(layout, lods[i]);
        char* element = static_cast<char*>(ScriptingArrayElementPtr(array, i, layout.elementSize));
        std::memcpy(element + layout.height, &lods[i].screenRelativeHeight, sizeof(float));
        std::memcpy(element + layout.fadeWidth, &lods[i].fadeTransitionWidth, sizeof(float));
        // The floats can be copied as plain bytes, but a managed reference written into a heap
        // array has to go through the runtime's store helper so the garbage collector learns of
        // it.
        ScriptingStoreReference(element + layout.renderers, reinterpret_cast<ScriptingObjectPtr>(renderers));
    }
    return array;
}

// Reads the managed levels into a local list, checks them, and only then passes them to the group.
// Levels must run from the most detailed to the least, with strictly falling screen heights.
void LODGroup_SetLODs(ScriptingObjectPtr self, ScriptingArrayPtr array)
{
    LODGroup* group = GroupOf(self);
    ManagedLODLayout layout;
    if (group == nullptr)
        return;
    if (array == nullptr)
    {
        RaiseArgumentNullException("lods");
        return;
    }
    if (!GetManagedLODLayout(layout))
        return;
    size_t count = ScriptingArrayLength(array);
    // An array that is too long is not an error: with 10 elements a warning is logged, the first 8
    // are used and the last 2 are never read.
    if (count > size_t(kMaxLODLevels))
    {
        WarningStringObject(
            FormatString("SetLODs: Attempting to set more then the maximum number of LODS (%i) clamping",
                         kMaxLODLevels),
            group);
        count = kMaxLODLevels;
    }
    // Working on a local list means that a rejected level further on leaves the group with its
    // former levels complete.
    std::vector<LOD> lods(count);
    for (size_t i = 0; i < count; ++i)
    {
        const char* element = static_cast<const char*>(ScriptingArrayElementPtr(array, i, layout.elementSize));
        LOD& lod = lods[i];
        lod.screenRelativeHeight = Clamp01(ReadFloat(element, layout.height));
        // The comparison uses clamped heights. 0.6, 0.3, 0.1 passes, while 1.5 followed by 1.2
        // fails because both become 1; equal heights are refused too.
        if (i > 0 && lod.screenRelativeHeight >= lods[i - 1].screenRelativeHeight)
        {
            ErrorStringObject("SetLODs: Attempting to set LOD where the screen relative size is greater then or equal "
                              "to a higher detail LOD level.",
                              group);
            return;
        }
        lod.fadeTransitionWidth = Clamp01(ReadFloat(element, layout.fadeWidth));
        // A level whose renderers field is null is accepted and treated as having no renderers.
        ScriptingArrayPtr renderers = nullptr;
        std::memcpy(&renderers, element + layout.renderers, sizeof(renderers));
        const size_t rendererCount = renderers != nullptr ? ScriptingArrayLength(renderers) : 0;
        lod.renderers.resize(rendererCount);
        // Only instance IDs are stored, in the order of the managed array; WrapperOfRenderer
        // resolves them again when the levels are read back.
        for (size_t r = 0; r < rendererCount; ++r)
            lod.renderers[r].renderer.SetInstanceID(ScriptingObjectToInstanceID(ScriptingArrayGetRef(renderers, r)));
    }
    group->SetLODs(lods);
    // Has to follow SetLODs, so that the bounds are worked out from the renderers just assigned.
    group->RecalculateBounds();
}

// Single list of bound methods, expanded twice below so that names and functions cannot drift out
// of step. A new binding needs a function named LODGroup_ plus the method name and one entry here.
#define SORVI_LOD_GROUP_BINDINGS(X)                                                                                    \
    X(get_enabled)                                                                                                     \
    X(set_enabled)                                                                                                     \
    X(get_crossFadeAnimationDuration)                                                                                  \
    X(set_crossFadeAnimationDuration)                                                                                  \
    X(INTERNAL_get_localReferencePoint)                                                                                \
    X(INTERNAL_set_localReferencePoint)                                                                                \
    X(get_size)                                                                                                        \
    X(set_size)                                                                                                        \
    X(get_fadeMode)                                                                                                    \
    X(set_fadeMode)                                                                                                    \
    X(get_animateCrossFading)                                                                                          \
    X(set_animateCrossFading)                                                                                          \
    X(get_lodCount)                                                                                                    \
    X(RecalculateBounds)                                                                                               \
    X(ForceLOD)                                                                                                        \
    X(GetLODs)                                                                                                         \
    X(SetLODs)

// For get_size this yields the string "SorviEngine.LODGroup::get_size", and the next macro yields
// the address of LODGroup_get_size.
#define SORVI_LOD_GROUP_BINDING_NAME(method) "SorviEngine.LODGroup::" #method,
// The cast drops the function's type, so the compiler cannot compare parameters with the managed
// declaration; a signature change must be made on both sides.
#define SORVI_LOD_GROUP_BINDING_FUNCTION(method) reinterpret_cast<const void*>(&LODGroup_##method),
// Entry i here belongs to entry i of kBindingFunctions. Both tables end in nullptr, and no count
// is passed along with them.
const char* const kBindingNames[] = {SORVI_LOD_GROUP_BINDINGS(SORVI_LOD_GROUP_BINDING_NAME) nullptr};
const void* const kBindingFunctions[] = {SORVI_LOD_GROUP_BINDINGS(SORVI_LOD_GROUP_BINDING_FUNCTION) nullptr};
#undef SORVI_LOD_GROUP_BINDING_FUNCTION
#undef SORVI_LOD_GROUP_BINDING_NAME
} // namespace

// Sits outside the unnamed namespace so that other source files can link to it; it is the one
// entry point to the bindings above.
void ProvideLODGroupBindings()
{
    ProvideCoreBindingFunctions(kBindingNames, kBindingFunctions);
}
