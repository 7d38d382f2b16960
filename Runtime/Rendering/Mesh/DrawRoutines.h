#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/Types/GfxDeviceTypes.h"

class Matrix4x4f;
class Mesh;
struct MeshDrawBuffers;
struct Quaternionf;
struct Vector3f;

// Procedural draws without vertex buffers (scripts and command buffers).
// Several instances need a device that draws instances, else the error
// "Can't do instanced Graphics.DrawProcedural" and nothing is drawn.
void DrawProcedural(int topology, int vertexCount, int instanceCount);
// The draw arguments from a compute buffer: needs instancing and compute
// shaders ("Can't do indirect Graphics.DrawProcedural") and a buffer
// ("Graphics.DrawProceduralIndirect with invalid buffer").
void DrawProceduralIndirect(int topology, ComputeBufferHandle argumentBuffer, uint32_t argumentOffset);

// One submesh from the mesh's buffers; a subset past the last draws the last.
void DrawMeshSubset(const MeshDrawBuffers& buffers, uint32_t channelMask, const Mesh& mesh, int subset);
// The mesh's buffers for the channels (with the extra stream's) and the subset.
void DrawMeshBuffersAndSubset(uint32_t channelMask, Mesh& mesh, int subset, Mesh* extraStream);
// The mesh's first submesh the plain way.
void DrawMeshRaw(uint32_t channelMask, Mesh& mesh);
// With the world matrix set for the draw (flags: its transform type) and put
// back after; subset -1 draws every submesh.
void DrawMeshWithMatrix(uint32_t channelMask, Mesh& mesh, int subset, const Matrix4x4f& matrix, uint32_t flags);
