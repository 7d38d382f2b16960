/*
 * Translates script calls on a mesh into Mesh operations and copies results into managed arrays.
 * ElementSize decides which combinations of channel, format and dimension can be read, and both
 * channel readers consult it before touching an array. Channel reads go through temporary arrays
 * and are copied only if the mesh returned a value for each vertex. The index and triangle getters
 * share one selector, and the blend-shape calls turn an error string into an argument exception.
 */
#include "Runtime/Rendering/Mesh/MeshScriptAccessors.h"

#include <cstring>

#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/CommonScriptingClasses.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Rendering/Mesh/BlendShapes.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Mesh/VertexData.h"

namespace
{
constexpr int kScriptChannelColor = 2;
constexpr int kScriptChannelFirstUV = 3;
constexpr int kScriptChannelLastUV = 6;
constexpr int kScriptChannelTangent = 7;

bool IsVectorDimension(int dimension)
{
    return dimension >= 2 && dimension <= 4;
}

// The element size of a read or written channel; 0 when the layout is not one of the table's.
size_t ElementSize(int channel, int format, int dimension)
{
    // A colour is four floats (16 bytes) for format 0 and four single bytes otherwise, and
    // dimension is ignored. For the other channels dimension 3 gives 12 bytes.
    if (channel == kScriptChannelColor)
        return format != 0 ? 4 : 16;
    if (channel < 0 || channel > kScriptChannelTangent)
        return 0;
    return IsVectorDimension(dimension) ? size_t(dimension) * sizeof(float) : 0;
}

// Returns null when the Int32 class is not available. The unsigned values are copied bit for bit,
// so an index keeps its value as a script int up to 2147483647.
ScriptingArrayPtr NewIntArray(const DynamicArray<uint32_t>& values)
{
    ScriptingClassCache* cache = GetScriptingClassCache();
    ScriptingArrayPtr array =
        cache != nullptr && cache->Int32 != nullptr ? ScriptingArrayNew(cache->Int32, values.Size()) : nullptr;
    if (array != nullptr && !values.Empty())
        memcpy(ScriptingArrayElementPtr(array, 0, 4), values.Data(), values.Size() * 4);
    return array;
}
} // namespace

void SetChannelFromScript(Mesh& mesh, int channel, int format, int dimension, const void* values, int count)
{
    // A negative count is taken as 0 here, before the cast to size_t could turn it into a huge
    // number.
    const size_t n = values != nullptr && count > 0 ? size_t(count) : 0;
    switch (channel)
    {
    case 0:
        mesh.SetVertices(static_cast<const Vector3f*>(values), n);
        break;
    case 1:
        mesh.SetNormals(static_cast<const Vector3f*>(values), n);
        break;
    case kScriptChannelColor:
        if (format == 0)
            mesh.SetColors(static_cast<const ColorRGBA*>(values), n);
        else
            mesh.SetColors32(static_cast<const ColorRGBA32*>(values), n);
        break;
    case kScriptChannelTangent:
        mesh.SetTangents(static_cast<const Vector4f*>(values), n);
        break;
    default:
        // Channel 5 with dimension 2 sets texture coordinate set 2 (5 - 3) from pairs of floats.
        // Positions, normals and tangents above ignore dimension, so their arrays must hold three,
        // three and four floats an element.
        if (channel >= kScriptChannelFirstUV && channel <= kScriptChannelLastUV && IsVectorDimension(dimension))
            mesh.SetUV(channel - kScriptChannelFirstUV, static_cast<const float*>(values), dimension, n);
        break;
    }
}

bool GetChannelIntoScriptArray(Mesh& mesh, int channel, int format, int dimension, void* elements, size_t length)
{
    const size_t elementSize = ElementSize(channel, format, dimension);
    if (elementSize == 0)
        return false;
    const size_t vertexCount = mesh.GetVertexCount();
    // Checked before any read, so a refused array is left untouched. A null pointer is accepted
    // for a mesh without vertices, as nothing is copied then.
    if (length < vertexCount || (elements == nullptr && vertexCount > 0))
    {
        RaiseArgumentException("The array is shorter than the mesh's vertex count (%zu).", vertexCount);
        return false;
    }
    if (channel == kScriptChannelColor)
    {
        if (format != 0)
        {
            DynamicArray<ColorRGBA32> colors(kMemTempAlloc);
            mesh.GetColors32(colors);
            // A mesh that yields no colours, or a different number of them, leaves the array as
            // the caller filled it, and the call still returns true.
            if (colors.Size() == vertexCount && vertexCount > 0)
                memcpy(elements, colors.Data(), vertexCount * elementSize);
        }
        else
        {
            DynamicArray<ColorRGBA> colors(kMemTempAlloc);
            mesh.GetColors(colors);
            if (colors.Size() == vertexCount && vertexCount > 0)
                memcpy(elements, colors.Data(), vertexCount * elementSize);
        }
        return true;
    }
    DynamicArray<float> values(kMemTempAlloc);
    ReadChannelAsFloats(mesh.GetVertexData(), channel, dimension, values);
    // With 10 vertices and dimension 3 the list must hold 30 floats, and 120 bytes are copied.
    if (values.Size() == vertexCount * size_t(dimension) && vertexCount > 0)
        memcpy(elements, values.Data(), vertexCount * elementSize);
    return true;
}

ScriptingArrayPtr GetChannelAsNewScriptArray(Mesh& mesh, int channel, int format, int dimension)
{
    // Unreadable layouts end here, so the class choice below meets only dimensions 2, 3 and 4 for
    // channels other than colour.
    if (ElementSize(channel, format, dimension) == 0)
        return nullptr;
    const CommonScriptingClasses& classes = GetCommonScriptingClasses();
    ScriptingClassPtr klass = nullptr;
    if (channel == kScriptChannelColor)
        klass = format != 0 ? classes.Color32 : classes.Color;
    else
        klass = dimension == 2 ? classes.Vector2 : (dimension == 3 ? classes.Vector3 : classes.Vector4);
    const size_t vertexCount = mesh.GetVertexCount();
    ScriptingArrayPtr array = klass != nullptr ? ScriptingArrayNew(klass, vertexCount) : nullptr;
    if (array == nullptr)
        return nullptr;
    // An empty array has no element 0 to point at, so null is passed, which the reader accepts for
    // zero vertices.
    void* elements =
        vertexCount > 0 ? ScriptingArrayElementPtr(array, 0, int(ElementSize(channel, format, dimension))) : nullptr;
    GetChannelIntoScriptArray(mesh, channel, format, dimension, elements, vertexCount);
    return array;
}

void SetIndicesFromScript(Mesh& mesh, int submesh, int topology, const int32_t* indices, int count,
                          bool calculateBounds)
{
    if (submesh == -1)
    {
        mesh.SetSubMeshCount(1, calculateBounds);
        submesh = 0;
    }
    // No 16-bit flag is set, so SetIndices reads 32-bit values, matching the int32_t array from
    // the script.
    const uint32_t flags = calculateBounds ? kSetIndicesMarkCollision : kSetIndicesMarkCollision | kSetIndicesNoBounds;
    mesh.SetIndices(indices, indices != nullptr && count > 0 ? size_t(count) : 0, submesh, topology, flags);
}

void GetTrianglesOrIndices(const Mesh& mesh, int submesh, bool triangles, DynamicArray<uint32_t>& out)
{
    // Cleared first, so submesh -1 without triangles, or any lower number, leaves the output
    // empty.
    out.Clear();
    if (triangles && submesh == -1)
        mesh.GetAllTriangles(out);
    else if (submesh >= 0 && triangles)
        mesh.GetTriangles(out, size_t(submesh));
    else if (submesh >= 0)
        mesh.GetIndices(out, size_t(submesh));
}

ScriptingArrayPtr GetTrianglesAsScriptArray(const Mesh& mesh, int submesh)
{
    DynamicArray<uint32_t> values(kMemTempAlloc);
    GetTrianglesOrIndices(mesh, submesh, true, values);
    return NewIntArray(values);
}

ScriptingArrayPtr GetIndicesAsScriptArray(const Mesh& mesh, int submesh)
{
    DynamicArray<uint32_t> values(kMemTempAlloc);
    GetTrianglesOrIndices(mesh, submesh, false, values);
    return NewIntArray(values);
}

const char* GetBlendShapeNameFromScript(const Mesh& mesh, int shape)
{
    const char* name = nullptr;
    String error;
    if (!GetBlendShapeName(mesh.GetBlendShapeData(), shape, name, error))
    {
        // The text goes in as an argument to "%s", so a percent sign in it is not taken as a
        // format.
        RaiseArgumentException("%s", error.CStr());
        return nullptr;
    }
    return name;
}

int GetBlendShapeFrameCountFromScript(const Mesh& mesh, int shape)
{
    int count = 0;
    String error;
    if (!GetBlendShapeFrameCount(mesh.GetBlendShapeData(), shape, count, error))
        RaiseArgumentException("%s", error.CStr());
    return count;
}

float GetBlendShapeFrameWeightFromScript(const Mesh& mesh, int shape, int frame)
{
    float weight = 0.0f;
    String error;
    if (!GetBlendShapeFrameWeight(mesh.GetBlendShapeData(), shape, frame, weight, error))
        RaiseArgumentException("%s", error.CStr());
    return weight;
}

bool GetBlendShapeFrameVerticesFromScript(const Mesh& mesh, int shape, int frame, Vector3f* deltaVertices,
                                          size_t vertexCount, Vector3f* deltaNormals, size_t normalCount,
                                          Vector3f* deltaTangents, size_t tangentCount)
{
    String error;
    if (GetBlendShapeFrameVertices(mesh, shape, frame, deltaVertices, vertexCount, deltaNormals, normalCount,
                                   deltaTangents, tangentCount, error))
        return true;
    RaiseArgumentException("%s", error.CStr());
    return false;
}

Mesh* CreateMeshObject(AwakeMode awakeMode, MemoryLabel label)
{
    // The order matters: Reset gives the new mesh its default state before it is awoken with the
    // caller's mode.
    Mesh* mesh = Object::Produce<Mesh>(0, label);
    mesh->Reset();
    mesh->OnCreatedOrLoaded(awakeMode);
    return mesh;
}
