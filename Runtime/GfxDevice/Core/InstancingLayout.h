#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/Types/DrawBuffersTypes.h"
#include "Runtime/GfxDevice/Core/GpuProgram.h"
#include "Runtime/GfxDevice/Core/PropertySheetData.h"

class GfxDevice;
class GfxBuffer;
class VertexDeclaration;

// A render node of a batch: its index in the frame's node queue and the
// submesh it draws.
struct RenderNodePair
{
    int32_t node;
    int32_t subset;
};

// Nodes whose per-instance values are read with one property layout; offset
// is the first slot in the current chunk of instance arrays.
struct PropertyBatch
{
    int32_t start;
    int32_t count;
    int32_t offset;
};

// Nodes drawn with one draw call; baseInstance is the first slot in the
// current chunk.
struct DrawRange
{
    int32_t start;
    int32_t count;
    int32_t baseInstance;
    int32_t geometryChanged;
};

// What splitting a batch compares of each node.
struct InstancingNodeKeys
{
    uint32_t propertyKey;
    // Of the per-renderer sheet; 0 without one.
    uint32_t layoutHash;
    uint32_t meshKey;
    int32_t subset;
};

// What the sprite variant compares of each sprite.
struct SpriteGeometryKey
{
    uint32_t indexCount = 0;
    float geometry[4] = {};
};

// A prepared submesh draw: buffers, declaration and the draw range.
struct InstancedDraw
{
    GfxBuffer* indexBuffer = nullptr;
    VertexStreamSource streams[4] = {};
    int32_t streamCount = 0;
    VertexDeclaration* declaration = nullptr;
    DrawBuffersRange range;
};
inline void SetInstanceCount(DrawBuffersRange& range, uint32_t count)
{
    range.reserved[0] = count;
}
inline void SetFirstInstance(DrawBuffersRange& range, uint32_t first)
{
    range.reserved[1] = first;
}

// How instanced drawing hands sheets to the device: with
// ApplyShaderPropertiesShared (shared) or ApplyShaderProperties.
class InstancedSheetApplier
{
public:
    virtual ~InstancedSheetApplier() = default;
    virtual void ApplySheet(GfxDevice& device, const PropertySheetData& sheet, bool shared) = 0;
};

// What instanced drawing reads of the nodes of a batch; the owner of the
// render nodes implements it.
class InstancedNodeSource : public InstancedSheetApplier
{
public:
    virtual InstancingNodeKeys GetKeys(int32_t node) const = 0;
    // Null without per-renderer values.
    virtual const PropertySheetData* GetRendererSheet(int32_t node) const = 0;
    virtual const Matrix4x4f& GetWorldMatrix(int32_t node) const = 0;
    // Bit 2: mirrored winding.
    virtual uint32_t GetTransformFlags(int32_t node) const = 0;
    virtual float GetLODFade(int32_t node) const = 0;
    // A sprite node's colour and flips; false for other nodes.
    virtual bool GetSpriteData(int32_t node, float color[4], bool& flipX, bool& flipY) const = 0;
    // The node's submesh prepared for the pass; false when it cannot be drawn.
    virtual bool PrepareSubMesh(int32_t node, int32_t subset, InstancedDraw& out) = 0;
    // A sprite node's index count and the four geometry values of its render
    // data; false (and zeros) for other nodes.
    virtual bool GetSpriteGeometry(int32_t, SpriteGeometryKey& out) const
    {
        out = SpriteGeometryKey{};
        return false;
    }
    // The sprite mesh's first submesh prepared for the pass (quads as their
    // triangle range); false when it cannot be drawn.
    virtual bool PrepareSprite(int32_t, InstancedDraw&) { return false; }
};

// The per-instance layout of a shader pass, from the per-instance constant
// buffers of its programs.
class InstancingLayout
{
public:
    enum PropertyType : int32_t
    {
        kNotPerInstance = 0,
        kFloat = 1,
        kVector = 2,
        kMatrix = 3
    };
    struct Property
    {
        int32_t nameId;
        int32_t type;
    };

    // From the parameter sets of up to six stages (any may be null).
    void Build(const GpuProgramParameters* const* stages, int stageCount);
    void Reset();
    // A renderer's own sheet may join a batch: no textures, buffers or arrays,
    // and every listed name of the kind the layout reads per instance.
    bool IsSheetInstanceable(const PropertySheetData& sheet) const;
    // One array of n elements for every per-instance property.
    void CreateInstanceSheet(int32_t n, PropertySheetData& out) const;
    // Writes elements offset … offset + count − 1 of every property of the sheet.
    void FillInstanceProperties(PropertySheetData& sheet, int32_t offset, const RenderNodePair* pairs, int32_t count,
                                const InstancedNodeSource& source) const;
    // Draws a batch of nodes sharing material and mesh in chunks of maxInstances.
    void DrawInstancedBatch(GfxDevice& device, InstancedNodeSource& source, const RenderNodePair* pairs, int32_t count,
                            uint32_t channelMask) const;
    // The same for sprite renderers: ranges split where the sprite geometry
    // changes, and every range draws its first sprite's mesh.
    void DrawInstancedSpriteBatch(GfxDevice& device, InstancedNodeSource& source, const RenderNodePair* pairs,
                                  int32_t count, uint32_t channelMask) const;

    // Draws one node of instanced mesh data: values holds the instance
    // matrices ("sorvi_ObjectToWorldArray") and the per-instance properties
    // the script gave; drawn in chunks of maxInstances.
    void DrawInstancedMesh(GfxDevice& device, InstancedSheetApplier& applier, const PropertySheetData& values,
                           const InstancedDraw& draw, uint32_t channelMask) const;

    int32_t maxInstances = 0;
    bool hasObjectToWorld = false;
    bool hasWorldToObject = false;
    bool hasLODFade = false;
    bool hasSpriteFlip = false;
    bool hasSpriteRendererColor = false;
    // Fills per-instance properties no instance provides; set by the caller.
    const PropertySheetData* defaults = nullptr;
    DynamicArray<Property> properties{kMemDynamicArray};
    int32_t perInstanceCount = 0;
    int32_t perInstanceSize = 0;

private:
    void DrawBatch(GfxDevice& device, InstancedNodeSource& source, const RenderNodePair* pairs, int32_t count,
                   uint32_t channelMask, bool sprites) const;
};

// A run of node pairs sharing material and pass.
struct RenderNodeBatch
{
    const RenderNodePair* pairs;
    int32_t count;
    bool allowDynamicBatching;
    // Null when instancing is not used.
    const InstancingLayout* instancing;
};

// Splits a batch: a chunk of instance arrays never holds more than
// maxInstances, and neither a property batch nor a draw range spans two chunks.
void SplitInstancedBatch(const InstancingNodeKeys* keys, int32_t count, int32_t maxInstances,
                         DynamicArray<PropertyBatch>& propertyBatches, DynamicArray<DrawRange>& drawRanges);

// The instance values of a scripted instanced draw: a copy of the property
// block (when given) with "sorvi_ObjectToWorldArray" set to the matrices.
void BuildInstanceMatricesSheet(PropertySheetData& out, const Matrix4x4f* matrices, int32_t count,
                                const PropertySheetData* block);

// The sprite variant: geometryChanged also when a sprite's index count
// differs from the range's first sprite or its geometry values are farther
// than 1e-10 (sum of squares, single precision).
void SplitInstancedSpriteBatch(const InstancingNodeKeys* keys, const SpriteGeometryKey* sprites, int32_t count,
                               int32_t maxInstances, DynamicArray<PropertyBatch>& propertyBatches,
                               DynamicArray<DrawRange>& drawRanges);

// The LOD fade value an instance array holds: −v for v ≤ 0, else the
// integral sixteenth of v below 1.
float EncodeInstanceLODFade(float v);

// The cached instancing capability, copied when the capabilities are final.
void CacheInstancingSupport();
bool GetCachedInstancingSupport();
