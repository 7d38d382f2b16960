/*
 * Exercises cubemaps, cube arrays, 2D arrays, volumes and sparse textures: creation limits, pixel
 * access, uploads, seam smoothing and stored forms. The fixture switches on the needed
 * capabilities and captures the log, so a test can compare each refusal with its exact message.
 * Uploads go to a capturing device, which tests replace with their own when they need tile sizes
 * or the uploaded bytes. Stored forms are written to a byte vector, altered at known offsets and
 * read into fresh objects, where a refusal shows as missing pixels.
 */
#include <cstring>
#include <memory>
#include <random>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Serialize/BinaryReadTransfer.h"
#include "Runtime/Foundation/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Foundation/Utilities/Tests/LogEntryCapture.h"
#include "Runtime/Rendering/Image/CrunchDecompression.h"
#include "Runtime/Rendering/Textures/Cubemap.h"
#include "Runtime/Rendering/Textures/CubemapArray.h"
#include "Runtime/Rendering/Textures/SparseTexture.h"
#include "Runtime/Rendering/Textures/Tests/TextureTestSupport.h"
#include "Runtime/Rendering/Textures/Texture2DArray.h"
#include "Runtime/Rendering/Textures/Texture3D.h"

namespace
{
// Engine objects end through DestroyObjectInstance, so a unique_ptr with its default delete must
// not hold them.
struct ObjectDestroyer
{
    void operator()(Object* object) const { DestroyObjectInstance(object); }
};
template <class T> using Owned = std::unique_ptr<T, ObjectDestroyer>;
template <class T> Owned<T> Make()
{
    return Owned<T>(Object::Produce<T>());
}

// Capabilities for the array kinds, restored afterwards.
class OtherTexturesTest : public TextureDeviceTest
{
protected:
    // The base set-up runs first and the capabilities are saved before any is changed; saving
    // later would make the test values the ones restored.
    void SetUp() override
    {
        TextureDeviceTest::SetUp();
        // Copies the whole structure by value, while the reference below edits the live one.
        m_Saved = GetGraphicsCaps();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.supports2DArrayTextures = true;
        caps.supportsCubemapArrayTextures = true;
        caps.has3DTexture = true;
        caps.maxTextureArraySlices = 2048;
        caps.supportsSparseTextures = 1;
    }
    void TearDown() override
    {
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.supports2DArrayTextures = m_Saved.supports2DArrayTextures;
        caps.supportsCubemapArrayTextures = m_Saved.supportsCubemapArrayTextures;
        caps.has3DTexture = m_Saved.has3DTexture;
        caps.maxTextureArraySlices = m_Saved.maxTextureArraySlices;
        caps.supportsSparseTextures = m_Saved.supportsSparseTextures;
        TextureDeviceTest::TearDown();
    }
    // Messages are kept in the order they were logged, which the tests rely on when they index
    // them.
    LogEntryCapture log;

private:
    GraphicsCaps m_Saved;
};

// An empty range also passes, so callers check the expected size before the contents.
bool AllBytesAre(const uint8_t* data, size_t size, uint8_t value)
{
    for (size_t i = 0; i < size; ++i)
        if (data[i] != value)
            return false;
    return true;
}
} // namespace

TEST_F(OtherTexturesTest, CubemapCreationChecksSquareFacesAndPowerOfTwoSupport)
{
    Owned<Cubemap> cube = Make<Cubemap>();
    EXPECT_FALSE(cube->InitTexture(64, 32, kTexFormatRGBA32, 0, 6, 1));
    // With npot at 0 a 48-texel face is refused outright; at 1 it is accepted with a single level
    // but still refused with a mip chain.
    GetGraphicsCaps().npot = 0;
    EXPECT_FALSE(cube->InitTexture(48, 48, kTexFormatRGBA32, 0, 6, 1));
    GetGraphicsCaps().npot = 1;
    EXPECT_TRUE(cube->InitTexture(48, 48, kTexFormatRGBA32, 0, 6, 1));
    EXPECT_FALSE(cube->InitTexture(48, 48, kTexFormatRGBA32, Texture2D::kFlagMipChain, 6, 6));
    const std::vector<std::string> messages = log.Messages();
    ASSERT_EQ(3u, messages.size());
    EXPECT_EQ("Cubemap faces must be square", messages[0]);
    EXPECT_EQ("NPOT Cubemaps are not supported", messages[1]);
    EXPECT_EQ("NPOT Cubemaps are not supported", messages[2]);
    // The last creation failed, so these values come from the 48-texel cube made before it: a
    // refusal leaves the earlier contents in place.
    EXPECT_EQ(6, cube->GetImageCount());
    EXPECT_EQ(kTexDimCube, cube->GetDimension());
    EXPECT_EQ(6, cube->GetDataDepth());
}

TEST_F(OtherTexturesTest, VolumeCreationChecksSizesAndTheTwoGigabyteLimit)
{
    Owned<Texture3D> volume = Make<Texture3D>();
    EXPECT_FALSE(volume->Create(2049, 4, 4, kTexFormatRGBA32, false));
    // Each side is within 2048, but 2^33 texels of 4 bytes make 2^35 bytes. That product is 0 in
    // 32 bits, so the limit has to be tested in a wider type.
    EXPECT_FALSE(volume->Create(2048, 2048, 2048, kTexFormatRGBA32, false));
    EXPECT_FALSE(volume->Create(4, 4, 4, kTexFormatDXT1, false));
    // The same level of support as for cubemaps: 3x3x3 passes without mips and fails with them.
    GetGraphicsCaps().npot = 1;
    EXPECT_TRUE(volume->Create(3, 3, 3, kTexFormatRGBA32, false));
    EXPECT_FALSE(volume->Create(3, 3, 3, kTexFormatRGBA32, true));
    const std::vector<std::string> messages = log.Messages();
    ASSERT_EQ(4u, messages.size());
    EXPECT_EQ("Texture3D has out of range width / height / depth (2049x4x4, max allowed 2048)", messages[0]);
    EXPECT_EQ("Texture3D (2048x2048x2048) is too large, currently up to 2GB is allowed", messages[1]);
    EXPECT_EQ("Texture3D does not support compressed formats (format 10)", messages[2]);
    EXPECT_EQ("NPOT Texture3D is not supported (3x3x3)", messages[3]);
}

TEST_F(OtherTexturesTest, NewArraysAndVolumesReadTheirFillBytes)
{
    Owned<Texture2DArray> array = Make<Texture2DArray>();
    ASSERT_TRUE(array->Create(8, 4, 3, kTexFormatRGBA32, true));
    // 8x4, 4x2, 2x1 and 1x1: the shorter side stops at 1 while the longer one keeps halving. One
    // slice therefore takes 172 bytes and three take 516.
    EXPECT_EQ(4, array->GetMipmapCount());
    EXPECT_EQ(uint32_t(3 * (128 + 32 + 8 + 4)), array->GetRawDataSize());
    EXPECT_TRUE(AllBytesAre(array->GetRawData(), array->GetRawDataSize(), 0xFF));

    Owned<Texture3D> volume = Make<Texture3D>();
    ASSERT_TRUE(volume->Create(4, 4, 4, kTexFormatRGBA32, true));
    // Depth halves along with width and height, giving 64, 8 and 1 texels, or 292 bytes in all.
    EXPECT_EQ(uint32_t(4 * (64 + 8 + 1)), volume->GetRawDataSize());
    // Volumes start from a different fill byte than the two array kinds.
    EXPECT_TRUE(AllBytesAre(volume->GetRawData(), volume->GetRawDataSize(), 0xCD));

    Owned<CubemapArray> cubes = Make<CubemapArray>();
    ASSERT_TRUE(cubes->InitCubemapArray(4, 4, 2, kTexFormatRGBA32, false));
    // Two cubes are twelve faces of 4x4 texels, 64 bytes each.
    EXPECT_EQ(uint32_t(12 * 64), cubes->GetRawDataSize());
    EXPECT_TRUE(AllBytesAre(cubes->GetRawData(), cubes->GetRawDataSize(), 0xFF));
}

TEST_F(OtherTexturesTest, CubeArrayCreationChecksCountsAndTheTwoGigabyteLimit)
{
    // The slice limit counts faces: 2048 / 6 rounds down to 341 cubes, and 342 cubes would need
    // 2052 slices.
    GetGraphicsCaps().maxTextureArraySlices = 2048;
    Owned<CubemapArray> cubes = Make<CubemapArray>();
    ASSERT_TRUE(cubes->InitCubemapArray(2, 2, 1, kTexFormatRGBA32, false));
    // The count of 100 is allowed, but 600 faces of 4 MiB come to about 2.5 billion bytes before
    // any mips, past the 2 GB limit.
    EXPECT_FALSE(cubes->InitCubemapArray(1024, 1024, 100, kTexFormatRGBA32, true));
    EXPECT_FALSE(cubes->InitCubemapArray(4, 4, 342, kTexFormatRGBA32, false));
    const std::vector<std::string> messages = log.Messages();
    ASSERT_EQ(2u, messages.size());
    EXPECT_EQ("TextureCubeArray is too large; only support up to 2GB sizes", messages[0]);
    EXPECT_EQ("TextureCubeArray has out of range cubemap count (got 342 max supported 341)", messages[1]);
    EXPECT_EQ(2, cubes->GetDataWidth()); // a failed creation keeps the old cubes
    // Depth is counted in faces, so one cube reads as 6.
    EXPECT_EQ(6, cubes->GetDataDepth());
}

TEST_F(OtherTexturesTest, ArrayPixelAccessChecksElementsMipsAndBufferSizes)
{
    Owned<Texture2DArray> array = Make<Texture2DArray>();
    ASSERT_TRUE(array->Create(4, 4, 2, kTexFormatRGBA32, true));
    std::vector<ColorRGBA32> colours(16, ColorRGBA32(10, 20, 30, 40));
    // Arguments are the texel count, the pixels, the element and the mip level; element 1 is the
    // last of the two.
    EXPECT_TRUE(array->SetPixels32(16, colours.data(), 1, 0));
    std::vector<ColorRGBA32> back(16);
    // Reading needs room for at least the 16 texels of the level, so 15 is refused.
    EXPECT_FALSE(array->GetPixels32(15, back.data(), 1, 0));
    EXPECT_TRUE(array->GetPixels32(16, back.data(), 1, 0));
    // The alpha of the last texel shows that the copy reached the end of the level.
    EXPECT_EQ(40, back[15].a);
    // Writing refuses a surplus too: 17 texels do not match a 4x4 level.
    EXPECT_FALSE(array->SetPixels32(17, colours.data(), 1, 0));
    // Both indices are one past the end: elements run from 0 to 1, and the levels 4x4, 2x2 and 1x1
    // from 0 to 2.
    EXPECT_FALSE(array->GetPixels32(16, back.data(), 2, 0));
    EXPECT_FALSE(array->GetPixels32(16, back.data(), 0, 3));
    const std::vector<std::string> messages = log.Messages();
    ASSERT_EQ(4u, messages.size());
    EXPECT_EQ("GetPixels32 called with insufficient pixel buffer size (15), must be at least 4x4", messages[0]);
    EXPECT_EQ("SetPixels32 called with invalid number of pixels in the array", messages[1]);
    EXPECT_EQ("Invalid Texture2DArray array element (has 2 elements, got index 2)", messages[2]);
    EXPECT_EQ("Invalid Texture2DArray mip level (has 3 mips, got mip 3)", messages[3]);

    Owned<CubemapArray> cubes = Make<CubemapArray>();
    ASSERT_TRUE(cubes->InitCubemapArray(4, 4, 1, kTexFormatRGBA32, false));
    EXPECT_TRUE(cubes->SetPixels32(16, colours.data(), 5, 0, 0));
    // Faces without mips lie 64 bytes apart, so face 5 begins at byte 320, where the red value 10
    // is expected.
    EXPECT_EQ(10, cubes->GetRawData()[5 * 64]);
    EXPECT_FALSE(cubes->SetPixels32(17, colours.data(), 5, 0, 0));
    EXPECT_TRUE(cubes->GetPixels32(16, back.data(), 5, 0, 0));
}

TEST_F(OtherTexturesTest, UploadsKeepOrFreeTheCpuPixelsByKind)
{
    Owned<Texture3D> volume = Make<Texture3D>();
    ASSERT_TRUE(volume->Create(2, 2, 2, kTexFormatRGBA32, false));
    // Readability must be dropped before Apply, since it decides whether the upload frees the CPU
    // copy. A volume then gives up its pixels, while a 2D array keeps them.
    volume->SetIsReadable(false);
    volume->Apply(false);
    EXPECT_TRUE(volume->IsUploaded());
    EXPECT_EQ(nullptr, volume->GetRawData());

    Owned<Texture2DArray> array = Make<Texture2DArray>();
    ASSERT_TRUE(array->Create(2, 2, 2, kTexFormatRGBA32, false));
    array->SetIsReadable(false);
    array->Apply(false);
    EXPECT_TRUE(array->IsUploaded());
    EXPECT_NE(nullptr, array->GetRawData());
    EXPECT_EQ(1u, device.Lines("UploadTexture3D").size());
    EXPECT_EQ(1u, device.Lines("UploadTexture2DArray").size());

    // A cube array hands the device the size of one face: the device reads
    // six of them per cube, which must stay inside the pixels.
    Owned<CubemapArray> cubes = Make<CubemapArray>();
    ASSERT_TRUE(cubes->InitCubemapArray(4, 4, 2, kTexFormatRGBA32, true));
    cubes->Apply(false);
    // Both cubes travel in a single upload; at 84 bytes a face, its twelve faces cover 1008 bytes.
    ASSERT_EQ(1u, device.cubeArrayFaceSizes.size());
    EXPECT_EQ(size_t(cubes->GetBytesPerFace()), device.cubeArrayFaceSizes[0]);
    EXPECT_EQ(84u, device.cubeArrayFaceSizes[0]); // 4x4, 2x2 and 1x1 texels of 4 bytes
}

namespace
{
// Six faces of n × n RGBA floats with reproducible contents.
struct CubeFaces
{
    // The fixed seed makes any two cubes of equal size start with identical texels, which the
    // comparison of untouched cubes relies on.
    explicit CubeFaces(int n) : size(n)
    {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> value(0.0f, 1.0f);
        for (int face = 0; face < 6; ++face)
        {
            buffers[face].resize(size_t(n) * n * 4);
            for (float& f : buffers[face])
                f = value(random);
            // The image only points into the buffer, so the buffer must not be resized afterwards.
            // A copy of this struct would still point at the texels of the original.
            faces[face] = CubeFaceFloatImage{n, n, 4, buffers[face].data()};
        }
    }
    // Rows follow one another without gaps, four floats to a texel: with n = 8, texel (7, 1)
    // starts at float 60.
    const float* At(int face, int x, int y) const { return &buffers[face][(size_t(y) * size + x) * 4]; }
    int size;
    std::vector<float> buffers[6];
    CubeFaceFloatImage faces[6];
};
} // namespace

TEST(CubeSeamTest, OneTexelFacesTakeTheAverageOfAllSix)
{
    CubeFaces cube(1);
    // Averaged before the call, because smoothing rewrites the faces in place.
    float expected[4] = {};
    for (int face = 0; face < 6; ++face)
        for (int c = 0; c < 4; ++c)
            expected[c] += cube.At(face, 0, 0)[c] / 6.0f;
    SmoothCubeSeams(cube.faces, kCubeSeamPullSmooth, 1);
    for (int face = 0; face < 6; ++face)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(expected[c], cube.At(face, 0, 0)[c], 1e-6f);
}

TEST(CubeSeamTest, PairedSeamTexelsAgreeAfterSmoothing)
{
    // Left edge of +X meets the right edge of +Z walking the same way; the top
    // edge of +Y meets the top edge of -Z walking against it.
    CubeFaces cube(8);
    SmoothCubeSeams(cube.faces, kCubeSeamPullSmooth, 3);
    // Runs from 1 to 6 because texels 0 and 7 are corners, shared by three faces instead of two.
    for (int i = 1; i <= 6; ++i)
    {
        EXPECT_FLOAT_EQ(cube.At(0, 0, i)[0], cube.At(4, 7, i)[0]);
        // Walking against each other pairs i with 7 - i: texel 1 on +Y meets texel 6 on -Z.
        EXPECT_FLOAT_EQ(cube.At(2, i, 0)[1], cube.At(5, 7 - i, 0)[1]);
        EXPECT_FLOAT_EQ(cube.At(0, 7, i)[2], cube.At(5, 0, i)[2]);
    }
    // Cube corner 7 (+,+,+) is shared by +X upper-left, +Y lower-right and +Z upper-right.
    EXPECT_FLOAT_EQ(cube.At(0, 0, 0)[3], cube.At(2, 7, 7)[3]);
    EXPECT_FLOAT_EQ(cube.At(0, 0, 0)[3], cube.At(4, 7, 0)[3]);

    // Equal starting texels are smoothed once with no mode and once with a width of 0. A change
    // made by only one of the calls would make the buffers differ.
    CubeFaces untouched(8), copy(8);
    SmoothCubeSeams(untouched.faces, kCubeSeamNone, 3);
    SmoothCubeSeams(copy.faces, kCubeSeamPullSmooth, 0);
    for (int face = 0; face < 6; ++face)
        EXPECT_EQ(untouched.buffers[face], copy.buffers[face]);
}

TEST_F(OtherTexturesTest, SmoothEdgesLeavesSingleMipsAloneAndReachesTheLastLevel)
{
    Owned<Cubemap> flat = Make<Cubemap>();
    ASSERT_TRUE(flat->InitTexture(4, 4, kTexFormatRGBA32, 0, 6, 1));
    // Different reds on neighbouring faces give smoothing something to change, so unchanged bytes
    // really mean it did nothing.
    for (int face = 0; face < 6; ++face)
        flat->SetPixel(face, 0, 0, ColorRGBA(face / 6.0f, 0, 0, 1));
    // GetImageSize covers one face, hence the factor of six for the whole snapshot.
    std::vector<uint8_t> before(flat->GetImageData()->GetData(),
                                flat->GetImageData()->GetData() + 6 * flat->GetImageData()->GetImageSize());
    flat->SmoothEdges(2);
    EXPECT_EQ(0, std::memcmp(before.data(), flat->GetImageData()->GetData(), before.size()));

    Owned<Cubemap> cube = Make<Cubemap>();
    ASSERT_TRUE(cube->InitTexture(4, 4, kTexFormatRGBA32, Texture2D::kFlagMipChain, 6, -1));
    ASSERT_EQ(3, cube->GetMipmapCount());
    // Level 2 of a 4-texel cube is 1x1, so each face's red is one byte: 0, 30, 60 up to 150.
    for (int face = 0; face < 6; ++face)
        cube->GetImageData()->GetLevelData(face, 2)[0] = uint8_t(face * 30);
    before.assign(cube->GetImageData()->GetData(),
                  cube->GetImageData()->GetData() + 6 * cube->GetImageData()->GetImageSize());
    // A width of 0 must leave even a full mip chain untouched; the next call, with 1, uses the
    // same data.
    cube->SmoothEdges(0);
    EXPECT_EQ(0, std::memcmp(before.data(), cube->GetImageData()->GetData(), before.size()));
    cube->SmoothEdges(1);
    // One-texel faces take the average of all six, as in the seam test above; the tolerance of 1
    // allows for rounding to bytes.
    for (int face = 0; face < 6; ++face)
        EXPECT_NEAR(75, cube->GetImageData()->GetLevelData(face, 2)[0], 1); // (0 + 30 + ... + 150) / 6
}

TEST_F(OtherTexturesTest, SparseTilesAreCheckedAgainstTheTopLevelGrid)
{
    // Reports tiles of 128x128 texels, which gives the 256x256 texture below a grid of 2x2 tiles
    // at its top level.
    struct TiledDevice : CapturingGfxDevice
    {
        SparseTextureInfo CreateSparseTexture(DeviceTextureId, int32_t, int32_t, int32_t, int32_t) override
        {
            return SparseTextureInfo{128, 128};
        }
    } tiled;
    SetGfxDeviceForThread(&tiled);
    Owned<SparseTexture> sparse = Make<SparseTexture>();
    EXPECT_FALSE(sparse->UpdateTileRaw(0, 0, 0, nullptr, 0));
    // A mip count of -1 asks for the full chain: 256 down to 1 is nine levels.
    ASSERT_TRUE(sparse->Create(256, 256, kTexFormatRGBA32, -1, false));
    EXPECT_EQ(9, sparse->GetMipmapCount());
    int width = 0, height = 0;
    // Level 3 is 32x32, smaller than a tile, so the tile size is cut down to the level.
    sparse->GetTileSizeForMip(3, width, height);
    EXPECT_EQ(32, width);
    EXPECT_EQ(32, height);
    std::vector<ColorRGBA32> colours(32 * 32);
    // Column 1 is accepted although level 3 would fit in one tile, because indices are checked
    // against the two columns of the top level. Column 2 is outside that grid.
    EXPECT_TRUE(sparse->UpdateTile(1, 0, 3, colours.data(), int(colours.size())));
    EXPECT_FALSE(sparse->UpdateTile(2, 0, 3, colours.data(), int(colours.size())));
    // A top-level tile needs 128 * 128 = 16384 colours, and 100 are offered. No pixels at all, as
    // in the next call, is a valid request and reaches the device.
    EXPECT_FALSE(sparse->UpdateTile(0, 0, 0, colours.data(), 100));
    EXPECT_TRUE(sparse->UpdateTile(0, 0, 0, nullptr, 0));
    const std::vector<std::string> messages = log.Messages();
    ASSERT_EQ(3u, messages.size());
    EXPECT_EQ("Uploading sparse texture tile before the texture is initialized!", messages[0]);
    EXPECT_EQ("Invalid tile X index for sparse texture tile upload", messages[1]);
    EXPECT_EQ("Not enough data passed for sparse texture tile upload", messages[2]);
    // Just the two accepted calls reach the device; refused ones stop before it.
    EXPECT_EQ(2u, tiled.Lines("UploadSparseTextureTile").size());

    Owned<SparseTexture> edges = Make<SparseTexture>();
    // 16384 is accepted as a side and 16385 is not. A mip count of 0 gives a single level, unlike
    // -1.
    EXPECT_TRUE(edges->Create(16384, 16384, kTexFormatRGBA32, 0, false));
    EXPECT_EQ(1, edges->GetMipmapCount());
    EXPECT_FALSE(edges->Create(16385, 4, kTexFormatRGBA32, 40, false));
    // The thread must not keep a pointer to the local device. The textures are destroyed after
    // this line, with the fixture's device current again.
    SetGfxDeviceForThread(&device);
}

namespace
{
void RegisterOtherTextureClasses(TypeRegistry& registry)
{
    RegisterMissingTestClasses(registry, {{"Cubemap", &Cubemap::RegisterClass},
                                          {"CubemapArray", &CubemapArray::RegisterClass},
                                          {"Texture2DArray", &Texture2DArray::RegisterClass},
                                          {"Texture3D", &Texture3D::RegisterClass},
                                          {"SparseTexture", &SparseTexture::RegisterClass}});
}
// Built during static initialisation, so the function is handed over before any test runs.
const TypeSystemTestRegistration s_Registration(&RegisterOtherTextureClasses);
} // namespace

namespace
{
template <class T> std::vector<uint8_t> WriteStoredForm(T& texture)
{
    DynamicArray<uint8_t> written(kMemTempAlloc);
    {
        BinaryWriteTransfer writer(written, 0); // the size is final once the writer is gone
        texture.TransferBinaryWrite(writer);
    }
    return std::vector<uint8_t>(written.begin(), written.end());
}

// Nothing is returned: callers learn of a refusal from the state of the texture.
template <class T> void ReadStoredForm(T& texture, const std::vector<uint8_t>& bytes)
{
    BinaryReadTransfer reader(bytes.data(), bytes.size(), 0, kMemBaseObject);
    texture.TransferBinaryRead(reader);
}

// The stored form with the 32-bit word at the offset replaced.
std::vector<uint8_t> WithWord(std::vector<uint8_t> bytes, size_t offset, int32_t value)
{
    // The vector is taken by value, so the caller's form stays intact for further changes. The
    // offset need not be aligned, but four bytes must remain after it.
    std::memcpy(bytes.data() + offset, &value, 4);
    return bytes;
}
} // namespace

TEST_F(OtherTexturesTest, StoredFormsRoundTripAndRefuseLengthsTheirSizesDoNotGive)
{
    Owned<Texture2DArray> array = Make<Texture2DArray>();
    ASSERT_TRUE(array->Create(4, 4, 2, kTexFormatRGBA32, true));
    // A slice takes 64 + 16 + 4 = 84 bytes, so byte 100 lies in the second slice and shows that
    // more than the first one survives.
    array->GetRawData()[100] = 7;
    const std::vector<uint8_t> arrayForm = WriteStoredForm(*array);
    Owned<Texture2DArray> arrayCopy = Make<Texture2DArray>();
    ReadStoredForm(*arrayCopy, arrayForm);
    ASSERT_EQ(array->GetRawDataSize(), arrayCopy->GetRawDataSize());
    EXPECT_EQ(array->GetSliceSize(), arrayCopy->GetSliceSize());
    EXPECT_EQ(7, arrayCopy->GetRawData()[100]);

    // The name is an empty string (4 bytes); then width, height, depth.
    Owned<Texture2DArray> deeper = Make<Texture2DArray>();
    ReadStoredForm(*deeper, WithWord(arrayForm, 12, 3)); // 3 slices claimed, 2 stored
    EXPECT_EQ(nullptr, deeper->GetRawData());
    EXPECT_EQ(0, deeper->GetDataDepth());
    // Slices too large to keep, claimed with no bytes: refused, not empty.
    Owned<Texture2DArray> huge = Make<Texture2DArray>();
    // Width and height become 65536 each; the top level of one slice alone would need 2^34 bytes.
    std::vector<uint8_t> hugeForm = WithWord(WithWord(arrayForm, 4, 1 << 16), 8, 1 << 16);
    // Counted back from the end: 12 bytes of stream info, the pixels, then the 4-byte length word.
    const size_t arrayLengthOffset = hugeForm.size() - array->GetRawDataSize() - 4 - 12;
    // Removes the pixels but keeps the length word, which is set to 0 on reading. The offset stays
    // valid because everything erased lies behind it.
    hugeForm.erase(hugeForm.begin() + long(arrayLengthOffset) + 4,
                   hugeForm.begin() + long(arrayLengthOffset) + 4 + long(array->GetRawDataSize()));
    ReadStoredForm(*huge, WithWord(hugeForm, arrayLengthOffset, 0));
    EXPECT_EQ(nullptr, huge->GetRawData());
    EXPECT_EQ(0, huge->GetDataDepth());

    Owned<CubemapArray> cubes = Make<CubemapArray>();
    ASSERT_TRUE(cubes->InitCubemapArray(4, 4, 1, kTexFormatRGBA32, true));
    const std::vector<uint8_t> cubeForm = WriteStoredForm(*cubes);
    Owned<CubemapArray> cubeCopy = Make<CubemapArray>();
    ReadStoredForm(*cubeCopy, cubeForm);
    EXPECT_EQ(cubes->GetBytesPerFace(), cubeCopy->GetBytesPerFace());
    Owned<CubemapArray> wider = Make<CubemapArray>();
    // Only the width changes, so the 504 stored bytes, six faces of 84, no longer fit the claimed
    // size.
    ReadStoredForm(*wider, WithWord(cubeForm, 4, 8)); // 8-texel faces claimed
    EXPECT_EQ(nullptr, wider->GetRawData());

    Owned<Texture3D> volume = Make<Texture3D>();
    ASSERT_TRUE(volume->Create(4, 4, 4, kTexFormatRGBA32, true));
    Owned<Texture3D> volumeCopy = Make<Texture3D>();
    ReadStoredForm(*volumeCopy, WriteStoredForm(*volume));
    EXPECT_EQ(volume->GetRawDataSize(), volumeCopy->GetRawDataSize());
    EXPECT_EQ(3, volumeCopy->GetMipmapCount());
    // A readable volume whose image data is empty keeps no pixels to read.
    std::vector<uint8_t> empty = WriteStoredForm(*volume);
    // The length word stands before the bytes and the 12-byte stream info.
    const size_t lengthOffset = empty.size() - volume->GetRawDataSize() - 4 - 12;
    uint32_t storedLength = 0;
    std::memcpy(&storedLength, empty.data() + lengthOffset, 4);
    // Proves that the computed offset really is the length word before bytes are cut out behind
    // it.
    ASSERT_EQ(volume->GetRawDataSize(), storedLength);
    empty.erase(empty.begin() + long(lengthOffset) + 4, empty.begin() + long(lengthOffset) + 4 + long(storedLength));
    Owned<Texture3D> hollow = Make<Texture3D>();
    ReadStoredForm(*hollow, WithWord(empty, lengthOffset, 0));
    // Big enough for the 4x4x4 top level, so the refusal can't be blamed on the buffer.
    std::vector<ColorRGBA32> texels(64);
    EXPECT_FALSE(hollow->GetPixels32(texels.data(), 0));
    EXPECT_GE(log.Count(), 3u);
}

TEST_F(OtherTexturesTest, CubemapStoredFormEndsWithItsSixSourceTextures)
{
    Owned<Cubemap> cube = Make<Cubemap>();
    ASSERT_TRUE(cube->InitTexture(2, 2, kTexFormatRGBA32, 0, 6, 1));
    // Marks the last face, which is lost if fewer than six images are stored or read.
    cube->GetImageData()->GetLevelData(5, 0)[0] = 9;
    const std::vector<uint8_t> form = WriteStoredForm(*cube);
    int32_t count = 0;
    std::memcpy(&count, form.data() + form.size() - 4 - 6 * 12, 4); // six (file, path id) pointers of 12 bytes
    EXPECT_EQ(6, count);
    Owned<Cubemap> copy = Make<Cubemap>();
    ReadStoredForm(*copy, form);
    ASSERT_EQ(6, copy->GetImageCount());
    EXPECT_EQ(9, copy->GetImageData()->GetLevelData(5, 0)[0]);
}

namespace
{
// A decoder of six 64² DXT1 faces with seven levels that fills every level of
// face j with the byte j + 1.
class SixFaceCrunchDecoder : public CrunchDecoderInterface
{
public:
    // Any non-null handle will do, since the other methods ignore it.
    void* BeginUnpack(const void*, uint32_t) override { return this; }
    bool GetTextureInfo(const void*, uint32_t, CrunchTextureInfo& info) override
    {
        info.width = 64;
        info.height = 64;
        info.levels = 7;
        info.faces = 6;
        info.format = 0;
        return !refuse;
    }
    bool UnpackLevel(void*, void** destinations, uint32_t faceCount, uint32_t, uint32_t, uint32_t level) override
    {
        // Stops at 1 for level 6. The small levels still fill a whole 8-byte block, which
        // CalculateImageSize accounts for.
        const int size = std::max(1, 64 >> level);
        for (uint32_t face = 0; face < faceCount; ++face)
            std::memset(destinations[face], int(face + 1), CalculateImageSize(size, size, kTexFormatDXT1));
        return true;
    }
    uint32_t GetBytesPerBlock(uint32_t) override { return 8; }
    bool EndUnpack(void*) override { return true; }
    bool refuse = false;
};

class CubeCapturingDevice : public CapturingGfxDevice
{
public:
    void UploadTextureCube(DeviceTextureId texture, const uint8_t* data, size_t dataSize, size_t faceDataSize,
                           int32_t faceSize, int32_t format, int32_t mipCount, uint32_t uploadFlags,
                           int32_t colorSpace) override
    {
        // Keeps a copy for checks made after the upload, then passes the call on so that the base
        // class still records its line.
        cubeBytes.assign(data, data + dataSize);
        CapturingGfxDevice::UploadTextureCube(texture, data, dataSize, faceDataSize, faceSize, format, mipCount,
                                              uploadFlags, colorSpace);
    }
    std::vector<uint8_t> cubeBytes;
};
} // namespace

TEST_F(OtherTexturesTest, CrunchedCubemapUploadsSixUnpackedFaces)
{
    CubeCapturingDevice cubeDevice;
    SetGfxDeviceForThread(&cubeDevice);
    SixFaceCrunchDecoder decoder;
    // Declared after the decoder, so it is uninstalled before the decoder goes away.
    ScopedSeamInstall<CrunchDecoderInterface> installDecoder(CrunchDecoderSeam(), &decoder);
    Owned<Cubemap> cube = Make<Cubemap>();
    ASSERT_TRUE(cube->InitTexture(64, 64, kTexFormatCrunchedDXT1, Texture2D::kFlagMipChain, 6, -1));
    // The content is arbitrary, as the decoder never looks at its input.
    const std::vector<uint8_t> crunched(300, 0x5A);
    ASSERT_TRUE(cube->LoadRawTextureData(crunched.data(), crunched.size()));
    cube->UploadTexture();
    const std::vector<std::string> uploads = cubeDevice.Lines("UploadTextureCube");
    ASSERT_EQ(1u, uploads.size());
    // Six faces of the chain 2048 + 512 + 128 + 32 + 8 + 8 + 8, as DXT1 without
    // the first upload flag.
    EXPECT_NE(std::string::npos, uploads[0].find(", 16464, 2744, 64, 10, 7, 0,")) << uploads[0];
    ASSERT_EQ(16464u, cubeDevice.cubeBytes.size());
    // Looks at the last byte of each face's 2744, within its 1x1 level. For face 2 that is byte
    // 8231, which must be 3; a wrong face stride or a short level would show here.
    for (int face = 0; face < 6; ++face)
        EXPECT_EQ(face + 1, cubeDevice.cubeBytes[size_t(face) * 2744 + 2743]) << face;

    decoder.refuse = true;
    // Drops earlier entries so that the last message belongs to the refused upload.
    log.Clear();
    cube->UploadTexture();
    // The count stays at 1: a failed unpack sends nothing to the device.
    EXPECT_EQ(1u, cubeDevice.Lines("UploadTextureCube").size());
    const std::vector<std::string> messages = log.Messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ("Decrunching failed.", messages.back());
    SetGfxDeviceForThread(&device);
}
