#include "Runtime/UserInterface/CanvasBatchGeometry.h"

#include <cmath>
#include <cstring>

#include "Runtime/Rendering/Image/ColorSpaceConversion.h"

namespace
{
// One float channel of a source mesh, looked up once per element: null base
// when absent or not stored as floats.
struct FloatChannel
{
    const uint8_t* base = nullptr;
    size_t stride = 0;
    int dimension = 0;
    uint32_t vertexCount = 0;

    FloatChannel(const VertexData& vertices, int channel)
    {
        const ChannelInfo& info = vertices.GetChannel(channel);
        const uint8_t* pointer = vertices.GetChannelPointer(channel);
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
        if (base == nullptr || vertex >= vertexCount)
        {
            std::memcpy(out, fallback, sizeof(float) * N);
            return;
        }
        const float* source = reinterpret_cast<const float*>(base + size_t(vertex) * stride);
        for (int i = 0; i < N; ++i)
            out[i] = i < dimension ? source[i] : fallback[i];
    }
};

uint8_t TintChannel(float value, float tint)
{
    float v = value * tint;
    v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    return uint8_t(v * 255.0f + 0.5f);
}

// One loop per colour flag pair so the per-vertex path does not test them.
template <bool kLinear, bool kBGRA> void TransformVertices(const CanvasBatchElement& element, CanvasVertex* out)
{
    const VertexData& source = element.meshData->vertexData;
    const Matrix4x4f& m = element.matrix;
    const float length = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
    const float s = length <= 0.000001f ? 1.0f : 1.0f / length;
    auto rotate = [&](const float* v)
    {
        return Vector3f((m[0] * v[0] + m[4] * v[1] + m[8] * v[2]) * s, (m[1] * v[0] + m[5] * v[1] + m[9] * v[2]) * s,
                        (m[2] * v[0] + m[6] * v[1] + m[10] * v[2]) * s);
    };
    static const float kZero[4] = {0, 0, 0, 0};
    static const float kNormal[3] = {0, 0, -1};
    static const float kTangent[4] = {1, 0, 0, -1};
    const uint8_t* colors = source.GetChannelPointer(kShaderChannelColor);
    const bool byteColors = colors != nullptr && source.GetChannel(kShaderChannelColor).format == kChannelFormatColor;
    const uint32_t colorStride = source.GetChannelStride(kShaderChannelColor);
    const int red = kBGRA ? 2 : 0;
    const int blue = kBGRA ? 0 : 2;
    const float tint[4] = {element.color.r, element.color.g, element.color.b, element.color.a};
    const FloatChannel positions(source, kShaderChannelPosition), normals(source, kShaderChannelNormal),
        uv0(source, kShaderChannelTexCoord0), uv1(source, kShaderChannelTexCoord1),
        tangents(source, kShaderChannelTangent);
    const uint32_t sourceCount = source.GetVertexCount();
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
        uv0.Read<2>(index, &vertex.uv0.x, kZero);
        uv1.Read<2>(index, &vertex.uv1.x, kZero);
        tangents.Read<4>(index, t, kTangent);
        const Vector3f direction = rotate(t);
        vertex.tangent = Vector4f(direction.x, direction.y, direction.z, t[3]);
    }
}

using TransformLoop = void (*)(const CanvasBatchElement&, CanvasVertex*);
const TransformLoop kTransformLoops[2][2] = {{&TransformVertices<false, false>, &TransformVertices<false, true>},
                                             {&TransformVertices<true, false>, &TransformVertices<true, true>}};
} // namespace

void CanvasBatchTransformVertices(const CanvasBatchElement& element, CanvasVertex* destination,
                                  uint32_t destinationIndex, bool linear, bool bgra)
{
    kTransformLoops[linear][bgra](element, destination + destinationIndex);
}

uint32_t WriteCanvasGeometry(const CanvasPreparationHeader& header, CanvasVertex* vertices, uint16_t* indices,
                             bool linear, bool bgra)
{
    uint32_t cursor = 0;
    uint32_t written = 0;
    for (int e = 0; e < header.elementCount; ++e)
    {
        const CanvasBatchElement& element = header.elements[e];
        if (!element.drawn)
            continue;
        CanvasBatchTransformVertices(element, vertices, cursor, linear, bgra);
        const int64_t offset = int64_t(cursor) - element.baseVertex - element.firstVertex;
        const DynamicArray<uint8_t>& source = element.meshData->indexBuffer;
        const size_t available =
            source.Size() >= element.firstIndexByte ? (source.Size() - element.firstIndexByte) / 2 : 0;
        const uint8_t* from = source.Data() + element.firstIndexByte;
        for (uint32_t i = 0; i < element.indexCount; ++i)
        {
            uint16_t index = 0;
            if (i < available)
                std::memcpy(&index, from + size_t(i) * 2, 2);
            indices[written + i] = uint16_t(int64_t(index) + offset);
        }
        cursor += element.vertexCount;
        written += element.indexCount;
    }
    return cursor;
}
