/*
 * Drives the splash screen through a fake scene and a fake device, with time and load progress set
 * by hand. The fixture installs the fake scene in the splash seam, so whatever a VRSplashScreen
 * creates, moves or loads ends up as records and counters that the tests read back. A test sets
 * the flags and the clock, calls Update once per simulated frame and checks which step the splash
 * took. Since the scene is shared by all splashes of a test, state is reset by hand between them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Tools/Testing/InactiveVRDevice.h"
#include "Runtime/Devices/VR/VRDevice.h"
#include "Runtime/Devices/VR/VRDeviceInterface.h"
#include "Runtime/Devices/VR/VRSplashScreen.h"
#include "Runtime/Foundation/Math/Rotations.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Shell/Settings/PlayerSettings.h"

namespace
{
// Scene objects as records, the clock and the load driven by the test.
class FakeSplashScene final : public VRSplashSceneInterface
{
public:
    // The splash sees these records as opaque void pointers, and the fake casts them back.
    struct Object
    {
        std::string name;
        Vector3f position, scale;
        Quaternionf rotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
        bool active = true;
        int targetEye = 3;
    };

    void* CreateCamera(const Vector3f& position, const ColorRGBA& color) override
    {
        background = color;
        // Null stands for a scene that could not make a camera.
        return makeCamera ? Add("camera", position) : nullptr;
    }
    void* CreateRoot(const Vector3f& position) override { return Add("SplashRootObject", position); }
    bool HasSplashTextureSetting() override { return textureSetting; }
    void* GetSplashTexture(void* given, int& w, int& h) override
    {
        // A texture handed in counts as 300 by 100. Otherwise the size set by the test applies,
        // and a width of 0 means there is no image at all.
        w = given != nullptr ? 300 : width;
        h = given != nullptr ? 100 : height;
        return given != nullptr ? given : width > 0 ? &texture : nullptr;
    }
    void* GetNativeTexture(void* handle) override { return handle; }
    void CreateQuad(void*, void*, const Vector3f& position, const Vector3f& scale) override
    {
        static_cast<Object*>(Add("Quad", position))->scale = scale;
    }
    void SetCameraTargetEye(void* camera, int eye) override { static_cast<Object*>(camera)->targetEye = eye; }
    void Deactivate(void* object) override { static_cast<Object*>(object)->active = false; }
    void GetPose(void* object, Vector3f& position, Quaternionf& rotation) override
    {
        position = static_cast<Object*>(object)->position;
        rotation = static_cast<Object*>(object)->rotation;
    }
    void SetPose(void* object, const Vector3f& position, const Quaternionf& rotation) override
    {
        static_cast<Object*>(object)->position = position;
        static_cast<Object*>(object)->rotation = rotation;
    }
    void* StartFirstSceneLoad() override
    {
        // Counted even when nothing is queued, so loadsStarted tells how often the splash asked.
        ++loadsStarted;
        return queueLoads ? &operation : nullptr;
    }
    bool IsLoadReady(void*) override { return loadReady; }
    void AllowActivation(void*) override { activationAllowed = true; }
    // Done as soon as activation is allowed, so a load can finish within a single Update.
    bool IsLoadDone(void*) override { return activationAllowed; }
    void ReleaseLoad(void*) override { ++released; }
    void LoadFirstSceneNow() override { ++loadedNow; }
    // The player's pause and focus go out once the scene is in.
    void FirstSceneLoaded() override
    {
        ++resent;
        // True when the scene came in before this call, either by a direct load or by an activated
        // load that was already released.
        resentAfterLoad = loadedNow > 0 || (activationAllowed && released > 0);
    }
    double Now() override { return now; }

    Object* Find(const std::string& name)
    {
        // Returns the oldest match, which is why tests clear the records before they look at the
        // next splash.
        for (auto& o : objects)
            if (o->name == name)
                return o.get();
        return nullptr;
    }

    // Held by pointer so that the handles given to the splash stay valid while the vector grows.
    std::vector<std::unique_ptr<Object>> objects;
    ColorRGBA background;
    int width = 0, height = 0;
    bool textureSetting = false;
    // Just the addresses of these two matter; they serve as handles for the image and the queued
    // load.
    int texture = 0, operation = 0;
    int loadsStarted = 0, released = 0, loadedNow = 0, resent = 0;
    bool resentAfterLoad = false;
    bool loadReady = true, activationAllowed = false;
    bool makeCamera = true, queueLoads = true;
    // A start other than zero shows that the splash measures from its own beginning and not from
    // the clock's origin.
    double now = 100.0;

private:
    void* Add(const char* name, const Vector3f& position)
    {
        objects.push_back(std::make_unique<Object>());
        objects.back()->name = name;
        objects.back()->position = position;
        return objects.back().get();
    }
};

// A device that accepts the overlay when asked to.
class OverlayDevice final : public InactiveVRDevice
{
public:
    // The answer decides whether the splash treats the overlay as shown.
    bool SetOverlay(void*, const Rectf&, const Vector3f&) override { return accept; }
    void ClearOverlay() override { ++cleared; }
    bool accept = false;
    int cleared = 0;
};

class VRSplashScreenTest : public ::testing::Test
{
protected:
    FakeSplashScene scene;
    // Declared after the scene it points to, so it is destroyed first and the seam does not
    // outlive the scene's object.
    ScopedSeamInstall<VRSplashSceneInterface> install{VRSplashSceneSeam(), &scene};
    OverlayDevice device;
};

TEST_F(VRSplashScreenTest, TheQuadTakesTheImagesAspectAndHalfItsWidthBesideAnOverlay)
{
    // The longer side becomes 1: 512 by 256 gives 1.0 by 0.5. With an overlay the width alone is
    // halved, giving 0.5 by 0.5.
    const struct
    {
        int width, height;
        bool overlay;
        float quadWidth, quadHeight;
    } cases[] = {
        {256, 256, false, 1.0f, 1.0f},
        {512, 256, false, 1.0f, 0.5f},
        {256, 512, false, 0.5f, 1.0f},
        {512, 256, true, 0.5f, 0.5f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + (c.overlay ? " overlay" : ""));
        // The splash of the previous round has already been destroyed here, so no live splash
        // holds these records.
        scene.objects.clear();
        scene.width = c.width;
        scene.height = c.height;
        device.accept = c.overlay;
        VRSplashScreen splash(VRSplashParams(), &device);
        // The colour is known right after construction, so the camera is made there and not in the
        // first Update.
        EXPECT_EQ(scene.background.r, 0.3019608f);
        ASSERT_TRUE(splash.Update(nullptr));
        const FakeSplashScene::Object* quad = scene.Find("Quad");
        ASSERT_NE(quad, nullptr);
        EXPECT_FLOAT_EQ(quad->scale.x, c.quadWidth);
        EXPECT_FLOAT_EQ(quad->scale.y, c.quadHeight);
        EXPECT_FLOAT_EQ(quad->position.z, 1.0f) << "one metre in front of the camera";
        EXPECT_EQ(scene.Find("camera")->targetEye, c.overlay ? 0 : 3)
            << "with an overlay the camera leaves the headset";
    }
    // A texture handed to the splash (3:1 here) is shown in place of the others.
    scene.objects.clear();
    device.accept = false;
    VRSplashScreen splash(VRSplashParams(), &device);
    int given = 0;
    // The quad appears without an Update. Its height is 100 / 300 of the width.
    splash.ShowImage(&given, 1.0f);
    ASSERT_NE(scene.Find("Quad"), nullptr);
    EXPECT_FLOAT_EQ(scene.Find("Quad")->scale.y, 1.0f / 3.0f);
}

// The scene is ready at once, yet the image stays 4.5 s of the clock; then
// the root hides, the scene activates and the splash ends.
TEST_F(VRSplashScreenTest, TheImageStaysTheMinimumTimeThoughTheSceneLoadedSooner)
{
    scene.width = scene.height = 64;
    VRSplashScreen splash(VRSplashParams(), &device);
    ASSERT_TRUE(splash.Update(nullptr));
    // The load is queued with the first Update, while the image is up, but activation waits.
    EXPECT_EQ(scene.loadsStarted, 1);
    // The last value lies just under the 4.5 s limit.
    for (double t : {0.5, 2.0, 4.49})
    {
        scene.now = 100.0 + t;
        EXPECT_TRUE(splash.Update(nullptr));
        EXPECT_TRUE(splash.IsShowing()) << t;
        EXPECT_TRUE(scene.Find("SplashRootObject")->active);
    }
    scene.now = 104.5;
    // The end takes two updates. This one hides the root and still returns true; the next one lets
    // the scene activate, so the image is gone before the scene comes in.
    EXPECT_TRUE(splash.Update(nullptr));
    EXPECT_FALSE(splash.IsShowing());
    EXPECT_FALSE(scene.Find("SplashRootObject")->active);
    EXPECT_FALSE(scene.activationAllowed);
    EXPECT_EQ(scene.resent, 0);
    EXPECT_FALSE(splash.Update(nullptr)) << "the scene activates and the splash is done";
    EXPECT_TRUE(scene.activationAllowed);
    EXPECT_EQ(scene.released, 1);
    // The overlay is cleared even though this device did not accept one.
    EXPECT_EQ(device.cleared, 1);
    EXPECT_EQ(scene.resent, 1);
    EXPECT_TRUE(scene.resentAfterLoad);
    // Updating a finished splash must not load or notify again.
    EXPECT_FALSE(splash.Update(nullptr));
    EXPECT_EQ(scene.resent, 1) << "once";
}

TEST_F(VRSplashScreenTest, WithoutAnImageOrAsyncLoadTheSceneStillLoadsAfterTheMinimumTime)
{
    // The scene's width is still 0, so there is no image, and loadAsync is off, so nothing may be
    // queued; the minimum time applies all the same.
    VRSplashParams params;
    params.loadAsync = false;
    VRSplashScreen splash(params, &device);
    ASSERT_TRUE(splash.Update(nullptr));
    EXPECT_EQ(scene.Find("Quad"), nullptr);
    EXPECT_EQ(scene.loadsStarted, 0);
    scene.now = 104.5;
    EXPECT_TRUE(splash.Update(nullptr));
    EXPECT_EQ(scene.resent, 0);
    EXPECT_FALSE(splash.Update(nullptr));
    // With nothing queued the scene is loaded directly, and the notification follows it.
    EXPECT_EQ(scene.loadedNow, 1);
    EXPECT_EQ(scene.resent, 1);
    EXPECT_TRUE(scene.resentAfterLoad);
}

// Whatever the splash could not make, the game still starts: a splash
// without its camera loads the first scene at once, one whose load could not
// be queued loads it when the image goes, and one that goes early (the
// player quits) lets go of the load it held back.
TEST_F(VRSplashScreenTest, ASplashThatCannotStartItsSceneStillLetsTheGameStart)
{
    {
        SCOPED_TRACE("no camera");
        scene.makeCamera = false;
        VRSplashScreen splash(VRSplashParams(), &device);
        EXPECT_FALSE(splash.Update(nullptr));
        // The second call shows that the direct load is not repeated.
        EXPECT_FALSE(splash.Update(nullptr));
        EXPECT_EQ(scene.loadedNow, 1) << "once";
        EXPECT_EQ(scene.resent, 1);
        scene.makeCamera = true;
    }
    {
        SCOPED_TRACE("nothing queued");
        // The scene carries over from the block above, so its counter is cleared and its flags are
        // put back at the end of each block.
        scene.loadedNow = 0;
        scene.queueLoads = false;
        VRSplashScreen splash(VRSplashParams(), &device);
        ASSERT_TRUE(splash.Update(nullptr));
        scene.now = 104.5;
        EXPECT_TRUE(splash.Update(nullptr));
        EXPECT_FALSE(splash.Update(nullptr));
        EXPECT_EQ(scene.loadedNow, 1);
        // There was no load handle, so there is nothing to release.
        EXPECT_EQ(scene.released, 0);
        scene.queueLoads = true;
        scene.now = 100.0;
    }
    {
        SCOPED_TRACE("gone early");
        {
            VRSplashScreen splash(VRSplashParams(), &device);
            ASSERT_TRUE(splash.Update(nullptr));
            // Cleared while the splash is alive, so the check below sees what its destructor does.
            scene.resent = 0;
        }
        EXPECT_EQ(scene.released, 1);
        EXPECT_EQ(scene.resent, 0) << "a splash that goes early loaded nothing";
    }
}

// Globals, because the update hook is a plain function pointer that carries no user data.
Vector3f s_Velocity;
int s_HookCalls = 0;
void RecordVelocity(const Vector3f&, const Quaternionf&, const Vector3f&, const Vector3f& velocity)
{
    s_Velocity = velocity;
    ++s_HookCalls;
}

// A head turned far away: the splash follows at a capped rate, without roll;
// an unturned head and a step of no time give no NaN.
TEST_F(VRSplashScreenTest, TheSplashFollowsTheHeadLazilyWithoutRollOrNaN)
{
    scene.width = scene.height = 64;
    VRSplashScreen splash(VRSplashParams(), &device);
    splash.Update(&RecordVelocity);
    FakeSplashScene::Object* head = scene.Find("camera");
    FakeSplashScene::Object* root = scene.Find("SplashRootObject");
    // Drops the calls made so far, so that the next check counts a single follow step.
    s_HookCalls = 0;
    splash.Update(&RecordVelocity); // the first follow step takes the head's rotation
    EXPECT_EQ(s_HookCalls, 1);
    EXPECT_EQ(s_Velocity.x, 0.0f);
    // The same time again and the same forward: a zero step and a cosine of 1.
    splash.Update(&RecordVelocity);
    for (float v : {s_Velocity.x, s_Velocity.y, s_Velocity.z, root->position.x, root->position.z, root->rotation.w})
        EXPECT_FALSE(std::isnan(v));
    EXPECT_EQ(s_Velocity.z, 0.0f);

    // A quarter turn of yaw with 0.3 rad of roll added, so that a splash copying the head's
    // rotation unchanged would fail the roll check.
    head->rotation = EulerToQuaternion(Vector3f(0.0f, float(M_PI) / 2.0f, 0.3f), kOrderZXY);
    float yaw = 0.0f;
    for (int step = 1; step <= 20; ++step)
    {
        // Twenty steps of 0.1 s end at 102.0, well inside the minimum time, so the splash is still
        // showing throughout.
        scene.now = 100.0 + 0.1 * step;
        splash.Update(&RecordVelocity);
        const Vector3f euler = QuaternionToEuler(root->rotation, kOrderZXY);
        EXPECT_NEAR(euler.z, 0.0f, 1e-5f) << "no roll";
        EXPECT_GE(euler.y, yaw) << "it keeps turning toward the head";
        // Each step moves by at most the capped factor of what is left.
        EXPECT_LE(euler.y - yaw, 0.05f * (float(M_PI) / 2.0f - yaw) + 1e-3f) << step;
        yaw = euler.y;
    }
    EXPECT_GT(yaw, 0.0f);
    const Vector3f& p = root->position;
    EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), 1.0f, 1e-5f) << "one metre from the head";
}
// A splash is wanted when the splash screen is on or the VR splash image
// resolves to a texture, and not without either.
TEST_F(VRSplashScreenTest, ASplashIsWantedForTheSplashScreenOrTheVRImage)
{
    // The settings slot is global to the process, so the earlier object is kept and put back at
    // the end.
    Object* previous = GlobalManagerSlots::GetManager(kPlayerSettingsSlot);
    PlayerSettings* settings = Object::Produce<PlayerSettings>();
    settings->Reset();
    GlobalManagerSlots::SetManager(kPlayerSettingsSlot, settings);
    VRDeviceDescriptor descriptor;
    // All callbacks are null. WantsSplash reads the settings and the scene seam, so the device
    // does not need to be initialised.
    std::memset(&descriptor, 0, sizeof(descriptor));
    std::strcpy(descriptor.name, "Plain");
    VRActiveDevice active(descriptor);
    const struct
    {
        bool showSplash, image, wanted;
    } cases[] = {{false, false, false}, {true, false, true}, {false, true, true}, {true, true, true}};
    for (const auto& c : cases)
    {
        settings->splashScreen.m_ShowSorviSplashScreen = c.showSplash;
        scene.textureSetting = c.image;
        EXPECT_EQ(active.WantsSplash(), c.wanted) << c.showSplash << " " << c.image;
    }
    // Restored before the object is destroyed, so the slot does not point at freed settings.
    GlobalManagerSlots::SetManager(kPlayerSettingsSlot, previous);
    DestroyObjectInstance(settings);
}
} // namespace
