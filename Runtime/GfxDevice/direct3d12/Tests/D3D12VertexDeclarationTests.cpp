/*
 * Checks how a layout key becomes Direct3D 12 input elements, how skinned variants extend them and
 * how the cache shares declarations. The tests start from zeroed keys, fill a few channels and
 * compare the built elements, often as short text so that a failure shows semantic, format, slot
 * and offset at once.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/GfxDevice/direct3d12/Pipelines/D3D12VertexDeclaration.h"

namespace
{
// "POSITION0 f6 s0 o0" reads as semantic POSITION, index 0, DXGI format number 6
// (R32G32B32_FLOAT), input slot 0, byte offset 0.
std::string Describe(const D3D12_INPUT_ELEMENT_DESC& e)
{
    return std::string(e.SemanticName) + std::to_string(e.SemanticIndex) + " f" + std::to_string(e.Format) + " s" +
           std::to_string(e.InputSlot) + " o" + std::to_string(e.AlignedByteOffset);
}
} // namespace

TEST(D3D12VertexDeclarationTest, APositionOnlyLayoutStillDeclaresAllEightInputs)
{
    VertexLayoutKeyD3D12 key = {};
    // A row holds stream, offset, format and dimension, so this gives channel 0 three components
    // of format 0. The other rows keep dimension 0 and are still expected, with format number 28
    // (R8G8B8A8_UNORM) at slot 0, offset 0.
    key[0][3] = 3;
    VertexDeclarationD3D12 declaration;
    BuildVertexDeclarationD3D12(declaration, key);
    ASSERT_EQ(declaration.elements.Size(), 8u);
    EXPECT_EQ(declaration.elements.Capacity(), 8u);
    const char* expected[8] = {"POSITION0 f6 s0 o0",  "NORMAL0 f28 s0 o0",   "COLOR0 f28 s0 o0",
                               "TEXCOORD0 f28 s0 o0", "TEXCOORD1 f28 s0 o0", "TEXCOORD2 f28 s0 o0",
                               "TEXCOORD3 f28 s0 o0", "TANGENT0 f28 s0 o0"};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(Describe(declaration.elements[i]), expected[i]);
}

TEST(D3D12VertexDeclarationTest, ChannelsTakeTheirStreamOffsetAndFormat)
{
    struct ChannelCase
    {
        uint8_t format, dimension;
        DXGI_FORMAT expected;
        size_t logged;
    };
    // Two or four components of format 1 have a DXGI half-float format; one or three give
    // DXGI_FORMAT_UNKNOWN and one logged message. Three components of format 2 and two of format 3
    // still take a four-byte format.
    const ChannelCase cases[] = {
        {0, 1, DXGI_FORMAT_R32_FLOAT, 0},      {0, 4, DXGI_FORMAT_R32G32B32A32_FLOAT, 0},
        {1, 2, DXGI_FORMAT_R16G16_FLOAT, 0},   {1, 3, DXGI_FORMAT_UNKNOWN, 1},
        {1, 1, DXGI_FORMAT_UNKNOWN, 1},        {2, 3, DXGI_FORMAT_R8G8B8A8_UNORM, 0},
        {3, 2, DXGI_FORMAT_R8G8B8A8_SNORM, 0}, {1, 4, DXGI_FORMAT_R16G16B16A16_FLOAT, 0},
    };
    for (const ChannelCase& c : cases)
    {
        VertexLayoutKeyD3D12 key = {};
        key[4][0] = 2;
        key[4][1] = 24;
        key[4][2] = c.format;
        key[4][3] = c.dimension;
        LogCapture log;
        VertexDeclarationD3D12 declaration;
        BuildVertexDeclarationD3D12(declaration, key);
        EXPECT_EQ(declaration.elements[4].Format, c.expected) << int(c.format) << " " << int(c.dimension);
        EXPECT_EQ(declaration.elements[4].InputSlot, 2u);
        EXPECT_EQ(declaration.elements[4].AlignedByteOffset, 24u);
        EXPECT_EQ(log.Count("d3d12: no matching vertex declaration type!"), c.logged);
    }
}

TEST(D3D12VertexDeclarationTest, SkinnedVariantsAppendTheSkinStreamAndAreKept)
{
    VertexLayoutKeyD3D12 key = {};
    key[0][3] = 3;
    VertexDeclarationD3D12 declaration;
    BuildVertexDeclarationD3D12(declaration, key);
    struct VariantCase
    {
        int bones;
        std::vector<std::string> extra;
    };
    // The indices start where the weights end: two floats take 8 bytes, four take 16. One bone has
    // no weights, and counts 0 and 3 add nothing.
    const VariantCase cases[] = {
        {1, {"BONEINDEX0 f42 s1 o0"}},
        {2, {"BLENDWEIGHT0 f16 s1 o0", "BLENDINDICES0 f17 s1 o8"}},
        {4, {"BLENDWEIGHT0 f2 s1 o0", "BLENDINDICES0 f3 s1 o16"}},
        {0, {}},
        {3, {}},
    };
    for (const VariantCase& c : cases)
    {
        const auto variant = GetSkinnedInputElements(declaration, c.bones);
        ASSERT_EQ(variant.second, 8 + c.extra.size()) << c.bones;
        EXPECT_EQ(Describe(variant.first[0]), "POSITION0 f6 s0 o0");
        for (size_t i = 0; i < c.extra.size(); ++i)
            EXPECT_EQ(Describe(variant.first[8 + i]), c.extra[i]) << c.bones;
        // Asking again must return the same array, not a rebuilt one.
        EXPECT_EQ(GetSkinnedInputElements(declaration, c.bones).first, variant.first);
    }
    // Counts 0 and 3 are kept as entries too, hence five.
    EXPECT_EQ(declaration.skinned.size(), 5u);
}

TEST(D3D12VertexDeclarationTest, TheCacheMakesOneDeclarationPerLayout)
{
    VertexDeclarationCacheD3D12 cache;
    VertexLayoutKeyD3D12 a = {}, b = {};
    a[0][3] = 3;
    b[0][3] = 3;
    b[1][3] = 3;
    b[1][1] = 12;
    VertexDeclarationD3D12* first = cache.Get(a);
    EXPECT_EQ(cache.Get(a), first);
    EXPECT_NE(cache.Get(b), first);
    EXPECT_EQ(cache.Get(b)->elements[1].AlignedByteOffset, 12u);
}
