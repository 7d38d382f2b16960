/*
 * Stores mesh deformations as sparse per-vertex offsets grouped into frames, and blends them into
 * vertex data by channel weight. A channel owns a run of consecutive frames in shapes, with each
 * frame's full weight at the same index in fullWeights, and a frame owns a run of entries in
 * vertices. AddBlendShape grows these arrays and the getters read them back. Both apply functions
 * pass the channel weights through ForEachWeightedFrame, which asks SelectBlendShapeFrames for at
 * most two frames per channel. That path takes the channel ranges as given, so data that was read
 * in goes through Validate first.
 */
#include "Runtime/Rendering/Mesh/BlendShapes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Hashing/CRC32.h"
#include "Runtime/Rendering/Mesh/Mesh.h"

namespace
{
// Offsets no longer than this count as no offset when a frame is stored.
constexpr float kMinDelta = 0.00001f;
// Weights up to and including this one have no effect, both for a whole channel and for a single
// selected frame.
constexpr float kMinWeight = 0.0001f;

float Length(const Vector3f& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// Goes through memcpy because p points into raw vertex bytes and need not be aligned for float.
// The attribute there has to be three 32-bit floats.
void AddScaled(uint8_t* p, const Vector3f& delta, float f)
{
    float v[3];
    memcpy(v, p, sizeof(v));
    v[0] += delta.x * f;
    v[1] += delta.y * f;
    v[2] += delta.z * f;
    memcpy(p, v, sizeof(v));
}

bool CheckShape(const BlendShapeData& data, int shapeIndex, String& error)
{
    if (shapeIndex < 0 || static_cast<size_t>(shapeIndex) >= data.channels.size())
    {
        error = "Blend shape index out of range.";
        return false;
    }
    return true;
}

// The shape index is checked first because the frame count is read from that channel. frameIndex
// counts from the channel's own first frame, not from the start of shapes.
bool CheckFrame(const BlendShapeData& data, int shapeIndex, int frameIndex, String& error)
{
    if (!CheckShape(data, shapeIndex, error))
        return false;
    if (frameIndex < 0 || frameIndex >= data.channels[static_cast<size_t>(shapeIndex)].frameCount)
    {
        error = "Blend shape frame index out of range.";
        return false;
    }
    return true;
}

// Adds one frame, scaled by f, on top of what dest already holds, so several frames accumulate.
// Normals need an offset in dest and normals in the frame. Tangents need all of that plus the same
// for tangents, so a layout without normals gets no tangents either.
void ApplyFrame(const BlendShapeData& data, const MeshBlendShape& shape, float f, const BlendShapeVertexLayout& dest)
{
    const bool destNormals = dest.normalOffset >= 0;
    const bool full = destNormals && dest.tangentOffset >= 0 && shape.hasNormals && shape.hasTangents;
    const bool normals = destNormals && shape.hasNormals;
    for (uint32_t i = 0; i < shape.vertexCount; ++i)
    {
        const BlendShapeVertex& offset = data.vertices[shape.firstVertex + i];
        if (offset.index >= dest.vertexCount)
            continue;
        uint8_t* vertex = dest.vertices + size_t(offset.index) * dest.stride;
        AddScaled(vertex, offset.vertex, f);
        if (normals)
            AddScaled(vertex + dest.normalOffset, offset.normal, f);
        if (full)
            AddScaled(vertex + dest.tangentOffset, offset.tangent, f);
    }
}
} // namespace

void BlendShapeData::Clear()
{
    vertices.ClearDealloc();
    shapes.ClearDealloc();
    fullWeights.ClearDealloc();
    channels.clear();
    channels.shrink_to_fit();
}

// One malformed frame, or shapes and fullWeights of different sizes, clears framesOk and with it
// drops every channel. Otherwise each channel is judged by its own frame range and weights.
int BlendShapeData::Validate(uint32_t vertexCount)
{
    // Frames, entries and weights that a channel refers to must exist and be
    // sane; a channel that fails is dropped, its frames stay unused.
    bool framesOk = shapes.Size() == fullWeights.Size();
    for (const MeshBlendShape& shape : shapes)
    {
        // The start is compared first so that the subtraction cannot wrap around. With 10 entries
        // stored, a start of 8 and a count of 3 fails because 3 exceeds 10 - 8 = 2.
        if (shape.firstVertex > vertices.Size() || shape.vertexCount > vertices.Size() - shape.firstVertex)
            framesOk = false;
        else
            for (uint32_t i = 0; i < shape.vertexCount; ++i)
                if (vertices[shape.firstVertex + i].index >= vertexCount)
                    framesOk = false;
    }
    int dropped = 0;
    for (size_t c = 0; c < channels.size();)
    {
        const MeshBlendShapeChannel& channel = channels[c];
        bool ok = framesOk && channel.frameIndex >= 0 && channel.frameCount > 0 &&
                  static_cast<size_t>(channel.frameIndex) <= shapes.Size() &&
                  static_cast<size_t>(channel.frameCount) <= shapes.Size() - static_cast<size_t>(channel.frameIndex);
        // Full weights must rise strictly, since SelectBlendShapeFrames divides by the difference
        // between neighbours. The first must not be zero because it is a divisor there too.
        // Testing ok first keeps these reads inside fullWeights.
        for (int k = 1; ok && k < channel.frameCount; ++k)
            ok = fullWeights[static_cast<size_t>(channel.frameIndex + k)] >
                 fullWeights[static_cast<size_t>(channel.frameIndex + k - 1)];
        if (ok && !(fullWeights[static_cast<size_t>(channel.frameIndex)] != 0.0f))
            ok = false;
        if (ok)
        {
            ++c;
            continue;
        }
        ErrorString(FormatString("Blend shape channel '%s' is corrupt and was removed", channel.name.CStr()));
        // After an erase c stays put, because the next channel moves into its place.
        channels.erase(channels.begin() + static_cast<ptrdiff_t>(c));
        ++dropped;
    }
    return dropped;
}

// Checks array sizes, name and weight, then writes the frame into the slot just after the last
// channel's frames. A name that matches the last channel extends it and a new name starts a
// channel. A name that matches an earlier channel is refused, because its frames could not stay
// consecutive.
bool AddBlendShape(Mesh& mesh, const char* name, float weight, const Vector3f* deltaVertices, size_t vertexCount,
                   const Vector3f* deltaNormals, size_t normalCount, const Vector3f* deltaTangents, size_t tangentCount,
                   String& error)
{
    const size_t meshVertices = mesh.GetVertexCount();
    if (deltaVertices == nullptr || vertexCount != meshVertices || (deltaNormals && normalCount != meshVertices) ||
        (deltaTangents && tangentCount != meshVertices))
    {
        error = "AddBlendShape() input arrays size must match mesh vertex count";
        return false;
    }
    BlendShapeData& data = mesh.GetBlendShapeDataForWriting();
    const char* safeName = name != nullptr ? name : "";
    size_t channelIndex = data.channels.size();
    for (size_t c = 0; c < data.channels.size(); ++c)
        if (strcmp(data.channels[c].name.CStr(), safeName) == 0)
            channelIndex = c;
    size_t slot = 0;
    const bool existing = channelIndex < data.channels.size();
    if (existing)
    {
        if (channelIndex + 1 != data.channels.size())
        {
            error = "Blend shape name already exists";
            return false;
        }
        const MeshBlendShapeChannel& last = data.channels.back();
        slot = static_cast<size_t>(last.frameIndex + last.frameCount);
        // The negated comparison refuses a NaN weight as well as one that does not rise.
        if (!(weight > data.fullWeights[slot - 1]))
        {
            error = "Blend shape frame weight must be greather than previous frame weight";
            return false;
        }
    }
    else if (!data.channels.empty())
    {
        const MeshBlendShapeChannel& last = data.channels.back();
        slot = static_cast<size_t>(last.frameIndex + last.frameCount);
    }
    // Slots past the last channel's frames are free, so this may cut leftovers away as well as
    // grow the arrays. With one channel on frames 0 and 1 and another on frame 2, a new channel
    // gets slot 3 and both arrays end up with four elements.
    if (!data.shapes.Resize(slot + 1) || !data.fullWeights.Resize(slot + 1))
        return false;
    // The reference stays valid through the loop because the loop grows vertices, not shapes.
    MeshBlendShape& frame = data.shapes[slot];
    frame = MeshBlendShape();
    frame.firstVertex = static_cast<uint32_t>(data.vertices.Size());
    for (size_t i = 0; i < meshVertices; ++i)
    {
        // A vertex gets an entry only if at least one of its offsets is longer than kMinDelta, and
        // one such normal or tangent sets the flag for the whole frame. Counting i upwards leaves
        // the entries sorted by index, which the binary search in ApplyBlendShapesToBlocks depends
        // on.
        const bool normal = deltaNormals != nullptr && Length(deltaNormals[i]) > kMinDelta;
        const bool tangent = deltaTangents != nullptr && Length(deltaTangents[i]) > kMinDelta;
        frame.hasNormals |= normal;
        frame.hasTangents |= tangent;
        if (Length(deltaVertices[i]) > kMinDelta || normal || tangent)
        {
            BlendShapeVertex entry;
            entry.vertex = deltaVertices[i];
            entry.normal = normal ? deltaNormals[i] : Vector3f();
            entry.tangent = tangent ? deltaTangents[i] : Vector3f();
            entry.index = static_cast<uint32_t>(i);
            data.vertices.PushBack(entry);
        }
    }
    frame.vertexCount = static_cast<uint32_t>(data.vertices.Size() - frame.firstVertex);
    data.fullWeights[slot] = weight;
    if (!existing)
    {
        data.channels.emplace_back();
        data.channels.back().frameIndex = static_cast<int32_t>(slot);
    }
    MeshBlendShapeChannel& channel = data.channels[existing ? channelIndex : data.channels.size() - 1];
    channel.name.Assign(safeName, kMemGeometry);
    channel.nameHash = ComputeCRC32OfString(safeName);
    channel.frameCount = existing ? channel.frameCount + 1 : 1;
    return true;
}

bool GetBlendShapeName(const BlendShapeData& data, int shapeIndex, const char*& name, String& error)
{
    if (!CheckShape(data, shapeIndex, error))
        return false;
    name = data.channels[static_cast<size_t>(shapeIndex)].name.CStr();
    return true;
}

// Returns the first match, or -1 for an unknown or null name.
int GetBlendShapeIndex(const BlendShapeData& data, const char* name)
{
    for (size_t c = 0; c < data.channels.size(); ++c)
        if (name != nullptr && strcmp(data.channels[c].name.CStr(), name) == 0)
            return static_cast<int>(c);
    return -1;
}

bool GetBlendShapeFrameCount(const BlendShapeData& data, int shapeIndex, int& count, String& error)
{
    if (!CheckShape(data, shapeIndex, error))
        return false;
    count = data.channels[static_cast<size_t>(shapeIndex)].frameCount;
    return true;
}

bool GetBlendShapeFrameWeight(const BlendShapeData& data, int shapeIndex, int frameIndex, float& weight, String& error)
{
    if (!CheckFrame(data, shapeIndex, frameIndex, error))
        return false;
    weight =
        data.fullWeights[static_cast<size_t>(data.channels[static_cast<size_t>(shapeIndex)].frameIndex + frameIndex)];
    return true;
}

bool GetBlendShapeFrameVertices(const Mesh& mesh, int shapeIndex, int frameIndex, Vector3f* deltaVertices,
                                size_t vertexCount, Vector3f* deltaNormals, size_t normalCount, Vector3f* deltaTangents,
                                size_t tangentCount, String& error)
{
    const BlendShapeData& data = mesh.GetBlendShapeData();
    if (!CheckFrame(data, shapeIndex, frameIndex, error))
        return false;
    const size_t n = mesh.GetVertexCount();
    if (deltaVertices == nullptr || vertexCount != n || (deltaNormals && normalCount != n) ||
        (deltaTangents && tangentCount != n))
    {
        error = "GetBlendShapeFrameVertices() output arrays size must match mesh vertex count";
        return false;
    }
    // The frame is sparse, so the outputs are reset first: the second loop does not visit vertices
    // without an entry.
    for (size_t i = 0; i < n; ++i)
    {
        deltaVertices[i] = Vector3f();
        if (deltaNormals)
            deltaNormals[i] = Vector3f();
        if (deltaTangents)
            deltaTangents[i] = Vector3f();
    }
    const MeshBlendShape& shape =
        data.shapes[static_cast<size_t>(data.channels[static_cast<size_t>(shapeIndex)].frameIndex + frameIndex)];
    for (uint32_t i = 0; i < shape.vertexCount; ++i)
    {
        const BlendShapeVertex& entry = data.vertices[shape.firstVertex + i];
        if (entry.index >= n)
            continue;
        deltaVertices[entry.index] = entry.vertex;
        if (deltaNormals && shape.hasNormals)
            deltaNormals[entry.index] = entry.normal;
        if (deltaTangents && shape.hasTangents)
            deltaTangents[entry.index] = entry.tangent;
    }
    return true;
}

// Below the first full weight, or with a single frame, that frame alone is scaled in proportion:
// 25 against a full weight of 50 gives 0.5. Otherwise the result is two neighbouring frames whose
// weights add up to 1.
int SelectBlendShapeFrames(const BlendShapeData& data, int channelIndex, float weight, int frames[2], float weights[2])
{
    if (weight <= kMinWeight)
        return 0;
    const MeshBlendShapeChannel& channel = data.channels[static_cast<size_t>(channelIndex)];
    const float* full = data.fullWeights.Data() + channel.frameIndex;
    if (weight < full[0] || channel.frameCount == 1)
    {
        frames[0] = channel.frameIndex;
        weights[0] = weight / full[0];
        return 1;
    }
    int k = 0;
    // Stops at the last pair at the latest, so k + 1 stays within the channel. With full weights
    // 30, 60 and 100, a weight of 80 stops at k = 1 and h is 20 / 40 = 0.5. A weight of 120 stops
    // there too with h = 1.5, giving -0.5 and 1.5; ForEachWeightedFrame then drops the first and
    // clamps the second to 1.
    while (k < channel.frameCount - 2 && !(weight <= full[k + 1]))
        ++k;
    const float h = (weight - full[k]) / (full[k + 1] - full[k]);
    frames[0] = channel.frameIndex + k;
    weights[0] = 1.0f - h;
    frames[1] = channel.frameIndex + k + 1;
    weights[1] = h;
    return 2;
}

namespace
{
// Calls apply(frame, weight) for every frame the channel weights select,
// with weights above the threshold and clamped to 1.
template <class Apply>
void ForEachWeightedFrame(const BlendShapeData& data, const float* weights, size_t weightCount, Apply apply)
{
    // Channels without a weight and weights without a channel are ignored.
    const size_t count = std::min(weightCount, data.channels.size());
    for (size_t c = 0; c < count; ++c)
    {
        int frames[2];
        float frameWeights[2];
        const int n = SelectBlendShapeFrames(data, static_cast<int>(c), weights[c], frames, frameWeights);
        for (int i = 0; i < n; ++i)
            if (frameWeights[i] > kMinWeight)
                apply(data.shapes[static_cast<size_t>(frames[i])], std::min(frameWeights[i], 1.0f));
    }
}
} // namespace

// Starting from the source on each call keeps earlier results from adding up. The source needs the
// same stride and vertex count as dest, and the two must not overlap because of the memcpy.
void ApplyBlendShapes(const BlendShapeData& data, const uint8_t* sourceVertices, const BlendShapeVertexLayout& dest,
                      const float* weights, size_t weightCount)
{
    memcpy(dest.vertices, sourceVertices, size_t(dest.stride) * dest.vertexCount);
    ForEachWeightedFrame(data, weights, weightCount,
                         [&](const MeshBlendShape& shape, float f) { ApplyFrame(data, shape, f, dest); });
}

// Adds to whatever the blocks hold, so the caller fills in the base positions and normals
// beforehand. vertexIndices names the mesh vertex behind each lane, four per block: lane 2 of
// block 3 reads element 14.
void ApplyBlendShapesToBlocks(const BlendShapeData& data, BlendShapeBlock* blocks, size_t blockCount, bool wantNormals,
                              const float* weights, size_t weightCount, const uint32_t* vertexIndices)
{
    ForEachWeightedFrame(data, weights, weightCount,
                         [&](const MeshBlendShape& shape, float f)
                         {
                             const BlendShapeVertex* first = data.vertices.Data() + shape.firstVertex;
                             const BlendShapeVertex* last = first + shape.vertexCount;
                             for (size_t b = 0; b < blockCount; ++b)
                                 for (int lane = 0; lane < 4; ++lane)
                                 {
                                     const uint32_t index = vertexIndices[b * 4 + lane];
                                     // The search returns the first entry not below the index,
                                     // which may belong to a later vertex, so a hit is confirmed
                                     // by comparing. A lane whose vertex has no entry in this
                                     // frame keeps its values.
                                     const BlendShapeVertex* found = std::lower_bound(
                                         first, last, index,
                                         [](const BlendShapeVertex& e, uint32_t key) { return e.index < key; });
                                     if (found == last || found->index != index)
                                         continue;
                                     for (int k = 0; k < 3; ++k)
                                         blocks[b].position[k][lane] += f * found->vertex[k];
                                     if (wantNormals && shape.hasNormals)
                                         for (int k = 0; k < 3; ++k)
                                             blocks[b].normal[k][lane] += f * found->normal[k];
                                 }
                         });
}
