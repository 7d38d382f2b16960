// Realtime GI in the player's picture: a composed game whose emissive quad
// hangs 1 unit over a grey floor; the quad's script gives it its emission
// and the solver's irradiance reaches the floor through its realtime
// lightmap.
#include <algorithm>
#include <cstring>
#include <map>

#include "Runtime/Rendering/Tests/PlayerPictureSupport.h"

namespace PlayerPictures
{
namespace
{
class RealtimeGIPictureTest : public PlayerPictureTest
{
};

// The camera looks under the quad at the floor's centre (the screen's
// centre); the floor's top face is 4 x 4 with 15 x 15 realtime texels (fine
// enough that the filtered texels near the centre stay within a level of
// the centre's value), the quad's bottom face 1 x 1, black itself so that
// nothing bounces back.
// With a lamp output the quad's bottom gets its own chart in the system's
// input, which its material's meta pass renders.
std::string EmissiveQuadDescription(const char* script, int floorOutput = 15, int lampOutput = 0)
{
    return "product Picture\n"
           "assembly " +
           BuiltProgramPath("Managed/SorviEngine.dll") + "\nassembly " +
           BuiltProgramPath("Player/EmissiveQuad/Assembly-CSharp.dll") +
           "\n"
           "shader \"Sample/Lit Color\" lit\n"
           "material Floor \"Sample/Lit Color\" color 0.5 0.5 0.5 1\n"
           "material Lamp \"Sample/Lit Color\" color 0 0 0 1\n"
           "scene Assets/Scenes/Lamp.sorvi\n"
           "object \"Main Camera\" position 0 0.6 -3 rotation 11.30993 0 0 clear 2 msaa 0 components Camera\n"
           "object Floor position 0 -0.05 0 scale 4 0.1 4 mesh Cube material Floor components MeshFilter "
           "MeshRenderer\n"
           "object Lamp position 0 1.025 0 scale 1 0.05 1 mesh Cube material Lamp script " +
           std::string(script) +
           " components MeshFilter MeshRenderer\n"
           "realtime-gi Floor face +y output " +
           std::to_string(floorOutput) +
           " clusters 8 albedo 0.5 0.5 0.5\n"
           "realtime-gi Lamp face -y " +
           (lampOutput > 0 ? "output " + std::to_string(lampOutput) + " " : std::string()) +
           "clusters 8 albedo 0 0 0\n";
}

// The mean of the 3 x 3 pixels at the screen's centre, per channel.
std::array<double, 3> CentreColour(const RGBImage& image)
{
    std::array<double, 3> sum = {0, 0, 0};
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
        {
            const PictureColour colour = ColourAt(image, image.width / 2 + dx, image.height / 2 + dy);
            for (int c = 0; c < 3; ++c)
                sum[size_t(c)] += colour[size_t(c)] / 9.0;
        }
    return sum;
}

TEST_P(RealtimeGIPictureTest, TheEmissiveQuadLightsTheFloorUnderIt)
{
    RGBImage lit, dark;
    std::string log;
    ASSERT_TRUE(PlayDescription(EmissiveQuadDescription("EmissiveQuadOn"), "gi-on", lit, &log));
    EXPECT_EQ(log.find("Failed opening GI file"), std::string::npos) << log;
    EXPECT_EQ(log.find("Error adding Enlighten"), std::string::npos) << log;
    ASSERT_TRUE(PlayDescription(EmissiveQuadDescription("EmissiveQuadOff"), "gi-off", dark));
    // A unit square seen from a point 1 below its centre has the form
    // factor 8 / (2 pi) * x / sqrt(1 + x^2) * atan(x / sqrt(1 + x^2)), x = 0.5;
    // the floor's 0.5 albedo takes that irradiance.
    const double x = 0.5, s = x / std::sqrt(1 + x * x);
    const double irradiance = 8.0 / (2.0 * 3.14159265358979323846) * s * std::atan(s);
    ASSERT_NEAR(irradiance, 0.2394, 1e-4);
    const std::array<double, 3> on = CentreColour(lit), off = CentreColour(dark);
    for (size_t c = 0; c < 3; ++c)
        EXPECT_NEAR(on[c] - off[c], 255.0 * 0.5 * irradiance, 4.0)
            << "channel " << c << ": " << on[c] << " with the emission, " << off[c] << " without";
    // Far out on the floor the quad gives less.
    const PictureColour edgeOn = ColourAt(lit, lit.width / 2, lit.height / 2 - 60);
    const PictureColour edgeOff = ColourAt(dark, dark.width / 2, dark.height / 2 - 60);
    EXPECT_LT(edgeOn[0] - edgeOff[0], on[0] - off[0]);
}

// The lamp's emission from its material's meta pass (set from the script,
// with the realtime-emissive flag): white lights the floor as the fast path
// does; turned red on a later frame and asked for again, the floor under it
// turns red by the same amount.
TEST_P(RealtimeGIPictureTest, TheMaterialsEmissionLightsTheFloorAndTurnsItRed)
{
    RGBImage white, red, dark;
    std::string log;
    ASSERT_TRUE(PlayDescription(EmissiveQuadDescription("EmissiveMaterialWhite", 16, 16), "gi-white", white, &log));
    EXPECT_EQ(log.find("does not have Meta pass"), std::string::npos) << log;
    EXPECT_EQ(log.find("Failed to issue albedo update."), std::string::npos) << log;
    ASSERT_TRUE(PlayDescription(EmissiveQuadDescription("EmissiveMaterialTurnsRed", 16, 16), "gi-red", red, &log));
    EXPECT_EQ(log.find("Failed to issue albedo update."), std::string::npos) << log;
    ASSERT_TRUE(PlayDescription(EmissiveQuadDescription("EmissiveQuadOff", 16, 16), "gi-dark", dark));
    const double rise = 255.0 * 0.5 * 0.2394;
    const std::array<double, 3> on = CentreColour(white), turned = CentreColour(red), off = CentreColour(dark);
    for (size_t c = 0; c < 3; ++c)
    {
        EXPECT_NEAR(on[c] - off[c], rise, 4.0) << "channel " << c << " white: " << on[c] << ", dark: " << off[c];
        EXPECT_NEAR(turned[c] - off[c], c == 0 ? rise : 0.0, 4.0)
            << "channel " << c << " turned red: " << turned[c] << ", dark: " << off[c];
    }
}

// The colour seen most often in the rectangle (x, y from the bottom-left).
PictureColour CommonColour(const RGBImage& image, int x0, int y0, int width, int height)
{
    std::map<PictureColour, int> counts;
    for (int y = y0; y < y0 + height; ++y)
        for (int x = x0; x < x0 + width; ++x)
            ++counts[ColourAt(image, x, y)];
    return std::max_element(counts.begin(), counts.end(),
                            [](const auto& a, const auto& b) { return a.second < b.second; })
        ->first;
}

// The debug view, cycling from the scene's first GI instance with albedo
// textures (the system's: the floor's 0.5 grey over its whole chart, of an
// even output size so that the albedo render fits the cluster map), covers
// the screen but a 4-pixel margin, in a one-pixel orange frame; the selected
// renderer's UV layout runs along the inner rectangle's edges.
TEST_P(RealtimeGIPictureTest, TheDebugViewShowsTheSystemsAlbedo)
{
    RGBImage image;
    std::string log;
    ASSERT_TRUE(PlayDescription(EmissiveQuadDescription("EmissiveQuadDebugView", 16), "gi-debug", image, &log));
    EXPECT_EQ(log.find("Failed to issue albedo update."), std::string::npos) << log;
    const PictureColour inside = CommonColour(image, 60, 60, 120, 120);
    for (size_t c = 0; c < 3; ++c)
        EXPECT_NEAR(inside[c], 128, 4) << "channel " << c;
    // Inner rectangle (5, 5, 230, 230) for the square texture on 320 x 240.
    EXPECT_EQ(ColourAt(image, 6, 100), inside);
    EXPECT_EQ(ColourAt(image, 233, 100), inside);
    const PictureColour frame = ColourAt(image, 235, 100);
    const int orange[3] = {242, 184, 68};
    for (size_t c = 0; c < 3; ++c)
        EXPECT_NEAR(frame[c], orange[c], 4) << "channel " << c;
    // Right of the frame the camera's own picture shows.
    EXPECT_NE(ColourAt(image, 237, 100), frame);
    EXPECT_NE(ColourAt(image, 237, 100), inside);
}

// The bytes of the hash whose file name (32 hex digits) the folder holds.
std::string HashBytesOfFileIn(const fs::path& folder)
{
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
    {
        const std::string stem = entry.path().filename().string().substr(0, 32);
        if (!entry.is_regular_file() || stem.size() != 32)
            continue;
        std::string bytes;
        for (size_t i = 0; i < 32; i += 2)
            bytes.push_back(char(std::stoi(stem.substr(i, 2), nullptr, 16)));
        return bytes;
    }
    return std::string();
}

// Sets the word at the given distance before the radiosity hash in every
// file of the folder holding it (the system record of the scene mapping:
// atlas offset x and y, then the input and radiosity hashes); the number
// of records changed.
int PatchSystemRecords(const fs::path& folder, const std::string& radiosityHash, int wordsBefore, uint32_t value)
{
    int patched = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
    {
        if (!entry.is_regular_file())
            continue;
        std::string bytes = ReadFileBytes(entry.path().string());
        bool changed = false;
        for (size_t at = bytes.find(radiosityHash); at != std::string::npos && at >= size_t(16 + 4 * wordsBefore);
             at = bytes.find(radiosityHash, at + 1))
        {
            std::memcpy(&bytes[at - 16 - 4 * size_t(wordsBefore)], &value, 4);
            changed = true;
            ++patched;
        }
        if (changed)
            std::ofstream(entry.path(), std::ios::binary) << bytes;
    }
    return patched;
}

// A scene whose stored system lies far outside its atlas plays on: the
// system is refused by name and nothing is written at its offset.
TEST_P(RealtimeGIPictureTest, ASystemStoredOutsideItsAtlasIsRefusedAndThePlayerPlaysOn)
{
    struct Case
    {
        const char* name;
        int wordsBefore;
        uint32_t value;
        const char* refusal;
    };
    // Offset y far past the atlas (refused with the scene), and offset x at
    // the atlas's last column (its 15-texel output refused with its data).
    const Case cases[] = {{"gi-far", 1, 0x40000000u, "it gets no realtime lightmap."},
                          {"gi-edge", 2, 15u, "Failed loading Enlighten system data for hash"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string folder = (m_Folder / (std::string(c.name) + "_Data")).string();
        const std::string complaint = ComposeFolderFromDescription(EmissiveQuadDescription("EmissiveQuadOn"), folder);
        ASSERT_TRUE(complaint.empty()) << complaint;
        const std::string radiosity = HashBytesOfFileIn(fs::path(folder) / "Assets" / "Scenes" / "GI");
        ASSERT_EQ(radiosity.size(), 16u);
        ASSERT_EQ(PatchSystemRecords(folder, radiosity, c.wordsBefore, c.value), 1);
        const std::string png = (m_Folder / (std::string(c.name) + ".png")).string();
        const std::string log = Play(png, c.name, {"-datafolder", folder});
        EXPECT_NE(log.find("Screenshot of frame"), std::string::npos) << log;
        EXPECT_NE(log.find(c.refusal), std::string::npos) << log;
    }
}

// A system core declaring an output 2^28 texels tall is refused when it is
// read, before the player allocates anything for it, and the player plays on.
TEST_P(RealtimeGIPictureTest, ASystemCoreTallerThanItsAtlasIsNotLoaded)
{
    const std::string folder = (m_Folder / "gi-tall_Data").string();
    const std::string complaint = ComposeFolderFromDescription(EmissiveQuadDescription("EmissiveQuadOn"), folder);
    ASSERT_TRUE(complaint.empty()) << complaint;
    int patched = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(fs::path(folder) / "Assets"))
        if (entry.path().extension() == ".sse" && entry.path().stem().extension() == ".rsc")
        {
            // The header after the magic and version: width, then height.
            std::string bytes = ReadFileBytes(entry.path().string());
            const uint32_t height = 0x10000000u;
            std::memcpy(&bytes[12], &height, 4);
            std::ofstream(entry.path(), std::ios::binary | std::ios::trunc) << bytes;
            ++patched;
        }
    ASSERT_EQ(patched, 1);
    const std::string log = Play((m_Folder / "gi-tall.png").string(), "gi-tall", {"-datafolder", folder});
    EXPECT_NE(log.find("Screenshot of frame"), std::string::npos) << log;
    EXPECT_NE(log.find("Failed loading Enlighten system data for hash"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(OpenGL, RealtimeGIPictureTest, ::testing::Values(PictureOutput::kHeadless),
                         [](const ::testing::TestParamInfo<PictureOutput>&) { return std::string("Headless"); });
} // namespace
} // namespace PlayerPictures
