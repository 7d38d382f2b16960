// Light in the player's picture: the colour space and the light flags, the
// shadows of directional, spot and point lights and their cascades, and the
// deferred rendering paths against the forward loop.
#include "Runtime/Rendering/Tests/PlayerPictureSupport.h"

using namespace PlayerPictures;

namespace
{
// The sRGB transfer curves.
double GammaToLinear(double v)
{
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}
double LinearToGamma(double v)
{
    return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
}

// The project's colour space and the lights' intensity flag reach the
// shaders: a grey (0.5) cube face lit head-on by a white directional light,
// with the default ambient colour (0.212, 0.227, 0.259) of which the lit
// shader adds half, shows albedo x (ambient / 2 + light). A gamma project
// computes that on the stored values; a linear one on linearised values and
// writes the result through the sRGB encoding of its frame buffer. Its light
// is the linearised colour x intensity, or the linearised colour times the
// intensity when the graphics settings say lights use linear intensity.
TEST_P(PlayerPictureTest, TheColourSpaceAndTheLightFlagsDecideHowAFaceIsLit)
{
    const double ambient[3] = {0.212, 0.227, 0.259};
    const struct Case
    {
        const char* name;
        bool linear;
        bool linearIntensity;
        double intensity;
    } cases[] = {
        {"gamma", false, false, 1.0},
        {"linear", true, false, 1.0},
        {"linear-half", true, false, 0.5},
        {"linear-intensity-half", true, true, 0.5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string folder = (m_Folder / (std::string(c.name) + "_Data")).string();
        const std::string description = std::string("product Picture\ncolor-space ") + (c.linear ? "linear" : "gamma") +
                                        "\n" + (c.linearIntensity ? "light-flags linear-intensity\n" : "") +
                                        "shader \"Sample/Lit Color\" lit\n"
                                        "material Grey \"Sample/Lit Color\" color 0.5 0.5 0.5 1\n"
                                        "scene Assets/Scenes/Picture.sorvi\n"
                                        "object \"Main Camera\" position 0 0 -4 clear 2 msaa 0 components Camera\n"
                                        "object Sun light 1 color 1 1 1 1 intensity " +
                                        std::to_string(c.intensity) +
                                        " components Light\n"
                                        "object Cube mesh Cube material Grey components MeshFilter MeshRenderer\n";
        const std::string complaint = ComposeFolderFromDescription(description, folder);
        ASSERT_TRUE(complaint.empty()) << complaint;
        const std::string png = (m_Folder / (std::string(c.name) + ".png")).string();
        Play(png, c.name, {"-datafolder", folder});
        RGBImage image;
        ASSERT_TRUE(ReadPNG(png, image)) << png;
        ASSERT_EQ(image.width, kWidth);
        const double light = !c.linear ? c.intensity : c.linearIntensity ? c.intensity : GammaToLinear(c.intensity);
        for (int channel = 0; channel < 3; ++channel)
        {
            const double albedo = c.linear ? GammaToLinear(0.5) : 0.5;
            const double lit = albedo * ((c.linear ? GammaToLinear(ambient[channel]) : ambient[channel]) / 2 + light);
            const double expected = (c.linear ? LinearToGamma(lit) : lit) * 255.0;
            // The middle of the screen shows the middle of the face.
            double worst = 0;
            for (int row = kHeight / 2 - 2; row <= kHeight / 2 + 2; ++row)
                for (int x = kWidth / 2 - 2; x <= kWidth / 2 + 2; ++x)
                    worst = std::max(worst, std::abs(image.At(x, row)[channel] - expected));
            EXPECT_LE(worst, 1.0) << "channel " << channel << ": expected " << expected << ", the middle shows "
                                  << int(image.At(kWidth / 2, kHeight / 2)[channel]);
        }
    }
}

// Shadows: a grey lit cube on a grey lit plane (a flat box whose top is at
// y = 0) under a directional light with hard shadows of strength 1, seen
// straight down by an orthographic camera, so that each pixel shows the plane
// at a known point. A plane point is in shadow when the ray from it towards
// the light meets the cube. Pixels 2 or more pixels inside that region show
// _Color x ambient; pixels 2 or more pixels outside it (and off the cube's
// top) show the lit colour, brighter by _Color x light x N.L.
namespace
{
constexpr float kShadowLightRotation[3] = {50, 30, 0};
constexpr float kOrthographicSize = 3.0f;
constexpr double kPlaneGrey = 0.6;

Vector3f DirectionOfRotation(const float degrees[3])
{
    const double kDegrees = 3.14159265358979323846 / 180.0;
    Matrix4x4f rotation;
    QuaternionToMatrix(EulerToQuaternion(Vector3f(float(degrees[0] * kDegrees), float(degrees[1] * kDegrees),
                                                  float(degrees[2] * kDegrees)),
                                         kOrderZXY),
                       rotation);
    return rotation.MultiplyVector3(Vector3f(0, 0, 1));
}

// Whether the ray from p towards the light (against the light's direction d)
// meets the box [lo, hi].
bool RayMeetsBox(const double p[3], const Vector3f& d, const double lo[3], const double hi[3])
{
    const double towards[3] = {-d.x, -d.y, -d.z};
    double t0 = 1e-6, t1 = 1e9;
    for (int axis = 0; axis < 3; ++axis)
    {
        if (std::abs(towards[axis]) < 1e-12)
        {
            if (p[axis] < lo[axis] || p[axis] > hi[axis])
                return false;
            continue;
        }
        double a = (lo[axis] - p[axis]) / towards[axis], b = (hi[axis] - p[axis]) / towards[axis];
        if (a > b)
            std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
    }
    return t0 <= t1;
}

std::string ShadowTriple(const float* v)
{
    return std::to_string(v[0]) + " " + std::to_string(v[1]) + " " + std::to_string(v[2]);
}

// The product, the lit grey material and the shadow quality of a shadow picture.
std::string ShadowSceneStatements(const std::string& quality)
{
    const std::string grey = std::to_string(kPlaneGrey);
    return "product Picture\n"
           "shader \"Sample/Lit Color\" lit\n"
           "material Grey \"Sample/Lit Color\" color " +
           grey + " " + grey + " " + grey + " 1\nshadow-quality " + quality + "\n";
}

// An axis-aligned box between two corners.
struct ShadowBox
{
    double lo[3];
    double hi[3];
};

struct ShadowPictureCounts
{
    int shadowed[2] = {0, 0};
    int lit = 0;
    int wrongShadow = 0;
    int wrongLit = 0;
    std::string firstWrong;
};

// The falloff of point and spot lights: 1 / (1 + 25 t) for t = d² / range²,
// fading to 0 over t from 0.64 to 1.
double PointLightFalloff(double t)
{
    if (t > 1.0)
        return 0.0;
    double a = 1.0 / (1.0 + 25.0 * t);
    if (t >= 0.64)
        a *= 1.0 - (t - 0.64) / 0.36;
    return a;
}

// A point or spot lamp's falloff over its range; a spot lamp (angle above 0)
// also lights through its cone's cookie, "Soft.psd" (alpha smoothstep(1 - r),
// r 1 at the cone's edge), along its rotation's forward axis.
struct LampFalloff
{
    double range = 0;
    double spotAngle = 0;
};

// Classifies every pixel of a shadow picture of the grey plane (y = 0) and
// its cubes under the shadow light: planePoint gives the plane point a
// pixel position shows (false where a cube hides the plane). Pixels whose
// neighbourhood of 2 pixels is all in one cube's shadow must show _Color x
// ambient, those all lit the lit colour, brighter by _Color x light x N.L,
// each within 2 levels. The light shines along its rotation's forward
// axis, or, given its position (a spot or point light), from there, fading
// as the lamp's falloff says.
ShadowPictureCounts CheckShadowPicture(const RGBImage& image, const std::vector<ShadowBox>& cubes,
                                       const std::function<bool(double, double, double[3])>& planePoint,
                                       const float lightRotation[3] = kShadowLightRotation,
                                       const float* lightPosition = nullptr, LampFalloff lamp = {})
{
    const Vector3f forward = DirectionOfRotation(lightRotation);
    // The light's direction at a plane point.
    auto directionAt = [&](const double p[3])
    {
        if (lightPosition == nullptr)
            return forward;
        return Normalize(
            Vector3f(float(p[0] - lightPosition[0]), float(p[1] - lightPosition[1]), float(p[2] - lightPosition[2])));
    };
    auto LampAttenuation = [&](const double p[3])
    {
        if (lightPosition == nullptr || lamp.range <= 0)
            return 1.0;
        const double v[3] = {p[0] - lightPosition[0], p[1] - lightPosition[1], p[2] - lightPosition[2]};
        const double distance2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
        double a = PointLightFalloff(distance2 / (lamp.range * lamp.range));
        if (lamp.spotAngle > 0)
        {
            const double along = v[0] * forward.x + v[1] * forward.y + v[2] * forward.z;
            const double lateral = std::sqrt(std::max(0.0, distance2 - along * along));
            const double r =
                along > 0 ? lateral / along / std::tan(lamp.spotAngle * 3.14159265358979323846 / 360.0) : 2.0;
            const double t = std::clamp(1.0 - r, 0.0, 1.0);
            a *= t * t * (3.0 - 2.0 * t);
        }
        return a;
    };
    const double ambient[3] = {0.212, 0.227, 0.259};
    ShadowPictureCounts counts;
    // -1 - i: in cube i's shadow 2 pixels around, 1: lit 2 pixels around, 0: near an edge.
    auto classify = [&](int x, int y)
    {
        int shadowedBy[2] = {0, 0}, lit = 0;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
            {
                double p[3];
                if (!planePoint(x + 0.5 + dx, y + 0.5 + dy, p))
                    return 0;
                bool inShadow = false;
                const Vector3f d = directionAt(p);
                for (size_t i = 0; i < cubes.size() && i < 2; ++i)
                    if (RayMeetsBox(p, d, cubes[i].lo, cubes[i].hi))
                    {
                        shadowedBy[i] += 1;
                        inShadow = true;
                    }
                lit += inShadow ? 0 : 1;
            }
        return shadowedBy[0] == 25 ? -1 : shadowedBy[1] == 25 ? -2 : lit == 25 ? 1 : 0;
    };
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
        {
            const int kind = classify(x, y);
            if (kind == 0)
                continue;
            const uint8_t* got = image.At(x, image.height - 1 - y);
            double p[3];
            planePoint(x + 0.5, y + 0.5, p);
            const double nDotL = -directionAt(p).y * LampAttenuation(p);
            bool wrong = false;
            for (int c = 0; c < 3; ++c)
            {
                const double dark = kPlaneGrey * ambient[c] / 2 * 255.0;
                const double expected = kind < 0 ? dark : dark + kPlaneGrey * nDotL * 255.0;
                wrong = wrong || std::abs(got[c] - expected) > 2.0;
            }
            (kind < 0 ? counts.shadowed[-1 - kind] : counts.lit) += 1;
            if (wrong && (kind < 0 ? counts.wrongShadow++ : counts.wrongLit++) == 0 && counts.firstWrong.empty())
                counts.firstWrong = std::string(kind < 0 ? "shadowed" : "lit") + " (" + std::to_string(x) + ", " +
                                    std::to_string(y) + ") is " + std::to_string(got[0]) + " " +
                                    std::to_string(got[1]) + " " + std::to_string(got[2]);
        }
    return counts;
}
} // namespace

// Both with the map sampled by the receivers and with the map resolved into
// the screen-space mask first.
TEST_P(PlayerPictureTest, ADirectionalLightsShadowFallsOnThePlane)
{
    for (const bool mask : {false, true})
    {
        SCOPED_TRACE(mask ? "screen-space mask" : "shadow map");
        const std::string name = mask ? "shadow-mask" : "shadow";
        const std::string folder = (m_Folder / (name + "_Data")).string();
        auto triple = ShadowTriple;
        const std::string description =
            ShadowSceneStatements("3 0 1 40") + std::string(mask ? "screen-space-shadows\n" : "") +
            "scene Assets/Scenes/Shadow.sorvi\n"
            "object \"Main Camera\" position 0 10 0 rotation 90 0 0 clear 2 msaa 0 orthographic " +
            std::to_string(kOrthographicSize) +
            " components Camera\n"
            "object Sun rotation " +
            triple(kShadowLightRotation) +
            " light 1 color 1 1 1 1 shadows 1 strength 1 components Light\n"
            "object Plane position 0 -0.1 0 scale 12 0.2 12 mesh Cube material Grey components MeshFilter "
            "MeshRenderer\n"
            "object Cube position 0 0.5 0 mesh Cube material Grey components MeshFilter MeshRenderer\n";
        const std::string complaint = ComposeFolderFromDescription(description, folder);
        ASSERT_TRUE(complaint.empty()) << complaint;
        const std::string png = (m_Folder / (name + ".png")).string();
        const std::string log = Play(png, name, {"-datafolder", folder});
        RGBImage image;
        ASSERT_TRUE(ReadPNG(png, image)) << png << log;
        ASSERT_EQ(image.width, kWidth);
        ASSERT_EQ(image.height, kHeight);

        const double unitsPerPixel = 2.0 * kOrthographicSize / kHeight;
        // The plane point of a pixel (the screen's up is +z, its right +x),
        // none where the cube's top hides the plane.
        const ShadowPictureCounts counts = CheckShadowPicture(image, {ShadowBox{{-0.5, 0, -0.5}, {0.5, 1, 0.5}}},
                                                              [&](double x, double y, double p[3])
                                                              {
                                                                  p[0] = (x - kWidth / 2.0) * unitsPerPixel;
                                                                  p[1] = 0;
                                                                  p[2] = (y - kHeight / 2.0) * unitsPerPixel;
                                                                  return std::abs(p[0]) > 0.5 || std::abs(p[2]) > 0.5;
                                                              });
        EXPECT_GT(counts.shadowed[0], 500) << "the shadow covers a good part of the view";
        EXPECT_GT(counts.lit, 20000);
        EXPECT_EQ(counts.wrongShadow, 0) << counts.firstWrong << "\n" << log;
        EXPECT_EQ(counts.wrongLit, 0) << counts.firstWrong;
    }
}

// A spot light and a point light above the plane in front of a cube shadow
// the plane behind the cube, wider than the cube as the rays spread from the
// light. Each is an additional light of the forward loop (there is no
// directional light), so the base pass adds the ambient colour and the
// additional pass the light: the spot light through its depth map (its
// cone, 120 degrees wide, takes the whole view), the point light through its
// cube of distances (the cube floats, as distances within 3% count as lit).
// A plane that receives no shadows is lit all over.
struct LampShadowCase
{
    const char* name;
    const char* light;
    float cubeHeight;
    bool planeReceives;
    // The fewest shadowed pixels the deferred paths' picture (seen in
    // perspective from further away) must show.
    int deferredShadowedPixels;
    // The spot light's cone (0: a point light).
    double spotAngle;
};
const LampShadowCase kLampShadowCases[] = {
    {"spot", "rotation 68.2 0 0 light 0 spot-angle 120", 0.5f, true, 100, 120},
    {"point", "light 2", 1.5f, true, 500, 0},
    {"spot-unreceived", "rotation 68.2 0 0 light 0 spot-angle 120", 0.5f, false, 0, 120},
};
constexpr float kLampRotation[3] = {68.2f, 0, 0};
constexpr double kLampRange = 20;
constexpr float kLampPosition[3] = {0, 5, -2};

TEST_P(PlayerPictureTest, SpotAndPointLightsCastTheirShadowsOnThePlane)
{
    const float* lampPosition = kLampPosition;
    for (const LampShadowCase& c : kLampShadowCases)
    {
        SCOPED_TRACE(c.name);
        const std::string description =
            ShadowSceneStatements("3 0 1 40") +
            "scene Assets/Scenes/Lamp.sorvi\n"
            "object \"Main Camera\" position 0 10 0 rotation 90 0 0 clear 2 msaa 0 orthographic " +
            std::to_string(kOrthographicSize) +
            " components Camera\n"
            "object Lamp position " +
            ShadowTriple(lampPosition) + " " + c.light + " color 1 1 1 1 light-range " + std::to_string(kLampRange) +
            " shadows 1 strength 1 components Light\n"
            "object Plane position 0 -0.1 0 scale 12 0.2 12 mesh Cube material Grey " +
            (c.planeReceives ? "" : "receive-shadows 0 ") +
            "components MeshFilter MeshRenderer\n"
            "object Cube position 0 " +
            std::to_string(c.cubeHeight) + " 0 mesh Cube material Grey components MeshFilter MeshRenderer\n";
        RGBImage image;
        std::string log;
        ASSERT_TRUE(PlayDescription(description, c.name, image, &log));
        ASSERT_EQ(image.width, kWidth);
        const double unitsPerPixel = 2.0 * kOrthographicSize / kHeight;
        const double low = c.cubeHeight - 0.5;
        std::vector<ShadowBox> casters;
        if (c.planeReceives)
            casters.push_back(ShadowBox{{-0.5, low, -0.5}, {0.5, low + 1, 0.5}});
        const ShadowPictureCounts counts = CheckShadowPicture(
            image, casters,
            [&](double x, double y, double p[3])
            {
                p[0] = (x - kWidth / 2.0) * unitsPerPixel;
                p[1] = 0;
                p[2] = (y - kHeight / 2.0) * unitsPerPixel;
                return std::abs(p[0]) > 0.5 || std::abs(p[2]) > 0.5;
            },
            kLampRotation, lampPosition, LampFalloff{kLampRange, c.spotAngle});
        if (c.planeReceives)
        {
            EXPECT_GT(counts.shadowed[0], 1000) << "the shadow behind the cube";
        }
        EXPECT_GT(counts.lit, 20000);
        EXPECT_EQ(counts.wrongShadow, 0) << counts.firstWrong << "\n" << log;
        EXPECT_EQ(counts.wrongLit, 0) << counts.firstWrong;
    }
}

// Two screen-space cascades under a perspective camera looking down the
// plane: the near cube's shadow lies in the first cascade, the far cube's
// beyond the first split; both shadows are where the light puts them.
TEST_P(PlayerPictureTest, TwoCascadesCastTheShadowsOfANearAndAFarCube)
{
    const std::string folder = (m_Folder / "Cascades_Data").string();
    auto triple = ShadowTriple;
    // The light comes from the side, so that the shadows fall beside the cubes.
    const float cameraPosition[3] = {0, 4, -6}, cameraRotation[3] = {30, 0, 0}, sun[3] = {35, 260, 0};
    const std::string description =
        ShadowSceneStatements("3 0 2 40") +
        "screen-space-shadows\n"
        "scene Assets/Scenes/Cascades.sorvi\n"
        "object \"Main Camera\" position " +
        triple(cameraPosition) + " rotation " + triple(cameraRotation) +
        " clear 2 msaa 0 components Camera\n"
        "object Sun rotation " +
        triple(sun) +
        " light 1 color 1 1 1 1 shadows 1 strength 1 components Light\n"
        "object Plane position 0 -0.1 10 scale 60 0.2 60 mesh Cube material Grey "
        "components MeshFilter MeshRenderer\n"
        "object Near position 0 0.5 0 mesh Cube material Grey components MeshFilter "
        "MeshRenderer\n"
        "object Far position 1 1 14 scale 2 2 2 mesh Cube material Grey components MeshFilter "
        "MeshRenderer\n";
    const std::string complaint = ComposeFolderFromDescription(description, folder);
    ASSERT_TRUE(complaint.empty()) << complaint;
    const std::string png = (m_Folder / "cascades.png").string();
    const std::string log = Play(png, "cascades", {"-datafolder", folder});
    RGBImage image;
    ASSERT_TRUE(ReadPNG(png, image)) << png << log;
    ASSERT_EQ(image.width, kWidth);
    const std::vector<ShadowBox> cubes = {ShadowBox{{-0.5, 0, -0.5}, {0.5, 1, 0.5}}, ShadowBox{{0, 0, 13}, {2, 2, 15}}};
    const Vector3f right(1, 0, 0);
    const Vector3f forward = DirectionOfRotation(cameraRotation);
    const Vector3f up = Cross(forward, right);
    const double halfHeight = std::tan(kFieldOfView * 0.5 * 3.14159265358979323846 / 180.0);
    const double aspect = double(kWidth) / double(kHeight);
    // The plane point a pixel's ray meets, none where a cube hides it.
    const ShadowPictureCounts counts = CheckShadowPicture(
        image, cubes,
        [&](double x, double y, double p[3])
        {
            const double sx = (x / kWidth * 2 - 1) * halfHeight * aspect, sy = (y / kHeight * 2 - 1) * halfHeight;
            const Vector3f ray = forward + right * float(sx) + up * float(sy);
            if (ray.y >= 0)
                return false;
            const double t = -cameraPosition[1] / ray.y;
            const double o[3] = {cameraPosition[0], cameraPosition[1], cameraPosition[2]};
            for (int i = 0; i < 3; ++i)
                p[i] = o[i] + t * (&ray.x)[i];
            for (const auto& cube : cubes)
                if (RayMeetsBox(o, -ray, cube.lo, cube.hi))
                    return false;
            return p[2] < 40;
        },
        sun);
    EXPECT_GT(counts.shadowed[0], 100) << "the near cube's shadow";
    EXPECT_GT(counts.shadowed[1], 20) << "the far cube's shadow";
    EXPECT_EQ(counts.wrongShadow, 0) << counts.firstWrong << "\n" << log;
    EXPECT_EQ(counts.wrongLit, 0) << counts.firstWrong;
}

// The deferred paths: the sample's objects (without their scripts, so that
// nothing moves) under its sky, with "msaa 0" and the camera on the given
// rendering path; without its light, or with HDR rendering, when asked.
std::string StaticSampleDescription(int renderingPath, bool light = true, bool hdr = false)
{
    return "product Picture\n"
           "shader \"Sample/Unlit Color\" unlit\n"
           "shader \"Sample/Lit Color\" lit\n"
           "shader \"Sample/Sky\" sky\n"
           "material Orange \"Sample/Unlit Color\" color 1 0.5 0.2 1\n"
           "material Grey \"Sample/Lit Color\" color 0.8 0.8 0.8 1\n"
           "material Sky \"Sample/Sky\"\n"
           "scene Assets/Scenes/Sample.sorvi\n"
           "skybox Sky\n"
           "object \"Main Camera\" position 0 1 -10 clear 1 msaa 0 rendering-path " +
           std::to_string(renderingPath) + " components Camera\n" +
           std::string(
               light ? "object \"Directional Light\" position 0 3 0 rotation 50 -30 0 light 1 color 1 0.96 0.84 1 "
                       "intensity 1 components Light\n"
                     : "") +
           "object Cube position -2 0 0 rotation 0 45 0 mesh Cube material Orange components MeshFilter "
           "MeshRenderer\n"
           "object Sphere position 0 0 0 mesh Sphere material Grey components MeshFilter MeshRenderer\n"
           "object Capsule position 2 0 0 mesh Capsule material Grey components MeshFilter MeshRenderer\n"
           "object Ground position 0 -1.5 2 scale 10 1 10 mesh Cube material Grey components MeshFilter "
           "MeshRenderer\n"
           "object Ball position 0 3 2 mesh Sphere material Grey components MeshFilter MeshRenderer\n"
           "object Crate position 4 5 0 mesh Cube material Grey components MeshFilter MeshRenderer\n"
           "object Ledge position 4 2 0 scale 3 1 1 mesh Cube material Grey components MeshFilter MeshRenderer\n" +
           (hdr ? "hdr-rendering\n" : "");
}

// Without lights the pre-pass reads its (white) fake light buffer and the
// deferred path lights nothing: both show the ambient light alone.
class DeferredSamplePictureTest : public PlayerPictureTest
{
protected:
    void ExpectTheForwardPicture(bool light, bool hdr = false);
};

TEST_P(DeferredSamplePictureTest, TheDeferredPathsDrawTheSampleSceneAsTheForwardLoopDoes)
{
    ExpectTheForwardPicture(true);
}

TEST_P(DeferredSamplePictureTest, WithoutLightsTheDeferredPathsShowTheAmbientLightAsTheForwardLoopDoes)
{
    ExpectTheForwardPicture(false);
}

// In HDR the camera's own target is the lighting buffer: no final pass.
TEST_P(DeferredSamplePictureTest, InHDRTheDeferredPathsDrawTheSampleSceneAsTheForwardLoopDoes)
{
    ExpectTheForwardPicture(true, true);
}

void DeferredSamplePictureTest::ExpectTheForwardPicture(bool light, bool hdr)
{
    // The sky's render settings ask the composer for the spot cookie in vain,
    // as for the sample itself; nothing else may be said.
    auto play = [&](int path, RGBImage& image)
    {
        const std::string name = "path" + std::to_string(path);
        const std::string folder = (m_Folder / (name + "_Data")).string();
        std::istringstream said(ComposeFolderFromDescription(StaticSampleDescription(path, light, hdr), folder));
        for (std::string line; std::getline(said, line);)
            EXPECT_TRUE(line.find_first_not_of(' ') == std::string::npos || line.rfind("(Filename:", 0) == 0 ||
                        line == "The resource Soft.psd could not be loaded from the resource file!")
                << line;
        const std::string png = (m_Folder / (name + ".png")).string();
        const std::string log = Play(png, name, {"-datafolder", folder});
        EXPECT_NE(log.find("Screenshot of frame " + std::to_string(kFrame) + " written to " + png), std::string::npos)
            << log;
        return ReadPNG(png, image);
    };
    RGBImage forward;
    ASSERT_TRUE(play(1, forward));
    for (const int path : {3, 2})
    {
        RGBImage image;
        ASSERT_TRUE(play(path, image));
        ASSERT_EQ(image.width, forward.width);
        ASSERT_EQ(image.height, forward.height);
        const double halfHeight = std::tan(30.0 * 3.14159265358979323846 / 180.0);
        int compared = 0, sky = 0, wrong = 0;
        std::string firstWrong;
        for (int row = 0; row < kHeight; ++row)
            for (int x = 0; x < kWidth; ++x)
            {
                if (OnAnEdge(forward, x, row))
                    continue;
                // The sky of the forward picture (its gradient along the view
                // direction) must come out exactly.
                const double dx = ((x + 0.5) / kWidth * 2 - 1) * halfHeight * kWidth / kHeight;
                const double dy = (1 - (row + 0.5) / kHeight * 2) * halfHeight;
                const double t = dy / std::sqrt(dx * dx + dy * dy + 1.0) * 0.5 + 0.5;
                bool isSky = true;
                for (int c = 0; c < 3; ++c)
                    isSky =
                        isSky &&
                        std::abs(int(forward.At(x, row)[c]) -
                                 int(std::lround((kSkyGroundColor[c] + (kSkyZenithColor[c] - kSkyGroundColor[c]) * t) *
                                                 255.0))) <= 2;
                const int difference = LargestChannelDifference(forward.At(x, row), image.At(x, row));
                ++compared;
                sky += isSky;
                if (difference > (isSky ? 0 : 3) && wrong++ == 0)
                    firstWrong = "(" + std::to_string(x) + ", " + std::to_string(row) + ") differs by " +
                                 std::to_string(difference) + (isSky ? " in the sky" : "");
            }
        EXPECT_GT(compared, kWidth * kHeight * 9 / 10) << path;
        EXPECT_GT(sky, kWidth * kHeight / 3) << path;
        EXPECT_EQ(wrong, 0) << "path " << path << ", first wrong pixel (from the top-left corner): " << firstWrong;
    }
}

// Two point lights and a spot light above a grey ground (its top at y = 0), seen straight down
// from 10 up by a deferred or pre-pass camera: each ground point shows
// 0.8 x (ambient + the sum of colour x N.L x falloff), the falloff
// 1 / (1 + 25 t) with t = d² / range², fading to 0 over t from 0.64 to 1.
struct PointLightRecord
{
    double position[3];
    double range;
    double color[3];
};
constexpr PointLightRecord kPointLights[2] = {{{-2, 1, 0}, 4, {2, 1, 0.5}}, {{2, 1.5, 1}, 5, {0.5, 1, 2}}};
// And a white spot light (intensity 2) looking down: its cone is the render
// settings' spot cookie, "Soft.psd" (alpha smoothstep(1 - r), r 1 at the cone's
// edge).
constexpr double kSpotPosition[3] = {0, 4, -3};
constexpr double kSpotRange = 8;
constexpr double kSpotAngle = 60;

// cameraSettings go on the camera's line (a script, say).
std::string PointLightsDescription(int renderingPath, const std::string& cameraSettings = "")
{
    std::string text = "product Picture\n"
                       "shader \"Sample/Lit Color\" lit\n"
                       "material Grey \"Sample/Lit Color\" color 0.8 0.8 0.8 1\n"
                       "scene Assets/Scenes/Points.sorvi\n"
                       "object \"Main Camera\" position 0 10 0 rotation 90 0 0 clear 2 msaa 0 rendering-path " +
                       std::to_string(renderingPath) + cameraSettings + " components Camera\n";
    for (int i = 0; i < 2; ++i)
    {
        const PointLightRecord& light = kPointLights[i];
        auto number = [](double v) { return std::to_string(v); };
        // Intensity 2 doubles the colour: the records hold the doubled colour.
        text += "object Light" + std::to_string(i) + " position " + number(light.position[0]) + " " +
                number(light.position[1]) + " " + number(light.position[2]) + " light 2 light-range " +
                number(light.range) + " color " + number(light.color[0] / 2) + " " + number(light.color[1] / 2) + " " +
                number(light.color[2] / 2) + " 1 intensity 2 components Light\n";
    }
    // The spot light looks straight down.
    text += "object Spot position " + std::to_string(kSpotPosition[0]) + " " + std::to_string(kSpotPosition[1]) + " " +
            std::to_string(kSpotPosition[2]) + " rotation 90 0 0 light 0 light-range " + std::to_string(kSpotRange) +
            " spot-angle " + std::to_string(kSpotAngle) + " color 1 1 1 1 intensity 2 components Light\n";
    return text + "object Ground position 0 -0.5 0 scale 30 1 30 mesh Cube material Grey components MeshFilter "
                  "MeshRenderer\n";
}

// Under the perspective camera (field of view 60) and under the same camera
// given an orthographic projection of half height 6 by its script (the camera
// stays a perspective one, so the deferred loops still draw it, and rebuild
// each pixel's position from the linear depth).
TEST_P(PlayerPictureTest, PointAndSpotLightsOnTheDeferredPathsLightTheGroundAsTheirFalloffSays)
{
    struct Case
    {
        const char* name;
        bool orthographic;
        double groundHalfHeight;
    };
    const Case cases[] = {{"points", false, 10.0 * std::tan(30.0 * 3.14159265358979323846 / 180.0)},
                          {"ortho", true, 6.0}};
    const std::string assemblies = "assembly " + BuiltProgramPath("Managed/SorviEngine.dll") + "\nassembly " +
                                   BuiltProgramPath("Player/ExplicitOrtho/Assembly-CSharp.dll") + "\n";
    for (const Case& view : cases)
        for (const int path : {3, 2})
        {
            std::string description = PointLightsDescription(path, view.orthographic ? " script ExplicitOrtho" : "");
            if (view.orthographic)
                description.insert(description.find('\n') + 1, assemblies);
            RGBImage image;
            ASSERT_TRUE(PlayDescription(description, view.name + std::to_string(path), image));
            ASSERT_EQ(image.width, kWidth);
            // The top-left corner lies beyond both ranges: the ambient term alone.
            const uint8_t* ambient = image.At(0, 0);
            int lit = 0, wrong = 0;
            std::string firstWrong;
            for (int row = 0; row < kHeight; ++row)
                for (int x = 0; x < kWidth; ++x)
                {
                    const double px = ((x + 0.5) / kWidth * 2 - 1) * view.groundHalfHeight * kWidth / kHeight;
                    const double pz = (1 - (row + 0.5) / kHeight * 2) * view.groundHalfHeight;
                    double light[3] = {0, 0, 0};
                    for (const PointLightRecord& l : kPointLights)
                    {
                        const double d[3] = {l.position[0] - px, l.position[1], l.position[2] - pz};
                        const double distance2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
                        const double n_l = d[1] / std::sqrt(distance2);
                        const double falloff = PointLightFalloff(distance2 / (l.range * l.range));
                        for (int c = 0; c < 3; ++c)
                            light[c] += l.color[c] * n_l * falloff;
                    }
                    {
                        const double d[3] = {kSpotPosition[0] - px, kSpotPosition[1], kSpotPosition[2] - pz};
                        const double distance2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
                        const double lateral = std::sqrt(d[0] * d[0] + d[2] * d[2]);
                        const double r = lateral / d[1] / std::tan(kSpotAngle * 3.14159265358979323846 / 360.0);
                        const double t = std::clamp(1.0 - r, 0.0, 1.0);
                        const double cookie = t * t * (3.0 - 2.0 * t);
                        const double spot = 2.0 * d[1] / std::sqrt(distance2) *
                                            PointLightFalloff(distance2 / (kSpotRange * kSpotRange)) * cookie;
                        for (double& channel : light)
                            channel += spot;
                    }
                    const uint8_t* got = image.At(x, row);
                    bool bright = false;
                    for (int c = 0; c < 3; ++c)
                    {
                        const double expected = std::min(255.0, ambient[c] + 0.8 * light[c] * 255.0);
                        bright = bright || expected > ambient[c] + 60;
                        if (std::abs(double(got[c]) - expected) > 4.0 && wrong++ == 0)
                            firstWrong = "(" + std::to_string(x) + ", " + std::to_string(row) + ") channel " +
                                         std::to_string(c) + " is " + std::to_string(got[c]) + ", expected " +
                                         std::to_string(expected);
                    }
                    lit += bright;
                }
            EXPECT_GT(lit, 2000) << view.name << " path " << path << ": the lights reach the ground";
            EXPECT_EQ(wrong, 0) << view.name << " path " << path
                                << ", first wrong (from the top-left corner): " << firstWrong;
        }
}

// One point or spot light over a grey floor wider than its range, with a
// lit sphere on it, seen from above by a forward or a deferred-shading
// camera: the forward loop's additional-light pass fades the light over its
// range (and a spot light to its cone's cookie) as the deferred light pass
// does, so the two pictures agree wherever the floor lies beyond the range
// as well as under the light.
std::string OneLampDescription(int renderingPath, const std::string& lamp)
{
    return "product Picture\n"
           "shader \"Sample/Lit Color\" lit\n"
           "material Grey \"Sample/Lit Color\" color 0.8 0.8 0.8 1\n"
           "scene Assets/Scenes/Lamp.sorvi\n"
           "object \"Main Camera\" position 0 10 -4 rotation 60 0 0 clear 2 msaa 0 rendering-path " +
           std::to_string(renderingPath) +
           " components Camera\n"
           "object Lamp " +
           lamp +
           " components Light\n"
           "object Ball position 1 0.5 0 mesh Sphere material Grey components MeshFilter MeshRenderer\n"
           "object Floor position 0 -0.5 0 scale 12 1 12 mesh Cube material Grey components MeshFilter "
           "MeshRenderer\n";
}

class ForwardFalloffPictureTest : public PlayerPictureTest
{
protected:
    // The forward picture of the composed folder `name`_Data again on the
    // Direct3D 11 and 9 devices and (in the window) the Vulkan device, all
    // over lavapipe: their additional-light passes are lowered from the same
    // program, so the pictures agree with OpenGL's within 3 per channel.
    void ExpectTheOtherDevicesForwardPicture(const std::string& name, const RGBImage& opengl)
    {
        constexpr char kLavapipe[] = "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json";
        if (access(kLavapipe, R_OK) != 0 || access("/usr/bin/glslangValidator", X_OK) != 0)
            return;
        m_Environment = {std::string("VK_ICD_FILENAMES=") + kLavapipe,
                         "ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1"};
        const std::string folder = (m_Folder / (name + "_Data")).string();
        std::vector<std::pair<std::string, std::vector<std::string>>> devices = {
            {"d3d11", {"-datafolder", folder, "-force-d3d11", "-force-gfx-without-build"}},
            {"d3d9", {"-datafolder", folder, "-force-d3d9", "-force-gfx-without-build"}}};
        if (GetParam() == PictureOutput::kWindow)
            devices.push_back({"vulkan", {"-datafolder", folder, "-force-vulkan"}});
        for (const auto& [device, arguments] : devices)
        {
            const std::string png = (m_Folder / (name + device + ".png")).string();
            const std::string log = Play(png, name + device, arguments);
            RGBImage image;
            ASSERT_TRUE(ReadPNG(png, image)) << log;
            ASSERT_EQ(image.width, opengl.width);
            ASSERT_EQ(image.height, opengl.height);
            int differing = 0;
            for (int row = 0; row < image.height; ++row)
                for (int x = 0; x < image.width; ++x)
                    differing +=
                        !OnAnEdge(opengl, x, row) && LargestChannelDifference(image.At(x, row), opengl.At(x, row)) > 3;
            std::printf("%s on %s: %d pixels differ from OpenGL's\n", name.c_str(), device.c_str(), differing);
            EXPECT_LT(differing, image.width * image.height / 200) << name << " on " << device;
        }
        m_Environment.clear();
    }
};

TEST_P(ForwardFalloffPictureTest, PointAndSpotLightsOnTheForwardPathFallOffAsOnTheDeferredPath)
{
    struct Case
    {
        const char* name;
        std::string lamp;
    };
    const Case cases[] = {
        {"point", "position 0 1 0 light 2 light-range 5 color 1 0.5 0.6 1 intensity 2"},
        {"spot", "position -1 4 0 rotation 90 0 0 light 0 light-range 8 spot-angle 50 color 0.6 1 0.5 1 intensity 2"}};
    for (const Case& c : cases)
    {
        RGBImage forward, deferred;
        ASSERT_TRUE(PlayDescription(OneLampDescription(1, c.lamp), std::string(c.name) + "Forward", forward));
        ASSERT_TRUE(PlayDescription(OneLampDescription(3, c.lamp), std::string(c.name) + "Deferred", deferred));
        ASSERT_EQ(forward.width, deferred.width);
        ASSERT_EQ(forward.height, deferred.height);
        int differing = 0, lit = 0;
        const uint8_t* unlit = forward.At(0, 0);
        for (int row = 0; row < forward.height; ++row)
            for (int x = 0; x < forward.width; ++x)
            {
                differing += LargestChannelDifference(forward.At(x, row), deferred.At(x, row)) > 3;
                lit += LargestChannelDifference(forward.At(x, row), unlit) > 30;
            }
        const double share = double(differing) / double(forward.width * forward.height);
        std::printf("%s light: forward and deferred differ in %.2f %% of the pixels\n", c.name, share * 100.0);
        EXPECT_GT(lit, forward.width * forward.height / 50) << c.name << ": the light reaches the floor";
        EXPECT_LT(share, 0.005) << c.name;
        ExpectTheOtherDevicesForwardPicture(std::string(c.name) + "Forward", forward);
    }
}

// Shadows on the deferred paths: the grey cube on the grey plane under a
// shadowed light, seen straight down by a perspective camera 10 above the
// plane (fov 60). A pixel shows the plane point on its ray unless the cube's
// top face (the nearest, widest part of it) hides it.
std::string DeferredShadowSceneDescription(int renderingPath, const std::string& light, float cubeHeight,
                                           bool screenSpaceShadows, bool hdr = false)
{
    return ShadowSceneStatements("3 0 1 40") + (screenSpaceShadows ? "screen-space-shadows\n" : "") +
           (hdr ? "hdr-rendering\n" : "") +
           "scene Assets/Scenes/DeferredShadow.sorvi\n"
           "object \"Main Camera\" position 0 10 0 rotation 90 0 0 clear 2 msaa 0 rendering-path " +
           std::to_string(renderingPath) + " components Camera\n" + light +
           " color 1 1 1 1 shadows 1 strength 1 components Light\n"
           "object Plane position 0 -0.1 0 scale 12 0.2 12 mesh Cube material Grey components MeshFilter "
           "MeshRenderer\n"
           "object Cube position 0 " +
           std::to_string(cubeHeight) + " 0 mesh Cube material Grey components MeshFilter MeshRenderer\n";
}

bool PerspectivePlanePoint(double x, double y, double cubeTop, double p[3])
{
    const double halfHeight = std::tan(30.0 * 3.14159265358979323846 / 180.0) * 10.0;
    p[0] = (x / kWidth * 2 - 1) * halfHeight * kWidth / kHeight;
    p[1] = 0;
    p[2] = (y / kHeight * 2 - 1) * halfHeight;
    const double hidden = 0.5 * 10.0 / (10.0 - cubeTop) + 0.02;
    const bool onPlane = std::abs(p[0]) < 5.9 && std::abs(p[2]) < 5.9;
    return onPlane && (std::abs(p[0]) > hidden || std::abs(p[2]) > hidden);
}

// A directional light's shadow (drawn from its map, or from the screen-space
// mask the deferred paths collect it into) falls where the forward loop puts
// it, in the same colours: the deferred and pre-pass pictures match the
// forward one within 3 of 255 outside a one-pixel edge band, and the shadowed
// plane shows the ambient light alone. In HDR the light passes draw into
// the camera's own target, bound again after the shadow map.
TEST_P(PlayerPictureTest, ADirectionalLightsShadowOnTheDeferredPathsFallsAsOnTheForwardPath)
{
    const struct
    {
        const char* name;
        bool mask, hdr;
    } cases[] = {{"map", false, false}, {"mask", true, false}, {"mask-hdr", true, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string sun = "object Sun rotation " + ShadowTriple(kShadowLightRotation) + " light 1";
        auto play = [&](int path, RGBImage& image, std::string& log)
        {
            return PlayDescription(DeferredShadowSceneDescription(path, sun, 0.5f, c.mask, c.hdr),
                                   std::string(c.name) + "-path" + std::to_string(path), image, &log);
        };
        RGBImage forward;
        std::string log;
        ASSERT_TRUE(play(1, forward, log));
        for (const int path : {1, 3, 2})
        {
            SCOPED_TRACE("path " + std::to_string(path));
            RGBImage image = forward;
            if (path != 1)
            {
                ASSERT_TRUE(play(path, image, log));
            }
            const ShadowPictureCounts counts =
                CheckShadowPicture(image, {ShadowBox{{-0.5, 0, -0.5}, {0.5, 1, 0.5}}},
                                   [](double x, double y, double p[3]) { return PerspectivePlanePoint(x, y, 1.0, p); });
            // The shadow, 0.84 long behind the cube, is about 25 pixels across.
            EXPECT_GT(counts.shadowed[0], 150) << "the cube's shadow";
            EXPECT_GT(counts.lit, 20000);
            EXPECT_EQ(counts.wrongShadow, 0) << counts.firstWrong << "\n" << log;
            const PictureComparison picture = ComparePicture(
                image,
                [&](int x, int y) -> std::optional<PictureColour>
                {
                    if (OnAnEdge(forward, x, kHeight - 1 - y))
                        return std::nullopt;
                    return ColourAt(forward, x, y);
                },
                3, 0);
            EXPECT_EQ(picture.wrong, 0) << FirstWrongPixel(picture);
        }
    }
}

// A shadowed spot light and a shadowed point light above the plane on the
// deferred paths: behind the cube the plane shows the ambient light alone,
// while the light brightens the plane around the shadow.
TEST_P(PlayerPictureTest, SpotAndPointLightShadowsOnTheDeferredPathsLeaveTheAmbientLightAlone)
{
    const float* lampPosition = kLampPosition;
    for (const LampShadowCase& c : kLampShadowCases)
        for (const int path : {3, 2})
        {
            if (!c.planeReceives)
                continue;
            SCOPED_TRACE(std::string(c.name) + " on path " + std::to_string(path));
            const std::string lamp =
                "object Lamp position " + ShadowTriple(lampPosition) + " " + c.light + " light-range 20";
            RGBImage image;
            std::string log;
            ASSERT_TRUE(PlayDescription(DeferredShadowSceneDescription(path, lamp, c.cubeHeight, false),
                                        std::string(c.name) + std::to_string(path), image, &log));
            const double low = c.cubeHeight - 0.5;
            const ShadowPictureCounts counts = CheckShadowPicture(
                image, {ShadowBox{{-0.5, low, -0.5}, {0.5, low + 1, 0.5}}},
                [&](double x, double y, double p[3]) { return PerspectivePlanePoint(x, y, low + 1, p); },
                kShadowLightRotation, lampPosition);
            EXPECT_GT(counts.shadowed[0], c.deferredShadowedPixels) << "the shadow behind the cube";
            EXPECT_EQ(counts.wrongShadow, 0) << counts.firstWrong << "\n" << log;
            // The darkest plane colour is the ambient one; the light lifts
            // much of the plane well above it.
            int brightened = 0;
            const int ambientRed = int(kPlaneGrey * 0.212 / 2 * 255.0);
            for (int row = 0; row < kHeight; ++row)
                for (int x = 0; x < kWidth; ++x)
                    brightened += image.At(x, row)[0] > ambientRed + 20;
            EXPECT_GT(brightened, 10000);
        }
}

INSTANTIATE_TEST_SUITE_P(OpenGL, ForwardFalloffPictureTest,
                         ::testing::Values(PictureOutput::kWindow, PictureOutput::kHeadless),
                         [](const ::testing::TestParamInfo<PictureOutput>& info)
                         { return info.param == PictureOutput::kWindow ? "Window" : "Headless"; });
INSTANTIATE_TEST_SUITE_P(OpenGL, DeferredSamplePictureTest,
                         ::testing::Values(PictureOutput::kWindow, PictureOutput::kHeadless),
                         [](const ::testing::TestParamInfo<PictureOutput>& info)
                         { return info.param == PictureOutput::kWindow ? "Window" : "Headless"; });
} // namespace
