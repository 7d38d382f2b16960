#pragma once

#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Registry/Seam.h"

// The little scene of the VR splash and the first scene's load, installed by
// the areas that own cameras, renderers and scene loading. Objects and the
// load operation are opaque handles; the null form makes nothing and loads
// nothing, and its clock is the player's high-resolution time.
class VRSplashSceneInterface
{
public:
    // The game object "camera" (Transform, Camera) at the position, clearing
    // to the colour.
    virtual void* CreateCamera(const Vector3f& position, const ColorRGBA& background) = 0;
    // The game object "SplashRootObject" with a Transform at the position.
    virtual void* CreateRoot(const Vector3f& position) = 0;
    // Whether the player settings name a splash texture that resolves.
    virtual bool HasSplashTextureSetting() = 0;
    // The splash image and the size of its data: the given texture when it
    // resolves, else the settings' texture, else the built-in one; null when
    // there is none.
    virtual void* GetSplashTexture(void* given, int& width, int& height) = 0;
    // What the device's overlay takes: the texture's native pointer.
    virtual void* GetNativeTexture(void* texture) = 0;
    // A "Quad" showing the texture, parented under the root.
    virtual void CreateQuad(void* root, void* texture, const Vector3f& localPosition, const Vector3f& localScale) = 0;
    virtual void SetCameraTargetEye(void* camera, int eye) = 0;
    virtual void Deactivate(void* object) = 0;
    virtual void GetPose(void* object, Vector3f& position, Quaternionf& rotation) = 0;
    virtual void SetPose(void* object, const Vector3f& position, const Quaternionf& rotation) = 0;
    // The first scene's load in the background, its activation held back.
    virtual void* StartFirstSceneLoad() = 0;
    // The background part finished (status 1 or later).
    virtual bool IsLoadReady(void* operation) = 0;
    virtual void AllowActivation(void* operation) = 0;
    virtual bool IsLoadDone(void* operation) = 0;
    // Lets the scene in when it was held back and drops the reference.
    virtual void ReleaseLoad(void* operation) = 0;
    // Unloads unused assets at once and loads the first scene now.
    virtual void LoadFirstSceneNow() = 0;
    // The first scene is in: the player sends its pause and focus state to
    // the scene's scripts, as after a first scene it loads itself.
    virtual void FirstSceneLoaded() = 0;
    // Seconds of the high-resolution clock.
    virtual double Now() = 0;

protected:
    ~VRSplashSceneInterface() = default;
};

class NullVRSplashSceneInterface final : public VRSplashSceneInterface
{
public:
    void* CreateCamera(const Vector3f&, const ColorRGBA&) override { return nullptr; }
    void* CreateRoot(const Vector3f&) override { return nullptr; }
    bool HasSplashTextureSetting() override { return false; }
    void* GetSplashTexture(void*, int&, int&) override { return nullptr; }
    void* GetNativeTexture(void*) override { return nullptr; }
    void CreateQuad(void*, void*, const Vector3f&, const Vector3f&) override {}
    void SetCameraTargetEye(void*, int) override {}
    void Deactivate(void*) override {}
    void GetPose(void*, Vector3f& position, Quaternionf& rotation) override
    {
        position = Vector3f(0.0f, 0.0f, 0.0f);
        rotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    }
    void SetPose(void*, const Vector3f&, const Quaternionf&) override {}
    void* StartFirstSceneLoad() override { return nullptr; }
    bool IsLoadReady(void*) override { return true; }
    void AllowActivation(void*) override {}
    bool IsLoadDone(void*) override { return true; }
    void ReleaseLoad(void*) override {}
    void LoadFirstSceneNow() override {}
    void FirstSceneLoaded() override {}
    double Now() override;
};

Seam<VRSplashSceneInterface>& VRSplashSceneSeam();

struct VRSplashParams
{
    bool followHead = true;
    bool loadAsync = true;
    float minimumDuration = 4.5f;
    ColorRGBA backgroundColor = ColorRGBA(0.3019608f, 0.3019608f, 0.3019608f, 1.0f);
    float distance = 1.0f;
    Vector3f cameraPosition = Vector3f(0.0f, 0.0f, 0.0f);
};

class VRDeviceInterface;

// Called each follow step with (offset, head rotation, offset, velocity).
using VRSplashUpdateHook = void (*)(const Vector3f& position, const Quaternionf& rotation, const Vector3f& offset,
                                    const Vector3f& velocity);

// A camera and a quad floating in front of the viewer while the first scene
// loads in the background; the image stays at least the minimum duration.
class VRSplashScreen
{
public:
    // The device is asked to show the image as an overlay as well.
    VRSplashScreen(const VRSplashParams& params, VRDeviceInterface* device);
    // A splash that goes before it finished lets go of the scene's load.
    ~VRSplashScreen();
    VRSplashScreen(const VRSplashScreen&) = delete;
    VRSplashScreen& operator=(const VRSplashScreen&) = delete;

    // One frame; false once the splash has finished.
    bool Update(VRSplashUpdateHook hook);
    // Shows the texture (none: the settings' or the built-in one) at a scale.
    void ShowImage(void* texture, float scale);
    void FollowHead(VRSplashUpdateHook hook);
    bool IsShowing() const { return m_Showing; }

private:
    VRDeviceInterface* m_Device;
    void* m_Camera = nullptr;
    void* m_Root = nullptr;
    void* m_LoadOperation = nullptr;
    bool m_Started = false;
    bool m_Showing = true;
    bool m_LoadAsync = true;
    double m_StartTime = 0.0;
    bool m_FollowInitialized = false;
    float m_MinimumDuration = 4.5f;
    float m_Distance = 1.0f;
    bool m_FollowHead = true;
    float m_FollowFactor = 0.0f;
    float m_FollowSpeed = 0.0f;
    double m_LastTime = 0.0;
};
