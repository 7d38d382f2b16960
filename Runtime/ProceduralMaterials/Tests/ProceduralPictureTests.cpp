// A composed game whose cube wears a procedural material: the player, as its
// start-up assembles it, generates the material's checker on load and shows
// it on the face the camera looks at; with the output cache, a second run
// shows what the cache holds instead of computing.
#include <cstdio>

#include "Runtime/ProceduralMaterials/SubstanceCache.h"
#include "Runtime/ProceduralMaterials/SubstanceGeneration.h"
#include "Runtime/Rendering/Tests/PlayerPictureSupport.h"

namespace PlayerPictures
{
namespace
{
// A checker of 5 cells a side at 128 x 128 pixels, white and dark grey (51);
// an odd count keeps every cell's colour whichever way the face's texture
// coordinates run.
constexpr int kCells = 5;
constexpr int kTexels = 128;
constexpr uint8_t kEven = 255;
constexpr uint8_t kOdd = 51;
// The cube (2.5 units) faces the camera 2.75 units in front of its face:
// the face covers 94.48 pixels each side of the screen's centre.
constexpr double kFaceHalf = 94.48;

class ProceduralPictureTest : public PlayerPictureTest
{
protected:
    void SetUp() override
    {
        PlayerPictureTest::SetUp();
        m_Environment = {"XDG_DATA_HOME=" + (m_Folder / "data").string(),
                         "XDG_CACHE_HOME=" + (m_Folder / "cache").string()};
    }
};

std::string CheckerDescription(int behavior)
{
    return "product Picture\n"
           "shader \"Sample/Unlit Texture\" unlit-texture\n"
           "material Checker \"Sample/Unlit Texture\" procedural-checker " +
           std::to_string(kCells) + " 7 loading-behavior " + std::to_string(behavior) +
           "\n"
           "scene Assets/Scenes/Checker.sorvi\n"
           "object \"Main Camera\" position 0 0 -4 clear 2 msaa 0 components Camera\n"
           "object Cube position 0 0 0 scale 2.5 2.5 2.5 mesh Cube material Checker components MeshFilter "
           "MeshRenderer\n";
}

// The checker cell of a face coordinate (0 to 1), or -1 within 2 texels of a
// cell's edge.
int CellAt(double u, int cells)
{
    const double texel = u * kTexels;
    for (int k = 0; k <= cells; ++k)
        if (std::abs(texel - double(k) * kTexels / cells) < 2.0)
            return -1;
    return int(texel * cells / kTexels);
}

// Counts the face's pixels (away from cell edges) off the checker's colour
// there, even cells being `even`.
void ExpectChecker(const RGBImage& image, uint8_t even, uint8_t odd, int cells = kCells)
{
    ASSERT_EQ(image.width, kWidth);
    ASSERT_EQ(image.height, kHeight);
    int looked = 0, wrong = 0;
    std::string first;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            const double u = (x + 0.5 - (kWidth / 2.0 - kFaceHalf)) / (2 * kFaceHalf);
            const double v = (y + 0.5 - (kHeight / 2.0 - kFaceHalf)) / (2 * kFaceHalf);
            if (u < 0.02 || u > 0.98 || v < 0.02 || v > 0.98)
                continue;
            const int cx = CellAt(u, cells), cy = CellAt(v, cells);
            if (cx < 0 || cy < 0)
                continue;
            const uint8_t expected = (cx + cy) % 2 == 0 ? even : odd;
            const uint8_t* pixel = image.At(x, kHeight - 1 - y);
            ++looked;
            for (int c = 0; c < 3; ++c)
                if (std::abs(int(pixel[c]) - int(expected)) > 2)
                {
                    if (wrong++ == 0)
                        first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                                std::to_string(pixel[0]) + " " + std::to_string(pixel[1]) + " " +
                                std::to_string(pixel[2]) + ", expected " + std::to_string(expected);
                    break;
                }
        }
    EXPECT_GT(looked, 20000);
    EXPECT_EQ(wrong, 0) << first;
}

// The cache file the first run wrote ("1.cache", the output's graph UID), anywhere below the folder.
fs::path FindCacheFile(const fs::path& folder)
{
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().filename() == "1.cache")
            return entry.path();
    return {};
}

// Rewrites a cache file with the checker's colours swapped, as the cache
// would hold them for other content under the same hash.
void WriteSwappedChecker(const fs::path& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    SubstanceOutputImage header;
    uint32_t compressed = 0, bytes = 0;
    ASSERT_TRUE(ReadSubstanceCacheFileHeader(file, header, compressed, bytes));
    SubstanceOutputImage image;
    ASSERT_TRUE(ReadSubstanceCacheData(file, bytes, image));
    std::fclose(file);
    uint8_t* pixels = static_cast<uint8_t*>(image.pixels);
    for (uint32_t i = 0; i < bytes; ++i)
        if (i % 4 != 3)
            pixels[i] = uint8_t(kEven + kOdd - pixels[i]);
    file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(WriteSubstanceCacheData(image, bytes, file));
    std::fclose(file);
    FreeSubstanceOutputPixels(image.pixels);
}

TEST_P(ProceduralPictureTest, TheCubeShowsTheCheckerItsMaterialGeneratesOnLoad)
{
    RGBImage image;
    ASSERT_TRUE(PlayDescription(CheckerDescription(1), "Checker", image));
    ExpectChecker(image, kEven, kOdd);
    EXPECT_TRUE(FindCacheFile(m_Folder).empty()) << "behaviour 1 writes no cache";
}

TEST_P(ProceduralPictureTest, WithTheOutputCacheASecondRunShowsWhatTheCacheHolds)
{
    RGBImage first;
    ASSERT_TRUE(PlayDescription(CheckerDescription(4), "Cached", first));
    ExpectChecker(first, kEven, kOdd);
    const fs::path cacheFile = FindCacheFile(m_Folder);
    ASSERT_FALSE(cacheFile.empty()) << "the first run writes the cache";
    // A run that computed would show the graph's colours; one that reads the
    // cache shows the swapped ones.
    WriteSwappedChecker(cacheFile);
    RGBImage second;
    const std::string folder = (m_Folder / "Cached_Data").string();
    const std::string png = (m_Folder / "second.png").string();
    const std::string log = Play(png, "second", {"-datafolder", folder});
    ASSERT_TRUE(ReadPNG(png, second)) << log;
    ExpectChecker(second, kOdd, kEven);
}

// The cube's script sets the material's "tiles" input to 3 and rebuilds at
// once: the screenshot shows a checker of 3 cells a side instead of 5.
TEST_P(ProceduralPictureTest, AScriptsNewTilesInputShowsAfterTheImmediateRebuild)
{
    std::string description = CheckerDescription(1);
    description.replace(description.find("loading-behavior"), 0, "tiles-input ");
    description.replace(description.find("components MeshFilter"), 0, "script TilesChanger ");
    description.insert(description.find('\n') + 1,
                       "assembly " + BuiltProgramPath("Managed/SorviEngine.dll") + "\nassembly " +
                           BuiltProgramPath("Player/TilesChanger/Assembly-CSharp.dll") + "\n");
    RGBImage image;
    std::string log;
    ASSERT_TRUE(PlayDescription(description, "Tiles", image, &log));
    EXPECT_NE(log.find("Tiles changer: tiles 3 at frame"), std::string::npos) << log;
    ExpectChecker(image, kEven, kOdd, 3);
}

INSTANTIATE_TEST_SUITE_P(OpenGL, ProceduralPictureTest, ::testing::Values(PictureOutput::kHeadless),
                         [](const ::testing::TestParamInfo<PictureOutput>&) { return "Headless"; });
} // namespace
} // namespace PlayerPictures
