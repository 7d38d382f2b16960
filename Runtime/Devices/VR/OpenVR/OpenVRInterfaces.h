#pragma once

#include <cstdint>

// The OpenVR runtime "openvr_api" as this engine uses it: six exported
// functions and three interfaces obtained by name ("IVRSystem_015",
// "IVRChaperone_003", "IVRCompositor_019"). The interfaces are declared here
// with the operations the engine calls, in their slot order; the runtime
// provides them.

struct OpenVRMatrix34
{
    float m[3][4];
};

struct OpenVRTrackedPose
{
    OpenVRMatrix34 deviceToAbsolute;
    float velocity[3];
    float angularVelocity[3];
    int32_t trackingResult;
    bool poseIsValid;
    bool deviceIsConnected;
};

struct OpenVRControllerAxis
{
    float x, y;
};

struct OpenVRControllerState
{
    uint32_t packet;
    uint64_t pressed;
    uint64_t touched;
    OpenVRControllerAxis axes[5];
};

struct OpenVRHiddenAreaMesh
{
    const float* vertices; // two floats per vertex, three vertices a triangle
    uint32_t triangleCount;
};

// A texture handed to the compositor: a Direct3D texture, an OpenGL texture
// name or the address of an OpenVRVulkanTexture, by type (0 Direct3D, 1
// OpenGL, 2 Vulkan); colour space 0 lets the runtime choose.
struct OpenVRTexture
{
    void* handle;
    int32_t type;
    int32_t colorSpace;
};

// The part of the texture the compositor shows (v from bottom to top).
struct OpenVRTextureBounds
{
    float uMin, vMin, uMax, vMax;
};

// A Vulkan image and the device it belongs to. The compositor reads the
// image on the queue given here, in VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL: the
// graphics device puts it there around the submit (its native call bracket).
struct OpenVRVulkanTexture
{
    uint64_t image;
    void* device;
    void* physicalDevice;
    void* instance;
    void* queue;
    uint32_t queueFamilyIndex;
    uint32_t width;
    uint32_t height;
    uint32_t format;
    uint32_t sampleCount;
};

class OpenVRSystem
{
public:
    virtual void GetRecommendedRenderTargetSize(uint32_t* width, uint32_t* height) = 0;
    virtual void GetProjectionRaw(int eye, float* left, float* right, float* top, float* bottom) = 0;
    virtual OpenVRMatrix34 GetEyeToHeadTransform(int eye) = 0;
    virtual int32_t GetTrackedDeviceClass(uint32_t device) = 0;
    virtual int32_t GetControllerRoleForTrackedDeviceIndex(uint32_t device) = 0;
    virtual int32_t GetInt32TrackedDeviceProperty(uint32_t device, int32_t property, int32_t* error) = 0;
    virtual float GetFloatTrackedDeviceProperty(uint32_t device, int32_t property, int32_t* error) = 0;
    virtual uint32_t GetStringTrackedDeviceProperty(uint32_t device, int32_t property, char* buffer, uint32_t size,
                                                    int32_t* error) = 0;
    virtual bool IsTrackedDeviceConnected(uint32_t device) = 0;
    virtual bool GetControllerState(uint32_t device, OpenVRControllerState* state, uint32_t size) = 0;
    virtual OpenVRHiddenAreaMesh GetHiddenAreaMesh(int eye, int type) = 0;
    virtual void ResetSeatedZeroPose() = 0;

protected:
    ~OpenVRSystem() = default;
};

class OpenVRChaperone
{
public:
    virtual int32_t GetCalibrationState() = 0;

protected:
    ~OpenVRChaperone() = default;
};

// The compositor: the operations at 1 (the tracking space, 0 seated) and 29
// (the render size is halved) are the ones the layout fixes.
class OpenVRCompositor
{
public:
    virtual void SetTrackingSpace(int32_t space) = 0; // 0
    virtual int32_t GetTrackingSpace() = 0;           // 1
    virtual int32_t WaitGetPoses(OpenVRTrackedPose* render, uint32_t renderCount, OpenVRTrackedPose* game,
                                 uint32_t gameCount) = 0;              // 2
    virtual bool GetFrameTiming(void* timing, uint32_t framesAgo) = 0; // 3
    virtual int32_t Submit(int eye, const OpenVRTexture* texture, const OpenVRTextureBounds* bounds,
                           int32_t flags) = 0; // 4
    virtual void Reserved5() = 0;
    virtual void Reserved6() = 0;
    virtual void Reserved7() = 0;
    virtual void Reserved8() = 0;
    virtual void Reserved9() = 0;
    virtual void Reserved10() = 0;
    virtual void Reserved11() = 0;
    virtual void Reserved12() = 0;
    virtual void Reserved13() = 0;
    virtual void Reserved14() = 0;
    virtual void Reserved15() = 0;
    virtual void Reserved16() = 0;
    virtual void Reserved17() = 0;
    virtual void Reserved18() = 0;
    virtual void Reserved19() = 0;
    virtual void Reserved20() = 0;
    virtual void Reserved21() = 0;
    virtual void Reserved22() = 0;
    virtual void Reserved23() = 0;
    virtual void Reserved24() = 0;
    virtual void Reserved25() = 0;
    virtual void Reserved26() = 0;
    virtual void Reserved27() = 0;
    virtual void Reserved28() = 0;
    virtual bool RendersAtHalfSize() = 0; // 29

protected:
    ~OpenVRCompositor() = default;
};

// The exported functions.
using OpenVRInitFunction = uint32_t (*)(int32_t* error, int32_t applicationType);
using OpenVRShutdownFunction = void (*)();
using OpenVRIsHmdPresentFunction = bool (*)();
using OpenVRGetInterfaceFunction = void* (*)(const char* version, int32_t* error);
using OpenVRErrorTextFunction = const char* (*)(int32_t error);
