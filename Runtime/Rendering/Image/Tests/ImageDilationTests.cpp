/*
 * Checks DilateAndDownsampleImage and SwapAlphaToLast on small images whose results can be worked
 * out by hand. The fourth argument of DilateAndDownsampleImage is the number of halvings and the
 * fifth the number of dilation passes, so passing zero for one isolates the other. The result goes
 * to a separate buffer sized for the final level. A last argument other than null gives a chart
 * number per texel.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Rendering/Image/ImageDilation.h"

namespace
{
// Four bytes in r, g, b, a order without padding, so a vector of these can be passed as a plain
// byte array.
struct Texel
{
    uint8_t r, g, b, a;
};
} // namespace

TEST(ImageDilationTest, TransparentTexelsTakeTheAlphaWeightedMeanOfOpaqueNeighbours)
{
    // Two neighbours, alphas 255 and 51, reds 200 and 0: red trunc(200 / 1.2) = 166,
    // alpha trunc(1.2 / 2 x 255) = 153.
    std::vector<Texel> image = {{200, 0, 0, 255}, {0, 0, 0, 0}, {0, 0, 0, 51}};
    std::vector<Texel> out(3);
    DilateAndDownsampleImage(3, 1, reinterpret_cast<uint8_t*>(image.data()), 0, 1,
                             reinterpret_cast<uint8_t*>(out.data()), nullptr);
    EXPECT_EQ(166, out[1].r);
    EXPECT_EQ(153, out[1].a);
    EXPECT_EQ(200, out[0].r); // opaque texels stay

    // No passes, no downsamples: the output is the input.
    std::vector<Texel> same(3);
    DilateAndDownsampleImage(3, 1, reinterpret_cast<uint8_t*>(image.data()), 0, 0,
                             reinterpret_cast<uint8_t*>(same.data()), nullptr);
    EXPECT_EQ(0, memcmp(image.data(), same.data(), 12));
}

TEST(ImageDilationTest, EachPassGrowsTheFilledRegionByOneTexel)
{
    std::vector<Texel> image(7 * 7, Texel{0, 0, 0, 0});
    image[3 * 7 + 3] = {90, 60, 30, 255};
    for (int passes = 1; passes <= 2; ++passes)
    {
        std::vector<Texel> out(7 * 7);
        DilateAndDownsampleImage(7, 7, reinterpret_cast<uint8_t*>(image.data()), 0, passes,
                                 reinterpret_cast<uint8_t*>(out.data()), nullptr);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 7; ++x)
            {
                // Diagonal neighbours count, so the region is a square: 9 texels after one pass
                // and 25 after two, which still leaves a transparent border in the 7x7 image.
                const bool inside = std::abs(x - 3) <= passes && std::abs(y - 3) <= passes;
                // Alpha stays 255 at the rim of the region because transparent neighbours do not
                // enter the mean.
                EXPECT_EQ(inside ? 255 : 0, out[size_t(y) * 7 + x].a) << passes << ": " << x << ", " << y;
                if (inside)
                {
                    EXPECT_EQ(90, out[size_t(y) * 7 + x].r);
                }
            }
    }
}

TEST(ImageDilationTest, ChartMaskKeepsChartsApart)
{
    std::vector<Texel> image = {{255, 0, 0, 255}, {0, 0, 0, 0}, {0, 0, 0, 0}};
    const uint32_t charts[3] = {1, 2, 1};
    std::vector<Texel> out(3);
    DilateAndDownsampleImage(3, 1, reinterpret_cast<uint8_t*>(image.data()), 0, 1,
                             reinterpret_cast<uint8_t*>(out.data()), charts);
    EXPECT_EQ(0, out[1].a); // its only opaque neighbour is in another chart
    EXPECT_EQ(0, out[2].a); // not a neighbour of texel 0
}

TEST(ImageDilationTest, DownsamplingHalvesWithTruncatedBoxMeans)
{
    std::vector<Texel> image(4 * 4);
    for (int i = 0; i < 16; ++i)
        image[size_t(i)] = {uint8_t(i * 10), uint8_t(i), 3, 255};
    std::vector<Texel> half(2 * 2), quarter(1);
    DilateAndDownsampleImage(4, 4, reinterpret_cast<uint8_t*>(image.data()), 1, 0,
                             reinterpret_cast<uint8_t*>(half.data()), nullptr);
    EXPECT_EQ((0 + 10 + 40 + 50) / 4, half[0].r);
    // The greens of texels 2, 3, 6 and 7 sum to 18, and 18 / 4 = 4.5 is cut to 4.
    EXPECT_EQ((2 + 3 + 6 + 7) / 4, half[1].g);
    DilateAndDownsampleImage(4, 4, reinterpret_cast<uint8_t*>(image.data()), 2, 0,
                             reinterpret_cast<uint8_t*>(quarter.data()), nullptr);
    // The mean of the four 2x2 means (2, 4, 10 and 12 for green), truncated again.
    EXPECT_EQ((2 + 4 + 10 + 12) / 4, quarter[0].g);

    // Larger images use heap buffers.
    std::vector<Texel> big(40 * 40, Texel{8, 8, 8, 255}), smaller(10 * 10);
    DilateAndDownsampleImage(40, 40, reinterpret_cast<uint8_t*>(big.data()), 2, 3,
                             reinterpret_cast<uint8_t*>(smaller.data()), nullptr);
    for (const Texel& t : smaller)
        EXPECT_EQ(8, t.r);

    uint8_t pixel[4] = {1, 2, 3, 4};
    // The first byte moves to the end and the other three shift down by one.
    SwapAlphaToLast(pixel, 1, 1);
    EXPECT_EQ(0, memcmp(pixel, "\x02\x03\x04\x01", 4));
}
