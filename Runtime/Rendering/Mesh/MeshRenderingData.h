#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/Types/DrawBuffersTypes.h"
#include "Runtime/Rendering/Mesh/Mesh.h"

class VertexDeclaration;
struct MeshVertexFormat;

// What a draw binds: index buffer, up to four streams and the declaration.
struct MeshDrawBuffers
{
    GfxBuffer* indexBuffer = nullptr;
    int streamCount = 0;
    VertexStreamSource streams[kMaxVertexStreams];
    VertexDeclaration* declaration = nullptr;
    uint32_t availableChannels = 0;
};

// The render-time snapshot of a mesh for render threads: counted references
// to the shared data and device buffers of the mesh and of an optional
// additional-streams mesh, a value of the caller's, and an optional vertex
// buffer override (replacing stream 0, for skinned output).
class MeshRenderingData
{
public:
    void Init(Mesh& mesh, Mesh* additionalStreams, int32_t value, RefCounted* vertexBufferOverride,
              GfxBuffer* overrideBuffer);
    // Drops every reference (shared data, additional shared data, buffers,
    // additional buffers, override), in that order.
    void Release();

    // The streams of the snapshot; false (output cleared) without vertices
    // or an uploaded vertex format. appendOnly adds the streams to an output
    // that already holds some.
    bool PrepareBuffers(MeshDrawBuffers& output, uint32_t requestedChannels, bool appendOnly) const;
    // The streams and the draw range of one submesh (clamped to the last).
    bool PrepareSubMesh(MeshDrawBuffers& output, int submesh, uint32_t requestedChannels,
                        DrawBuffersRange& range) const;

    MeshSharedState* shared = nullptr;
    MeshSharedState* additionalShared = nullptr;
    MeshBuffers* buffers = nullptr;
    MeshBuffers* additionalBuffers = nullptr;
    RefCounted* vertexBufferOverride = nullptr;
    GfxBuffer* overrideBuffer = nullptr;
    int32_t value = 0;
};

// The draw record of a submesh range.
DrawBuffersRange GetSubMeshDrawRange(const Mesh::SubMeshRange& subMesh);
