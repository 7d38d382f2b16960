/*
 * Writes the canvas's final vertices and indices by transforming and tinting each drawn element's
 * mesh range and shifting its indices to match. CanvasGeometryPartStart cuts the elements into
 * ranges, and WriteCanvasGeometryElements handles one range, so several threads can fill the same
 * buffers at non-overlapping destinations. Elements must already have been generated and
 * completed, because their destinations, matrices and colours are only read here. Vertices go
 * through a quick loop when the mesh's channels cover all that is asked of them, and otherwise
 * through a loop that checks every read.
 */
#include "Runtime/UserInterface/CanvasBatchGeometry.h"

#include <cmath>
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#endif

#include <algorithm>
#include <cstring>

#include "Runtime/Rendering/Image/ColorSpaceConversion.h"
#include "Runtime/Foundation/Utilities/ProcessorFeatures.h"

namespace
{
// The channel's first byte, or null when absent: GetChannelPointer, inline
// for the per-element setup.
const uint8_t* ChannelBytes(const VertexData& vertices, int channel)
{
    const ChannelInfo& info = vertices.GetChannel(channel);
    if (vertices.GetDataPtr() == nullptr || !info.IsValid())
        return nullptr;
    // All streams share one data block, so the address is the stream's offset in the block plus
    // the channel's offset in the stream.
    return vertices.GetDataPtr() + vertices.GetStream(info.stream).offset + info.offset;
}

// One float channel of a source mesh, looked up once per element: null base
// when absent or not stored as floats.
struct FloatChannel
{
    // Stays null for a channel that cannot be used, which turns each Read into a copy of the
    // fallback; the other fields then keep their zeros.
    const uint8_t* base = nullptr;
    size_t stride = 0;
    int dimension = 0;
    uint32_t vertexCount = 0;

    FloatChannel(const VertexData& vertices, int channel)
    {
        const ChannelInfo& info = vertices.GetChannel(channel);
        const uint8_t* pointer = ChannelBytes(vertices, channel);
        if (pointer == nullptr || info.format != kChannelFormatFloat)
            return;
        base = pointer;
        stride = vertices.GetChannelStride(channel);
        dimension = info.dimension;
        vertexCount = vertices.GetVertexCount();
    }

    // The vertex's values as floats, or the fallback when absent.
    template <int N> void Read(uint32_t vertex, float* out, const float* fallback) const
    {
        // A vertex beyond the mesh also takes the fallback, so a range that overruns the mesh
        // reads nothing outside it. The fallback must hold N floats.
        if (base == nullptr || vertex >= vertexCount)
        {
            std::memcpy(out, fallback, sizeof(float) * N);
            return;
        }
        const float* source = reinterpret_cast<const float*>(base + size_t(vertex) * stride);
        // Components the channel lacks are filled singly: a two-component position with a zero
        // fallback gets z = 0, and a three-component tangent gets the fallback's w of -1.
        for (int i = 0; i < N; ++i)
            out[i] = i < dimension ? source[i] : fallback[i];
    }
};

uint8_t TintChannel(float value, float tint)
{
    // Clamping comes first because converting a float outside the byte's range is undefined.
    // Adding 0.5 makes the truncation round: 0.5 times 0.5 is 0.25, which becomes 64.25 and is
    // stored as 64.
    float v = value * tint;
    v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    return uint8_t(v * 255.0f + 0.5f);
}

// The element's 3x3 normal matrix, each entry scaled by s.
struct NormalMatrix
{
    // Three columns one after another, so m[0], m[1] and m[2] are the image of the x axis. The
    // translation is left out, as directions do not move.
    float m[9];
    float s;
    Vector3f Apply(const float* v) const
    {
        return Vector3f((m[0] * v[0] + m[3] * v[1] + m[6] * v[2]) * s, (m[1] * v[0] + m[4] * v[1] + m[7] * v[2]) * s,
                        (m[2] * v[0] + m[5] * v[1] + m[8] * v[2]) * s);
    }
};

// A channel read without checks: its values, or a fallback at stride 0.
struct PlainChannel
{
    // With stride 0 each index leads to the same address, so a fallback can be read like a real
    // channel. The vertex loop also uses the stride to tell whether normals and tangents are
    // present.
    const uint8_t* base;
    size_t stride;
    const float* At(uint32_t vertex) const { return reinterpret_cast<const float*>(base + size_t(vertex) * stride); }
};

// The element's vertices when every channel present holds at least the floats
// the canvas vertex takes and the range lies inside the mesh: no per-vertex
// checks, and the element's one colour computed once when the mesh has none.
template <bool kLinear, bool kBGRA>
bool TransformVerticesPlain(const CanvasBatchElement& element, const FloatChannel* channels, const uint8_t* colors,
                            uint32_t colorStride, const NormalMatrix& normal, const float* tint, CanvasVertex* out)
{
    // Returns false before anything is written, so the caller can start over with the checked
    // loop. The caller must have checked the colour range already, since only the float channels
    // are tested here.
    static const float kZero[4] = {0, 0, 0, 0};
    static const float kNormal[3] = {0, 0, -1};
    static const float kTangent[4] = {1, 0, 0, -1};
    // In the order of the caller's channel array: position, normal, two texture coordinates,
    // tangent. The dimensions below follow the same order, and each fallback holds at least that
    // many floats.
    const float* fallbacks[5] = {kZero, kNormal, kZero, kZero, kTangent};
    const int dimensions[5] = {3, 3, 2, 2, 4};
    PlainChannel plain[5];
    for (int c = 0; c < 5; ++c)
    {
        const FloatChannel& channel = channels[c];
        if (channel.base != nullptr && channel.dimension < dimensions[c])
            return false;
        // Summed in 64 bits so that large values cannot wrap round and pass. With 100 vertices in
        // the mesh, a range of 20 from vertex 90 ends at 110 and goes to the checked loop.
        if (channel.base != nullptr &&
            uint64_t(element.firstVertex) + element.vertexCount > uint64_t(channel.vertexCount))
            return false;
        plain[c] = channel.base != nullptr ? PlainChannel{channel.base, channel.stride}
                                           : PlainChannel{reinterpret_cast<const uint8_t*>(fallbacks[c]), 0};
    }
    // Source and destination bytes use the same order, so these positions serve both reading and
    // writing; they exist to pair each byte with its own tint component and to leave alpha out of
    // the conversion.
    const int red = kBGRA ? 2 : 0;
    const int blue = kBGRA ? 0 : 2;
    auto tinted = [&](const uint8_t* bytes, uint8_t* to)
    {
        float channel[4] = {bytes[red] / 255.0f, bytes[1] / 255.0f, bytes[blue] / 255.0f, bytes[3] / 255.0f};
        if (kLinear)
        {
            // Done before tinting, so the tint multiplies linear values. Alpha is not converted.
            for (int c = 0; c < 3; ++c)
                channel[c] = GammaToLinearSpace(channel[c]);
        }
        to[red] = TintChannel(channel[0], tint[0]);
        to[1] = TintChannel(channel[1], tint[1]);
        to[blue] = TintChannel(channel[2], tint[2]);
        to[3] = TintChannel(channel[3], tint[3]);
    };
    static const uint8_t kWhite[4] = {255, 255, 255, 255};
    uint8_t white[4];
    // A mesh without byte colours counts as white, so its one tinted colour is worked out here and
    // copied to each vertex.
    tinted(kWhite, white);
    // A channel the mesh lacks gives every vertex the same direction: turned once.
    const Vector3f fixedNormal = normal.Apply(kNormal);
    const Vector3f tangentDirection = normal.Apply(kTangent);
    const Vector4f fixedTangent(tangentDirection.x, tangentDirection.y, tangentDirection.z, kTangent[3]);
    const Matrix4x4f& m = element.matrix;
    // The first three rows of the matrix, column by column, with the translation in p[9] to p[11].
    // The sums run in double and are rounded to float only once, on storing.
    const double p[12] = {m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10], m[12], m[13], m[14]};
    for (uint32_t v = 0; v < element.vertexCount; ++v)
    {
        const uint32_t index = element.firstVertex + v;
        CanvasVertex& vertex = out[v];
        const float* position = plain[0].At(index);
        const double x = position[0], y = position[1], z = position[2];
        vertex.position =
            Vector3f(float(p[0] * x + p[3] * y + p[6] * z + p[9]), float(p[1] * x + p[4] * y + p[7] * z + p[10]),
                     float(p[2] * x + p[5] * y + p[8] * z + p[11]));
        vertex.normal = plain[1].stride != 0 ? normal.Apply(plain[1].At(index)) : fixedNormal;
        if (colors != nullptr)
            tinted(colors + size_t(index) * colorStride, vertex.color);
        else
            std::memcpy(vertex.color, white, 4);
        const float* uv0 = plain[2].At(index);
        const float* uv1 = plain[3].At(index);
        vertex.uv0 = Vector2f(uv0[0], uv0[1]);
        vertex.uv1 = Vector2f(uv1[0], uv1[1]);
        if (plain[4].stride != 0)
        {
            const float* tangent = plain[4].At(index);
            const Vector3f direction = normal.Apply(tangent);
            // Only the direction is turned; the fourth component is passed on as it was, since it
            // carries a sign and not a coordinate.
            vertex.tangent = Vector4f(direction.x, direction.y, direction.z, tangent[3]);
        }
        else
            vertex.tangent = fixedTangent;
    }
    return true;
}

// One loop per colour flag pair so the per-vertex path does not test them.
template <bool kLinear, bool kBGRA> void TransformVertices(const CanvasBatchElement& element, CanvasVertex* out)
{
    const VertexData& source = element.meshData->vertexData;
    const Matrix4x4f& m = element.matrix;
    // One factor, taken from the x column, serves all three axes: under a uniform scale of 2 it is
    // 0.5, and directions keep their length. A column of almost no length uses 1, which avoids
    // dividing by zero.
    const float length = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
    const float s = length <= 0.000001f ? 1.0f : 1.0f / length;
    const NormalMatrix normal{{m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]}, s};
    auto rotate = [&](const float* v) { return normal.Apply(v); };
    static const float kZero[4] = {0, 0, 0, 0};
    static const float kNormal[3] = {0, 0, -1};
    static const float kTangent[4] = {1, 0, 0, -1};
    const uint8_t* colors = ChannelBytes(source, kShaderChannelColor);
    // Colours stored in another format are treated as absent, because the loops read four bytes
    // per vertex.
    const bool byteColors = colors != nullptr && source.GetChannel(kShaderChannelColor).format == kChannelFormatColor;
    const uint32_t colorStride = source.GetChannelStride(kShaderChannelColor);
    const int red = kBGRA ? 2 : 0;
    const int blue = kBGRA ? 0 : 2;
    const float tint[4] = {element.color.r, element.color.g, element.color.b, element.color.a};
    const FloatChannel channels[5] = {{source, kShaderChannelPosition},
                                      {source, kShaderChannelNormal},
                                      {source, kShaderChannelTexCoord0},
                                      {source, kShaderChannelTexCoord1},
                                      {source, kShaderChannelTangent}};
    const uint32_t sourceCount = source.GetVertexCount();
    // Only byte colours have to fit the mesh here; without them white is used and there is nothing
    // to overrun.
    const bool colorsInRange = !byteColors || uint64_t(element.firstVertex) + element.vertexCount <= sourceCount;
    if (colorsInRange && TransformVerticesPlain<kLinear, kBGRA>(element, channels, byteColors ? colors : nullptr,
                                                                colorStride, normal, tint, out))
        return;
    const FloatChannel &positions = channels[0], &normals = channels[1], &uv0 = channels[2], &uv1 = channels[3],
                       &tangents = channels[4];
    // Reached when a channel is too narrow or the range passes the mesh's end. Each read is
    // checked, so vertices inside the mesh keep their values and the others get fallbacks.
    for (uint32_t v = 0; v < element.vertexCount; ++v)
    {
        const uint32_t index = element.firstVertex + v;
        CanvasVertex& vertex = out[v];
        float p[3], n[3], t[4];
        positions.Read<3>(index, p, kZero);
        vertex.position = m.MultiplyPoint3(Vector3f(p[0], p[1], p[2]));
        normals.Read<3>(index, n, kNormal);
        vertex.normal = rotate(n);
        static const uint8_t kWhite[4] = {255, 255, 255, 255};
        const uint8_t* bytes = byteColors && index < sourceCount ? colors + size_t(index) * colorStride : kWhite;
        float channel[4] = {bytes[red] / 255.0f, bytes[1] / 255.0f, bytes[blue] / 255.0f, bytes[3] / 255.0f};
        if (kLinear)
        {
            for (int c = 0; c < 3; ++c)
                channel[c] = GammaToLinearSpace(channel[c]);
        }
        vertex.color[red] = TintChannel(channel[0], tint[0]);
        vertex.color[1] = TintChannel(channel[1], tint[1]);
        vertex.color[blue] = TintChannel(channel[2], tint[2]);
        vertex.color[3] = TintChannel(channel[3], tint[3]);
        // Writes two floats from x onwards, so it relies on y following x directly in Vector2f.
        uv0.Read<2>(index, &vertex.uv0.x, kZero);
        uv1.Read<2>(index, &vertex.uv1.x, kZero);
        tangents.Read<4>(index, t, kTangent);
        const Vector3f direction = rotate(t);
        vertex.tangent = Vector4f(direction.x, direction.y, direction.z, t[3]);
    }
}

using TransformLoop = void (*)(const CanvasBatchElement&, CanvasVertex*);
// The first index is linear and the second bgra, in the order of the template arguments: [1][0] is
// linear colour with red first.
const TransformLoop kTransformLoops[2][2] = {{&TransformVertices<false, false>, &TransformVertices<false, true>},
                                             {&TransformVertices<true, false>, &TransformVertices<true, true>}};
} // namespace

// destinationIndex counts vertices, not bytes, and the destination must have room for vertexCount
// vertices from there.
void CanvasBatchTransformVertices(const CanvasBatchElement& element, CanvasVertex* destination,
                                  uint32_t destinationIndex, bool linear, bool bgra)
{
    kTransformLoops[linear][bgra](element, destination + destinationIndex);
}

bool CanPrefetchForWrite()
{
    return DetectedProcessorFeatures().prefetchw;
}

namespace
{
void WriteElementIndices(const CanvasBatchElement& element, uint16_t* indices)
{
    // Source indices count from the mesh's start, drawn ones from the draw record's base. With
    // destination 1000, base 900 and first vertex 40 the offset is 60, so source index 42 becomes
    // 102, which is buffer vertex 1002. The offset can be negative, hence the signed type.
    const int64_t offset = int64_t(element.destinationVertex) - element.baseVertex - element.firstVertex;
    const DynamicArray<uint8_t>& source = element.meshData->indexBuffer;
    // The size is compared first because an unsigned difference would wrap. A 100-byte buffer read
    // from byte 40 has 30 indices; if the element wants 36, the last 6 are filled in below.
    const size_t available = source.Size() >= element.firstIndexByte ? (source.Size() - element.firstIndexByte) / 2 : 0;
    const uint8_t* from = available > 0 ? source.Data() + element.firstIndexByte : nullptr;
    uint16_t* to = indices + element.destinationIndex;
    // Truncated to 16 bits, adding the offset's low bits is the same sum.
    const uint16_t shift = uint16_t(offset);
    const uint32_t plain = uint32_t(std::min<size_t>(available, element.indexCount));
    for (uint32_t i = 0; i < plain; ++i)
    {
        uint16_t index;
        // The source is a byte array and its start need not be aligned for 16-bit reads, so the
        // value is copied out.
        std::memcpy(&index, from + size_t(i) * 2, 2);
        to[i] = uint16_t(index + shift);
    }
    // Missing indices are written as if the source held 0. The canvas buffer was resized without
    // being initialised, so skipped entries would keep whatever was there.
    for (uint32_t i = plain; i < element.indexCount; ++i)
        to[i] = shift;
}
} // namespace

void WriteCanvasGeometryElements(const CanvasPreparationHeader& header, int first, int end, CanvasVertex* vertices,
                                 uint16_t* indices, bool linear, bool bgra)
{
    for (int e = first; e < end; ++e)
    {
        // Each element reads a mesh other threads touched last: its state a few
        // elements ahead, its vertices and indices once the state is in.
        if (e + 8 < end && header.elements[e + 8].meshData != nullptr)
        {
            // The first line holds the reference count the part drops afterwards;
            // the part reads the state up to its index buffer, not the rest.
            const MeshSharedState* mesh = header.elements[e + 8].meshData;
            PrefetchForWrite(mesh);
            PrefetchBytes(mesh, size_t(reinterpret_cast<const char*>(&mesh->indexBuffer + 1) -
                                       reinterpret_cast<const char*>(mesh)));
        }
        // The look-ahead stops at end because later elements belong to another part, which may
        // still be filling them in.
        if (e + 4 < end && header.elements[e + 4].meshData != nullptr)
        {
            const CanvasBatchElement& ahead = header.elements[e + 4];
            const VertexData& sourceVertices = ahead.meshData->vertexData;
            // A start outside the mesh is tested before the address is formed; the prefetch is
            // only a hint, so skipping it changes no result.
            if (sourceVertices.GetDataPtr() != nullptr && ahead.firstVertex < sourceVertices.GetVertexCount())
                PrefetchBytes(sourceVertices.GetDataPtr() + size_t(ahead.firstVertex) * sourceVertices.GetVertexSize(),
                              size_t(ahead.vertexCount) * sourceVertices.GetVertexSize());
            const DynamicArray<uint8_t>& sourceIndices = ahead.meshData->indexBuffer;
            if (ahead.firstIndexByte < sourceIndices.Size())
                PrefetchBytes(sourceIndices.Data() + ahead.firstIndexByte, size_t(ahead.indexCount) * 2);
        }
        const CanvasBatchElement& element = header.elements[e];
        // An undrawn element can still carry a mesh, and its destination belongs to the next drawn
        // element, so nothing may be written for it.
        if (!element.drawn)
            continue;
        CanvasBatchTransformVertices(element, vertices, element.destinationVertex, linear, bgra);
        WriteElementIndices(element, indices);
    }
}

// Gives the first element of a part; the next part's start is its end, so neighbouring parts meet
// without gap or overlap. Elements are never split: with starts 0, 1000 and 2000 out of 3000
// vertices, two parts cut at 1500, and the second begins at element 2.
int CanvasGeometryPartStart(const CanvasPreparationHeader& header, int part, int parts)
{
    if (part <= 0)
        return 0;
    // The last part runs to the element count, so undrawn elements at the tail are included and
    // their meshes get released.
    if (part >= parts)
        return header.elementCount;
    // Multiplied in 64 bits, as the vertex count times the part number may exceed 32.
    const uint32_t from = uint32_t(uint64_t(header.vertexCount) * uint64_t(part) / uint64_t(parts));
    const CanvasBatchElement* begin = header.elements;
    // Finds the first element starting at or after the cut. One large element can span several
    // cuts; those give the same index, and the parts between them are empty.
    const CanvasBatchElement* found =
        std::lower_bound(begin, begin + header.elementCount, from,
                         [](const CanvasBatchElement& element, uint32_t v) { return element.destinationVertex < v; });
    return int(found - begin);
}
