/*
 * Checks how CopyVerticesForDynamicBatch picks channels out of interleaved streams, transforms
 * positions and normals, and packs the result without gaps. TwoStreamVertices holds two known
 * vertices in a fixed layout and serves as the reference. PlacedVertices spreads the same values
 * over other layouts, and the packed bytes must come out the same each time. Requests that reach
 * past the vertex count or the data size must copy nothing and return 0.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/Core/GfxDeviceBatching.h"
#include "Runtime/GfxDevice/Core/MeshNodeBatch.h"
#include "Runtime/Rendering/Mesh/MeshDynamicBatching.h"

namespace
{
// Two vertices in two streams: position and normal in stream 0 (stride 24),
// colour bytes and one float2 texture coordinate in stream 1 (stride 12).
struct TwoStreamVertices
{
    // Six floats per vertex, position then normal. The normals point along different axes, y for
    // vertex 0 and x for vertex 1, so swapped vertices or components would show.
    float positions[2][6] = {{1, 2, 3, 0, 1, 0}, {4, 5, 6, 1, 0, 0}};
    uint8_t extra[2][12] = {};
    std::vector<uint8_t> data;
    DynamicBatchVertexSource source{};

    TwoStreamVertices()
    {
        for (int v = 0; v < 2; ++v)
        {
            const uint8_t colour[4] = {uint8_t(10 + v), 20, 30, 255};
            const float uv[2] = {0.25f * float(v + 1), 0.5f};
            memcpy(extra[v], colour, 4);
            memcpy(extra[v] + 4, uv, 8);
        }
        // The streams lie one behind the other: 2 * 24 = 48 bytes, then 2 * 12 = 24, together 72.
        data.resize(sizeof(positions) + sizeof(extra));
        memcpy(data.data(), positions, sizeof(positions));
        memcpy(data.data() + sizeof(positions), extra, sizeof(extra));
        // Each channel gives its stream, byte offset in the vertex, format and component count.
        // The texture coordinate, for example, is two floats at byte 4 of stream 1, behind the
        // four colour bytes.
        source.channels[0] = {0, 0, 0, 3};
        source.channels[1] = {0, 12, 0, 3};
        source.channels[2] = {1, 0, 2, 4};
        source.channels[3] = {1, 4, 0, 2};
        // The masks name the channels in each stream: 0x3 is channels 0 and 1, 0xC is channels 2
        // and 3. Stream 1 begins at byte 48, after the positions and normals.
        source.streams[0] = {0x3u, 0, 24};
        source.streams[1] = {0xCu, uint32_t(sizeof(positions)), 12};
        // The source points into this object's own vector, so a copy of the struct would still
        // refer to the bytes of the object it was copied from.
        source.data = data.data();
        source.vertexCount = 2;
        source.dataSize = uint32_t(data.size());
    }
};
} // namespace

TEST(MeshDynamicBatchingTest, TheStartUpInstallsTheMeshVertexCopy)
{
    EXPECT_TRUE(DynamicBatchVertexCopySeam().IsInstalled());
}

TEST(MeshDynamicBatchingTest, VerticesOfEveryStreamAreTransformedAndPacked)
{
    TwoStreamVertices mesh;
    Matrix4x4f world;
    world.SetTranslate(Vector3f(10, 20, 30));
    // Position, normal, colour word, texture coordinate: 36 bytes a vertex.
    float out[2][9];
    // Fills the output with a pattern, so a float that the copy fails to write does not pass for a
    // correct zero.
    memset(out, 0xCD, sizeof(out));
    ASSERT_EQ(CopyVerticesForDynamicBatch(&mesh.source, 0xF, reinterpret_cast<uint8_t*>(out), world, 0, 2, 0, -1), 2);
    const float expected[2][3] = {{11, 22, 33}, {14, 25, 36}};
    for (int v = 0; v < 2; ++v)
    {
        EXPECT_EQ(out[v][0], expected[v][0]) << v;
        EXPECT_EQ(out[v][1], expected[v][1]) << v;
        EXPECT_EQ(out[v][2], expected[v][2]) << v;
        // For vertex 0 this reads the normal's x and the next line its y; for vertex 1 the two
        // swap, following the stored (0, 1, 0) and (1, 0, 0).
        EXPECT_EQ(out[v][3 + v], 0.0f) << "the normal is turned, not moved";
        EXPECT_EQ(out[v][4 - v], 1.0f);
        EXPECT_EQ(memcmp(&out[v][6], mesh.extra[v], 12), 0) << "colour and texture coordinate as stored";
    }

    // Only the requested channels, and only vertices inside the data.
    float positions[3];
    // The destination has room for one position only. The copy must write from its start even
    // though it reads from vertex 1, and must leave out the channels not asked for.
    ASSERT_EQ(CopyVerticesForDynamicBatch(&mesh.source, 0x1, reinterpret_cast<uint8_t*>(positions), world, 1, 1, 0, -1),
              1);
    EXPECT_EQ(positions[0], 14.0f);
    // Starting at vertex 1, two vertices would end at 3, past the two that exist, so the whole
    // request is refused and not shortened.
    EXPECT_EQ(CopyVerticesForDynamicBatch(&mesh.source, 0xF, reinterpret_cast<uint8_t*>(out), world, 1, 2, 0, -1), 0);
    // Vertex 1 ends exactly at byte 72, so with 71 bytes its last coordinate no longer fits and
    // again nothing is copied.
    mesh.source.dataSize -= 1;
    EXPECT_EQ(CopyVerticesForDynamicBatch(&mesh.source, 0xF, reinterpret_cast<uint8_t*>(out), world, 0, 2, 0, -1), 0);
}

namespace
{
// The vertices of TwoStreamVertices laid out anew: each channel's stream and
// offset, and the strides of the two streams.
struct ChannelPlacement
{
    uint8_t stream;
    uint8_t offset;
};
struct PlacedVertices
{
    std::vector<uint8_t> data;
    DynamicBatchVertexSource source{};

    PlacedVertices(const TwoStreamVertices& from, const ChannelPlacement (&place)[4], const uint32_t (&strides)[2])
    {
        // Stream 1 follows directly after the two vertices of stream 0.
        const uint32_t streamStart[2] = {0, 2 * strides[0]};
        data.assign(2 * (strides[0] + strides[1]), 0);
        const uint8_t sizes[4] = {12, 12, 4, 8};
        for (int c = 0; c < 4; ++c)
        {
            source.channels[c] = from.source.channels[c];
            source.channels[c].stream = place[c].stream;
            source.channels[c].offset = place[c].offset;
            for (int v = 0; v < 2; ++v)
            {
                // Channels 0 and 1 are taken from the float array, three floats apart; channel 2
                // starts the extra bytes and channel 3 follows at byte 4.
                const uint8_t* value = c < 2 ? reinterpret_cast<const uint8_t*>(&from.positions[v][3 * c])
                                             : from.extra[v] + (c == 2 ? 0 : 4);
                // Stream start + vertex * stride + channel offset. With strides 24 and 12 and the
                // colour at byte 8 of stream 1, vertex 1's colour goes to 48 + 12 + 8 = 68 and
                // ends at 72, the end of the data.
                memcpy(data.data() + streamStart[place[c].stream] + v * strides[place[c].stream] + place[c].offset,
                       value, sizes[c]);
            }
            // A stream that receives no channel keeps an empty mask, as stream 1 does in the
            // layouts that put everything in stream 0.
            source.streams[place[c].stream].channelMask |= 1u << c;
        }
        for (int s = 0; s < 2; ++s)
        {
            source.streams[s].offset = streamStart[s];
            source.streams[s].stride = strides[s];
        }
        source.data = data.data();
        source.vertexCount = 2;
        source.dataSize = uint32_t(data.size());
    }
};
} // namespace

// Colours and texture coordinates are read where they lie when they follow
// each other in one stream, and gathered otherwise: either way every layout
// gives the same packed vertices.
TEST(MeshDynamicBatchingTest, EveryLayoutOfTheStoredChannelsPacksTheSameVertices)
{
    const TwoStreamVertices reference;
    Matrix4x4f world;
    world.SetTranslate(Vector3f(10, 20, 30));
    float expected[2][9];
    // The reference layout's own output is the expected result, so this test compares layouts with
    // each other and leaves checking the values to the test above.
    ASSERT_EQ(
        CopyVerticesForDynamicBatch(&reference.source, 0xF, reinterpret_cast<uint8_t*>(expected), world, 0, 2, 0, -1),
        2);
    struct Layout
    {
        const char* name;
        ChannelPlacement place[4];
        uint32_t strides[2];
    };
    // Each entry places position, normal, colour and texture coordinate, in that order. In the
    // second one the normal ends at byte 24 and the colour starts at 28, a gap that must not reach
    // the packed output.
    const Layout layouts[] = {
        {"all in one stream, in order", {{0, 0}, {0, 12}, {0, 24}, {0, 28}}, {36, 4}},
        {"all in one stream with a gap before the colour", {{0, 0}, {0, 12}, {0, 28}, {0, 32}}, {40, 4}},
        {"texture coordinate before the colour", {{0, 0}, {0, 12}, {1, 8}, {1, 0}}, {24, 12}},
        {"colour and texture coordinate apart", {{0, 0}, {0, 12}, {1, 0}, {1, 8}}, {24, 16}},
        {"colour behind the normal, coordinate alone", {{0, 0}, {0, 12}, {0, 24}, {1, 0}}, {28, 8}},
        {"position behind its normal", {{0, 12}, {0, 0}, {1, 0}, {1, 4}}, {24, 12}},
    };
    for (const Layout& layout : layouts)
    {
        const PlacedVertices placed(reference, layout.place, layout.strides);
        float out[2][9];
        memset(out, 0xCD, sizeof(out));
        ASSERT_EQ(CopyVerticesForDynamicBatch(&placed.source, 0xF, reinterpret_cast<uint8_t*>(out), world, 0, 2, 0, -1),
                  2)
            << layout.name;
        // Compares all 72 bytes, so padding copied by mistake or a channel out of order fails too.
        EXPECT_EQ(memcmp(out, expected, sizeof(out)), 0) << layout.name;
        // The second vertex alone reads from its own place.
        float second[9];
        ASSERT_EQ(
            CopyVerticesForDynamicBatch(&placed.source, 0xF, reinterpret_cast<uint8_t*>(second), world, 1, 1, 0, -1), 1)
            << layout.name;
        EXPECT_EQ(memcmp(second, expected[1], sizeof(second)), 0) << layout.name;
    }
}
