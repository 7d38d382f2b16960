// The native side of the Mesh script class (creation, channels, indices,
// submeshes, bounds, skinning, blend shapes, native buffers, combining) and
// of the combine-instance and static-batching helpers.
#include <algorithm>
#include <vector>

#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/GfxDevice/Types/DrawBuffersTypes.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/Mono/Bindings/NativeObjectOrRaise.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Rendering/Scripting/ScriptCountLimits.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Rendering/Mesh/BlendShapes.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Mesh/MeshCombiner.h"
#include "Runtime/Rendering/Mesh/MeshRenderingData.h"
#include "Runtime/Rendering/Mesh/MeshScriptAccessors.h"
#include "Runtime/Rendering/Renderers/ScriptGraphicsServices.h"
#include "Runtime/Rendering/RenderingInstalls.h"
#include "Runtime/Shell/Startup/ScriptBindingRegistration.h"

namespace
{
// Channel names of the access messages, by shader channel.
constexpr const char* kChannelNames[8] = {"vertices", "normals", "colors", "uv", "uv2", "uv3", "uv4", "tangents"};

// Resolves a script wrapper to its native mesh. Callers treat a null result as already reported:
// they return a neutral value (0, false, null) or simply leave, and add no message of their own.
Mesh* MeshOf(ScriptingObjectPtr self)
{
    return NativeObjectOrRaise<Mesh>(self);
}

// The elements to use of a managed array: arraySize must lie within its length.
bool CheckedArray(ScriptingArrayPtr array, int arraySize, size_t elementSize, const void** elements)
{
    // A null array counts as length 0, so null with arraySize 0 passes and yields null elements,
    // while null with arraySize 3 raises and reports an array length of 0.
    const uintptr_t length = array != nullptr ? ScriptingArrayLength(array) : 0;
    // The sign is tested before the cast, because a negative int turned into uintptr_t becomes a
    // huge number rather than a small one.
    if (arraySize < 0 || uintptr_t(arraySize) > length)
    {
        // On this path *elements is left untouched, so a caller must return on false before it
        // reads the pointer.
        RaiseArgumentException("arraySize (%d) must be between 0 and the array length (%d)", arraySize, int(length));
        return false;
    }
    *elements = arraySize > 0 ? ScriptingArrayElementPtr(array, 0, int(elementSize)) : nullptr;
    return true;
}

// Byte size of one managed array element for a shader channel, numbered as in kChannelNames. It
// has to agree with the element type the script really passes, since the pointer into the array is
// obtained with it.
size_t ChannelElementSize(int channel, int format, int dimension)
{
    // Colors come in two shapes: format 0 is 16 bytes per element, and any other format is 4
    // bytes. The dimension plays no part.
    if (channel == 2)
        return format != 0 ? 4 : 16;
    // Vertices and normals are three floats, whatever format and dimension say.
    if (channel == 0 || channel == 1)
        return 12;
    if (channel == 7)
        return 16;
    // The uv channels take four bytes per component, with the dimension held to 1 to 4: dimension
    // 2 gives 8, 0 gives 4 and 9 gives 16. A channel number outside the table also ends up here.
    return size_t(std::clamp(dimension, 1, 4)) * 4;
}

// Instance id 0 stands for "no object" and gives null without a lookup. Any other id goes through
// LoadByInstanceID and comes back as the script-side wrapper.
ScriptingObjectPtr WrapperOfID(int32_t id)
{
    return id != 0 ? GetScriptingWrapper(Object::LoadByInstanceID(id)) : nullptr;
}

// The native counterpart of WrapperOfID, used when combining, where the engine needs the mesh
// itself and not its wrapper.
Mesh* MeshOfID(int32_t id)
{
    return id != 0 ? ObjectCast<Mesh>(Object::LoadByInstanceID(id)) : nullptr;
}

// ---- creation and state ----

void Mesh_Internal_Create(ScriptingObjectPtr managed)
{
    Mesh* mesh = Object::Produce<Mesh>();
    // When no mesh could be produced, the managed object stays unbound and nothing is raised here.
    if (mesh == nullptr)
        return;
    // The order matters: the mesh is reset to its defaults first, then tied to its wrapper, and
    // only then told that it is awake, so OnCreatedOrLoaded runs on a mesh that is initialised and
    // already bound.
    mesh->Reset();
    BindScriptingWrapper(managed, mesh);
    mesh->OnCreatedOrLoaded(kAwakeModeCloned);
}

void Mesh_Clear(ScriptingObjectPtr self, bool keepVertexLayout)
{
    if (Mesh* mesh = MeshOf(self))
        mesh->Clear(keepVertexLayout);
}

// Also registered under the name get_canAccess, so a change here alters the answer to both script
// properties.
bool Mesh_get_isReadable(ScriptingObjectPtr self)
{
    Mesh* mesh = MeshOf(self);
    return mesh != nullptr && mesh->IsReadable();
}

// A result of 0 can mean an empty mesh or a failed lookup.
int Mesh_get_vertexCount(ScriptingObjectPtr self)
{
    Mesh* mesh = MeshOf(self);
    return mesh != nullptr ? int(mesh->GetVertexCount()) : 0;
}

int Mesh_get_subMeshCount(ScriptingObjectPtr self)
{
    Mesh* mesh = MeshOf(self);
    return mesh != nullptr ? int(mesh->GetSubMeshCount()) : 0;
}

void Mesh_set_subMeshCount(ScriptingObjectPtr self, int count)
{
    // The negative count is rejected before the mesh is looked up. It is logged as an error rather
    // than raised, so the script carries on with its submeshes unchanged.
    if (count < 0)
    {
        ErrorString("subMeshCount can't be set to negative value");
        return;
    }
    // The size test comes first and short-circuits: a count whose SubMesh records could not fit in
    // memory never reaches SetSubMeshCount. Both that case and a failed resize end in the same
    // out-of-range exception, and a missing mesh skips them both.
    Mesh* mesh = MeshOf(self);
    if (mesh != nullptr &&
        (!ScriptCountFitsInMemory(size_t(count), sizeof(SubMesh)) || !mesh->SetSubMeshCount(size_t(count), true)))
        RaiseArgumentOutOfRangeException("subMeshCount %d cannot be allocated", count);
}

int Mesh_GetTopology(ScriptingObjectPtr self, int submesh)
{
    Mesh* mesh = MeshOf(self);
    if (mesh == nullptr)
        return 0;
    // The cast to unsigned lets one comparison catch both ends: -1 becomes 4294967295, which is
    // above any real submesh count.
    if (uint32_t(submesh) >= mesh->GetSubMeshCount())
    {
        // A bad index is logged here and answered with 0, whereas GetIndexStart and GetIndexCount
        // raise an exception for the same mistake through CheckedSubMesh.
        ErrorString("Failed getting topology. Submesh index is out of bounds.");
        return 0;
    }
    return mesh->GetSubMesh(size_t(submesh)).topology;
}

// Shared lookup for the index range getters. Null means that there is nothing to read, either
// because the mesh is missing or because the index was bad. The pointer refers to the mesh's own
// record, so use it at once and do not keep it across a change of the submeshes.
const SubMesh* CheckedSubMesh(ScriptingObjectPtr self, int submesh)
{
    Mesh* mesh = MeshOf(self);
    if (mesh == nullptr)
        return nullptr;
    if (uint32_t(submesh) >= mesh->GetSubMeshCount())
    {
        // The message gives the last valid index: with three submeshes, index 3 reports "(3) is
        // out of bounds (0-2)".
        RaiseOutOfRangeException("Submesh index (%d) is out of bounds (0-%d)", submesh,
                                 int(mesh->GetSubMeshCount()) - 1);
        return nullptr;
    }
    return &mesh->GetSubMesh(size_t(submesh));
}

int Mesh_GetIndexStart(ScriptingObjectPtr self, int submesh)
{
    const SubMesh* sub = CheckedSubMesh(self, submesh);
    // The submesh stores its start as a byte offset, while the script wants a position counted in
    // indices. Each index takes two bytes, so firstByte 12 gives 6.
    return sub != nullptr ? int(sub->firstByte / 2) : 0;
}

int Mesh_GetIndexCount(ScriptingObjectPtr self, int submesh)
{
    const SubMesh* sub = CheckedSubMesh(self, submesh);
    return sub != nullptr ? int(sub->indexCount) : 0;
}

// When the lookup fails *bounds is not written, so the caller keeps whatever value it passed in.
void Mesh_INTERNAL_get_bounds(ScriptingObjectPtr self, AABB* bounds)
{
    if (Mesh* mesh = MeshOf(self))
        *bounds = mesh->GetBounds();
}

void Mesh_INTERNAL_set_bounds(ScriptingObjectPtr self, const AABB* bounds)
{
    if (Mesh* mesh = MeshOf(self))
        mesh->SetBounds(*bounds);
}

void Mesh_RecalculateBounds(ScriptingObjectPtr self)
{
    Mesh* mesh = MeshOf(self);
    if (mesh == nullptr)
        return;
    // Recalculating needs the vertex data to be readable. For an unreadable mesh the call logs the
    // mesh's name and leaves the bounds as they were; no exception is raised.
    if (mesh->IsReadable())
        mesh->RecalculateBounds();
    else
        ErrorString(FormatString("Not allowed to call RecalculateBounds() on mesh '%s'", mesh->GetName()));
}

void Mesh_RecalculateNormals(ScriptingObjectPtr self)
{
    Mesh* mesh = MeshOf(self);
    if (mesh == nullptr)
        return;
    // Same rule as in RecalculateBounds: an unreadable mesh is reported by name and its normals
    // stay as they are.
    if (mesh->IsReadable())
        mesh->RecalculateNormals();
    else
        ErrorString(FormatString("Not allowed to call RecalculateNormals() on mesh '%s'", mesh->GetName()));
}

// An unreadable mesh is skipped without a message, unlike in the two recalculate calls above.
void Mesh_MarkDynamic(ScriptingObjectPtr self)
{
    Mesh* mesh = MeshOf(self);
    if (mesh != nullptr && mesh->IsReadable())
        mesh->MarkDynamic();
}

void Mesh_UploadMeshData(ScriptingObjectPtr self, bool markNoLongerReadable)
{
    Mesh* mesh = MeshOf(self);
    // A mesh that is not readable is passed over silently, so the CPU copy is released only for a
    // mesh that still reports itself as readable.
    if (mesh != nullptr && mesh->IsReadable())
        mesh->UploadAndFreeCpuData(markNoLongerReadable);
}

// Accepts the call and does nothing. The wrapper is not even resolved, so a null or destroyed mesh
// raises nothing here. The entry has to exist because the binding list below takes its address.
void Mesh_Optimize(ScriptingObjectPtr) {}

bool Mesh_HasChannel(ScriptingObjectPtr self, int channel)
{
    Mesh* mesh = MeshOf(self);
    // The range test must stay ahead of the shift: shifting a 32-bit value by a negative amount or
    // by 32 and more is undefined. Channel 3, for example, tests the mask bit with value 8.
    return mesh != nullptr && channel >= 0 && channel < 32 && (mesh->GetChannelMask() & (1u << channel)) != 0;
}

// ---- channels and indices ----

void Mesh_SetArrayForChannelImpl(ScriptingObjectPtr self, int channel, int format, int dimension,
                                 ScriptingArrayPtr values, int arraySize)
{
    // The array is checked before the mesh is resolved, so a wrong arraySize raises its exception
    // first and the mesh is not touched.
    const void* elements = nullptr;
    if (!CheckedArray(values, arraySize, ChannelElementSize(channel, format, dimension), &elements))
        return;
    if (Mesh* mesh = MeshOf(self))
        SetChannelFromScript(*mesh, channel, format, dimension, elements, arraySize);
}

ScriptingArrayPtr Mesh_GetAllocArrayFromChannelImpl(ScriptingObjectPtr self, int channel, int format, int dimension)
{
    // Allocates a new managed array for the result; GetArrayFromChannelImpl is the variant that
    // fills an array the script already owns.
    Mesh* mesh = MeshOf(self);
    return mesh != nullptr ? GetChannelAsNewScriptArray(*mesh, channel, format, dimension) : nullptr;
}

void Mesh_GetArrayFromChannelImpl(ScriptingObjectPtr self, int channel, int format, int dimension,
                                  ScriptingArrayPtr values)
{
    Mesh* mesh = MeshOf(self);
    // A null destination array is ignored without an exception.
    if (mesh == nullptr || values == nullptr)
        return;
    // The full array length goes along as the capacity, so the copying code knows how much room it
    // has. An empty array is passed as a null pointer with length 0, because it has no first
    // element to point at.
    const size_t length = ScriptingArrayLength(values);
    void* elements =
        length > 0 ? ScriptingArrayElementPtr(values, 0, int(ChannelElementSize(channel, format, dimension))) : nullptr;
    GetChannelIntoScriptArray(*mesh, channel, format, dimension, elements, length);
}

// Common path of SetTrianglesImpl and SetIndicesImpl. It returns false when the array check or the
// mesh lookup fails, and otherwise whatever the mesh's SetIndices reports.
bool SetIndicesChecked(ScriptingObjectPtr self, int submesh, int topology, ScriptingArrayPtr indices, int arraySize,
                       bool calculateBounds)
{
    const void* elements = nullptr;
    if (!CheckedArray(indices, arraySize, sizeof(int32_t), &elements))
        return false;
    Mesh* mesh = MeshOf(self);
    if (mesh == nullptr)
        return false;
    // Submesh -1 means "replace them all": the mesh is cut or grown to one submesh and the indices
    // go into submesh 0, so a mesh with four submeshes ends up with one. This runs after the array
    // check, so a bad arraySize does not cost the mesh its submeshes.
    if (submesh == -1)
    {
        mesh->SetSubMeshCount(1, true);
        submesh = 0;
    }
    // The collision flag is set in both cases. The script's calculateBounds is inverted here,
    // because the mesh's flag asks to leave the bounds out: false adds kSetIndicesNoBounds.
    const uint32_t flags = calculateBounds ? kSetIndicesMarkCollision : kSetIndicesMarkCollision | kSetIndicesNoBounds;
    // A null array gets this far only with arraySize 0, so the mesh then receives a null pointer
    // and a count of zero.
    return mesh->SetIndices(indices != nullptr ? elements : nullptr, size_t(arraySize), submesh, topology, flags);
}

bool Mesh_SetTrianglesImpl(ScriptingObjectPtr self, int submesh, ScriptingArrayPtr triangles, int arraySize,
                           bool calculateBounds)
{
    // Fixes the topology to triangles; everything else is the same as for SetIndicesImpl.
    return SetIndicesChecked(self, submesh, kPrimitiveTriangles, triangles, arraySize, calculateBounds);
}

bool Mesh_SetIndicesImpl(ScriptingObjectPtr self, int submesh, int topology, ScriptingArrayPtr indices, int arraySize,
                         bool calculateBounds)
{
    return SetIndicesChecked(self, submesh, topology, indices, arraySize, calculateBounds);
}

ScriptingArrayPtr Mesh_GetTrianglesImpl(ScriptingObjectPtr self, int submesh)
{
    Mesh* mesh = MeshOf(self);
    return mesh != nullptr ? GetTrianglesAsScriptArray(*mesh, submesh) : nullptr;
}

ScriptingArrayPtr Mesh_GetIndicesImpl(ScriptingObjectPtr self, int submesh)
{
    Mesh* mesh = MeshOf(self);
    return mesh != nullptr ? GetIndicesAsScriptArray(*mesh, submesh) : nullptr;
}

ScriptingArrayPtr Mesh_get_boneWeights(ScriptingObjectPtr self)
{
    Mesh* mesh = MeshOf(self);
    if (mesh == nullptr)
        return nullptr;
    // The skin is held by reference and copied into a new managed array, so later edits of that
    // array do not reach the mesh until the script assigns it back. A mesh without a skin gives an
    // empty array, not null.
    const DynamicArray<BoneInfluence>& skin = mesh->GetSkin();
    ScriptingArrayPtr array =
        ScriptingArrayNew(GetScriptingClassByName("SorviEngine.dll", "SorviEngine", "BoneWeight"), skin.Size());
    // The elements are copied as native BoneInfluence values, so the script's BoneWeight must have
    // exactly the same layout and size. The size test avoids asking for the first element of an
    // empty array.
    if (array != nullptr && skin.Size() > 0)
        std::copy(skin.begin(), skin.end(),
                  static_cast<BoneInfluence*>(ScriptingArrayElementPtr(array, 0, sizeof(BoneInfluence))));
    return array;
}

void Mesh_set_boneWeights(ScriptingObjectPtr self, ScriptingArrayPtr weights)
{
    Mesh* mesh = MeshOf(self);
    if (mesh == nullptr)
        return;
    // Null and empty arrays are treated alike: the mesh gets a null pointer and count 0. The
    // length is not compared with the vertex count at this point.
    const size_t count = weights != nullptr ? ScriptingArrayLength(weights) : 0;
    mesh->SetBoneWeights(
        count > 0 ? static_cast<const BoneInfluence*>(ScriptingArrayElementPtr(weights, 0, sizeof(BoneInfluence)))
                  : nullptr,
        count);
}

ScriptingArrayPtr Mesh_get_bindposes(ScriptingObjectPtr self)
{
    Mesh* mesh = MeshOf(self);
    if (mesh == nullptr)
        return nullptr;
    // Works like the bone weight getter: a fresh managed array, empty when there are no bind
    // poses, filled by a raw copy that relies on the script's Matrix4x4 matching Matrix4x4f.
    const DynamicArray<Matrix4x4f>& poses = mesh->GetBindPoses();
    ScriptingArrayPtr array =
        ScriptingArrayNew(GetScriptingClassByName("SorviEngine.dll", "SorviEngine", "Matrix4x4"), poses.Size());
    if (array != nullptr && poses.Size() > 0)
        std::copy(poses.begin(), poses.end(),
                  static_cast<Matrix4x4f*>(ScriptingArrayElementPtr(array, 0, sizeof(Matrix4x4f))));
    return array;
}

void Mesh_set_bindposes(ScriptingObjectPtr self, ScriptingArrayPtr poses)
{
    Mesh* mesh = MeshOf(self);
    if (mesh == nullptr)
        return;
    // As with the bone weights, null and empty both arrive as a null pointer with count 0, and no
    // comparison with the number of bones is made here.
    const size_t count = poses != nullptr ? ScriptingArrayLength(poses) : 0;
    mesh->SetBindPoses(
        count > 0 ? static_cast<const Matrix4x4f*>(ScriptingArrayElementPtr(poses, 0, sizeof(Matrix4x4f))) : nullptr,
        count);
}

// Hands out the list's own backing array, not a copy, so writes to it show up in the list. That
// array can be longer than the list; the size read here is dropped, and the caller must take the
// count from the list itself.
ScriptingArrayPtr Mesh_ExtractArrayFromList(ScriptingObjectPtr list)
{
    ScriptingArrayPtr items = nullptr;
    int32_t size = 0;
    return list != nullptr && GetScriptingListContents(list, &items, &size) ? items : nullptr;
}

// Stores the size as given: the managed side keeps it within the items.
void Mesh_ResizeList(ScriptingObjectPtr list, int size)
{
    // The field is found by name on the list's actual class, and its offset is counted from the
    // start of the managed object, hence the byte arithmetic below. If the class has no "_size"
    // field, nothing is written. No items are cleared or allocated.
    ScriptingFieldPtr field =
        list != nullptr ? ScriptingClassGetFieldFromName(ScriptingObjectGetClass(list), "_size") : nullptr;
    if (field != nullptr)
        *reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(list) + ScriptingFieldGetOffset(field)) = size;
}

// Reads the native object directly instead of through MeshOf, so an error message can be built for
// a missing mesh too; the name is then empty. The text is not copied, so use it right away.
const char* MeshName(ScriptingObjectPtr self)
{
    Mesh* mesh = ObjectCast<Mesh>(ScriptingObjectGetNativeObject(self));
    return mesh != nullptr ? mesh->GetName() : "";
}

void Mesh_PrintErrorCantAccessMesh(ScriptingObjectPtr self, int channel)
{
    // The channel is checked against the table before it is used as an index; outside 0 to 7 the
    // name is left blank. Channel 4 yields "Not allowed to access uv2 on mesh ...".
    ErrorString(FormatString("Not allowed to access %s on mesh '%s' (isReadable is false; Read/Write must be enabled "
                             "in import settings)",
                             channel >= 0 && channel < 8 ? kChannelNames[channel] : "", MeshName(self)));
}

void Mesh_PrintErrorCantAccessMeshForIndices(ScriptingObjectPtr self)
{
    ErrorString(FormatString("Not allowed to access %s on mesh '%s' (isReadable is false; Read/Write must be enabled "
                             "in import settings)",
                             "triangles/indices", MeshName(self)));
}

void Mesh_PrintErrorBadSubmeshIndexTriangles(ScriptingObjectPtr self)
{
    // The mesh goes along with the message so that the log entry is tied to it. It is fetched
    // without MeshOf, which keeps this a pure logging call.
    ErrorStringObject("Failed getting triangles. Submesh index is out of bounds.",
                      ObjectCast<Mesh>(ScriptingObjectGetNativeObject(self)));
}

void Mesh_PrintErrorBadSubmeshIndexIndices(ScriptingObjectPtr self)
{
    ErrorStringObject("Failed getting indices. Submesh index is out of bounds.",
                      ObjectCast<Mesh>(ScriptingObjectGetNativeObject(self)));
}

// ---- blend shapes ----

int Mesh_get_blendShapeCount(ScriptingObjectPtr self)
{
    Mesh* mesh = MeshOf(self);
    return mesh != nullptr ? mesh->GetBlendShapeChannelCount() : 0;
}

void Mesh_ClearBlendShapes(ScriptingObjectPtr self)
{
    if (Mesh* mesh = MeshOf(self))
        mesh->ClearBlendShapes();
}

ScriptingStringPtr Mesh_GetBlendShapeName(ScriptingObjectPtr self, int shape)
{
    Mesh* mesh = MeshOf(self);
    // A missing mesh and a shape for which the helper returns no name both come back to the script
    // as a null string.
    const char* name = mesh != nullptr ? GetBlendShapeNameFromScript(*mesh, shape) : nullptr;
    return name != nullptr ? ScriptingStringNewUTF8(name) : nullptr;
}

int Mesh_GetBlendShapeIndex(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    Mesh* mesh = MeshOf(self);
    // The converted string is a temporary that lives until the end of the whole expression, so its
    // CStr() stays valid during the search. A missing mesh gives -1, since 0 would be a real shape
    // index.
    return mesh != nullptr ? GetBlendShapeIndex(mesh->GetBlendShapeData(), ScriptingStringToEngineString(name).CStr())
                           : -1;
}

int Mesh_GetBlendShapeFrameCount(ScriptingObjectPtr self, int shape)
{
    Mesh* mesh = MeshOf(self);
    // The shape index is passed on as given; no range check takes place on this side.
    return mesh != nullptr ? GetBlendShapeFrameCountFromScript(*mesh, shape) : 0;
}

float Mesh_GetBlendShapeFrameWeight(ScriptingObjectPtr self, int shape, int frame)
{
    Mesh* mesh = MeshOf(self);
    return mesh != nullptr ? GetBlendShapeFrameWeightFromScript(*mesh, shape, frame) : 0.0f;
}

// Gives the first element and the length of a managed vector array. Null and empty look the same
// to the caller: a null pointer with count 0.
Vector3f* VectorsOf(ScriptingArrayPtr array, size_t* count)
{
    *count = array != nullptr ? ScriptingArrayLength(array) : 0;
    return *count > 0 ? static_cast<Vector3f*>(ScriptingArrayElementPtr(array, 0, sizeof(Vector3f))) : nullptr;
}

void Mesh_GetBlendShapeFrameVertices(ScriptingObjectPtr self, int shape, int frame, ScriptingArrayPtr deltaVertices,
                                     ScriptingArrayPtr deltaNormals, ScriptingArrayPtr deltaTangents)
{
    Mesh* mesh = MeshOf(self);
    if (mesh == nullptr)
        return;
    // Each array has its own count because their lengths are not compared here; the helper
    // receives every pointer with its capacity. Normals and tangents the script left out go in as
    // null with count 0.
    size_t vertexCount = 0, normalCount = 0, tangentCount = 0;
    Vector3f* vertices = VectorsOf(deltaVertices, &vertexCount);
    Vector3f* normals = VectorsOf(deltaNormals, &normalCount);
    Vector3f* tangents = VectorsOf(deltaTangents, &tangentCount);
    GetBlendShapeFrameVerticesFromScript(
        *mesh, shape, frame, vertices, vertexCount, deltaNormals != nullptr ? normals : nullptr,
        deltaNormals != nullptr ? normalCount : 0, deltaTangents != nullptr ? tangents : nullptr,
        deltaTangents != nullptr ? tangentCount : 0);
}

void Mesh_AddBlendShapeFrame(ScriptingObjectPtr self, ScriptingStringPtr name, float weight,
                             ScriptingArrayPtr deltaVertices, ScriptingArrayPtr deltaNormals,
                             ScriptingArrayPtr deltaTangents)
{
    Mesh* mesh = MeshOf(self);
    if (mesh == nullptr)
        return;
    size_t vertexCount = 0, normalCount = 0, tangentCount = 0;
    const Vector3f* vertices = VectorsOf(deltaVertices, &vertexCount);
    const Vector3f* normals = VectorsOf(deltaNormals, &normalCount);
    const Vector3f* tangents = VectorsOf(deltaTangents, &tangentCount);
    // Filled by AddBlendShape when it fails, and the only source of the exception text. It is
    // passed through "%s" so that a percent sign in it, say from a shape's name, is not read as a
    // format directive.
    String error;
    if (!AddBlendShape(*mesh, ScriptingStringToEngineString(name).CStr(), weight, vertices, vertexCount, normals,
                       normalCount, tangents, tangentCount, error))
        RaiseArgumentException("%s", error.CStr());
}

// ---- native buffers ----

Mesh* BufferMesh(ScriptingObjectPtr self)
{
    // The buffer calls resolve their mesh here rather than with MeshOf, and raise the null
    // reference themselves with a fixed "(null)" text. As with MeshOf, null tells the caller to
    // stop.
    Mesh* mesh = ObjectCast<Mesh>(ScriptingObjectGetNativeObject(self));
    if (mesh == nullptr)
        RaiseNullReferenceExceptionFormat("(null)");
    return mesh;
}

// Asks for the draw buffers with exactly the channels the mesh has. On false the contents of
// buffers must not be used; the callers then count zero streams or leave the pointer null.
bool CurrentBuffers(Mesh& mesh, MeshDrawBuffers& buffers)
{
    return mesh.GetMeshBuffers(buffers, mesh.GetChannelMask(), nullptr, false);
}

int Mesh_get_vertexBufferCount(ScriptingObjectPtr self)
{
    Mesh* mesh = BufferMesh(self);
    MeshDrawBuffers buffers;
    return mesh != nullptr && CurrentBuffers(*mesh, buffers) ? buffers.streamCount : 0;
}

void Mesh_INTERNAL_CALL_GetNativeVertexBufferPtr(ScriptingObjectPtr self, int index, void** pointer)
{
    *pointer = nullptr;
    // The output was set to null beforehand, so each early exit below leaves the script with a
    // null pointer and not with a stale one.
    Mesh* mesh = BufferMesh(self);
    if (mesh == nullptr)
        return;
    MeshDrawBuffers buffers;
    // If the buffers can't be had, the count is 0 and every index raises, with the range shown as
    // [0,0). With two streams, 0 and 1 pass and 2 is refused. The check has to come before streams
    // is indexed.
    const int count = CurrentBuffers(*mesh, buffers) ? buffers.streamCount : 0;
    if (index < 0 || index >= count)
    {
        RaiseSorviException("Invalid buffer index - got %i, should be [0,%i)", index, count);
        return;
    }
    // Without a graphics device the pointer stays null and no exception is raised.
    if (GfxDevice* device = GetGfxDevice())
        *pointer = device->GetNativeVertexBufferPointer(buffers.streams[index].buffer);
}

void Mesh_INTERNAL_CALL_GetNativeIndexBufferPtr(ScriptingObjectPtr self, void** pointer)
{
    *pointer = nullptr;
    Mesh* mesh = BufferMesh(self);
    MeshDrawBuffers buffers;
    GfxDevice* device = GetGfxDevice();
    // The tests run from left to right, so the buffers are requested only once both a mesh and a
    // device are known to exist. Any failure after the mesh lookup leaves the pointer null
    // silently.
    if (mesh != nullptr && device != nullptr && CurrentBuffers(*mesh, buffers))
        *pointer = device->GetNativeIndexBufferPointer(buffers.indexBuffer);
}

// ---- combining ----

// The script's CombineInstance: mesh instance id, submesh, transform.
struct ScriptCombineInstance
{
    // Holds an instance id and not a pointer; it is turned into a mesh by MeshOfID, with 0 meaning
    // none.
    int32_t mesh;
    int32_t submesh;
    Matrix4x4f transform;
};
// Two 4-byte integers and a 64-byte matrix make 72. The managed array is read in place with this
// struct, so a different size would misplace each element after the first. The assertion does not
// notice swapped fields.
static_assert(sizeof(ScriptCombineInstance) == 72, "as the script lays it out");

void Mesh_CombineMeshes(ScriptingObjectPtr self, ScriptingArrayPtr combine, bool mergeSubMeshes, bool useMatrices)
{
    Mesh* mesh = MeshOf(self);
    // The mesh is resolved first, so with both arguments missing only the mesh is reported.
    if (mesh == nullptr || RaiseNullReferenceIfNull(combine))
        return;
    const size_t count = ScriptingArrayLength(combine);
    // The script's elements can't be passed on directly, since they carry ids where the combiner
    // wants mesh pointers; hence this native copy, which lasts for the call.
    std::vector<CombineInstance> instances(count);
    const ScriptCombineInstance* elements =
        count > 0 ? static_cast<const ScriptCombineInstance*>(
                        ScriptingArrayElementPtr(combine, 0, sizeof(ScriptCombineInstance)))
                  : nullptr;
    for (size_t i = 0; i < count; ++i)
    {
        // An id of 0 leaves a null mesh in its slot. The slot is not dropped, so positions still
        // match the script's array.
        instances[i].mesh = MeshOfID(elements[i].mesh);
        instances[i].sourceSubmesh = elements[i].submesh;
        instances[i].transform = elements[i].transform;
    }
    // Also called for an empty array, with count 0.
    CombineMeshes(instances.data(), count, *mesh, mergeSubMeshes, useMatrices);
}

ScriptingObjectPtr CombineInstanceHelper_GetMesh(int32_t id)
{
    // Lets the script turn the id stored in a combine instance back into its mesh object; an id of
    // 0 gives null.
    return WrapperOfID(id);
}

ScriptingObjectPtr StaticBatchingHelper_InternalCombineVertices(ScriptingArrayPtr instances, ScriptingStringPtr name)
{
    // A null array counts as empty. The elements are handed on as raw bytes, one every
    // kScriptVertexCombineElementSize, so that constant must match the script's struct.
    const size_t count = instances != nullptr ? ScriptingArrayLength(instances) : 0;
    const uint8_t* elements =
        count > 0 ? static_cast<const uint8_t*>(ScriptingArrayElementPtr(instances, 0, kScriptVertexCombineElementSize))
                  : nullptr;
    Mesh* combined = CombineVerticesForStaticBatching(elements, count);
    // The combiner may yield no mesh; the script then gets null, and the name is applied only to a
    // mesh that exists.
    if (combined == nullptr)
        return nullptr;
    combined->SetName(ScriptingStringToEngineString(name).CStr());
    return GetScriptingWrapper(combined);
}

void StaticBatchingHelper_InternalCombineIndices(ScriptingArrayPtr instances, ScriptingObjectPtr combinedMesh)
{
    Mesh* target = ObjectCast<Mesh>(ScriptingObjectGetNativeObject(combinedMesh));
    const size_t count = instances != nullptr ? ScriptingArrayLength(instances) : 0;
    // A missing target ends the call quietly: the native object is read without MeshOf and no
    // exception is raised here.
    if (target == nullptr)
        return;
    // These elements have their own stride, kScriptIndexCombineElementSize, which is separate from
    // the one used for combining vertices.
    const uint8_t* elements =
        count > 0 ? static_cast<const uint8_t*>(ScriptingArrayElementPtr(instances, 0, kScriptIndexCombineElementSize))
                  : nullptr;
    CombineIndicesForStaticBatching(elements, count, *target);
}

// The single list of bindings, expanded twice below: once into names and once into function
// addresses. Both tables therefore keep the same order, and entry i of one belongs to entry i of
// the other. A new binding needs one line here and a function called Class_Method above.
#define SORVI_MESH_BINDINGS(X)                                                                                         \
    X(Mesh, Internal_Create)                                                                                           \
    X(Mesh, Clear)                                                                                                     \
    X(Mesh, get_isReadable)                                                                                            \
    X(Mesh, get_vertexCount)                                                                                           \
    X(Mesh, get_subMeshCount)                                                                                          \
    X(Mesh, set_subMeshCount)                                                                                          \
    X(Mesh, GetTopology)                                                                                               \
    X(Mesh, GetIndexStart)                                                                                             \
    X(Mesh, GetIndexCount)                                                                                             \
    X(Mesh, INTERNAL_get_bounds)                                                                                       \
    X(Mesh, INTERNAL_set_bounds)                                                                                       \
    X(Mesh, RecalculateBounds)                                                                                         \
    X(Mesh, RecalculateNormals)                                                                                        \
    X(Mesh, MarkDynamic)                                                                                               \
    X(Mesh, UploadMeshData)                                                                                            \
    X(Mesh, Optimize)                                                                                                  \
    X(Mesh, HasChannel)                                                                                                \
    X(Mesh, SetArrayForChannelImpl)                                                                                    \
    X(Mesh, GetAllocArrayFromChannelImpl)                                                                              \
    X(Mesh, GetArrayFromChannelImpl)                                                                                   \
    X(Mesh, SetTrianglesImpl)                                                                                          \
    X(Mesh, SetIndicesImpl)                                                                                            \
    X(Mesh, GetTrianglesImpl)                                                                                          \
    X(Mesh, GetIndicesImpl)                                                                                            \
    X(Mesh, get_boneWeights)                                                                                           \
    X(Mesh, set_boneWeights)                                                                                           \
    X(Mesh, get_bindposes)                                                                                             \
    X(Mesh, set_bindposes)                                                                                             \
    X(Mesh, ExtractArrayFromList)                                                                                      \
    X(Mesh, ResizeList)                                                                                                \
    X(Mesh, PrintErrorCantAccessMesh)                                                                                  \
    X(Mesh, PrintErrorCantAccessMeshForIndices)                                                                        \
    X(Mesh, PrintErrorBadSubmeshIndexTriangles)                                                                        \
    X(Mesh, PrintErrorBadSubmeshIndexIndices)                                                                          \
    X(Mesh, get_blendShapeCount)                                                                                       \
    X(Mesh, ClearBlendShapes)                                                                                          \
    X(Mesh, GetBlendShapeName)                                                                                         \
    X(Mesh, GetBlendShapeIndex)                                                                                        \
    X(Mesh, GetBlendShapeFrameCount)                                                                                   \
    X(Mesh, GetBlendShapeFrameWeight)                                                                                  \
    X(Mesh, GetBlendShapeFrameVertices)                                                                                \
    X(Mesh, AddBlendShapeFrame)                                                                                        \
    X(Mesh, get_vertexBufferCount)                                                                                     \
    X(Mesh, INTERNAL_CALL_GetNativeVertexBufferPtr)                                                                    \
    X(Mesh, INTERNAL_CALL_GetNativeIndexBufferPtr)                                                                     \
    X(Mesh, CombineMeshes)                                                                                             \
    X(CombineInstanceHelper, GetMesh)                                                                                  \
    X(StaticBatchingHelper, InternalCombineVertices)                                                                   \
    X(StaticBatchingHelper, InternalCombineIndices)

// Turns an entry into a string: X(Mesh, Clear) becomes "SorviEngine.Mesh::Clear". The comma at the
// end belongs to the macro, which lets the entries follow one another in an initialiser.
#define SORVI_MESH_BINDING_NAME(klass, method) "SorviEngine." #klass "::" #method,
// Pastes the two parts into a function name, so X(Mesh, Clear) becomes &Mesh_Clear. The cast
// erases the signature, so the compiler can't notice when the parameters differ from the script's
// declaration; change both sides together.
#define SORVI_MESH_BINDING_FUNCTION(klass, method) reinterpret_cast<const void*>(&klass##_##method),
// canAccess answers as isReadable: the player has no other access condition.
const char* const kBindingNames[] = {SORVI_MESH_BINDINGS(SORVI_MESH_BINDING_NAME) "SorviEngine.Mesh::get_canAccess",
                                     nullptr};
// The hand-written entry after the list must stay at the same place as get_canAccess in
// kBindingNames, and the closing null must stay last in both tables.
const void* const kBindingFunctions[] = {
    SORVI_MESH_BINDINGS(SORVI_MESH_BINDING_FUNCTION) reinterpret_cast<const void*>(&Mesh_get_isReadable), nullptr};
#undef SORVI_MESH_BINDING_FUNCTION
#undef SORVI_MESH_BINDING_NAME
} // namespace

void ProvideMeshBindings()
{
    // No count is passed, so the null at the end of the tables is what marks their length. Both
    // tables have static storage and remain valid after this call returns.
    ProvideCoreBindingFunctions(kBindingNames, kBindingFunctions);
}
