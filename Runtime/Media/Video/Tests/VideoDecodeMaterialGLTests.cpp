// The decode material on the OpenGL device (Mesa's llvmpipe through
// surfaceless EGL), in a child process of its own: a known 4:2:0 frame's
// planes go through "Hidden/VideoDecode" into a render texture, and the
// picture read back matches the CPU converter's.

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/Media/Video/VideoDecodeMaterial.h"
#include "Runtime/Media/Video/VideoYUVConversion.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexture.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/ScriptMapper.h"
#include "Runtime/Rendering/Shaders/Tests/ShaderTestSupport.h"
#include "Runtime/Rendering/Tests/GLChildDevice.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Tools/ShaderWriter/SampleShaders.h"

namespace
{
// With these sizes a chroma plane is 16 x 8 texels, four blocks across and two down, which uses up
// the eight pairs in Frame. A larger picture with the same block size would index past that table.
constexpr int kWidth = 32;
constexpr int kHeight = 16;
constexpr int kBlock = 4; // chroma texels of one flat chroma block

// Luma rising across and down the picture (16 to 235 and beyond, to reach
// the clamps), chroma in flat blocks of 4 x 4 texels, each block a pair of
// its own (red, blue, green and grey tints among them).
struct Frame
{
    Frame()
    {
        // Luma runs from 8 at the top left to 8 + 31 * 7 + 15 * 3 = 270 at the bottom right; min
        // holds that at 255, where the cast alone would wrap it to 14.
        for (int row = 0; row < kHeight; ++row)
            for (int x = 0; x < kWidth; ++x)
                y[size_t(row * kWidth + x)] = uint8_t(std::min(255, 8 + x * 7 + row * 3));
        const uint8_t pairs[8][2] = {{90, 240}, {128, 128}, {54, 34},   {240, 110},
                                     {16, 16},  {200, 60},  {128, 255}, {0, 128}};
        for (int row = 0; row < kHeight / 2; ++row)
            for (int x = 0; x < kWidth / 2; ++x)
            {
                // Blocks count across, then down: chroma texel x = 9, row = 5 is in block 1 * 4 +
                // 2 = 6, the pair {128, 255}, whose first value goes to u and second to v.
                const int block = (row / kBlock) * (kWidth / 2 / kBlock) + x / kBlock;
                u[size_t(row * kWidth / 2 + x)] = pairs[block][0];
                v[size_t(row * kWidth / 2 + x)] = pairs[block][1];
            }
    }
    // The CPU converter's picture.
    std::vector<uint8_t> Expected() const
    {
        std::vector<uint8_t> rgba(size_t(kWidth) * kHeight * 4);
        // The planes and the output only point into this frame and into rgba, which both outlive
        // the call. Strides are in bytes, with no padding between rows: 32 for luma, 16 for
        // chroma, 128 for the RGBA picture.
        YUV420Planes planes;
        planes.y = y.data();
        planes.yStride = kWidth;
        planes.u = u.data();
        planes.uStride = kWidth / 2;
        planes.v = v.data();
        planes.vStride = kWidth / 2;
        RGBAOutput output;
        output.width = kWidth;
        output.height = kHeight;
        output.stride = kWidth * 4;
        output.pixels = rgba.data();
        ConvertYUV420ToRGBA(planes, output);
        return rgba;
    }

    // These initializers run before the constructor's body, so its loops find the planes at full
    // size: 512 bytes of luma and 128 for each chroma plane.
    std::vector<uint8_t> y = std::vector<uint8_t>(size_t(kWidth) * kHeight);
    std::vector<uint8_t> u = std::vector<uint8_t>(size_t(kWidth) * kHeight / 4);
    std::vector<uint8_t> v = std::vector<uint8_t>(size_t(kWidth) * kHeight / 4);
};

// Puts one plane into a texture of one byte a texel. The copy takes its length from the vector,
// not from the texture, so bytes must hold exactly width * height values. The caller destroys the
// texture.
Texture2D* PlaneTexture(int width, int height, const std::vector<uint8_t>& bytes)
{
    Texture2D* texture = Object::Produce<Texture2D>();
    texture->InitTexture(width, height, kTexFormatAlpha8, 0, 1, 1);
    std::memcpy(texture->GetImageData()->GetData(), bytes.data(), bytes.size());
    texture->UploadTexture();
    return texture;
}

// Writes the bytes as decimal text, 16 and 255 as "16,255,", so that a picture can leave the child
// process as a reported value.
std::string Bytes(const std::vector<uint8_t>& bytes)
{
    std::string out;
    for (uint8_t value : bytes)
        out += std::to_string(value) + ",";
    return out;
}

// Reads back what Bytes wrote. A comma ends a number, so the one at the end adds no empty element:
// in "16,255," the reads start at 0 and 3, and the next start, 7, is the text's length.
std::vector<int> ParseBytes(const std::string& text)
{
    std::vector<int> values;
    for (size_t at = 0; at < text.size();)
    {
        const size_t comma = text.find(',', at);
        values.push_back(std::atoi(text.substr(at, comma - at).c_str()));
        // Without the npos case a last number with no comma would set the position to npos + 1,
        // which wraps to 0, and the loop would never end.
        at = comma == std::string::npos ? text.size() : comma + 1;
    }
    return values;
}

// The child's half of the comparison. The DISABLED_ prefix keeps it out of an ordinary run; the
// test below starts it by its full name and judges the values it reports.
TEST(VideoDecodeMaterialGLChild, DISABLED_Scenario)
{
    GLChildDevice gl;
    ASSERT_NE(gl.Get(), nullptr);
    GfxDevice* device = gl.Get();
    ScriptMapper* mapper = Object::Produce<ScriptMapper>();
    mapper->Reset();
    // The decode material's shader is looked up by name, so the mapper has to be in its slot, with
    // the shader added, before the conversion.
    GlobalManagerSlots::SetManager(kScriptMapperSlot, mapper);
    Shader* shader = LoadTestShader(MakeVideoDecodeShaderText());
    mapper->AddShader(*shader);

    const Frame frame;
    VideoPlaneTextures planes;
    planes.luma = PlaneTexture(kWidth, kHeight, frame.y);
    planes.firstChroma = PlaneTexture(kWidth / 2, kHeight / 2, frame.u);
    planes.secondChroma = PlaneTexture(kWidth / 2, kHeight / 2, frame.v);
    planes.kind = kVideoMediaKindWebM;
    RenderTexture* target = Object::Produce<RenderTexture>();
    target->SetWidth(kWidth);
    target->SetHeight(kHeight);
    target->OnCreatedOrLoaded(kAwakeModeDefault);

    device->BeginFrame();
    ReportGLChildValue("converted", ConvertPlanesToTexture(planes, target));
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
    GfxImageDestination image{pixels.data(), kWidth, kHeight, kWidth * 4, 4};
    // No texture is named here: the readback depends on the target the conversion left active, so
    // it comes before SetActive(nullptr).
    ReportGLChildValue("readback", device->ReadbackImage(&image, 0, 0, kWidth, kHeight, 0, 0));
    ReportGLChildValue("pixels", Bytes(pixels));
    device->EndFrame();
    // The target is destroyed below and must not still be the active one.
    RenderTexture::SetActive(nullptr);

    // The material was not made by this test and can be null, hence the check in the loop; it goes
    // before the shader it uses.
    for (Object* object : std::initializer_list<Object*>{GetVideoDecodeMaterial(), target, planes.luma,
                                                         planes.firstChroma, planes.secondChroma, shader})
        if (object != nullptr)
            DestroyObjectInstance(object);
    // Emptied first, so the slot never points to a destroyed mapper.
    GlobalManagerSlots::ClearManager(mapper);
    DestroyObjectInstance(mapper);
}

TEST(VideoDecodeMaterialGL, APlanarFrameConvertsAsTheCPUConverterDoes)
{
    const GLChildResult result =
        RunGLChildTest("VideoDecodeMaterialGLChild.DISABLED_Scenario", {"EGL_PLATFORM=surfaceless", "SORVI_GL_ARGS="});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    ASSERT_EQ(result.Get("converted"), "1") << result.output;
    ASSERT_EQ(result.Get("readback"), "1") << result.output;
    const std::vector<int> gpu = ParseBytes(result.Get("pixels"));
    // Built anew here: the frame depends on nothing outside its constructor, so it equals the one
    // the child drew.
    const std::vector<uint8_t> cpu = Frame().Expected();
    ASSERT_EQ(gpu.size(), cpu.size()) << result.output;
    // The chroma textures are sampled filtered: only pixels whose chroma
    // block surrounds them on every side are compared (the luma is read
    // texel for texel), within 2 levels.
    int compared = 0;
    for (int row = 0; row < kHeight; ++row)
        for (int x = 0; x < kWidth; ++x)
        {
            // Two pixels share a chroma texel in each direction: x = 10 reads texel 5, which is at
            // 1 in its block and is kept, while x = 8 reads texel 4, at 0, and is skipped.
            const int inBlockX = (x / 2) % kBlock, inBlockY = (row / 2) % kBlock;
            if (inBlockX == 0 || inBlockX == kBlock - 1 || inBlockY == 0 || inBlockY == kBlock - 1)
                continue;
            ++compared;
            const size_t at = size_t(row * kWidth + x) * 4;
            for (size_t c = 0; c < 4; ++c)
                EXPECT_NEAR(gpu[at + c], cpu[at + c], 2) << "pixel " << x << ", " << row << " channel " << c;
        }
    // The inner 2 x 2 of a block's 4 x 4 texels are left, a quarter: 128 of the 512 pixels. The
    // count keeps the test from passing with nothing compared.
    EXPECT_EQ(compared, kWidth * kHeight / 4);
}
} // namespace
