#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "Tools/DataFolder/DataFolderComposer.h"
#include "Tools/Testing/PlayerRunSupport.h"

// The player itself, started on a composed data folder: a ball falls onto a
// scaled box (a box collider, or a mesh collider of its cube) and rests on it,
// or rolls down a terrain's slope;
// a script walks a character controller into a wall and it slides along it.
namespace
{
namespace fs = std::filesystem;

// Composes a folder of the objects for the player placed as name and
// runs it with the arguments; its log.
std::string PlayScene(const std::vector<ComposedObject>& objects, const char* name,
                      const char* arguments = "-batchmode -nographics",
                      const std::vector<ComposedTerrain>& terrains = {})
{
    const fs::path built = TestBuildFolder();
    EXPECT_TRUE(fs::exists(built / "Player" / "BallProbe.dll"));
    TemporaryFolder folder("sorvi-physics3d");
    const std::string player = CopyPlayerInto(folder, name);
    if (player.empty())
        return std::string();

    DataFolderDescription description;
    description.product = name;
    description.scriptAssembly = "BallProbe.dll";
    description.assemblies = {(built / "Managed" / "SorviEngine.dll").string(),
                              (built / "Player" / "BallProbe.dll").string()};
    ComposedScene scene;
    scene.path = "Assets/Scenes/Ball.sorvi";
    scene.objects = objects;
    description.scenes.push_back(scene);
    description.terrains = terrains;
    std::string error;
    EXPECT_TRUE(ComposeDataFolder(description, player + "_Data", error)) << error;
    return RunPlayer(player, arguments);
}

// A ball with a Rigidbody and a SphereCollider (and what the caller adds)
// starts 3 units up over the ground; after two seconds it stands at restY.
void ExpectBallEndsAt(const ComposedObject& ground, const char* name, float restY,
                      const std::vector<std::string>& extraComponents = {},
                      const std::function<void(ComposedObject&)>& setUp = {})
{
    ComposedObject ball;
    ball.name = "Ball";
    ball.position[1] = 3.0f;
    ball.position[2] = 2.0f;
    ball.components = {"SphereCollider", "Rigidbody"};
    ball.components.insert(ball.components.end(), extraComponents.begin(), extraComponents.end());
    if (setUp)
        setUp(ball);
    ball.scripts = {"BallProbe"};
    const std::string output = PlayScene({ground, ball}, name);
    const std::string marker = "BallProbe: from 3.000 to ";
    const size_t at = output.find(marker);
    ASSERT_NE(at, std::string::npos) << output;
    const float endY = std::stof(output.substr(at + marker.size(), 12));
    EXPECT_NEAR(endY, restY, 0.02f) << output;
}

// Resting on the ground: the ball's radius above the ground's top face.
void ExpectBallRestsOn(const ComposedObject& ground, const char* name)
{
    ExpectBallEndsAt(ground, name, -0.5f);
}

ComposedObject Ground(const std::vector<std::string>& components)
{
    ComposedObject ground;
    ground.name = "Ground";
    ground.position[1] = -1.5f;
    ground.position[2] = 2.0f;
    ground.scale[0] = ground.scale[2] = 10.0f;
    ground.components = components;
    return ground;
}

TEST(Physics3DPlayerTest, ABallFallsOntoTheGroundInAComposedScene)
{
    ExpectBallRestsOn(Ground({"BoxCollider"}), "Ball");
}

// The ground's cube mesh as its collider: its triangles, then its hull.
TEST(Physics3DPlayerTest, ABallRestsOnAMeshColliderOfTheGroundsCube)
{
    ComposedObject ground = Ground({"MeshFilter", "MeshCollider"});
    ground.mesh = "Cube";
    ExpectBallRestsOn(ground, "MeshBall");
    ground.colliderConvex = true;
    ExpectBallRestsOn(ground, "HullBall");
}

// A hinge whose anchor is a unit above the ball holds it where it started;
// with a break force below the ball's weight it breaks at once and the ball
// falls onto the ground.
TEST(Physics3DPlayerTest, ABallHangsFromAHingeOrBreaksFreeAndFalls)
{
    const ComposedObject ground = Ground({"BoxCollider"});
    ExpectBallEndsAt(ground, "HungBall", 3.0f, {"HingeJoint"},
                     [](ComposedObject& ball)
                     {
                         ball.jointAnchor = std::vector<float>{0, 1, 0};
                         ball.jointAxis = std::vector<float>{0, 0, 1};
                     });
    ExpectBallEndsAt(ground, "FreedBall", -0.5f, {"HingeJoint"},
                     [](ComposedObject& ball)
                     {
                         ball.jointAnchor = std::vector<float>{0, 1, 0};
                         ball.jointBreakForce = 1.0f;
                     });
}

// A ball dropped onto a terrain collider's slope (rising 1 in 2 along x)
// lands on it and rolls down the slope, staying on its surface.
TEST(Physics3DPlayerTest, ABallRollsDownATerrainCollidersSlope)
{
    ComposedObject slope;
    slope.name = "Slope";
    slope.position[0] = -15.0f;
    slope.position[1] = -8.0f;
    slope.position[2] = -8.0f;
    slope.components = {"TerrainCollider"};
    slope.terrainSlope = std::vector<float>{33, 20, 10};
    slope.scripts = {"TerrainProbe"};
    ComposedObject ball;
    ball.name = "Ball";
    ball.position[1] = 3.0f;
    ball.position[2] = 2.0f;
    ball.components = {"SphereCollider", "Rigidbody"};
    ball.scripts = {"BallProbe"};
    const std::string output = PlayScene({slope, ball}, "SlopeBall");
    const size_t at = output.find("BallProbe: from ");
    ASSERT_NE(at, std::string::npos) << output;
    float startY = 0, y = 0, x = 0, z = 0;
    ASSERT_EQ(std::sscanf(output.c_str() + at, "BallProbe: from %f to %f x %f z %f", &startY, &y, &x, &z), 4) << output;
    // Downhill is -x; the surface at x is -8 + (x + 15) / 2, and the ball's
    // centre lies its radius along the normal above it (0.5 x sqrt(1.25)).
    EXPECT_LT(x, -1.0f) << output;
    EXPECT_NEAR(y, -8.0f + (x + 15.0f) * 0.5f + 0.559f, 0.1f) << output;
    EXPECT_NEAR(z, 2.0f, 0.1f) << output;
    EXPECT_NE(output.find("TerrainProbe: data Slope TerrainData"), std::string::npos) << output;
    EXPECT_EQ(output.find("Uncaught error"), std::string::npos) << output;
}

// A 129 x 129 terrain whose heights follow a formula (a bowl around the
// middle, 64 units square and 20 high, its corner at (-32, -5, -32)): a ball
// dropped over the middle comes to rest on the formula's lowest height, read
// through the player's loading of the stored terrain data.
TEST(Physics3DPlayerTest, ABallRestsOnAComposedTerrainAtItsFormulasHeight)
{
    std::vector<ComposedTerrain> terrains(1);
    ComposedTerrain& valley = terrains[0];
    valley.name = "Valley";
    valley.resolution = 129;
    valley.size[0] = 64, valley.size[1] = 20, valley.size[2] = 64;
    valley.heightFormula = "0.3 - 0.1 * cos(6.2831853 * (x - 0.5)) * cos(6.2831853 * (z - 0.5))";
    ComposedObject ground;
    ground.name = "Ground";
    ground.position[0] = -32.0f, ground.position[1] = -5.0f, ground.position[2] = -32.0f;
    ground.components = {"TerrainCollider"};
    ground.terrainData = "Valley";
    ground.scripts = {"TerrainProbe", "TerrainDataProbe"};
    ComposedObject ball;
    ball.name = "Ball";
    ball.position[1] = 3.0f;
    ball.components = {"SphereCollider", "Rigidbody"};
    ball.scripts = {"BallProbe"};
    const std::string output = PlayScene({ground, ball}, "ValleyBall", "-batchmode -nographics", terrains);
    const size_t at = output.find("BallProbe: from ");
    ASSERT_NE(at, std::string::npos) << output;
    float startY = 0, y = 0, x = 0, z = 0;
    ASSERT_EQ(std::sscanf(output.c_str() + at, "BallProbe: from %f to %f x %f z %f", &startY, &y, &x, &z), 4) << output;
    // The middle sample stores 0.2 quantised; the ball's centre is its radius above it.
    const float surface = -5.0f + 20.0f * (std::floor(0.2f * 32766.0f + 0.5f) / 32766.0f);
    EXPECT_NEAR(y, surface + 0.5f, 0.02f) << output;
    // It settles in the bowl's lowest cell (the cells' diagonals tilt it a little).
    EXPECT_NEAR(x, 0.0f, 0.15f) << output;
    EXPECT_NEAR(z, 0.0f, 0.15f) << output;
    EXPECT_NE(output.find("TerrainProbe: data Valley"), std::string::npos) << output;
    // The scripts' view of the same data: the middle's world height is 20 x 0.2.
    const size_t probe = output.find("TerrainDataProbe: resolution ");
    ASSERT_NE(probe, std::string::npos) << output;
    int resolution = 0;
    float sizeX = 0, sizeY = 0, sizeZ = 0, middle = 0, steepness = -1;
    ASSERT_EQ(std::sscanf(output.c_str() + probe,
                          "TerrainDataProbe: resolution %d size %f %f %f middle %f steepness %f", &resolution, &sizeX,
                          &sizeY, &sizeZ, &middle, &steepness),
              6)
        << output;
    EXPECT_EQ(resolution, 129);
    EXPECT_EQ(sizeX, 64.0f);
    EXPECT_EQ(sizeY, 20.0f);
    EXPECT_EQ(sizeZ, 64.0f);
    EXPECT_NEAR(middle, surface + 5.0f, 1e-3f);
    EXPECT_NEAR(steepness, 0.0f, 0.05f);
    EXPECT_NE(output.find("TerrainDataProbe: refused: Trying to access out-of-bounds terrain height information. "
                          "middle 0.2000"),
              std::string::npos)
        << output;
    EXPECT_EQ(output.find("Uncaught error"), std::string::npos) << output;
}

// A ball resting on a flat terrain stays on it while a script raises the
// ground under it (above the heights the collider's shape was built with).
TEST(Physics3DPlayerTest, ABallStaysOnTerrainThatAScriptRaisesUnderIt)
{
    std::vector<ComposedTerrain> terrains(1);
    terrains[0].name = "Flat";
    terrains[0].resolution = 33;
    terrains[0].size[0] = 64, terrains[0].size[1] = 20, terrains[0].size[2] = 64;
    terrains[0].heightFormula = "0.1";
    ComposedObject ground;
    ground.name = "Ground";
    ground.position[0] = -32.0f, ground.position[1] = -5.0f, ground.position[2] = -32.0f;
    ground.components = {"TerrainCollider"};
    ground.terrainData = "Flat";
    ground.scripts = {"GroundRaiser"};
    ComposedObject ball;
    ball.name = "Ball";
    ball.position[1] = -2.0f;
    ball.components = {"SphereCollider", "Rigidbody"};
    ball.scripts = {"BallProbe"};
    const std::string output = PlayScene({ground, ball}, "RaisedGround", "-batchmode -nographics", terrains);
    const size_t raised = output.find("GroundRaiser: ground at ");
    const size_t at = output.find("BallProbe: from ");
    ASSERT_NE(raised, std::string::npos) << output;
    ASSERT_NE(at, std::string::npos) << output;
    float height = 0, startY = 0, y = 0;
    ASSERT_EQ(std::sscanf(output.c_str() + raised, "GroundRaiser: ground at %f", &height), 1) << output;
    ASSERT_EQ(std::sscanf(output.c_str() + at, "BallProbe: from %f to %f", &startY, &y), 2) << output;
    EXPECT_NEAR(height, 0.125f, 1e-3f) << output;
    EXPECT_NEAR(y, -5.0f + 20.0f * height + 0.5f, 0.03f) << output;
}

// A configurable joint whose linear motions are locked holds the ball where
// it started; with every motion free it lets it fall onto the ground.
TEST(Physics3DPlayerTest, AConfigurableJointWithLockedAxesHoldsTheBall)
{
    const ComposedObject ground = Ground({"BoxCollider"});
    ExpectBallEndsAt(ground, "LockedBall", 3.0f, {"ConfigurableJoint"},
                     [](ComposedObject& ball) { ball.jointMotions = std::vector<float>{0, 0, 0, 2, 2, 2}; });
    ExpectBallEndsAt(ground, "FreeBall", -0.5f, {"ConfigurableJoint"});
}

// A 1,500 kg car body on four wheel colliders (children at its corners),
// whose scripts give every wheel motor torque, drives forward along z on the
// ground, its wheels on the ground and spinning.
TEST(Physics3DPlayerTest, ACarOnFourWheelCollidersDrivesForwardUnderMotorTorque)
{
    ComposedObject car;
    car.name = "Car";
    car.position[1] = 0.0f;
    car.position[2] = -1.0f;
    car.components = {"BoxCollider", "Rigidbody"};
    car.colliderSize = std::vector<float>{2, 0.5f, 4};
    car.mass = 1500.0f;
    car.scripts = {"CarProbe"};
    std::vector<ComposedObject> objects = {Ground({"BoxCollider"}), car};
    const float corners[4][2] = {{-1, 1.5f}, {1, 1.5f}, {-1, -1.5f}, {1, -1.5f}};
    for (int i = 0; i < 4; ++i)
    {
        ComposedObject wheel;
        wheel.name = "Wheel" + std::to_string(i);
        wheel.parent = "Car";
        wheel.position[0] = corners[i][0];
        wheel.position[1] = car.position[1] - 0.25f;
        wheel.position[2] = car.position[2] + corners[i][1];
        wheel.components = {"WheelCollider"};
        wheel.scripts = {"WheelProbe"};
        objects.push_back(wheel);
    }
    const std::string output = PlayScene(objects, "Car");
    const size_t at = output.find("CarProbe: x ");
    ASSERT_NE(at, std::string::npos) << output;
    float x = 0, y = 0, z = 0;
    ASSERT_EQ(std::sscanf(output.c_str() + at, "CarProbe: x %f y %f z %f", &x, &y, &z), 3) << output;
    EXPECT_GT(z, 0.0f) << output;
    EXPECT_NEAR(y, -0.1f, 0.1f) << output;
    EXPECT_NEAR(x, 0.0f, 0.2f) << output;
    size_t wheels = 0;
    for (size_t from = output.find("WheelProbe: "); from != std::string::npos;
         from = output.find("WheelProbe: ", from + 1))
    {
        char grounded[8] = {};
        float rpm = 0;
        ASSERT_EQ(std::sscanf(output.c_str() + from, "WheelProbe: grounded %7s rpm %f", grounded, &rpm), 2) << output;
        EXPECT_STREQ(grounded, "True") << output;
        EXPECT_GT(rpm, 10.0f) << output;
        ++wheels;
    }
    EXPECT_EQ(wheels, 4u) << output;
    EXPECT_EQ(output.find("Uncaught error"), std::string::npos) << output;
}

// A ball falls through a composed trigger box: its script hears it enter
// and leave, and reads both colliders' members.
TEST(Physics3DPlayerTest, ABallFallingThroughATriggerBoxEntersAndLeavesIt)
{
    ComposedObject zone;
    zone.name = "Zone";
    zone.scale[0] = zone.scale[1] = zone.scale[2] = 2.0f;
    zone.components = {"BoxCollider"};
    zone.colliderTrigger = true;
    ComposedObject ball;
    ball.name = "Ball";
    ball.position[1] = 4.0f;
    ball.components = {"SphereCollider", "Rigidbody"};
    ball.scripts = {"TriggerProbe"};
    const std::string output = PlayScene({zone, ball}, "Trigger");
    EXPECT_NE(output.find("TriggerProbe: own trigger False enabled True body Ball"), std::string::npos) << output;
    const size_t enter = output.find("TriggerProbe: enter Zone trigger True top 1.00 body False at ");
    const size_t exit = output.find("TriggerProbe: exit Zone at ");
    ASSERT_NE(enter, std::string::npos) << output;
    ASSERT_NE(exit, std::string::npos) << output;
    EXPECT_LT(enter, exit);
    // Once each: the ball falls on and never comes back.
    EXPECT_EQ(output.find("TriggerProbe: enter", enter + 1), std::string::npos) << output;
    EXPECT_EQ(output.find("TriggerProbe: exit", exit + 1), std::string::npos) << output;
    EXPECT_LT(std::stof(output.substr(exit + std::string("TriggerProbe: exit Zone at ").size(), 8)), -1.0f) << output;
    EXPECT_EQ(output.find("Uncaught error"), std::string::npos) << output;
}

// A script asks the scene's queries over four boxes stacked above the
// ground and sets its own configurable joint's values, which come back clamped.
TEST(Physics3DPlayerTest, AScriptQueriesTheSceneAndSetsItsJoint)
{
    std::vector<ComposedObject> objects = {Ground({"BoxCollider"})};
    for (int i = 1; i <= 4; ++i)
    {
        ComposedObject box;
        box.name = "Box" + std::to_string(i);
        box.position[1] = float(i);
        box.position[2] = 2.0f;
        box.scale[0] = box.scale[1] = box.scale[2] = 0.5f;
        box.components = {"BoxCollider"};
        objects.push_back(box);
    }
    ComposedObject prober;
    prober.name = "Prober";
    prober.position[0] = 20.0f;
    prober.components = {"Rigidbody", "ConfigurableJoint"};
    prober.scripts = {"QueryProbe"};
    objects.push_back(prober);
    const std::string output = PlayScene(objects, "Queries");
    const size_t at = output.find("QueryProbe: ");
    ASSERT_NE(at, std::string::npos) << output;
    char found[8] = {}, name[16] = {}, second[16] = {}, shortRay[8] = {}, sphere[16] = {};
    float y = 0, limit = 0;
    int all = 0, written = 0, overlap = 0, motion = -1;
    ASSERT_EQ(std::sscanf(output.c_str() + at,
                          "QueryProbe: hit %7s y %f name %15s all %d nonalloc %d second %15s overlap %d limit %f "
                          "motion %d short %7s sphere %15s",
                          found, &y, name, &all, &written, second, &overlap, &limit, &motion, shortRay, sphere),
              11)
        << output;
    EXPECT_STREQ(found, "True") << output;
    EXPECT_NEAR(y, 4.25f, 1e-3f) << output;
    EXPECT_STREQ(name, "Box4") << output;
    EXPECT_EQ(all, 5) << output;
    EXPECT_EQ(written, 2) << output;
    EXPECT_EQ(std::string(second).rfind("Box", 0), 0u) << output;
    EXPECT_EQ(overlap, 1) << output;
    EXPECT_NEAR(limit, 0.001f, 1e-6f) << output;
    EXPECT_EQ(motion, 0) << output;
    EXPECT_STREQ(shortRay, "False") << output;
    // A sphere cast down onto the top box (top face at 4.25, radius 0.25, from 10).
    EXPECT_STREQ(sphere, "5.500") << output;
    EXPECT_EQ(output.find("Uncaught error"), std::string::npos) << output;
}

// Walked at an angle into a wall, a character stops at the wall, keeps the
// part of its walk along it, stays on the ground and hears of the wall.
TEST(Physics3DPlayerTest, ACharacterWalkedIntoAWallStopsThereAndSlidesAlongIt)
{
    ComposedObject wall;
    wall.name = "Wall";
    wall.position[0] = 2.5f;
    wall.position[2] = 2.0f;
    wall.scale[1] = 4.0f;
    wall.scale[2] = 10.0f;
    wall.components = {"BoxCollider"};
    ComposedObject walker;
    walker.name = "Walker";
    walker.position[1] = 0.2f;
    walker.position[2] = 2.0f;
    walker.components = {"CharacterController"};
    walker.colliderRadius = 0.4f;
    walker.scripts = {"CharacterProbe"};
    const std::string output = PlayScene({Ground({"BoxCollider"}), wall, walker}, "Walker");
    const std::string marker = "CharacterProbe: x ";
    const size_t at = output.find(marker);
    ASSERT_NE(at, std::string::npos) << output;
    float x = 0, z = 0;
    int flags = 0;
    char grounded[8] = {}, hits[8] = {};
    ASSERT_EQ(std::sscanf(output.c_str() + at, "CharacterProbe: x %f z %f flags %d grounded %7s wall hits %7s", &x, &z,
                          &flags, grounded, hits),
              5)
        << output;
    // The wall's face is at x = 2; the capsule's radius and skin stay before it.
    EXPECT_LE(x, 2.0f - 0.4f + 0.01f) << output;
    EXPECT_GE(x, 2.0f - 0.4f - 0.1f) << output;
    EXPECT_GT(z, 3.5f) << output;
    EXPECT_EQ(flags & 5, 5) << output;
    EXPECT_STREQ(grounded, "True") << output;
    EXPECT_STREQ(hits, "some") << output;
    EXPECT_EQ(output.find("Uncaught error"), std::string::npos) << output;
}

// A game described for the composer program, played with the character and
// zone games' scripts.
std::string PlayProbeGame(const char* folderName, const char* name, const char* game)
{
    return PlayComposedGame(folderName, name, game, fs::path("Player") / "ControllerProbe" / "Assembly-CSharp.dll");
}

// The character game, through the composer program: controllers and capsule
// colliders added before their objects had the capsule mesh (2 high, 0.5
// wide) fit it, from the renderer or, without one, from the mesh; a
// controller composed too small to be made (height and radius 0) comes back
// when its script resizes it, and both walk 1 unit over one second.
constexpr char kCharacterGame[] =
    "product Characters\n"
    "scene Assets/Scenes/Characters.sorvi\n"
    "object Walker position 0 1 0 mesh Capsule script ControllerWalk "
    "components MeshFilter MeshRenderer CharacterController\n"
    "object Revived position 0 1 5 mesh Capsule collider-height 0 collider-radius 0 script ControllerWalk field "
    "resize true components MeshFilter MeshRenderer CharacterController\n"
    "object Pill position 0 1 10 mesh Capsule script CapsuleReport components MeshFilter MeshRenderer "
    "CapsuleCollider\n"
    "object Ghost position 0 1 15 mesh Capsule script CapsuleReport components MeshFilter CapsuleCollider\n";

TEST(Physics3DPlayerTest, ComposedControllersAndCapsulesFitTheirMeshAndAResizedControllerWalks)
{
    const std::string log = PlayProbeGame("sorvi-characters", "Characters", kCharacterGame);
    const char* const expected[] = {
        "ControllerWalk Walker: composed height 2.000 radius 0.500",
        "ControllerWalk Walker: path (0.000 1.000 0.000) (0.200 1.000 0.000) (0.400 1.000 0.000) (0.600 1.000 "
        "0.000) (0.800 1.000 0.000) (1.000 1.000 0.000) height 2.000 radius 0.500",
        "ControllerWalk Revived: composed height 0.000 radius 0.000",
        "ControllerWalk Revived: resized height 2.000 radius 0.500",
        "ControllerWalk Revived: path (0.000 1.000 5.000) (0.200 1.000 5.000) (0.400 1.000 5.000) (0.600 1.000 "
        "5.000) (0.800 1.000 5.000) (1.000 1.000 5.000) height 2.000 radius 0.500",
        "CapsuleReport Pill: height 2.000 radius 0.500",
        "CapsuleReport Ghost: height 2.000 radius 0.500",
    };
    for (const char* line : expected)
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    // Only the controller composed at size 0 is refused, when it loads.
    const auto count = [&](const std::string& text)
    {
        size_t n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("Step Offset must be less or equal to"),
              count("Step Offset must be less or equal to 1e-05 + 0 * 2"))
        << log;
    EXPECT_EQ(log.find("Uncaught error"), std::string::npos) << log;
}

// A platformer's coins and gates without a falling crate: the only moving
// bodies are a character controller walked through a trigger zone and a
// kinematic body moved (and turned) with MovePosition and MoveRotation
// through another. The scene is simulated: both sides hear each zone's
// enter and exit once, and the kinematic body follows its moves.
constexpr char kZoneGame[] =
    "product Zones\n"
    "scene Assets/Scenes/Zones.sorvi\n"
    "object Walker position 0 1 0 collider-radius 0.4 collider-height 2 script ZoneWalk components "
    "CharacterController\n"
    "object Coin position 3.05 1 0 collider-trigger 1 script ZoneLog components BoxCollider\n"
    "object Platform position 0 1 10 script ZoneGlide components BoxCollider Rigidbody\n"
    "object Gate position 3.05 1 10 collider-trigger 1 script ZoneLog components BoxCollider\n";

TEST(Physics3DPlayerTest, AControllerAndAKinematicBodyPassThroughTriggersInASceneWithoutADynamicBody)
{
    const std::string log = PlayProbeGame("sorvi-zones", "Zones", kZoneGame);
    for (const char* line : {"ZoneLog Coin: enter Walker", "ZoneLog Coin: exit Walker", "ZoneLog Gate: enter Platform",
                             "ZoneLog Gate: exit Platform",
                             "ZoneGlide Platform: path (0.000 1.000 10.000) (1.000 1.000 10.000) (2.000 1.000 10.000) "
                             "(3.000 1.000 10.000) (4.000 1.000 10.000) (5.000 1.000 10.000) (6.000 1.000 10.000) "
                             "heading 90.000"})
        EXPECT_EQ(CountInLog(log, line), 1u) << line << "\n" << log;
    EXPECT_EQ(CountInLog(log, ": enter "), 4u) << log;
    EXPECT_EQ(CountInLog(log, ": exit "), 4u) << log;
    // Where each mover stood when it heard the zone: once its shape reaches
    // the box (faces at 2.55 and 3.55), within a move or two. The capsule's
    // radius is 0.4; the turning box reaches 0.5 to 0.68 from its centre.
    const struct
    {
        const char* line;
        float low, high;
    } places[] = {
        {"ZoneWalk Walker: enter Coin at x ", 2.15f, 2.35f},
        {"ZoneWalk Walker: exit Coin at x ", 3.95f, 4.15f},
        {"ZoneGlide Platform: enter Gate at x ", 1.85f, 2.15f},
        {"ZoneGlide Platform: exit Gate at x ", 4.05f, 4.35f},
    };
    for (const auto& place : places)
    {
        const size_t at = log.find(place.line);
        ASSERT_NE(at, std::string::npos) << place.line << "\n" << log;
        const float x = std::stof(log.substr(at + std::strlen(place.line), 8));
        EXPECT_GE(x, place.low) << place.line;
        EXPECT_LE(x, place.high) << place.line;
    }
    EXPECT_EQ(log.find("Uncaught error"), std::string::npos) << log;
}

// A ball dropped 5 units onto the ground reports the speed it hit with,
// sqrt(2 g h) = 9.90 m/s, pointing from it towards the ground's (zero)
// velocity: up.
TEST(Physics3DPlayerTest, ADroppedBallReportsTheSpeedItHitTheGroundWith)
{
    constexpr char kImpactGame[] = "product Impact\n"
                                   "scene Assets/Scenes/Impact.sorvi\n"
                                   "object Ground position 0 -0.5 0 scale 10 1 10 components BoxCollider\n"
                                   "object Ball position 0 5.5 0 script ImpactReport components SphereCollider "
                                   "Rigidbody\n";
    const std::string log = PlayProbeGame("sorvi-impact", "Impact", kImpactGame);
    const size_t at = log.find("ImpactReport Ball: hit Ground relative (");
    ASSERT_NE(at, std::string::npos) << log;
    float x = 0, y = 0, z = 0, speed = 0;
    ASSERT_EQ(
        std::sscanf(log.c_str() + at, "ImpactReport Ball: hit Ground relative (%f %f %f) speed %f", &x, &y, &z, &speed),
        4)
        << log;
    EXPECT_NEAR(speed, std::sqrt(2.0f * 9.81f * 5.0f), 0.25f) << log;
    EXPECT_NEAR(y, speed, 1e-3f) << log;
    EXPECT_EQ(x, 0.0f) << log;
    EXPECT_EQ(z, 0.0f) << log;
}
} // namespace

namespace
{
// The two bones and the skinned box that carries a cloth and the script.
std::tuple<ComposedObject, ComposedObject, ComposedObject> ClothedBox(bool pinTop, const char* script)
{
    ComposedObject lower, upper, skin;
    lower.name = "LowerBone";
    lower.position[1] = -1.0f;
    upper.name = "UpperBone";
    skin.name = "Skin";
    skin.skinnedBox = true;
    skin.clothPinTop = pinTop;
    skin.bones = {"LowerBone", "UpperBone"};
    skin.rootBone = "LowerBone";
    skin.components = {"SkinnedMeshRenderer", "Cloth"};
    skin.scripts = {script};
    return {lower, upper, skin};
}
} // namespace

// A skinned box driven by a cloth, played with cameras (on the null device):
// the cloth phases skin it, step the cloth and hand the simulated vertices
// back, so the renderer's bounds follow the cloth. Free, the whole box falls;
// with its top particles fixed, the top stays and the rest hangs from it.
TEST(Physics3DPlayerTest, AClothOnASkinnedBoxFallsInThePlayer)
{
    for (const bool pinTop : {false, true})
    {
        SCOPED_TRACE(pinTop ? "top pinned" : "all free");
        ComposedObject camera;
        camera.name = "Main Camera";
        camera.position[2] = -4.0f;
        camera.components = {"Camera"};
        const auto [lower, upper, skin] = ClothedBox(pinTop, "ClothProbe");
        // Headless OpenGL, so that the camera culls and the renderer is visible.
        const char* display = std::getenv("DISPLAY");
        const std::string savedDisplay = display != nullptr ? display : "";
        setenv("DISPLAY", "", 1);
        setenv("EGL_PLATFORM", "surfaceless", 1);
        const std::string output =
            PlayScene({camera, lower, upper, skin}, "Cloth", "-screen-width 64 -screen-height 64 -screen-fullscreen 0");
        unsetenv("EGL_PLATFORM");
        if (display != nullptr)
            setenv("DISPLAY", savedDisplay.c_str(), 1);
        else
            unsetenv("DISPLAY");
        const std::string marker = "ClothProbe: bottom from ";
        const size_t at = output.find(marker);
        ASSERT_NE(at, std::string::npos) << output;
        float from = 0, to = 0, topFrom = 0, topTo = 0;
        ASSERT_EQ(std::sscanf(output.c_str() + at, "ClothProbe: bottom from %f to %f top from %f to %f", &from, &to,
                              &topFrom, &topTo),
                  4)
            << output;
        if (pinTop)
        {
            EXPECT_NEAR(topTo, topFrom, 0.05f) << output;
            // Hanging from the fixed top, the free particles stay within
            // reach of it: the bottom sags but does not fall away.
            EXPECT_LE(to, from + 0.01f) << output;
            EXPECT_GT(to, from - 0.5f) << output;
        }
        else
        {
            EXPECT_LT(to, from - 1.0f) << output;
            EXPECT_LT(topTo, topFrom - 1.0f) << output;
        }
        EXPECT_EQ(output.find("Cannot initialize Cloth"), std::string::npos) << output;
        EXPECT_EQ(output.find("All cloth particles are fixed"), std::string::npos) << output;
    }
}

// A script drives every member of a cloth (top fixed by the composer) once:
// settings read back clamped with their messages, arrays cross both ways,
// wrong lengths and null arrays are refused.
TEST(Physics3DPlayerTest, AScriptSetsAndReadsTheClothsMembers)
{
    ComposedObject ball, pole;
    ball.name = "Ball";
    ball.position[1] = 5.0f;
    ball.components = {"SphereCollider"};
    pole.name = "Pole";
    pole.position[0] = 5.0f;
    pole.components = {"CapsuleCollider"};
    const auto [lower, upper, skin] = ClothedBox(true, "ClothSettingsProbe");
    const std::string output = PlayScene({lower, upper, ball, pole, skin}, "ClothSettings");
    const size_t at = output.find("ClothSettingsProbe:");
    ASSERT_NE(at, std::string::npos) << output;
    const std::string report = output.substr(at, output.find(" end", at) - at) + " ";
    static const char* const kExpected[] = {
        "stretchLow=0 ",        "stretchHigh=1 ",      "bending=0 ",     "damping=1 ",
        "friction=0.25 ",       "massScale=0 ",        "frequency=1 ",   "sleep=0 ",
        "inertia=0.25 ",        "drag=0.75 ",          "gravity=False ", "swept=1 ",
        "virtual=0 ",           "self=False ",         "external=2 ",    "random=4 ",
        "particles=12 ",        "vertices=12 ",        "normals=12 ",    "fixed=4 ",
        "afterWrongLength=12 ", "sphereDistance=0.5 ", "pairs=1 ",       "pairFirst=True ",
        "pairSecond=True ",     "capsule=True ",
    };
    for (const char* expected : kExpected)
        EXPECT_NE(report.find(expected), std::string::npos) << expected << " in " << report;
    for (const char* message : {"value must be greater than 0", "value must be smaller than or equal to 1",
                                "value must be greater than or equal to 0", "value must be greater than or equal to 1",
                                "Number of coefficients must match number of vertices!",
                                "capsuleColliders array is null", "sphereColliders array is null"})
        EXPECT_NE(output.find(message), std::string::npos) << message << "\n" << output;
    EXPECT_EQ(output.find("Uncaught error"), std::string::npos) << output;
    EXPECT_EQ(output.find("NullReferenceException"), std::string::npos) << output;
}
