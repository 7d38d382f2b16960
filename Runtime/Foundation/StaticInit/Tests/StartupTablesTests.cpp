/*
 * Checks the vertex attribute names and the walk that binds them, the pixel layouts, and the
 * derived numeric constants. Expected values are mostly written out as numbers, so a changed table
 * row or a different rounding shows up as a mismatch. The tables are constant, whereas the
 * callback lists in the last test are shared with the program's start-up code, which that test has
 * to allow for.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Math/FloatConversion.h"
#include "Runtime/Foundation/StaticInit/GlobalConstants.h"
#include "Runtime/Foundation/StaticInit/PixelLayout.h"
#include "Runtime/Foundation/StaticInit/VertexAttributeNames.h"

namespace
{
// Copying the bytes gives the float's exact representation without breaking the aliasing rules, as
// a pointer cast would.
uint32_t Bits(float f)
{
    uint32_t b;
    memcpy(&b, &f, sizeof(b));
    return b;
}

// Records the binding calls in the order they arrive. Bind is static so that it can be passed as a
// plain function pointer, with the object travelling through self; the name is copied into a
// string, so it does not depend on the caller's pointer later.
struct Bindings
{
    std::vector<std::pair<uint32_t, std::string>> bound;
    static void Bind(void* self, uint32_t location, const char* name)
    {
        static_cast<Bindings*>(self)->bound.emplace_back(location, name);
    }
};

TEST(VertexAttributeNamesTest, BindWalkFollowsTableOrder)
{
    struct Case
    {
        const char* source;
        std::vector<std::pair<uint32_t, std::string>> expected;
        // One bit per channel, not per location. The first case uses locations 0, 1 and 2 but
        // channels 0, 1 and 3, which gives 0b1011. In the third case three names set two bits,
        // because both tangent names belong to channel 7.
        uint32_t mask;
    };
    const Case cases[] = {
        // Source order does not matter: locations follow the table.
        {"in vec2 in_TEXCOORD0; in vec3 in_NORMAL0; in vec4 in_POSITION0;",
         {{0, "in_POSITION0"}, {1, "in_NORMAL0"}, {2, "in_TEXCOORD0"}},
         0b1011},
        {"attribute vec4 _glesMultiTexCoord2;", {{0, "_glesMultiTexCoord2"}}, 1u << 5},
        // A plain substring test: a name in a comment still takes a location;
        // both conventions of one channel take one location each.
        {"// in_TEXCOORD1\n_glesTANGENT in_TANGENT0",
         {{0, "in_TEXCOORD1"}, {1, "_glesTANGENT"}, {2, "in_TANGENT0"}},
         (1u << 4) | (1u << 7)},
        {"void main() {}", {}, 0},
    };
    for (const Case& c : cases)
    {
        Bindings bindings;
        // Starts with all bits set, so the source without attributes passes only if the call
        // really writes 0.
        uint32_t mask = 0xFFFFFFFF;
        EXPECT_TRUE(BindVertexAttributes(c.source, 16, &Bindings::Bind, &bindings, &mask)) << c.source;
        EXPECT_EQ(bindings.bound, c.expected) << c.source;
        EXPECT_EQ(mask, c.mask) << c.source;
    }
}

// With a limit of 2 and three matching names, the first two are bound before the third is refused.
// A failed call can therefore leave bindings behind, while the mask keeps its old value of 77.
TEST(VertexAttributeNamesTest, TooManyAttributesFailsWithMessage)
{
    LogCapture log;
    Bindings bindings;
    uint32_t mask = 77;
    EXPECT_FALSE(BindVertexAttributes("in_POSITION0 in_NORMAL0 in_COLOR0", 2, &Bindings::Bind, &bindings, &mask));
    EXPECT_EQ(log.Count("Shader uses too many vertex attributes for this platform (max is 2)"), 1u);
    EXPECT_EQ(bindings.bound.size(), 2u);
    EXPECT_EQ(mask, 77u);

    // Exactly the maximum fits.
    EXPECT_TRUE(BindVertexAttributes("in_POSITION0 in_NORMAL0", 2, nullptr, nullptr, &mask));
    // The null callback shows that the mask can be computed without binding anything: channels 0
    // and 1 give 0b11.
    EXPECT_EQ(mask, 0b11u);
}

TEST(VertexAttributeNamesTest, TableHoldsEighteenNamesWithTheirChannels)
{
    const VertexAttributeName* names = GetVertexAttributeNames();
    EXPECT_TRUE(names[0].name == "_glesVertex");
    EXPECT_EQ(names[0].channel, 0u);
    EXPECT_TRUE(names[kVertexAttributeNameCount - 1].name == "in_TANGENT0");
    EXPECT_EQ(names[kVertexAttributeNameCount - 1].channel, 7u);
    // Neighbouring names form a pair for one channel, one name per convention. The step of 2 with
    // a read at i + 1 needs an even number of names.
    for (int i = 0; i < kVertexAttributeNameCount; i += 2)
        EXPECT_EQ(names[i].channel, names[i + 1].channel) << i;
}

TEST(PixelLayoutTest, PackedLayoutsDecodeTheirChannels)
{
    // 0x07E0 sets exactly the six green bits: shifted right by 5 it is 63, while red and blue
    // decode to 0, so the masks do not overlap there.
    const PixelLayout& rgb565 = GetPixelLayout(7);
    EXPECT_EQ(rgb565.isInteger, 1);
    EXPECT_EQ(rgb565.bytesPerPixel, 2u);
    EXPECT_EQ(rgb565.green.a, 6u);
    EXPECT_EQ(rgb565.green.b, 5u);
    EXPECT_EQ(DecodePackedChannel(rgb565.red, 0x07E0), 0u);
    EXPECT_EQ(DecodePackedChannel(rgb565.green, 0x07E0), 63u);
    EXPECT_EQ(DecodePackedChannel(rgb565.blue, 0x07E0), 0u);
    EXPECT_EQ(DecodePackedChannel(rgb565.red, 0xF800), 31u);

    // ARGB4444 and RGBA4444 place alpha at opposite ends.
    EXPECT_EQ(DecodePackedChannel(GetPixelLayout(2).alpha, 0xA123), 0xAu);
    // The low digit of 0xA123 is 3 and the high digit is A. Format 13 has alpha at the bottom and
    // red at the top, where format 2 has its alpha.
    EXPECT_EQ(DecodePackedChannel(GetPixelLayout(13).alpha, 0xA123), 0x3u);
    EXPECT_EQ(DecodePackedChannel(GetPixelLayout(13).red, 0xA123), 0xAu);

    // The four bytes differ, so a swapped channel cannot give the expected value by chance.
    const uint32_t pixel = 0x44332211; // bytes 11 22 33 44 in memory
    const PixelLayout& rgba32 = GetPixelLayout(5);
    EXPECT_EQ(DecodePackedChannel(rgba32.alpha, pixel), 0x11u);
    EXPECT_EQ(DecodePackedChannel(rgba32.blue, pixel), 0x44u);
    const PixelLayout& bgra32 = GetPixelLayout(14);
    EXPECT_EQ(DecodePackedChannel(bgra32.alpha, pixel), 0x44u);
    EXPECT_EQ(DecodePackedChannel(bgra32.blue, pixel), 0x11u);
    EXPECT_EQ(DecodePackedChannel(GetPixelLayout(1000).red, pixel), 0x44u);
    // Formats 3 and 8 are both 3 bytes wide with red and blue exchanged, so blue is the top byte
    // in one and the bottom byte in the other.
    EXPECT_EQ(GetPixelLayout(3).blue.c, 0xFF0000u);
    EXPECT_EQ(GetPixelLayout(8).blue.c, 0xFFu);
}

TEST(PixelLayoutTest, FormatsWithoutALayoutGetTheDefault)
{
    // Covers gaps in the table, a negative number and both neighbours of 1000. Equal addresses
    // show that these formats share one default object, not just equal contents.
    for (int format : {4, 0, 10, 12, 25, -1, 999, 1001})
    {
        const PixelLayout& layout = GetPixelLayout(format);
        EXPECT_EQ(&layout, &GetPixelLayout(4)) << format;
        EXPECT_EQ(layout.bytesPerPixel, 4u);
        EXPECT_EQ(layout.red.c, 0xFFu);
        EXPECT_EQ(layout.alpha.c, 0xFF000000u);
    }
    EXPECT_NE(&GetPixelLayout(5), &GetPixelLayout(4));
}

TEST(PixelLayoutTest, FloatAndHalfLayoutsNameComponents)
{
    const PixelLayout& rgbaHalf = GetPixelLayout(17);
    EXPECT_EQ(rgbaHalf.isHalf, 1);
    EXPECT_EQ(rgbaHalf.isInteger, 0);
    EXPECT_EQ(rgbaHalf.bytesPerPixel, 8u);
    EXPECT_EQ(rgbaHalf.alpha.b, 3u);
    // Component 3 has the bit 1 << 3, which is 8.
    EXPECT_EQ(rgbaHalf.alpha.c, 8u);
    EXPECT_EQ(rgbaHalf.red.c, 1u);
    const PixelLayout& rgFloat = GetPixelLayout(19);
    EXPECT_EQ(rgFloat.isFloat, 1);
    EXPECT_EQ(rgFloat.green.a, 1u);
    // A two-component format leaves blue and alpha as (0, 0, 0), so their present flag and bit are
    // both 0.
    EXPECT_EQ(rgFloat.blue.a, 0u);
    EXPECT_EQ(rgFloat.alpha.c, 0u);
    // Format 6 keeps alpha first.
    EXPECT_EQ(GetPixelLayout(6).alpha.b, 0u);
    EXPECT_EQ(GetPixelLayout(6).blue.b, 3u);
    EXPECT_EQ(GetPixelLayout(23).bytesPerPixel, 12u);
    // The list has rows from the integer, float and half helpers, and format 4 for the default.
    for (int format : {1, 6, 15, 20, 1000, 4})
        EXPECT_EQ(GetPixelLayout(format).leading.c, 0u);
}

TEST(GlobalConstantsTest, DerivedValuesHaveTheirExactBits)
{
    using namespace GlobalConstants;
    // Comparing bits pins the rounding: the root becomes 0x5F7FFFFF, and halving lowers the
    // exponent by one to give 0x5EFFFFFF.
    EXPECT_EQ(Bits(kPhysicsLargestHalfExtent), 0x5EFFFFFFu);
    EXPECT_EQ(Bits(kPhysicsTolerance.z), 0x3727C5ACu);
    EXPECT_EQ(Bits(kOcclusionOneOver65535.w), 0x37800080u);
    EXPECT_EQ(kGLCacheAgeingFactor, 0.00016666667f);
    for (float f : kAudioNegativeInfinity)
    {
        EXPECT_FALSE(std::isnan(f));
        EXPECT_EQ(f, -kInfinity);
    }
    EXPECT_EQ(kPositiveInfinity3.x, kInfinity);
    EXPECT_EQ(kPositiveInfinity3.z, kInfinity);
    EXPECT_EQ(kDarkBackgroundColour.r, 0.13333334f);
    EXPECT_EQ(kDarkBackgroundColour.g, 0.17254902f);
    EXPECT_EQ(kDarkBackgroundColour.b, 0.21176471f);
    // Repeats the table's own expression with the same roundings, so exact equality can be
    // expected. Entry 7 is (-h, -h) and entry 5 is (-h, h).
    const float h = static_cast<float>(1.0 / static_cast<double>(std::sqrt(2.0f)));
    EXPECT_EQ(kParticleUnitDirections[7].x, -h);
    EXPECT_EQ(kParticleUnitDirections[5].y, h);
    // Index 61 is the last record. With too few initialisers it would be 0, so this also checks
    // that the macro fills the whole table.
    EXPECT_EQ(kD3D11DeviceTable[61].first, -1);
    EXPECT_EQ(kD3D12DeviceTable[0].second, 0u);
    EXPECT_EQ(kQuaternionSignTable[7].w, -1.0f);
    EXPECT_EQ(kOcclusionMaskYZ.x, 0);
    EXPECT_EQ(kOcclusionMaskYZ.z, -1);
    // The rendering area's start-up puts the custom render textures' queue-all
    // into their list; the others are empty.
    for (int i = 0; i < kStandaloneCallbackListCount; ++i)
    {
        if (i == kCallbacksCustomRenderTexture)
            continue;
        EXPECT_EQ(GetStandaloneCallbackList(static_cast<StandaloneCallbackList>(i)).Count(), 0);
    }
    // Accepts 0 or 1, so the test does not depend on whether the rendering start-up has run in
    // this process, but a second registration would fail it.
    EXPECT_LE(GetStandaloneCallbackList(kCallbacksCustomRenderTexture).Count(), 1);
}
} // namespace
