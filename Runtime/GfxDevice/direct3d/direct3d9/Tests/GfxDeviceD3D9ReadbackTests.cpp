// Image read-back of the 16-bit render targets the layer cannot make, on a
// native device double that holds one such target in system memory.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/GfxDeviceD3D9.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/Tests/D3D9RecordingDevice.h"

namespace
{
constexpr UINT kSize = 16;

// Render target 0 is the word surface; its read-back copy is the surface itself.
class WordTargetDevice final : public D3D9RecordingDevice
{
public:
    D3D9DescribedSurface target{D3DFMT_R5G6B5, kSize, kSize};
    HRESULT STDMETHODCALLTYPE GetRenderTarget(DWORD index, IDirect3DSurface9** out) override
    {
        *out = index == 0 ? &target : nullptr;
        return index == 0 ? S_OK : D3DERR_NOTFOUND;
    }
    HRESULT STDMETHODCALLTYPE CreateOffscreenPlainSurface(UINT, UINT, D3DFORMAT, D3DPOOL, IDirect3DSurface9** out,
                                                          void*) override
    {
        *out = &target;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetRenderTargetData(IDirect3DSurface9*, IDirect3DSurface9*) override { return S_OK; }
};

class GfxDeviceD3D9ReadbackTest : public ::testing::Test
{
protected:
    void SetUp() override { m_NativeSlot.emplace(&m_Native); }
    void TearDown() override { m_NativeSlot.reset(); }
    void Fill(uint16_t (*pixel)(UINT x, UINT row))
    {
        for (UINT row = 0; row < kSize; ++row)
            for (UINT x = 0; x < kSize; ++x)
                m_Native.target.words[row * kSize + x] = pixel(x, row);
    }

    WordTargetDevice m_Native;
    GfxDeviceD3D9 m_Device{kMemGfxDevice};

private:
    std::optional<ScopedD3D9NativeDevice> m_NativeSlot;
};

TEST_F(GfxDeviceD3D9ReadbackTest, R5G6B5ReadsTheBottomLeftCornerWithRowZeroAtTheBottomAndFullAlpha)
{
    // Red holds the row from the top, blue the column, green all ones.
    Fill([](UINT x, UINT row) { return static_cast<uint16_t>(row << 11 | 63 << 5 | x); });
    uint8_t pixels[4 * 4 * 4] = {};
    GfxImageDestination image = {pixels, 4, 4, 16, 4};
    ASSERT_TRUE(m_Device.ReadbackImage(&image, 0, 0, 4, 4, 0, 0));
    for (int row = 0; row < 4; ++row)
        for (int x = 0; x < 4; ++x)
        {
            const uint8_t* p = pixels + row * 16 + x * 4;
            // Image row 0 is the target's bottom row, 15 from the top.
            EXPECT_EQ(p[0], (15 - row) << 3) << row << "," << x;
            EXPECT_EQ(p[1], 63 << 2);
            EXPECT_EQ(p[2], x << 3);
            EXPECT_EQ(p[3], 255);
        }
}

TEST_F(GfxDeviceD3D9ReadbackTest, SixteenBitFormatsConvertIntoEveryByteLayout)
{
    // One pixel of the top row: r 1, g 2, b 3 (and the top bit for 1-5-5-5).
    const struct
    {
        D3DFORMAT format;
        uint16_t word;
        int32_t imageFormat;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {D3DFMT_R5G6B5, 1 << 11 | 2 << 5 | 3, 5, {255, 8, 8, 24}},
        {D3DFMT_R5G6B5, 1 << 11 | 2 << 5 | 3, 3, {8, 8, 24}},
        {D3DFMT_A1R5G5B5, 0x8000 | 1 << 10 | 2 << 5 | 3, 4, {8, 16, 24, 128}},
        {D3DFMT_X1R5G5B5, 1 << 10 | 2 << 5 | 3, 5, {0, 8, 16, 24}},
    };
    for (const auto& c : cases)
    {
        m_Native.target.desc.Format = c.format;
        m_Native.target.words[0] = c.word;
        uint8_t pixel[4] = {};
        GfxImageDestination image = {pixel, 1, 1, 4, c.imageFormat};
        ASSERT_TRUE(m_Device.ReadbackImage(&image, 0, kSize - 1, 1, 1, 0, 0)) << c.format;
        EXPECT_EQ(std::vector<uint8_t>(pixel, pixel + c.bytes.size()), c.bytes) << c.format << " " << c.imageFormat;
    }
}

TEST_F(GfxDeviceD3D9ReadbackTest, ScreenshotsOf16BitTargetsAreRGBAFromTheBottom)
{
    // Row 15 from the top (the bottom) holds r 1, g 2, b 3 with the top bit.
    Fill([](UINT, UINT row) { return static_cast<uint16_t>(row == 15 ? 0x8000 | 1 << 10 | 2 << 5 | 3 : 0); });
    const struct
    {
        D3DFORMAT format;
        std::vector<uint8_t> bottom;
    } cases[] = {
        {D3DFMT_A1R5G5B5, {8, 16, 24, 128}},
        // As 5-6-5 the same word reads r 16, g 34, b 3; alpha is full.
        {D3DFMT_R5G6B5, {128, 136, 24, 255}},
    };
    for (const auto& c : cases)
    {
        m_Native.target.desc.Format = c.format;
        uint8_t pixels[2 * 2 * 4] = {};
        ASSERT_TRUE(m_Device.CaptureScreenshot(0, 0, 2, 2, pixels)) << c.format;
        EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + 4), c.bottom) << c.format;
        EXPECT_EQ(pixels[8 + 3], c.format == D3DFMT_R5G6B5 ? 255 : 0) << c.format;
    }
    m_Native.target.desc.Format = D3DFMT_A16B16G16R16F;
    uint8_t pixels[4] = {};
    EXPECT_FALSE(m_Device.CaptureScreenshot(0, 0, 1, 1, pixels));
}

TEST_F(GfxDeviceD3D9ReadbackTest, OutOfBoundsAndUnconvertiblePairsAnswerFalse)
{
    LogCapture log;
    uint8_t pixels[4 * 4 * 16] = {};
    GfxImageDestination image = {pixels, 4, 4, 16, 4};
    EXPECT_FALSE(m_Device.ReadbackImage(&image, 14, 0, 4, 4, 0, 0));
    EXPECT_EQ(log.Count("Trying to read pixel out of bounds, reading (14, 0, 4, 4) from (16, 16)"), 1u);
    // 16-bit colour into floats is not a pair the device converts.
    GfxImageDestination floats = {pixels, 1, 1, 16, 20};
    EXPECT_FALSE(m_Device.ReadbackImage(&floats, 0, 0, 1, 1, 0, 0));
    EXPECT_EQ(log.Count("ReadbackImage: cannot convert render target format 23 into image format 20"), 1u);
}
} // namespace
