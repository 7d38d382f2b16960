// The script bindings of CanvasRenderer: colour, clipping, materials and
// textures, depths, and the conversions between a list of UI vertices and
// separate per-channel lists.
#include <cstring>
#include <iterator>
#include <vector>

#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/CommonScriptingClasses.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Textures/Texture.h"
#include "Runtime/UserInterface/CanvasRenderer.h"
#include "Runtime/UserInterface/Text/TextMeshGenerator.h"
#include "modules/Core/CoreBindingHelpers.h"
#include "modules/TextRendering/ScriptListFill.h"
#include "modules/TextRendering/TextScriptingClasses.h"
#include "modules/UI/UIBindings.h"

namespace
{
// Exposes a canvas renderer to scripts as plain functions. The renderer functions turn the script
// object into its native renderer through NativeOrNull and RendererOf, then read or change it;
// without a renderer they raise an exception and fall back to a neutral result such as zero, false
// or null. The vertex stream functions work on script lists instead, and ChannelsOf is their
// single description of which vertex field belongs to which list. One macro list at the end yields
// both the name array and the function array that RegisterCanvasRendererBindings passes on, so the
// two stay aligned.
template <class T> T* NativeOrNull(ScriptingObjectPtr object)
{
    // The test comes first so that a null script reference is never asked for its native object.
    // Optional arguments such as a material or mesh use this directly and pass the null on, while
    // self goes through RendererOf, where null is an error.
    return object != nullptr ? ObjectCast<T>(ScriptingObjectGetNativeObject(object)) : nullptr;
}
// Null is still returned after the exception is raised, so every caller has to test the result
// before touching the renderer.
CanvasRenderer* RendererOf(ScriptingObjectPtr self)
{
    CanvasRenderer* renderer = NativeOrNull<CanvasRenderer>(self);
    if (renderer == nullptr)
        RaiseNullReferenceExceptionForObject(self);
    return renderer;
}

void CanvasRenderer_INTERNAL_CALL_SetColor(ScriptingObjectPtr self, const ColorRGBA* color)
{
    if (CanvasRenderer* r = RendererOf(self))
        r->SetColor(*color);
}
// When there is no renderer, *color is left as the caller had it.
void CanvasRenderer_INTERNAL_CALL_GetColor(ScriptingObjectPtr self, ColorRGBA* color)
{
    if (CanvasRenderer* r = RendererOf(self))
        *color = r->GetColor();
}
float CanvasRenderer_GetAlpha(ScriptingObjectPtr self)
{
    CanvasRenderer* r = RendererOf(self);
    return r != nullptr ? r->GetColor().a : 0.0f;
}
// The whole colour is read, one component replaced and the whole written back. With a colour of
// (1, 0.5, 0, 1) and alpha 0.25, SetColor receives (1, 0.5, 0, 0.25), so the other three
// components survive.
void CanvasRenderer_SetAlpha(ScriptingObjectPtr self, float alpha)
{
    if (CanvasRenderer* r = RendererOf(self))
    {
        ColorRGBA color = r->GetColor();
        color.a = alpha;
        r->SetColor(color);
    }
}
void CanvasRenderer_INTERNAL_CALL_EnableRectClipping(ScriptingObjectPtr self, const float* rect)
{
    if (CanvasRenderer* r = RendererOf(self))
        r->EnableRectClipping(rect);
}
void CanvasRenderer_DisableRectClipping(ScriptingObjectPtr self)
{
    if (CanvasRenderer* r = RendererOf(self))
        r->DisableRectClipping();
}

// Flags and counts: script name, type, getter, setter.
#define RENDERER_PROPERTIES(X)                                                                                         \
    X(hasPopInstruction, bool, HasPopInstruction(), SetHasPopInstruction(v))                                           \
    X(materialCount, int32_t, GetMaterialCount(), SetMaterialCount(v))                                                 \
    X(popMaterialCount, int32_t, GetPopMaterialCount(), SetPopMaterialCount(v))                                        \
    X(cull, bool, GetCull(), SetCull(v))

// Getter and Setter are pasted in as complete call expressions, and the setter expressions mention
// v, so the parameter of the generated setter has to keep that name. Without a renderer the getter
// returns Type(), which is false for the flags and 0 for the counts.
#define RENDERER_PROPERTY(Name, Type, Getter, Setter)                                                                  \
    Type CanvasRenderer_get_##Name(ScriptingObjectPtr self)                                                            \
    {                                                                                                                  \
        CanvasRenderer* r = RendererOf(self);                                                                          \
        return r != nullptr ? Type(r->Getter) : Type();                                                                \
    }                                                                                                                  \
    void CanvasRenderer_set_##Name(ScriptingObjectPtr self, Type v)                                                    \
    {                                                                                                                  \
        if (CanvasRenderer* r = RendererOf(self))                                                                      \
            r->Setter;                                                                                                 \
    }
// Expands to a get and a set function for each of the four rows. The binding list below names
// these functions one by one, so a new row here also needs its two entries there.
RENDERER_PROPERTIES(RENDERER_PROPERTY)
#undef RENDERER_PROPERTY

bool CanvasRenderer_get_hasRectClipping(ScriptingObjectPtr self)
{
    CanvasRenderer* r = RendererOf(self);
    return r != nullptr && r->HasRectClipping();
}
// A null material is accepted and becomes a PPtr built from a null pointer; only a missing
// renderer raises. The index is handed on as given.
void CanvasRenderer_SetMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material, int32_t index)
{
    if (CanvasRenderer* r = RendererOf(self))
        r->SetMaterial(PPtr<Material>(NativeOrNull<Material>(material)), index);
}
ScriptingObjectPtr CanvasRenderer_GetMaterial(ScriptingObjectPtr self, int32_t index)
{
    CanvasRenderer* r = RendererOf(self);
    // An index outside the slots gives null without an exception. With a material count of 2,
    // indices 0 and 1 reach GetMaterial, while -1 and 2 return null here.
    if (r == nullptr || index < 0 || index >= r->GetMaterialCount())
        return nullptr;
    return GetScriptingWrapper(static_cast<Material*>(r->GetMaterial(index)));
}
void CanvasRenderer_SetPopMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material, int32_t index)
{
    if (CanvasRenderer* r = RendererOf(self))
        r->SetPopMaterial(PPtr<Material>(NativeOrNull<Material>(material)), index);
}
// Works like CanvasRenderer_GetMaterial but is bounded by the pop material count, which is
// separate from the material count, so an index valid for one may be out of range for the other.
ScriptingObjectPtr CanvasRenderer_GetPopMaterial(ScriptingObjectPtr self, int32_t index)
{
    CanvasRenderer* r = RendererOf(self);
    if (r == nullptr || index < 0 || index >= r->GetPopMaterialCount())
        return nullptr;
    return GetScriptingWrapper(static_cast<Material*>(r->GetPopMaterial(index)));
}
void CanvasRenderer_SetTexture(ScriptingObjectPtr self, ScriptingObjectPtr texture)
{
    if (CanvasRenderer* r = RendererOf(self))
        r->SetTexture(NativeOrNull<Texture>(texture));
}
void CanvasRenderer_SetAlphaTexture(ScriptingObjectPtr self, ScriptingObjectPtr texture)
{
    if (CanvasRenderer* r = RendererOf(self))
        r->SetAlphaTexture(NativeOrNull<Texture>(texture));
}
// A null mesh is passed on to SetMesh as null; only a missing renderer raises.
void CanvasRenderer_SetMesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh)
{
    if (CanvasRenderer* r = RendererOf(self))
        r->SetMesh(NativeOrNull<Mesh>(mesh));
}
void CanvasRenderer_Clear(ScriptingObjectPtr self)
{
    if (CanvasRenderer* r = RendererOf(self))
        r->Clear();
}
// The depths of the last batching (-1 before it).
int32_t CanvasRenderer_get_relativeDepth(ScriptingObjectPtr self)
{
    CanvasRenderer* r = RendererOf(self);
    // The instruction index counts only while the handle points at canvas data, so that pointer is
    // tested first and a handle without it reports -1.
    return r != nullptr && r->GetMainHandle().canvasData != nullptr ? r->GetMainHandle().instructionIndex : -1;
}
int32_t CanvasRenderer_get_absoluteDepth(ScriptingObjectPtr self)
{
    CanvasRenderer* r = RendererOf(self);
    // The absolute depth is read from the handle directly, without looking at canvasData; the -1
    // written here covers only a missing renderer.
    return r != nullptr ? r->GetMainHandle().absoluteDepth : -1;
}
bool CanvasRenderer_get_hasMoved(ScriptingObjectPtr self)
{
    CanvasRenderer* r = RendererOf(self);
    // Either bit is enough: a change of bounds or of the matrix counts as movement. Other bits in
    // the dirty word are masked out, so a renderer that is dirty only for another reason reports
    // false.
    return r != nullptr && (r->GetDirtyWord() & (kCanvasRendererDirtyBounds | kCanvasRendererDirtyMatrix)) != 0;
}
bool CanvasRenderer_get_isMask(ScriptingObjectPtr)
{
    return false;
}
void CanvasRenderer_set_isMask(ScriptingObjectPtr, bool) {}

// ---- Vertex streams ----

// One channel of a UI vertex: its list and where the field sits.
struct Channel
{
    ScriptingObjectPtr list;
    // The script class of one element, used when the target list has to get an array of the right
    // type. The split skips a channel whose class is null.
    ScriptingClassPtr elementClass;
    // Byte offset of the field inside UIVertex.
    size_t offset;
    // Byte size of the field, used both as the length of each copy and as the stride of the
    // channel's script array, so the script element must be exactly this large.
    int size;
};

// Describes the six channels for both directions, so that splitting and building agree on offsets
// and sizes. Positions and normals share a class, as do the two uv lists, so a swapped row would
// still compile and run but move data to the wrong field. The rows do not follow the parameter
// order: normals come second here and fifth in the parameters.
std::vector<Channel> ChannelsOf(ScriptingObjectPtr positions, ScriptingObjectPtr colors, ScriptingObjectPtr uv0s,
                                ScriptingObjectPtr uv1s, ScriptingObjectPtr normals, ScriptingObjectPtr tangents)
{
    const CommonScriptingClasses& c = GetCommonScriptingClasses();
    return {
        {positions, c.Vector3, offsetof(UIVertex, position), int(sizeof(Vector3f))},
        {normals, c.Vector3, offsetof(UIVertex, normal), int(sizeof(Vector3f))},
        {colors, c.Color32, offsetof(UIVertex, color), int(sizeof(ColorRGBA32))},
        {uv0s, c.Vector2, offsetof(UIVertex, uv0), int(sizeof(Vector2f))},
        {uv1s, c.Vector2, offsetof(UIVertex, uv1), int(sizeof(Vector2f))},
        {tangents, c.Vector4, offsetof(UIVertex, tangent), int(sizeof(Vector4f))},
    };
}

// Gives a pointer to the first vertex in the list's own array together with the count. The pointer
// and count agree: a list that is invalid, empty or without an array yields null and 0, so a loop
// up to count never reads through null.
const UIVertex* VerticesOf(const ScriptList& list, size_t& count)
{
    count = list.IsValid() ? size_t(list.Count()) : 0;
    // Items is asked for only when there is something to read.
    ScriptingArrayPtr items = count != 0 ? list.Items() : nullptr;
    if (items == nullptr)
    {
        count = 0;
        return nullptr;
    }
    // The script array is read as native vertices in place, which relies on the script vertex
    // struct having the size and layout of UIVertex.
    return static_cast<const UIVertex*>(ScriptingArrayElementPtr(items, 0, sizeof(UIVertex)));
}

void CanvasRenderer_SplitUIVertexStreamsInternal(ScriptingObjectPtr verts, ScriptingObjectPtr positions,
                                                 ScriptingObjectPtr colors, ScriptingObjectPtr uv0s,
                                                 ScriptingObjectPtr uv1s, ScriptingObjectPtr normals,
                                                 ScriptingObjectPtr tangents)
{
    ScriptList source(verts);
    size_t n = 0;
    const UIVertex* vertices = VerticesOf(source, n);
    // Each channel is a separate pass over all vertices, so one list can be skipped without
    // affecting the others.
    for (const Channel& channel : ChannelsOf(positions, colors, uv0s, uv1s, normals, tangents))
    {
        ScriptList target(channel.list);
        // An invalid target is skipped silently, so a caller may leave out channels it does not
        // want.
        if (!target.IsValid() || channel.elementClass == nullptr)
            continue;
        // Space for all n elements is obtained before the loop, because the loop writes straight
        // into the array.
        ScriptingArrayPtr array = target.Reserve(channel.elementClass, n);
        // Copies one field per vertex. For the uv0 channel and i = 2, sizeof(Vector2f) bytes go
        // from the uv0 offset inside vertices[2] to element 2 of the target array.
        for (size_t i = 0; i < n; ++i)
            std::memcpy(ScriptingArrayElementPtr(array, i, channel.size),
                        reinterpret_cast<const char*>(&vertices[i]) + channel.offset, size_t(channel.size));
        // Comes after the copy, with the number of elements written. It also runs for n = 0, so an
        // empty source still completes each valid target with a count of zero.
        target.Finish(n);
    }
}

// The indices are simply the vertex positions in order, so only the source's count matters and its
// vertices are not read. A list of 4 vertices gives 0, 1, 2, 3.
void CanvasRenderer_SplitIndiciesStreamsInternal(ScriptingObjectPtr verts, ScriptingObjectPtr indices)
{
    ScriptList source(verts);
    ScriptList target(indices);
    // If either list is invalid, nothing is written.
    if (!source.IsValid() || !target.IsValid())
        return;
    size_t n = size_t(source.Count());
    std::vector<int32_t> sequence(n);
    for (size_t i = 0; i < n; ++i)
        sequence[i] = int32_t(i);
    FillScriptList(indices, CorlibInt32Class(), sequence.data(), n);
}

// Builds a vertex per index from the channel lists; an index not below a
// channel list's count is refused.
void CanvasRenderer_CreateUIVertexStreamInternal(ScriptingObjectPtr verts, ScriptingObjectPtr positions,
                                                 ScriptingObjectPtr colors, ScriptingObjectPtr uv0s,
                                                 ScriptingObjectPtr uv1s, ScriptingObjectPtr normals,
                                                 ScriptingObjectPtr tangents, ScriptingObjectPtr indices)
{
    ScriptList indexList(indices);
    if (!indexList.IsValid())
        return;
    size_t n = size_t(indexList.Count());
    // The pointer is taken only for a non-empty list. With n = 0 it stays null, which is harmless
    // because the loops that use it do not run.
    const int32_t* index =
        n != 0 ? static_cast<const int32_t*>(ScriptingArrayElementPtr(indexList.Items(), 0, sizeof(int32_t))) : nullptr;
    // All n vertices exist before the first channel is handled, so each pass can fill its own
    // field in every one of them.
    std::vector<UIVertex> built(n);
    for (const Channel& channel : ChannelsOf(positions, colors, uv0s, uv1s, normals, tangents))
    {
        ScriptList source(channel.list);
        // An invalid channel list counts as empty. Unlike the split, which skips such a list, any
        // index is then out of range, so all six lists are needed as soon as there is one index.
        size_t count = source.IsValid() ? size_t(source.Count()) : 0;
        for (size_t i = 0; i < n; ++i)
        {
            // The sign is tested before the conversion to size_t. With 4 elements, index 3 is
            // accepted, while 4 and -1 are refused.
            if (index[i] < 0 || size_t(index[i]) >= count)
            {
                // The message shows the last valid index, so index 4 in a list of 4 reads "index
                // (4) is out of bounds (0-3)".
                RaiseOutOfRangeException("index (%d) is out of bounds (0-%d)", index[i], int(count) - 1);
                return;
            }
            // The source position comes from the index and the destination from the loop. Indices
            // 0, 2, 2 therefore build three vertices, the last two from the same element 2.
            std::memcpy(reinterpret_cast<char*>(&built[i]) + channel.offset,
                        ScriptingArrayElementPtr(source.Items(), size_t(index[i]), channel.size), size_t(channel.size));
        }
    }
    // The output list is filled only after every channel has passed, so a refused index leaves
    // verts untouched.
    FillScriptList(verts, GetTextRenderingScriptingClasses().uiVertex, built.data(), n);
}

// The single list behind both arrays below. An entry is the function's name without its
// CanvasRenderer_ prefix, and the function must already be defined above.
#define CANVAS_RENDERER_BINDINGS(X)                                                                                    \
    X(INTERNAL_CALL_SetColor)                                                                                          \
    X(INTERNAL_CALL_GetColor)                                                                                          \
    X(GetAlpha)                                                                                                        \
    X(SetAlpha)                                                                                                        \
    X(INTERNAL_CALL_EnableRectClipping)                                                                                \
    X(DisableRectClipping)                                                                                             \
    X(get_hasRectClipping)                                                                                             \
    X(get_hasPopInstruction)                                                                                           \
    X(set_hasPopInstruction)                                                                                           \
    X(get_materialCount)                                                                                               \
    X(set_materialCount)                                                                                               \
    X(SetMaterial)                                                                                                     \
    X(GetMaterial)                                                                                                     \
    X(get_popMaterialCount)                                                                                            \
    X(set_popMaterialCount)                                                                                            \
    X(SetPopMaterial)                                                                                                  \
    X(GetPopMaterial)                                                                                                  \
    X(SetTexture)                                                                                                      \
    X(SetAlphaTexture)                                                                                                 \
    X(SetMesh)                                                                                                         \
    X(Clear)                                                                                                           \
    X(get_cull)                                                                                                        \
    X(set_cull)                                                                                                        \
    X(get_relativeDepth)                                                                                               \
    X(get_absoluteDepth)                                                                                               \
    X(get_hasMoved)                                                                                                    \
    X(get_isMask)                                                                                                      \
    X(set_isMask)                                                                                                      \
    X(SplitUIVertexStreamsInternal)                                                                                    \
    X(SplitIndiciesStreamsInternal)                                                                                    \
    X(CreateUIVertexStreamInternal)

// The name is turned into text and joined to the class prefix, so Clear becomes
// "SorviEngine.CanvasRenderer::Clear". Renaming an entry therefore changes the name scripts bind
// to.
#define RENDERER_NAME(Name) "SorviEngine.CanvasRenderer::" #Name,
const char* const kNames[] = {CANVAS_RENDERER_BINDINGS(RENDERER_NAME) nullptr};
// The cast drops the function's signature, so the compiler cannot check it against the script
// declaration; parameter and return types have to be kept in step by hand.
#define RENDERER_FUNCTION(Name) reinterpret_cast<const void*>(&CanvasRenderer_##Name),
const void* const kFunctions[] = {CANVAS_RENDERER_BINDINGS(RENDERER_FUNCTION) nullptr};
// The size includes the closing nullptr, hence 32 for 31 bindings. Adding or removing an entry
// means changing both numbers.
static_assert(std::size(kNames) == 32, "the CanvasRenderer table has 31 bindings");
} // namespace

// Called from UIModule::RegisterBindings, between the canvas group and canvas tables.
void UIModule::RegisterCanvasRendererBindings()
{
    RegisterBindingTable(kNames, kFunctions);
}
