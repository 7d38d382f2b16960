#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/Core/MeshNodeBatch.h"

// The bytes of one DynamicBatchMesh call as the threaded client records it:
// the indices, rebased so that the copied vertices start at vertex 0, padded
// to 4 bytes, then the named vertices of every stream that holds a channel,
// each stream padded to 4 bytes. The worker batches the mesh from these
// bytes with first vertex 0, which fills the chunk exactly as the call would.

// Fills bytes and a copy of source whose streams point into the vertex part
// (its data is left null). False, after logging, when a stream's vertices
// lie outside the source's data.
bool PackDynamicBatchMesh(const DynamicBatchVertexSource& source, int32_t firstVertex, int32_t vertexCount,
                          const uint16_t* indices, int32_t indexCount, DynamicBatchVertexSource& packed,
                          DynamicArray<uint8_t>& bytes);
// Points the packed source at the vertex part of bytes. False when size is
// too small for the indices and the streams.
bool AttachDynamicBatchMesh(DynamicBatchVertexSource& packed, const uint8_t* bytes, size_t size, int32_t indexCount);
