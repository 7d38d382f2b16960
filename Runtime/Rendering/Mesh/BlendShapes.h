#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Strings/InternedString.h"
#include "Runtime/Foundation/Serialize/TransferVector.h"

class Mesh;
class String;

// One offset of one frame.
struct BlendShapeVertex
{
    Vector3f vertex;
    Vector3f normal;
    Vector3f tangent;
    uint32_t index = 0;

    static const char* GetTypeString() { return "BlendShapeVertex"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(vertex, "vertex");
        transfer.Transfer(normal, "normal");
        transfer.Transfer(tangent, "tangent");
        transfer.Transfer(index, "index");
    }
};

// One frame: a run of entries in the vertices array.
struct MeshBlendShape
{
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    bool hasNormals = false;
    bool hasTangents = false;

    static const char* GetTypeString() { return "MeshBlendShape"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(firstVertex, "firstVertex");
        transfer.Transfer(vertexCount, "vertexCount");
        transfer.Transfer(hasNormals, "hasNormals");
        transfer.Transfer(hasTangents, "hasTangents");
        transfer.Align();
    }
};

// A named channel of consecutive frames.
struct MeshBlendShapeChannel
{
    InternedString name;
    uint32_t nameHash = 0;
    int32_t frameIndex = 0;
    int32_t frameCount = 0;

    static const char* GetTypeString() { return "MeshBlendShapeChannel"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(nameHash, "nameHash");
        transfer.Transfer(frameIndex, "frameIndex");
        transfer.Transfer(frameCount, "frameCount");
    }
};

struct BlendShapeData
{
    DynamicArray<BlendShapeVertex> vertices{kMemDynamicArray};
    DynamicArray<MeshBlendShape> shapes{kMemDynamicArray};
    TransferVector<MeshBlendShapeChannel> channels;
    DynamicArray<float> fullWeights{kMemDynamicArray};

    void Clear();
    // Drops channels whose frames, entries or weights are inconsistent (each
    // logged); returns the number dropped. Run after reading.
    int Validate(uint32_t vertexCount);

    static const char* GetTypeString() { return "BlendShapeData"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(vertices, "vertices");
        transfer.Transfer(shapes, "shapes");
        transfer.Transfer(channels, "channels");
        transfer.Transfer(fullWeights, "fullWeights");
    }
};

// Vertex layout the apply operations write into: positions stride bytes
// apart, normal and tangent at fixed offsets from the position (-1 absent).
struct BlendShapeVertexLayout
{
    uint8_t* vertices;
    uint32_t vertexCount;
    uint32_t stride;
    int normalOffset;
    int tangentOffset;
};

// Adds a frame to the named channel; false with the message (the one a
// script receives as ArgumentException) when refused. Nothing changes then.
bool AddBlendShape(Mesh& mesh, const char* name, float weight, const Vector3f* deltaVertices, size_t vertexCount,
                   const Vector3f* deltaNormals, size_t normalCount, const Vector3f* deltaTangents, size_t tangentCount,
                   String& error);
// Fills the output arrays (each vertexCount long) with one frame's offsets.
bool GetBlendShapeFrameVertices(const Mesh& mesh, int shapeIndex, int frameIndex, Vector3f* deltaVertices,
                                size_t vertexCount, Vector3f* deltaNormals, size_t normalCount, Vector3f* deltaTangents,
                                size_t tangentCount, String& error);
// Name of channel shapeIndex; false with "Blend shape index out of range.".
bool GetBlendShapeName(const BlendShapeData& data, int shapeIndex, const char*& name, String& error);
int GetBlendShapeIndex(const BlendShapeData& data, const char* name);
bool GetBlendShapeFrameCount(const BlendShapeData& data, int shapeIndex, int& count, String& error);
bool GetBlendShapeFrameWeight(const BlendShapeData& data, int shapeIndex, int frameIndex, float& weight, String& error);

// Copies the source vertices into destination and adds every channel whose
// weight exceeds 0.0001 (weights: one per channel).
void ApplyBlendShapes(const BlendShapeData& data, const uint8_t* sourceVertices, const BlendShapeVertexLayout& dest,
                      const float* weights, size_t weightCount);

// Vertices in blocks of four lanes: per block rows x, y, z of positions then
// x, y, z of normals (when wanted), four floats each.
struct BlendShapeBlock
{
    float position[3][4];
    float normal[3][4];
};
void ApplyBlendShapesToBlocks(const BlendShapeData& data, BlendShapeBlock* blocks, size_t blockCount, bool wantNormals,
                              const float* weights, size_t weightCount, const uint32_t* vertexIndices);

// The frames of a channel at a weight: up to two (frame, weight) pairs.
// Returns the number of pairs.
int SelectBlendShapeFrames(const BlendShapeData& data, int channel, float weight, int frames[2], float weights[2]);
