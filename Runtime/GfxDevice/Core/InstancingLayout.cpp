/*
 * Works out which shader values vary per instance, packs them into arrays and draws many instances
 * with few calls. Build turns the per-instance constant buffers of the programs into a layout,
 * whose maxInstances bounds the chunks on both drawing paths. DrawBatch splits a run of nodes into
 * property batches and draw ranges, fills one sheet per chunk and issues one call for a range
 * whose mesh could be prepared. DrawInstancedMesh takes its arrays from a ready sheet of values
 * instead. The defaults have to be set after Build, which clears them.
 */
#include "Runtime/GfxDevice/Core/InstancingLayout.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Utilities/DeferredCreateDestroy.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"

namespace
{
// Name ids of the built-in instance values. Build records the built-in arrays as flags instead of
// listing them as per-instance properties, and the fill and draw methods compare ids to decide
// where an array gets its values.
struct InstancingNames
{
    int32_t objectToWorld;
    int32_t worldToObject;
    int32_t lodFade;
    int32_t spriteColor;
    int32_t spriteFlip;
    int32_t baseInstanceId;

    static InstancingNames Resolve()
    {
        return InstancingNames{ResolveShaderPropertyName("sorvi_ObjectToWorldArray"),
                               ResolveShaderPropertyName("sorvi_WorldToObjectArray"),
                               ResolveShaderPropertyName("sorvi_LODFadeArray"),
                               ResolveShaderPropertyName("sorvi_SpriteRendererColorArray"),
                               ResolveShaderPropertyName("sorvi_SpriteFlipArray"),
                               ResolveShaderPropertyName("sorvi_BaseInstanceID")};
    }
};

// Stays false until CacheInstancingSupport runs, which the graphicsCapsReady callback below does.
// A query before that gets false even where instancing exists.
bool s_InstancingSupported = false;

// Leaves one entry per name, ordered by nameId as FindProperty needs. The stable sort keeps
// entries of the same name in the order they were pushed and unique keeps the first, so the
// earliest type wins.
void SortUnique(DynamicArray<InstancingLayout::Property>& properties)
{
    std::stable_sort(properties.begin(), properties.end(),
                     [](const InstancingLayout::Property& a, const InstancingLayout::Property& b)
                     { return a.nameId < b.nameId; });
    auto last = std::unique(properties.begin(), properties.end(),
                            [](const InstancingLayout::Property& a, const InstancingLayout::Property& b)
                            { return a.nameId == b.nameId; });
    properties.Resize(size_t(last - properties.begin()));
}

// Bytes of one element. Whatever is not kFloat or kVector counts as a 64-byte matrix, so
// kNotPerInstance entries must not be passed in.
int32_t TypeSize(int32_t type)
{
    return type == InstancingLayout::kFloat ? 4 : (type == InstancingLayout::kVector ? 16 : 64);
}

const InstancingLayout::Property* FindProperty(const DynamicArray<InstancingLayout::Property>& properties,
                                               int32_t nameId)
{
    auto it = std::lower_bound(properties.begin(), properties.end(), nameId,
                               [](const InstancingLayout::Property& p, int32_t id) { return p.nameId < id; });
    // lower_bound stops at the first id that is not smaller, which may be a different name, hence
    // the equality test. The search is valid only on a list that went through SortUnique.
    return it != properties.end() && it->nameId == nameId ? it : nullptr;
}

// Positions run through the kinds in order, so the first kind that ends beyond the position owns
// it. Empty kinds are passed over: with ends 2, 2 and 5, position 2 belongs to kind 2.
int32_t KindOfPosition(const PropertySheetData& sheet, int32_t position)
{
    for (int32_t kind = 0; kind < kShaderPropKindCount; ++kind)
        if (position < sheet.KindEnd(kind))
            return kind;
    return kShaderPropKindCount;
}

void InitSheetWithBaseInstance(PropertySheetData& sheet, int32_t nameId, float value)
{
    sheet.Clear();
    sheet.AddProperty(kShaderPropFloat, nameId, &value, 0);
}

void CacheInstancingSupportCallback()
{
    CacheInstancingSupport();
}

void RegisterCacheCallback(void*)
{
    GetGlobalCallbacks().graphicsCapsReady.Register(&CacheInstancingSupportCallback);
}

void UnregisterCacheCallback(void*)
{
    GetGlobalCallbacks().graphicsCapsReady.Unregister(&CacheInstancingSupportCallback);
}

// The variable itself is not read; its initializer is what hands the two functions to the deferred
// static registration.
[[maybe_unused]] const int s_CacheRegistration =
    RegisterDeferredStatic(0, &RegisterCacheCallback, &UnregisterCacheCallback, 0, nullptr);
} // namespace

float EncodeInstanceLODFade(float v)
{
    if (v <= 0.0f)
        return -v;
    // The conversion cuts towards zero, so 0.3 becomes 4 and returns 0.25. The cap matters from
    // 1.0 on: 16 is lowered to 15 and returns 0.9375, which keeps positive fades below 1.
    int q = static_cast<int>(v * 16.0f);
    if (q > 15)
        q = 15;
    return float(q) * 0.0625f;
}

void CacheInstancingSupport()
{
    s_InstancingSupported = GetGraphicsCaps().hasInstancing;
}

bool GetCachedInstancingSupport()
{
    return s_InstancingSupported;
}

void InstancingLayout::Reset()
{
    maxInstances = 0;
    hasObjectToWorld = hasWorldToObject = hasLODFade = hasSpriteFlip = hasSpriteRendererColor = false;
    defaults = nullptr;
    properties.Clear();
    perInstanceCount = 0;
    perInstanceSize = 0;
}

void InstancingLayout::Build(const GpuProgramParameters* const* stages, int stageCount)
{
    // This also sets defaults to null, so a caller has to assign them again after each Build.
    Reset();
    const InstancingNames names = InstancingNames::Resolve();
    for (int s = 0; s < stageCount; ++s)
    {
        if (stages[s] == nullptr)
            continue;
        for (const ConstantBufferParameters& cb : stages[s]->constantBuffers)
        {
            if (cb.kind != kConstantBufferPerInstance)
                continue;
            for (const ValueParameter& p : cb.values)
            {
                if (p.arraySize == 0)
                    continue;
                // The smallest array limits the whole layout, because one instance index addresses
                // all of them: arrays of 500 and 250 elements give 250. Zero means that no array
                // has been seen yet.
                maxInstances = maxInstances == 0 ? p.arraySize : std::min(maxInstances, p.arraySize);
                int32_t type = kNotPerInstance;
                // This flag bit decides between matrices and the float or vector cases below, so
                // the built-in matrix names are matched only when it is set.
                if ((p.flags & 1) != 0)
                {
                    if (p.nameId == names.objectToWorld)
                        hasObjectToWorld = true;
                    else if (p.nameId == names.worldToObject)
                        hasWorldToObject = true;
                    else
                        type = kMatrix;
                }
                else if (p.nameId == names.lodFade)
                    hasLODFade = true;
                else if (p.nameId == names.spriteFlip)
                    hasSpriteFlip = true;
                else if (p.nameId == names.spriteColor)
                    hasSpriteRendererColor = true;
                else
                    type = p.colCount == 1 ? kFloat : kVector;
                // Built-in names still have kNotPerInstance here and are skipped; their flags
                // stand in for a list entry.
                if (type != kNotPerInstance)
                    properties.PushBack(Property{p.nameId, type});
            }
        }
    }
    // Without a per-instance array the layout goes back to empty, and the draw methods return
    // early on a maxInstances of 0.
    if (maxInstances == 0)
    {
        Reset();
        return;
    }
    // Duplicates have to go before counting, since two stages may declare the same property. The
    // totals are also taken before the other names are appended, so those add nothing to count or
    // size.
    SortUnique(properties);
    perInstanceCount = int32_t(properties.Size());
    for (const Property& p : properties)
        perInstanceSize += TypeSize(p.type);
    // The two arrays run in parallel and must keep the same order. A float property, a vector
    // property and the world matrices together give a count of 3 and a size of 4 + 16 + 64 = 84.
    const bool builtins[5] = {hasObjectToWorld, hasWorldToObject, hasLODFade, hasSpriteFlip, hasSpriteRendererColor};
    const int32_t sizes[5] = {64, 64, 4, 16, 16};
    for (int i = 0; i < 5; ++i)
        if (builtins[i])
        {
            ++perInstanceCount;
            perInstanceSize += sizes[i];
        }
    // Names the programs read that are not per instance.
    for (int s = 0; s < stageCount; ++s)
    {
        if (stages[s] == nullptr)
            continue;
        for (const ValueParameter& p : stages[s]->globals.values)
            properties.PushBack(Property{p.nameId, kNotPerInstance});
        for (const ConstantBufferParameters& cb : stages[s]->constantBuffers)
            if (cb.kind != kConstantBufferPerInstance)
                for (const ValueParameter& p : cb.values)
                    properties.PushBack(Property{p.nameId, kNotPerInstance});
    }
    // The per-instance entries were pushed first, so a name found in both groups keeps its
    // per-instance type. The result is sorted again for FindProperty.
    SortUnique(properties);
}

bool InstancingLayout::IsSheetInstanceable(const PropertySheetData& sheet) const
{
    // The span from the first texture to the last buffer must be empty, as such values cannot be
    // packed into the instance arrays.
    if (sheet.KindEnd(kShaderPropBuffer) != sheet.KindBegin(kShaderPropTexture))
        return false;
    for (int32_t i = 0; i < sheet.KindEnd(kShaderPropMatrix); ++i)
    {
        if (PropertySheetData::DescriptorIsArray(sheet.GetDescriptor(i)))
            return false;
        const Property* listed = FindProperty(properties, sheet.GetNameId(i));
        // Layout types are one above the sheet kinds, so kVector (2) matches kind 1. A name that
        // is not listed does no harm, but one read outside the instance arrays would need a
        // different value per node within one draw.
        if (listed != nullptr && (listed->type == kNotPerInstance || listed->type != KindOfPosition(sheet, i) + 1))
            return false;
    }
    return true;
}

void InstancingLayout::CreateInstanceSheet(int32_t n, PropertySheetData& out) const
{
    const InstancingNames names = InstancingNames::Resolve();
    out.Clear();
    // Null values only reserve the arrays; FillInstanceProperties writes the elements later.
    // Subtracting 1 turns the layout type into the sheet kind.
    for (const Property& p : properties)
        if (p.type != kNotPerInstance)
            out.AddProperty(p.type - 1, p.nameId, nullptr, n);
    if (hasLODFade)
        out.AddProperty(kShaderPropFloat, names.lodFade, nullptr, n);
    // The world matrices are added right before their inverses because FillInstanceProperties
    // looks for the inverse array at the next position to fill both in one pass.
    if (hasObjectToWorld)
        out.AddProperty(kShaderPropMatrix, names.objectToWorld, nullptr, n);
    if (hasWorldToObject)
        out.AddProperty(kShaderPropMatrix, names.worldToObject, nullptr, n);
    if (hasSpriteFlip)
        out.AddProperty(kShaderPropVector, names.spriteFlip, nullptr, n);
    if (hasSpriteRendererColor)
        out.AddProperty(kShaderPropVector, names.spriteColor, nullptr, n);
}

void InstancingLayout::FillInstanceProperties(PropertySheetData& sheet, int32_t offset, const RenderNodePair* pairs,
                                              int32_t count, const InstancedNodeSource& source) const
{
    // The first node is read below, so an empty run has to leave here.
    if (count <= 0)
        return;
    const InstancingNames names = InstancingNames::Resolve();
    const PropertySheetData* first = source.GetRendererSheet(pairs[0].node);
    for (int32_t position = 0; position < sheet.KindEnd(kShaderPropMatrix); ++position)
    {
        const int32_t kind = KindOfPosition(sheet, position);
        const int32_t nameId = sheet.GetNameId(position);
        const size_t size = size_t(PropertySheetData::ElementSize(kind));
        // Start of this batch's slots within the array: for a vector at offset 3 that is 48 bytes
        // in. Nothing checks the range, so offset + count must not exceed the n given to
        // CreateInstanceSheet.
        uint8_t* out = sheet.GetMutableValue(position) + size * size_t(offset);
        if (kind == kShaderPropFloat && nameId == names.lodFade)
        {
            for (int32_t i = 0; i < count; ++i)
            {
                const float v = EncodeInstanceLODFade(source.GetLODFade(pairs[i].node));
                memcpy(out + 4 * size_t(i), &v, 4);
            }
            continue;
        }
        if (kind == kShaderPropVector && (nameId == names.spriteColor || nameId == names.spriteFlip))
        {
            for (int32_t i = 0; i < count; ++i)
            {
                // White and unflipped are set beforehand, so a node for which the source writes
                // nothing still gets usable values. A flip is stored as a sign: flipX alone gives
                // -1, 1, 0, 0.
                float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
                bool flipX = false;
                bool flipY = false;
                source.GetSpriteData(pairs[i].node, color, flipX, flipY);
                const float flip[4] = {flipX ? -1.0f : 1.0f, flipY ? -1.0f : 1.0f, 0.0f, 0.0f};
                memcpy(out + 16 * size_t(i), nameId == names.spriteColor ? color : flip, 16);
            }
            continue;
        }
        if (kind == kShaderPropMatrix && (nameId == names.objectToWorld || nameId == names.worldToObject))
        {
            // The inverse array follows the world matrices when both are read.
            const bool both = nameId == names.objectToWorld && hasWorldToObject && position + 1 < sheet.KindEnd(kind) &&
                              sheet.GetNameId(position + 1) == names.worldToObject;
            uint8_t* inverses = both ? sheet.GetMutableValue(position + 1) + 64 * size_t(offset) : nullptr;
            for (int32_t i = 0; i < count; ++i)
            {
                const Matrix4x4f& world = source.GetWorldMatrix(pairs[i].node);
                Matrix4x4f inverse;
                // The inverse is computed only when it will be written; otherwise it stays
                // uninitialised and is not read.
                if (nameId == names.worldToObject || both)
                    InvertMatrix4x4General3D(world, inverse);
                if (nameId == names.objectToWorld)
                    memcpy(out + 64 * size_t(i), &world, 64);
                else
                    memcpy(out + 64 * size_t(i), &inverse, 64);
                if (both)
                    memcpy(inverses + 64 * size_t(i), &inverse, 64);
            }
            // The inverse array at the next position is already filled, so the loop steps over it.
            if (both)
                ++position;
            continue;
        }
        // Per-renderer values are read at the offset found in the first node's sheet.
        const int32_t found = first != nullptr ? first->Find(kind, nameId) : -1;
        if (found >= 0)
        {
            // One offset serves all the nodes because SplitBatch starts a new property batch where
            // layoutHash changes. Callers that build batches another way must keep that rule, or
            // values would be read from the wrong place.
            const uint32_t valueOffset = PropertySheetData::DescriptorOffset(first->GetDescriptor(found));
            for (int32_t i = 0; i < count; ++i)
            {
                const PropertySheetData* own = source.GetRendererSheet(pairs[i].node);
                // A node without a sheet leaves its slot untouched.
                if (own != nullptr)
                    memcpy(out + size * size_t(i), own->GetValueBytes() + valueOffset, size);
            }
            continue;
        }
        // Reached when the first node does not provide the property; the whole run then shares the
        // default, or zeros when there is none.
        const int32_t fallback = defaults != nullptr ? defaults->Find(kind, nameId) : -1;
        for (int32_t i = 0; i < count; ++i)
        {
            if (fallback >= 0)
                memcpy(out + size * size_t(i), defaults->GetValue(fallback), size);
            else
                memset(out + size * size_t(i), 0, size);
        }
    }
}

namespace
{
// Splits by the property keys and a geometry test of node i against the node
// that started the current draw range.
template <typename GeometryChanged>
void SplitBatch(const InstancingNodeKeys* keys, int32_t count, int32_t maxInstances,
                DynamicArray<PropertyBatch>& propertyBatches, DynamicArray<DrawRange>& drawRanges,
                GeometryChanged geometryChangedAt)
{
    propertyBatches.Clear();
    drawRanges.Clear();
    if (count <= 0 || maxInstances <= 0)
        return;
    // s and o are the first node and first slot of the open property batch; d and b are the same
    // for the open draw range. g tells whether that range needs a newly prepared mesh, which holds
    // for the first one.
    int32_t s = 0;
    int32_t o = 0;
    int32_t d = 0;
    int32_t b = 0;
    int32_t g = 1;
    for (int32_t i = 1; i < count; ++i)
    {
        // o + i - s is the number of slots used before node i. With maxInstances 4, six nodes of
        // one mesh and a property change at node 2, the batches (start, count, offset) are 0,2,0
        // then 2,2,2 then 4,2,0, and the chunk is full at node 4.
        const bool full = o + i - s == maxInstances;
        const bool propertyChanged =
            keys[i].propertyKey != keys[s].propertyKey || keys[i].layoutHash != keys[s].layoutHash;
        const bool geometryChanged = geometryChangedAt(i, d);
        if (full || propertyChanged)
        {
            propertyBatches.PushBack(PropertyBatch{s, i - s, o});
            o = full ? 0 : o + (i - s);
            s = i;
        }
        // A full chunk closes both lists at the same node and restarts both slots at 0. Ranges are
        // never empty, so a baseInstance of 0 occurs only at the start of a chunk, which DrawBatch
        // depends on.
        if (full || geometryChanged)
        {
            drawRanges.PushBack(DrawRange{d, i - d, b, g});
            b = full ? 0 : b + (i - d);
            d = i;
            // A range opened only because the chunk was full keeps 0, so the mesh prepared earlier
            // can be used again.
            g = geometryChanged ? 1 : 0;
        }
    }
    // The last batch and range are still open when the loop ends; with a single node they are the
    // only ones.
    propertyBatches.PushBack(PropertyBatch{s, count - s, o});
    drawRanges.PushBack(DrawRange{d, count - d, b, g});
}
} // namespace

void SplitInstancedBatch(const InstancingNodeKeys* keys, int32_t count, int32_t maxInstances,
                         DynamicArray<PropertyBatch>& propertyBatches, DynamicArray<DrawRange>& drawRanges)
{
    SplitBatch(keys, count, maxInstances, propertyBatches, drawRanges,
               [keys](int32_t i, int32_t d)
               { return keys[i].meshKey != keys[d].meshKey || keys[i].subset != keys[d].subset; });
}

void SplitInstancedSpriteBatch(const InstancingNodeKeys* keys, const SpriteGeometryKey* sprites, int32_t count,
                               int32_t maxInstances, DynamicArray<PropertyBatch>& propertyBatches,
                               DynamicArray<DrawRange>& drawRanges)
{
    SplitBatch(keys, count, maxInstances, propertyBatches, drawRanges,
               [sprites](int32_t i, int32_t d)
               {
                   if (sprites[i].indexCount != sprites[d].indexCount)
                       return true;
                   // The comparison is with the first sprite of the range, so small differences
                   // cannot add up along it. One value off by 0.001 gives about 1e-6 and splits;
                   // one off by 0.000001 gives about 1e-12 and does not.
                   float sum = 0.0f;
                   for (int k = 0; k < 4; ++k)
                   {
                       const float diff = sprites[i].geometry[k] - sprites[d].geometry[k];
                       sum += diff * diff;
                   }
                   return sum > 1e-10f;
               });
}

void InstancingLayout::DrawInstancedBatch(GfxDevice& device, InstancedNodeSource& source, const RenderNodePair* pairs,
                                          int32_t count, uint32_t channelMask) const
{
    DrawBatch(device, source, pairs, count, channelMask, false);
}

void InstancingLayout::DrawInstancedSpriteBatch(GfxDevice& device, InstancedNodeSource& source,
                                                const RenderNodePair* pairs, int32_t count, uint32_t channelMask) const
{
    DrawBatch(device, source, pairs, count, channelMask, true);
}

void InstancingLayout::DrawBatch(GfxDevice& device, InstancedNodeSource& source, const RenderNodePair* pairs,
                                 int32_t count, uint32_t channelMask, bool sprites) const
{
    if (count <= 0 || maxInstances <= 0)
        return;
    // The winding comes from the first node and holds for the whole batch. The split keys do not
    // include it, so the caller must not mix mirrored and unmirrored nodes.
    device.SetInvertedWorldWinding((source.GetTransformFlags(pairs[0].node) & 4) != 0);
    DynamicArray<InstancingNodeKeys> keys(kMemTempAlloc);
    // When the temporary memory cannot be had, the batch is not drawn.
    if (!keys.Resize(size_t(count)))
        return;
    for (int32_t i = 0; i < count; ++i)
        keys[i] = source.GetKeys(pairs[i].node);
    DynamicArray<PropertyBatch> propertyBatches(kMemTempAlloc);
    DynamicArray<DrawRange> drawRanges(kMemTempAlloc);
    if (sprites)
    {
        DynamicArray<SpriteGeometryKey> geometry(kMemTempAlloc);
        if (!geometry.Resize(size_t(count)))
            return;
        for (int32_t i = 0; i < count; ++i)
            source.GetSpriteGeometry(pairs[i].node, geometry[i]);
        SplitInstancedSpriteBatch(keys.Data(), geometry.Data(), count, maxInstances, propertyBatches, drawRanges);
    }
    else
        SplitInstancedBatch(keys.Data(), count, maxInstances, propertyBatches, drawRanges);

    const int32_t baseInstanceName = ResolveShaderPropertyName("sorvi_BaseInstanceID");
    PropertySheetData baseInstance;
    PropertySheetData chunk;
    size_t nextBatch = 0;
    InstancedDraw draw;
    bool prepared = false;
    for (const DrawRange& range : drawRanges)
    {
        // A new chunk begins, so its arrays are built and applied once; later ranges of the chunk
        // only move the base instance.
        if (range.baseInstance == 0)
        {
            const int32_t n = std::min(maxInstances, count - range.start);
            CreateInstanceSheet(n, chunk);
            // Property batches do not cross chunks, so filled reaches n exactly. With 6 nodes and
            // maxInstances 4, the first chunk takes batches until 4 slots are filled and the
            // second takes the remaining 2.
            for (int32_t filled = 0; filled < n && nextBatch < propertyBatches.Size(); ++nextBatch)
            {
                const PropertyBatch& batch = propertyBatches[nextBatch];
                FillInstanceProperties(chunk, batch.offset, pairs + batch.start, batch.count, source);
                filled += batch.count;
            }
            source.ApplySheet(device, chunk, true);
        }
        // Sprites prepare the first sprite's mesh of every range.
        if (sprites)
        {
            draw = InstancedDraw();
            prepared = source.PrepareSprite(pairs[range.start].node, draw);
        }
        else if (range.geometryChanged != 0)
        {
            draw = InstancedDraw();
            prepared = source.PrepareSubMesh(pairs[range.start].node, pairs[range.start].subset, draw);
        }
        // Skipping comes after the chunk was filled, so nextBatch stays in step and later ranges
        // of the same chunk still find their values.
        if (!prepared)
            continue;
        // The added half keeps the number intact when the float is truncated: slot 3 is passed as
        // 3.5 and gives 3 again.
        InitSheetWithBaseInstance(baseInstance, baseInstanceName, float(range.baseInstance) + 0.5f);
        source.ApplySheet(device, baseInstance, false);
        // The counts go into a copy because draw may serve the next range too.
        DrawBuffersRange drawn = draw.range;
        SetInstanceCount(drawn, uint32_t(range.count));
        SetFirstInstance(drawn, uint32_t(range.baseInstance));
        device.DrawBuffers(draw.indexBuffer, draw.streams, draw.streamCount, &drawn, 1, draw.declaration, channelMask);
    }
}

void BuildInstanceMatricesSheet(PropertySheetData& out, const Matrix4x4f* matrices, int32_t count,
                                const PropertySheetData* block)
{
    if (block != nullptr)
        out = *block;
    else
        out.Clear();
    // Set after the copy, since copying the block replaces the whole content of out.
    out.SetArray(kShaderPropMatrix, ResolveShaderPropertyName("sorvi_ObjectToWorldArray"), matrices, count);
}

namespace
{
struct InstancedProperty
{
    int32_t kind;
    int32_t nameId;
    // Position in the values, -1 when they do not provide it.
    int32_t position;
    // Number of array elements the values hold; indices from here on take the default.
    int32_t length;
};

// n elements from first of a provided array; past its end (or for a missing
// property) the default value or zero.
void AddChunkArray(PropertySheetData& sheet, const InstancedProperty& p, const PropertySheetData& values,
                   const PropertySheetData* defaults, int32_t first, int32_t n)
{
    const int32_t at = sheet.AddProperty(p.kind, p.nameId, nullptr, n);
    // A negative index means the array could not be added, and there is nothing to fill.
    if (at < 0)
        return;
    const size_t size = size_t(PropertySheetData::ElementSize(p.kind));
    uint8_t* out = sheet.GetMutableValue(at);
    const int32_t fallback = defaults != nullptr ? defaults->Find(p.kind, p.nameId) : -1;
    for (int32_t i = 0; i < n; ++i)
    {
        // With 300 elements given and first 200, slots 0 to 99 are copied and the rest take the
        // default. Without a default nothing is written, and the slot keeps what AddProperty put
        // there for null values.
        if (p.position >= 0 && first + i < p.length)
            memcpy(out + size * size_t(i), values.GetValue(p.position) + size * size_t(first + i), size);
        else if (fallback >= 0)
            memcpy(out + size * size_t(i), defaults->GetValue(fallback), size);
    }
}

// Inverts directly into the storage of the sheet. The caller passes matrices already advanced to
// the first instance of the chunk.
void AddInverseArray(PropertySheetData& sheet, int32_t nameId, const Matrix4x4f* matrices, int32_t n)
{
    const int32_t at = sheet.AddProperty(kShaderPropMatrix, nameId, nullptr, n);
    if (at < 0)
        return;
    Matrix4x4f* out = reinterpret_cast<Matrix4x4f*>(sheet.GetMutableValue(at));
    for (int32_t i = 0; i < n; ++i)
        InvertMatrix4x4General3D(matrices[i], out[i]);
}
} // namespace

void InstancingLayout::DrawInstancedMesh(GfxDevice& device, InstancedSheetApplier& applier,
                                         const PropertySheetData& values, const InstancedDraw& draw,
                                         uint32_t channelMask) const
{
    const InstancingNames names = InstancingNames::Resolve();
    const int32_t worlds = values.FindMatrixIndex(names.objectToWorld);
    // The length of the world matrix array is the instance count; without that array nothing is
    // drawn.
    const int32_t total = worlds >= 0 ? PropertySheetData::DescriptorArraySize(values.GetDescriptor(worlds)) : 0;
    if (total <= 0 || maxInstances <= 0)
        return;
    const Matrix4x4f* matrices = reinterpret_cast<const Matrix4x4f*>(values.GetValue(worlds));
    PropertySheetData baseInstance;
    // One base instance serves all chunks, because each chunk's arrays start at slot 0.
    InitSheetWithBaseInstance(baseInstance, names.baseInstanceId, 0.0f);
    applier.ApplySheet(device, baseInstance, false);

    DynamicArray<InstancedProperty> provided(kMemTempAlloc);
    DynamicArray<InstancedProperty> missing(kMemTempAlloc);
    auto classify = [&](int32_t kind, int32_t nameId)
    {
        const int32_t position = values.Find(kind, nameId);
        // The built-in matrices are not classified: the worlds are known to be present, and the
        // inverses are computed from them.
        const int32_t length =
            position >= 0 ? PropertySheetData::DescriptorArraySize(values.GetDescriptor(position)) : 0;
        (position >= 0 ? provided : missing).PushBack(InstancedProperty{kind, nameId, position, length});
    };
    for (const Property& p : properties)
        if (p.type != kNotPerInstance)
            classify(p.type - 1, p.nameId);
    if (hasLODFade)
        classify(kShaderPropFloat, names.lodFade);
    if (hasSpriteFlip)
        classify(kShaderPropVector, names.spriteFlip);
    if (hasSpriteRendererColor)
        classify(kShaderPropVector, names.spriteColor);

    if (!missing.Empty())
    {
        PropertySheetData fill;
        // Properties that the values lack are the same in each chunk, so they are applied once,
        // sized for the largest chunk: 1000 instances with maxInstances 400 need 400 elements.
        for (const InstancedProperty& p : missing)
            AddChunkArray(fill, p, values, defaults, 0, std::min(total, maxInstances));
        applier.ApplySheet(device, fill, true);
    }
    // The same 1000 instances are drawn as 400, 400 and 200.
    for (int32_t first = 0; first < total; first += maxInstances)
    {
        const int32_t n = std::min(maxInstances, total - first);
        bool longEnough = true;
        for (const InstancedProperty& p : provided)
            longEnough = longEnough && p.length >= n;
        PropertySheetData chunk;
        bool built = false;
        // The first chunk can use the given sheet as it is, world matrices included, if no
        // provided array is shorter than n. Later chunks need their elements moved to slot 0, so
        // they are copied.
        if (first == 0 && longEnough)
        {
            applier.ApplySheet(device, values, true);
            if (hasWorldToObject)
            {
                AddInverseArray(chunk, names.worldToObject, matrices, n);
                built = true;
            }
        }
        else
        {
            for (const InstancedProperty& p : provided)
                AddChunkArray(chunk, p, values, defaults, first, n);
            // The matrices need no bounds check like the other arrays, since total is their own
            // length and first + n stays within it.
            if (hasObjectToWorld)
                chunk.AddProperty(kShaderPropMatrix, names.objectToWorld, matrices + first, n);
            if (hasWorldToObject)
                AddInverseArray(chunk, names.worldToObject, matrices + first, n);
            built = true;
        }
        // The sheet stays empty when the values were applied directly and the programs read no
        // inverses.
        if (built)
            applier.ApplySheet(device, chunk, true);
        // A copy again, because the last chunk may hold fewer instances than the others.
        DrawBuffersRange range = draw.range;
        SetInstanceCount(range, uint32_t(n));
        device.DrawBuffers(draw.indexBuffer, draw.streams, draw.streamCount, &range, 1, draw.declaration, channelMask);
    }
}
