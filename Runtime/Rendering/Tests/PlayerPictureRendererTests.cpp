// The renderers in the player's picture: the GUI layer, sprites, lines,
// trails, a reflective sphere, skinned meshes, LOD groups and billboards,
// each compared with the picture its scene must give.
#include "Runtime/Rendering/Tests/PlayerPictureSupport.h"

using namespace PlayerPictures;

namespace
{
// The colour (1, 0.5, 0) of the unlit material the line, trail and skinned
// scenes draw with.
constexpr PictureColour kOrange = {255, 128, 0};

// A red 4 x 4 GUI texture at the middle of the screen, a quarter of it wide
// and high, drawn by the camera's GUI layer over its black image: exactly the
// pixels x 120..200 and y 90..150 (rows from the bottom) turn red, as the
// texture's neutral grey colour leaves the texels as they are.
TEST_P(PlayerPictureTest, TheGUILayerDrawsAGUITextureOverTheCameraImage)
{
    const std::string folder = (m_Folder / "GUI_Data").string();
    const std::string complaint =
        ComposeFolderFromDescription("product Picture\n"
                                     "scene Assets/Scenes/GUI.sorvi\n"
                                     "object \"Main Camera\" position 0 0 -4 clear 2 background 0 0 0 1 msaa 0 "
                                     "components Camera GUILayer\n"
                                     "object Badge position 0.5 0.5 0 scale 0.25 0.25 1 texture 1 0 0 1 "
                                     "components GUITexture\n",
                                     folder);
    ASSERT_TRUE(complaint.empty()) << complaint;
    const std::string png = (m_Folder / "gui.png").string();
    const std::string log = Play(png, "gui", {"-datafolder", folder});
    ASSERT_NE(log.find("Screenshot of frame " + std::to_string(kFrame) + " written to " + png), std::string::npos)
        << log;
    RGBImage image;
    ASSERT_TRUE(ReadPNG(png, image)) << png;
    ASSERT_EQ(image.width, kWidth);
    ASSERT_EQ(image.height, kHeight);
    // Exactly: no pixel is passed over.
    const PictureComparison picture = CompareRegion(
        image, [](int x, int y) { return x >= 120 && x < 200 && y >= 90 && y < 150; }, {255, 0, 0}, {0, 0, 0}, 0, 0);
    EXPECT_EQ(picture.compared, kWidth * kHeight);
    EXPECT_EQ(picture.wrong, 0) << FirstWrongPixel(picture);
}

// A white GUI text, pixel correct and anchored at its upper left, at the
// middle of the screen in the built-in font (16 pixels): its first line's
// top left corner is the screen's centre (160, 120), so its white pixels lie
// right of x 160 and below y 120 (rows from the bottom), within one line.
TEST_P(PlayerPictureTest, TheGUILayerDrawsAGUITextFromItsViewportPosition)
{
    const std::string folder = (m_Folder / "GUIText_Data").string();
    const std::string complaint =
        ComposeFolderFromDescription("product Picture\n"
                                     "scene Assets/Scenes/GUIText.sorvi\n"
                                     "object \"Main Camera\" position 0 0 -4 clear 2 background 0 0 0 1 msaa 0 "
                                     "components Camera GUILayer\n"
                                     "object Label position 0.5 0.5 0 text \"Sorvi\" text-color 1 1 1 1 "
                                     "components GUIText\n",
                                     folder);
    ASSERT_TRUE(complaint.empty()) << complaint;
    const std::string png = (m_Folder / "gui-text.png").string();
    const std::string log = Play(png, "gui-text", {"-datafolder", folder});
    ASSERT_NE(log.find("Screenshot of frame " + std::to_string(kFrame) + " written to " + png), std::string::npos)
        << log;
    RGBImage image;
    ASSERT_TRUE(ReadPNG(png, image)) << png;
    int inside = 0, outside = 0;
    for (int row = 0; row < kHeight; ++row)
        for (int x = 0; x < kWidth; ++x)
        {
            const uint8_t* pixel = image.At(x, row);
            if (pixel[0] < 128)
                continue;
            const int y = kHeight - 1 - row;
            ++(x >= 160 && x < 220 && y >= 99 && y < 121 ? inside : outside);
        }
    EXPECT_GT(inside, 30) << "the text's pixels";
    EXPECT_EQ(outside, 0) << "pixels outside the text's line";
}

// Sprites of a 2 x 2 texture (red, green / blue, white from the bottom up)
// under an orthographic camera of size 1: 120 pixels per unit, the screen's
// middle at (160, 120). Each texel covers its quadrant at its pixel centres,
// times the renderer's tint; pixels within one of an edge are not checked.
TEST_P(PlayerPictureTest, SpriteRenderersDrawTheirTexelsTintedMirroredAndSliced)
{
    const char* texels = "sprite 2 1 0 0 1  0 1 0 1  0 0 1 1  1 1 1 1";
    struct Case
    {
        const char* name;
        std::string words;
        // The expected colour at a pixel (x, y from the bottom), or null where
        // the background shows.
        std::function<std::array<int, 3>(int, int)> expected;
    };
    const std::array<int, 3> background = {0, 0, 0};
    auto quadrants = [](bool mirrored)
    {
        return [mirrored](int x, int y) -> std::array<int, 3>
        {
            if (x < 100 || x >= 220 || y < 60 || y >= 180)
                return {0, 0, 0};
            const bool right = (x >= 160) != mirrored, top = y >= 120;
            // Tinted by (1, 0.5, 1, 1).
            if (!top)
                return right ? std::array<int, 3>{0, 128, 0} : std::array<int, 3>{255, 0, 0};
            return right ? std::array<int, 3>{255, 128, 255} : std::array<int, 3>{0, 0, 255};
        };
    };
    const std::vector<Case> cases = {
        {"simple", std::string(texels) + " tint 1 0.5 1 1", quadrants(false)},
        {"flipped", std::string(texels) + " tint 1 0.5 1 1 flip-x", quadrants(true)},
        // Sliced to (2, 1) with one-texel borders left and right: 60 pixels of
        // each border column, and no centre (the sprite has no texel left for it).
        {"sliced", std::string(texels) + " sprite-border 1 0 1 0 sprite-mode 1 2 1",
         [&](int x, int y) -> std::array<int, 3>
         {
             if (y < 60 || y >= 180 || x < 40 || x >= 280 || (x >= 100 && x < 220))
                 return background;
             const bool right = x >= 220, top = y >= 120;
             if (!top)
                 return right ? std::array<int, 3>{0, 255, 0} : std::array<int, 3>{255, 0, 0};
             return right ? std::array<int, 3>{255, 255, 255} : std::array<int, 3>{0, 0, 255};
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string folder = (m_Folder / (std::string(c.name) + "_Data")).string();
        const std::string complaint = ComposeFolderFromDescription(
            "product Picture\n"
            "scene Assets/Scenes/Sprite.sorvi\n"
            "object \"Main Camera\" position 0 0 -4 clear 2 background 0 0 0 1 msaa 0 orthographic 1 "
            "components Camera\n"
            "object Sprite " +
                c.words + " components SpriteRenderer\n",
            folder);
        ASSERT_TRUE(complaint.empty()) << complaint;
        const std::string png = (m_Folder / (std::string(c.name) + ".png")).string();
        const std::string log = Play(png, c.name, {"-datafolder", folder});
        ASSERT_NE(log.find("Screenshot of frame " + std::to_string(kFrame) + " written to " + png), std::string::npos)
            << log;
        RGBImage image;
        ASSERT_TRUE(ReadPNG(png, image)) << png;
        const PictureComparison picture = ComparePicture(
            image, [&](int x, int y) -> std::optional<PictureColour> { return c.expected(x, y); }, 1);
        EXPECT_EQ(picture.wrong, 0) << FirstWrongPixel(picture);
    }
}

// Line renderers under an orthographic camera of size 1 (120 pixels per
// unit, the middle at (160, 120)), drawn with the material colour times the
// ribbon's white vertex colour. The ribbon of a straight line is the
// rectangle of its width around the segment; a right-angle turn with a miter
// joint adds the square of the corner. Pixels within one of an edge are not
// checked.
TEST_P(PlayerPictureTest, LineRenderersCoverTheStripsOfTheirPoints)
{
    struct Case
    {
        const char* name;
        const char* words;
        // Whether a world point (x, y) is covered.
        std::function<bool(double, double)> covered;
    };
    auto band = [](double ax, double ay, double bx, double by, double half)
    {
        return [=](double x, double y)
        {
            const double dx = bx - ax, dy = by - ay, length = std::sqrt(dx * dx + dy * dy);
            const double along = ((x - ax) * dx + (y - ay) * dy) / length;
            const double across = ((x - ax) * -dy + (y - ay) * dx) / length;
            return along >= 0 && along <= length && std::abs(across) <= half;
        };
    };
    auto box = [](double x0, double y0, double x1, double y1)
    { return [=](double x, double y) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }; };
    const std::vector<Case> cases = {
        {"diagonal", "line-points 2 -1 -0.5 0 1 0.5 0 line-width 0.4", band(-1, -0.5, 1, 0.5, 0.2)},
        {"corner", "line-points 3 -0.8 -0.6 0 0.6 -0.6 0 0.6 0.7 0 line-width 0.3",
         [=](double x, double y) { return box(-0.8, -0.75, 0.75, -0.45)(x, y) || box(0.45, -0.75, 0.75, 0.7)(x, y); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string folder = (m_Folder / (std::string(c.name) + "_Data")).string();
        const std::string complaint = ComposeFolderFromDescription(
            "product Picture\n"
            "shader \"Sample/Ribbon\" vertex-color\n"
            "material Ribbon \"Sample/Ribbon\" color 1 0.5 0 1\n"
            "scene Assets/Scenes/Line.sorvi\n"
            "object \"Main Camera\" position 0 0 -4 clear 2 background 0 0 0 1 msaa 0 orthographic 1 "
            "components Camera\n"
            "object Line material Ribbon " +
                std::string(c.words) + " components LineRenderer\n",
            folder);
        ASSERT_TRUE(complaint.empty()) << complaint;
        const std::string png = (m_Folder / (std::string(c.name) + ".png")).string();
        const std::string log = Play(png, c.name, {"-datafolder", folder});
        ASSERT_NE(log.find("Screenshot of frame " + std::to_string(kFrame) + " written to " + png), std::string::npos)
            << log;
        RGBImage image;
        ASSERT_TRUE(ReadPNG(png, image)) << png;
        auto expected = [&](int x, int y) { return c.covered((x + 0.5 - 160.0) / 120.0, (y + 0.5 - 120.0) / 120.0); };
        const PictureComparison picture = CompareRegion(image, expected, kOrange, {0, 0, 0});
        EXPECT_GT(picture.inside, 1000);
        EXPECT_EQ(picture.wrong, 0) << FirstWrongPixel(picture);
    }
}

// A mirror sphere under an orthographic camera on a white background, beside
// a realtime probe around it that captures its own background colour: the
// sphere shows that colour; with an unlit cube behind the camera (out of its
// view, but in the probe's -z direction, which the shader samples) it shows
// the cube's colour; without the probe it shows the default reflection
// (black, the scene has no sky). The probe sits inside the sphere: every
// face of its capture must cull the sphere's inner side, and the copy into
// the probe's texture must carry all six faces.
TEST_P(PlayerPictureTest, AReflectiveSphereShowsTheColourOfItsRealtimeProbe)
{
    struct Case
    {
        const char* name;
        std::string objects;
        std::array<int, 3> centre;
    };
    const std::string probe = "object Probe position 0 0 0 probe-size 4 4 4 probe-realtime clear 2 background 0.2 0.6 "
                              "0.4 1 components ReflectionProbe\n";
    const Case cases[] = {
        {"probe", probe, {51, 153, 102}},
        {"cube",
         probe + "object Box position 0 0 -6 scale 3 3 1 mesh Cube material Red components MeshFilter "
                 "MeshRenderer\n",
         {255, 0, 0}},
        {"noprobe", "", {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RGBImage image;
        ASSERT_TRUE(PlayDescription("product Picture\n"
                                    "realtime-reflection-probes\n"
                                    "shader \"Sample/Mirror\" reflective\n"
                                    "shader \"Sample/Unlit Color\" unlit\n"
                                    "material Mirror \"Sample/Mirror\"\n"
                                    "material Red \"Sample/Unlit Color\" color 1 0 0 1\n"
                                    "scene Assets/Scenes/Mirror.sorvi\n"
                                    "object \"Main Camera\" position 0 0 -4 clear 2 background 1 1 1 1 msaa 0 "
                                    "orthographic 1 components Camera\n"
                                    "object Ball position 0 0 0 mesh Sphere material Mirror components MeshFilter "
                                    "MeshRenderer\n" +
                                        c.objects,
                                    std::string("mirror_") + c.name, image));
        const uint8_t* centre = image.At(kWidth / 2, kHeight / 2);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(int(centre[k]), c.centre[k], 2) << "channel " << k;
        const uint8_t* corner = image.At(2, 2);
        EXPECT_EQ(int(corner[0]) + int(corner[1]) + int(corner[2]), 3 * 255) << "the camera's white background";
    }
}

// A mirror sphere under a perspective camera, inside a realtime probe that
// captures the procedural sky and an orange unlit floor: its upper part
// reflects the sky (bluer than red), its lower part the floor (orange), so
// the sphere is no flat colour.
TEST_P(PlayerPictureTest, AReflectiveSphereMirrorsTheFloorBelowAndTheSkyAbove)
{
    RGBImage image;
    ASSERT_TRUE(PlayDescription("product Picture\n"
                                "realtime-reflection-probes\n"
                                "shader \"Sample/Mirror\" reflective\n"
                                "shader \"Sample/Sky\" sky\n"
                                "shader \"Sample/Unlit Color\" unlit\n"
                                "material Mirror \"Sample/Mirror\"\n"
                                "material Sky \"Sample/Sky\"\n"
                                "material Floor \"Sample/Unlit Color\" color 0.9 0.5 0.1 1\n"
                                "scene Assets/Scenes/Mirror.sorvi\n"
                                "skybox Sky\n"
                                "object \"Main Camera\" position 0 1 -3 clear 1 msaa 0 components Camera\n"
                                "object Ball position 0 1 0 mesh Sphere material Mirror components MeshFilter "
                                "MeshRenderer\n"
                                "object Probe position 0 1 0 probe-size 20 20 20 probe-realtime clear 1 components "
                                "ReflectionProbe\n"
                                "object Floor position 0 -0.5 0 scale 30 1 30 mesh Cube material Floor components "
                                "MeshFilter MeshRenderer\n",
                                "mirror_floor_sky", image));
    // The sphere's radius is 0.5 / (3 tan 30°) of half the picture's height.
    const int radius = int(0.5 / (3.0 * std::tan(30.0 * 3.14159265358979323846 / 180.0)) * kHeight / 2);
    const uint8_t* upper = image.At(kWidth / 2, kHeight / 2 - radius * 2 / 3);
    const uint8_t* lower = image.At(kWidth / 2, kHeight / 2 + radius * 2 / 3);
    EXPECT_GT(int(upper[2]), int(upper[0]) + 40)
        << "the sky above: " << int(upper[0]) << " " << int(upper[1]) << " " << int(upper[2]);
    EXPECT_GT(int(lower[0]), int(lower[2]) + 100)
        << "the floor below: " << int(lower[0]) << " " << int(lower[1]) << " " << int(lower[2]);
    EXPECT_NEAR(int(lower[0]), 230, 12);
    EXPECT_NEAR(int(lower[1]), 128, 12);
}

// A camera script draws its picture through a material of the image-effect
// kind (found with Shader.Find), tinting it (1, 0.5, 0): the blit covers
// the whole screen, whatever the quad's winding and the depth left behind,
// so every pixel turns the background's (0.8, 0.8, 0.8) x tint, the cube's
// white x tint.
TEST_P(PlayerPictureTest, AnImageEffectShaderBlitsThePictureOverTheWholeScreen)
{
    const std::string effect = BuiltProgramPath("Player/TintEffect/Assembly-CSharp.dll");
    ASSERT_TRUE(fs::exists(effect)) << effect;
    RGBImage image;
    ASSERT_TRUE(PlayDescription("product Picture\n"
                                "assembly " +
                                    BuiltProgramPath("Managed/SorviEngine.dll") + "\nassembly " + effect +
                                    "\n"
                                    "shader \"Sample/Effect\" image-effect\n"
                                    "shader \"Sample/Unlit Color\" unlit\n"
                                    "material White \"Sample/Unlit Color\" color 1 1 1 1\n"
                                    "scene Assets/Scenes/Effect.sorvi\n"
                                    "object \"Main Camera\" position 0 0 -4 clear 2 background 0.8 0.8 0.8 1 msaa 0 "
                                    "orthographic 1 script TintEffect components Camera\n"
                                    "object Box mesh Cube material White components MeshFilter MeshRenderer\n",
                                "image_effect", image));
    int background = 0, box = 0, wrong = 0;
    for (int row = 0; row < image.height; ++row)
        for (int x = 0; x < image.width; ++x)
        {
            const uint8_t* p = image.At(x, row);
            const bool isBackground = std::abs(p[0] - 204) <= 2 && std::abs(p[1] - 102) <= 2 && p[2] <= 2;
            const bool isBox = p[0] >= 253 && std::abs(p[1] - 128) <= 2 && p[2] <= 2;
            background += isBackground;
            box += isBox;
            wrong += !isBackground && !isBox;
        }
    EXPECT_GT(background, kWidth * kHeight / 2);
    EXPECT_GT(box, 1000);
    EXPECT_LT(wrong, kWidth + kHeight) << "only the box's edges lie between";
}

// A trail renderer behind an object that its script (TrailMover) keeps still
// for four frames and then moves along x by 0.15 a frame for twelve frames:
// by frame 20 the ribbon is the band of its width from the starting point to
// where the object stopped (no caps), under an orthographic camera of size 1.
TEST_P(PlayerPictureTest, ATrailRendererCoversTheBandBehindItsMovedObject)
{
    const std::string mover = BuiltProgramPath("Player/TrailMover/Assembly-CSharp.dll");
    ASSERT_TRUE(fs::exists(mover)) << mover;
    const std::string folder = (m_Folder / "Trail_Data").string();
    const std::string complaint =
        ComposeFolderFromDescription("product Picture\n"
                                     "assembly " +
                                         BuiltProgramPath("Managed/SorviEngine.dll") + "\nassembly " + mover +
                                         "\n"
                                         "shader \"Sample/Ribbon\" vertex-color\n"
                                         "material Ribbon \"Sample/Ribbon\" color 1 0.5 0 1\n"
                                         "scene Assets/Scenes/Trail.sorvi\n"
                                         "object \"Main Camera\" position 0 0 -4 clear 2 background 0 0 0 1 msaa 0 "
                                         "orthographic 1 components Camera\n"
                                         "object Trail position -0.9 0.1 0 script TrailMover material Ribbon "
                                         "line-width 0.4 trail-time 1000 components TrailRenderer\n",
                                     folder);
    ASSERT_TRUE(complaint.empty()) << complaint;
    const std::string png = (m_Folder / "trail.png").string();
    const std::string log = Play(png, "trail", {"-datafolder", folder});
    ASSERT_NE(log.find("Screenshot of frame " + std::to_string(kFrame) + " written to " + png), std::string::npos)
        << log;
    RGBImage image;
    ASSERT_TRUE(ReadPNG(png, image)) << png;
    // From x -0.9 to -0.9 + 12 x 0.15 = 0.9, y 0.1 +- 0.2.
    auto covered = [](double x, double y) { return x >= -0.9 && x <= 0.9 && std::abs(y - 0.1) <= 0.2; };
    auto expected = [&](int x, int y) { return covered((x + 0.5 - 160.0) / 120.0, (y + 0.5 - 120.0) / 120.0); };
    const PictureComparison picture = CompareRegion(image, expected, kOrange, {0, 0, 0});
    EXPECT_GT(picture.inside, 8000);
    EXPECT_EQ(picture.wrong, 0) << FirstWrongPixel(picture);
}

namespace
{
std::string SkinnedBoxDescription()
{
    return "product Picture\n"
           "shader \"Sample/Unlit Color\" unlit\n"
           "material Orange \"Sample/Unlit Color\" color 1 0.5 0 1\n"
           "scene Assets/Scenes/Skin.sorvi\n"
           "object \"Main Camera\" position 0 0 -4 clear 2 background 0 0 0 1 msaa 0 orthographic 1 components Camera\n"
           "object LowerBone position 0 -1 0\n"
           "object UpperBone position 0 0 0 rotation 0 0 90\n"
           "object Skin skinned-box bones LowerBone UpperBone ; root-bone LowerBone material Orange "
           "components SkinnedMeshRenderer\n";
}

void ExpectTheTurnedSkinnedBox(const RGBImage& image)
{
    // Each segment's skin matrix: bone world x bind pose (the inverse of the
    // bone's bind-time place); a world point is covered when its inverse lies
    // in the segment's box.
    const float kDegree = 3.14159265358979323846f / 180.0f;
    const Vector3f bonePositions[2] = {{0, -1, 0}, {0, 0, 0}};
    const Quaternionf boneRotations[2] = {EulerToQuaternion(Vector3f(0, 0, 0), kOrderZXY),
                                          EulerToQuaternion(Vector3f(0, 0, 90 * kDegree), kOrderZXY)};
    Matrix4x4f toSegment[2];
    for (int s = 0; s < 2; ++s)
    {
        Matrix4x4f bone, bind, skin;
        bone.SetTRS(bonePositions[s], boneRotations[s], Vector3f(1, 1, 1));
        bind.SetIdentity();
        bind.Get(1, 3) = -kSkinnedBoxBindBoneY[s];
        MultiplyMatrices4x4(bone, bind, skin);
        ASSERT_TRUE(InvertMatrix4x4Full(skin, toSegment[s]));
    }
    auto covered = [&](double x, double y, bool bindPose)
    {
        for (int s = 0; s < 2; ++s)
        {
            const Vector3f p = bindPose ? Vector3f(float(x), float(y), 0)
                                        : toSegment[s].MultiplyPoint3(Vector3f(float(x), float(y), 0));
            if (std::abs(p.x) <= kSkinnedBoxHalfWidth && p.y >= float(s) - 1.0f && p.y <= float(s))
                return true;
        }
        return false;
    };
    auto expected = [&](int x, int y, bool bindPose)
    { return covered((x + 0.5 - 160.0) / 120.0, (y + 0.5 - 120.0) / 120.0, bindPose); };
    int leftByTheBindPose = 0;
    const PictureComparison picture = CompareRegion(
        image, [&](int x, int y) { return expected(x, y, false); }, kOrange, {0, 0, 0}, 1, 1,
        [&](int x, int y) { leftByTheBindPose += !expected(x, y, false) && expected(x, y, true) ? 1 : 0; });
    EXPECT_GT(picture.inside, 10000);
    EXPECT_GT(leftByTheBindPose, 3000) << "the bind pose's upper segment is empty in the turned pose";
    EXPECT_EQ(picture.wrong, 0) << FirstWrongPixel(picture);
}

} // namespace
} // namespace

void PlayerPictures::PlayerPictureTest::PlayTheTurnedSkinnedBox(const std::string& description, const std::string& name,
                                                                std::string& log)
{
    const std::string folder = (m_Folder / (name + "_Data")).string();
    const std::string complaint = ComposeFolderFromDescription(description, folder);
    ASSERT_TRUE(complaint.empty()) << complaint;
    const std::string png = (m_Folder / (name + ".png")).string();
    log = Play(png, name, {"-datafolder", folder});
    ASSERT_NE(log.find("Screenshot of frame " + std::to_string(kFrame) + " written to " + png), std::string::npos)
        << log;
    RGBImage image;
    ASSERT_TRUE(ReadPNG(png, image)) << png;
    ExpectTheTurnedSkinnedBox(image);
}

namespace
{

// The composer's two-segment skinned box under an orthographic camera of
// size 1 (120 pixels per unit): the lower bone stays where the box was bound,
// the upper one is turned 90 degrees about z, so the upper segment points
// left instead of up. The covered pixels are those the test's own skinning
// of the box puts there: a pixel is covered when some segment's bone x bind
// pose takes a point of that segment's box to it (edges within a pixel are
// not checked).
TEST_P(PlayerPictureTest, ASkinnedMeshIsDrawnWhereItsTurnedBonePutsIt)
{
    // Also when the player settings allow GPU skinning: the OpenGL device
    // offers none, so the renderer skins on the CPU whatever the project asks.
    for (const char* path : {"default", "gpu-allowed"})
    {
        SCOPED_TRACE(path);
        const std::string folder = (m_Folder / (std::string("Skin-") + path + "_Data")).string();
        const std::string complaint = ComposeFolderFromDescription(
            std::string(path) == "gpu-allowed" ? "gpu-skinning\n" + SkinnedBoxDescription() : SkinnedBoxDescription(),
            folder);
        ASSERT_TRUE(complaint.empty()) << complaint;
        const std::string png = (m_Folder / (std::string("skin-") + path + ".png")).string();
        const std::string log = Play(png, std::string("skin-") + path, {"-datafolder", folder});
        ASSERT_NE(log.find("Screenshot of frame " + std::to_string(kFrame) + " written to " + png), std::string::npos)
            << log;
        EXPECT_EQ(log.find("Bone influences do not match bones."), std::string::npos) << log;
        RGBImage image;
        ASSERT_TRUE(ReadPNG(png, image)) << png;
        ExpectTheTurnedSkinnedBox(image);
    }
}

// The same box with its upper bone unturned in the scene: a script on the
// skinned object reaches the bones through its renderer (sharedMesh,
// rootBone, bones) and turns the second bone, so the picture is the turned one.
TEST_P(PlayerPictureTest, AScriptTurnsASkinnedMeshsBoneThroughItsRenderer)
{
    const std::string bender = BuiltProgramPath("Player/SkinBender/Assembly-CSharp.dll");
    ASSERT_TRUE(fs::exists(bender)) << bender;
    std::string description = SkinnedBoxDescription();
    const std::string turned = "object UpperBone position 0 0 0 rotation 0 0 90\n";
    ASSERT_NE(description.find(turned), std::string::npos);
    description.replace(description.find(turned), turned.size(), "object UpperBone position 0 0 0\n");
    const std::string skinned = "components SkinnedMeshRenderer\n";
    description.replace(description.find(skinned), skinned.size(), "script SkinBender " + skinned);
    description.insert(description.find('\n') + 1,
                       "assembly " + BuiltProgramPath("Managed/SorviEngine.dll") + "\nassembly " + bender + "\n");
    std::string log;
    PlayTheTurnedSkinnedBox(description, "skin-script", log);
    EXPECT_EQ(log.find("binding not implemented"), std::string::npos) << log;
}

// The same box on a character whose Animator bends it: its clip turns the
// upper bone 90 degrees about z (the scene has it unturned), and a script
// optimises the hierarchy away at start, so the bone transforms are gone and
// the renderer takes its bone matrices from the Animator's pose.
TEST_P(PlayerPictureTest, AnAnimatorWithAnOptimisedHierarchySkinsTheBox)
{
    const std::string optimizer = BuiltProgramPath("Player/SkinOptimizer/Assembly-CSharp.dll");
    ASSERT_TRUE(fs::exists(optimizer)) << optimizer;
    const std::string description =
        "product Picture\n"
        "assembly " +
        BuiltProgramPath("Managed/SorviEngine.dll") + "\nassembly " + optimizer +
        "\n"
        "shader \"Sample/Unlit Color\" unlit\n"
        "material Orange \"Sample/Unlit Color\" color 1 0.5 0 1\n"
        "animation-clip Bend loop\n"
        "animation-curve Bend UpperBone localEulerAngles.z 0 90 1 90\n"
        "animator-controller Bender\n"
        "animator-state Bender Bend Bend\n"
        "scene Assets/Scenes/Skin.sorvi\n"
        "object \"Main Camera\" position 0 0 -4 clear 2 background 0 0 0 1 msaa 0 orthographic 1 components Camera\n"
        "object Rig script SkinOptimizer animator Bender avatar components Animator\n"
        "object LowerBone position 0 -1 0 parent Rig\n"
        "object UpperBone position 0 0 0 parent Rig\n"
        "object Skin skinned-box bones LowerBone UpperBone ; root-bone LowerBone material Orange parent Rig "
        "components SkinnedMeshRenderer\n";
    std::string log;
    PlayTheTurnedSkinnedBox(description, "skin-optimised", log);
    // Only the skinned object (a renderer besides its transform) is left.
    EXPECT_NE(log.find("Optimised: 1 left under the rig"), std::string::npos) << log;
    EXPECT_EQ(log.find("binding not implemented"), std::string::npos) << log;
    EXPECT_EQ(log.find("no animated pose"), std::string::npos) << log;
    EXPECT_EQ(log.find("do not match the skeleton"), std::string::npos) << log;
}

// Two LOD groups of a red and a green cube each (level 0 ends at 5% of the
// screen height, level 1 at 0.1%): the near group, a group of size 1 at
// distance 3, shows its red level; the far one, at distance 40, its green
// level. Any quality level's LOD bias (0.3 to 2) keeps both choices.
TEST_P(PlayerPictureTest, LODGroupsDrawTheLevelOfTheirDistance)
{
    const std::string folder = (m_Folder / "LOD_Data").string();
    const std::string complaint = ComposeFolderFromDescription(
        "product Picture\n"
        "shader \"Sample/Unlit Color\" unlit\n"
        "material Red \"Sample/Unlit Color\" color 1 0 0 1\n"
        "material Green \"Sample/Unlit Color\" color 0 1 0 1\n"
        "scene Assets/Scenes/LOD.sorvi\n"
        "object \"Main Camera\" position 0 0 0 clear 2 background 0 0 0 1 msaa 0 components Camera\n"
        "object NearDetail position -1 0 3 scale 0.5 0.5 0.5 mesh Cube material Red components MeshFilter "
        "MeshRenderer\n"
        "object NearPlain position -1 0 3 scale 0.5 0.5 0.5 mesh Cube material Green components MeshFilter "
        "MeshRenderer\n"
        "object FarDetail position 8 0 40 scale 4 4 4 mesh Cube material Red components MeshFilter MeshRenderer\n"
        "object FarPlain position 8 0 40 scale 4 4 4 mesh Cube material Green components MeshFilter MeshRenderer\n"
        "object NearGroup position -1 0 3 lods NearDetail 0.05 NearPlain 0.001 ; components LODGroup\n"
        "object FarGroup position 8 0 40 lods FarDetail 0.05 FarPlain 0.001 ; components LODGroup\n",
        folder);
    ASSERT_TRUE(complaint.empty()) << complaint;
    const std::string png = (m_Folder / "lod.png").string();
    const std::string log = Play(png, "lod", {"-datafolder", folder});
    RGBImage image;
    ASSERT_TRUE(ReadPNG(png, image)) << png << log;
    // Red and green pixels in the left (near) and right (far) halves.
    int counts[2][2] = {};
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
        {
            const uint8_t* p = image.At(x, y);
            const int half = x < image.width / 2 ? 0 : 1;
            if (p[0] > 200 && p[1] < 50 && p[2] < 50)
                ++counts[half][0];
            if (p[1] > 200 && p[0] < 50 && p[2] < 50)
                ++counts[half][1];
        }
    EXPECT_GT(counts[0][0], 500) << "the near group's detailed level\n" << log;
    EXPECT_EQ(counts[0][1], 0) << "the near group's plain level stays hidden";
    EXPECT_GT(counts[1][1], 100) << "the far group's plain level";
    EXPECT_EQ(counts[1][0], 0) << "the far group's detailed level stays hidden";
}

// Billboards face the camera whatever their turn: a 2 x 2 billboard 5 units
// ahead, and one of half the scale turned a quarter about y, cover the
// squares the asset's size and their scales give, in the billboard colour.
TEST_P(PlayerPictureTest, BillboardsFaceTheCameraAtTheirScale)
{
    const std::string folder = (m_Folder / "Billboard_Data").string();
    const std::string complaint = ComposeFolderFromDescription(
        "product Picture\n"
        "shader \"Sample/Billboard\" billboard\n"
        "material Leaves \"Sample/Billboard\" color 0 0 1 1\n"
        "scene Assets/Scenes/Billboard.sorvi\n"
        "object \"Main Camera\" position 0 0 0 clear 2 background 0 0 0 1 msaa 0 components Camera\n"
        "object Tree position 0 -1 5 billboard 2 2 0 material Leaves components BillboardRenderer\n"
        "object Bush position 2.5 -1 5 rotation 0 90 0 scale 0.5 0.5 0.5 billboard 2 2 0 material Leaves "
        "components BillboardRenderer\n",
        folder);
    ASSERT_TRUE(complaint.empty()) << complaint;
    const std::string png = (m_Folder / "billboard.png").string();
    const std::string log = Play(png, "billboard", {"-datafolder", folder});
    RGBImage image;
    ASSERT_TRUE(ReadPNG(png, image)) << png << log;
    ASSERT_EQ(image.width, kWidth);
    const double pixelsPerUnit = kHeight / 2.0 / (5.0 * std::tan(kFieldOfView * 0.5 * 3.14159265358979323846 / 180.0));
    auto covered = [](double x, double y)
    { return (std::abs(x) <= 1 && std::abs(y) <= 1) || (x >= 2 && x <= 3 && y >= -1 && y <= 0); };
    // 2 pixels around a pixel all on one side; blue and black within 4.
    const PictureComparison picture = CompareRegion(
        image,
        [&](int x, int y)
        { return covered((x + 0.5 - kWidth / 2.0) / pixelsPerUnit, (y + 0.5 - kHeight / 2.0) / pixelsPerUnit); },
        {0, 0, 255}, {0, 0, 0}, 4, 2);
    EXPECT_GT(picture.inside, 6000);
    EXPECT_GT(picture.outside, 50000);
    EXPECT_EQ(picture.wrong, 0) << FirstWrongPixel(picture) << "\n" << log;
}
} // namespace
