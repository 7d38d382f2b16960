#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Objects/BaseObject.h"

class Mesh;
struct Vector3f;

// Between the mesh script bindings and the mesh: the operation for a channel
// (0 position, 1 normal, 2 colour, 3 to 6 texture coordinates 0 to 3, 7
// tangent) and element layout, and the blend-shape checks with the messages
// scripts see. Faults raise argument exceptions; values outside the tables do
// nothing.

// Sets the channel from count elements (a null array clears it).
void SetChannelFromScript(Mesh& mesh, int channel, int format, int dimension, const void* values, int count);
// Reads the channel for every vertex into the elements; an array shorter than
// the vertex count gets nothing and raises an argument exception.
bool GetChannelIntoScriptArray(Mesh& mesh, int channel, int format, int dimension, void* elements, size_t length);
// The same into a new managed array of the vertex count; null for other dimensions.
ScriptingArrayPtr GetChannelAsNewScriptArray(Mesh& mesh, int channel, int format, int dimension);

// Submesh -1 first makes the mesh one submesh and sets submesh 0.
void SetIndicesFromScript(Mesh& mesh, int submesh, int topology, const int32_t* indices, int count,
                          bool calculateBounds);
// Triangles of the submesh (every submesh for -1), or its index list.
void GetTrianglesOrIndices(const Mesh& mesh, int submesh, bool triangles, DynamicArray<uint32_t>& out);
ScriptingArrayPtr GetTrianglesAsScriptArray(const Mesh& mesh, int submesh);
ScriptingArrayPtr GetIndicesAsScriptArray(const Mesh& mesh, int submesh);

// Blend shapes: "Blend shape index out of range." and "Blend shape frame
// index out of range." for bad indices.
const char* GetBlendShapeNameFromScript(const Mesh& mesh, int shape);
int GetBlendShapeFrameCountFromScript(const Mesh& mesh, int shape);
float GetBlendShapeFrameWeightFromScript(const Mesh& mesh, int shape, int frame);
// The arrays must have the vertex count (normals and tangents when given).
bool GetBlendShapeFrameVerticesFromScript(const Mesh& mesh, int shape, int frame, Vector3f* deltaVertices,
                                          size_t vertexCount, Vector3f* deltaNormals, size_t normalCount,
                                          Vector3f* deltaTangents, size_t tangentCount);

// A new mesh with an instance id, reset and awoken.
Mesh* CreateMeshObject(AwakeMode awakeMode, MemoryLabel label);
