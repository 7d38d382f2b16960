/*
 * Drives an OpenVR headset behind the engine's VR device interface. Registration hands out a
 * descriptor; initialising through it creates one global device object, loads the runtime's
 * exports, obtains its interfaces and fills the callbacks of VRDeviceInfo. From then on
 * rendering-thread events fetch poses from the compositor and submit the eye textures, while the
 * other events choose whether node queries see the render or the game poses. The callbacks share
 * the global object, which is null before initialisation and after shutdown. The system must be
 * obtained before the compositor, and both before poses or sizes can be read.
 */
#include "Runtime/Devices/VR/OpenVR/OpenVRDevice.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Devices/VR/OpenVR/OpenVRInterfaces.h"
#include "Runtime/Devices/VR/VRDevice.h"
#include "Runtime/Devices/VR/VRGraphicsDevice.h"
#include "Runtime/Devices/VR/VRNodePoses.h"
#include "Runtime/Devices/VR/VRRuntimeLoader.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Rotations.h"

namespace
{
// UpdatePoses sizes its arrays by this and asks the compositor for as many poses. Slot 0 is the
// headset, so the searches for controllers start at 1.
constexpr int kTrackedDeviceCount = 16;
constexpr int kPoseRecordCount = 16;
// The position of a name is the index passed to Export: 0 initialises, 1 shuts down, 2 asks for a
// headset, 3 fetches an interface, 4 and 5 give an error's symbol and description. Reordering the
// list without changing those calls would cast a function to the wrong type.
constexpr const char* const kExportNames[] = {"VR_InitInternal",           "VR_ShutdownInternal",
                                              "VR_IsHmdPresent",           "VR_GetGenericInterface",
                                              "VR_GetVRInitErrorAsSymbol", "VR_GetVRInitErrorAsEnglishDescription"};
constexpr const char* kMissingExportMessage =
    "VR: OpenVR could not be loaded: Failed to load symbol %s. This is likely due to an old version of the SteamVR "
    "package that contains openvr_api.dll. Please install the latest SteamVR package.";

// One hand's device index and which of its five axes act as stick and triggers. -1 means absent
// and must be tested before it is used as an index.
struct ControllerMapping
{
    int device = -1;
    int stickAxis = -1;
    int triggerAxis = -1;
    int secondTriggerAxis = -1;
};

// One set of node records: 0 and 1 are the left and right eye, 4 and 5 the left and right hand.
// ReadPoses leaves the others as Reset made them.
struct PoseArray
{
    VRNodeRecord records[kPoseRecordCount];
    void Reset()
    {
        std::memset(records, 0, sizeof(records));
        // An all-zero quaternion is no rotation; with w at 1 an unwritten record reads as
        // unrotated at the origin.
        for (VRNodeRecord& record : records)
            record.rotation[3] = 1.0f;
    }
};

struct OpenVRDevice
{
    ControllerMapping left, right;
    // Belongs to the caller of OpenVRInitialize; deleting the device leaves it alone.
    VRDeviceInfo* info = nullptr;
    VRRuntimeFunctionTable table;
    // The interface pointers are null until Start obtains them and again after rendering-thread
    // event 9. The callbacks take that null as the sign to do nothing.
    OpenVRSystem* system = nullptr;
    OpenVRChaperone* chaperone = nullptr;
    OpenVRCompositor* compositor = nullptr;
    // The layout of the eye textures and what each eye submits: the
    // graphics device's own texture, or on Vulkan a record of its image.
    int textureLayout = 0;
    // Not owned. On Vulkan an entry points to the record in vulkanTextures, so the two arrays must
    // change together.
    void* submitTextures[2] = {nullptr, nullptr};
    std::unique_ptr<OpenVRVulkanTexture> vulkanTextures[2];
    // The fraction of the eye texture's width and height that the cameras fill: 0.5 covers a
    // quarter of its area. Event 7 sets it.
    float viewportScale = 1.0f;
    // renderPoses and gamePoses hold what WaitGetPoses gave last; nodePoses is the copy
    // OpenVRGetNodePose answers from, replaced as a whole by Start and OnEvent.
    PoseArray nodePoses, renderPoses, gamePoses;
    // Held while UpdatePoses writes gamePoses and while OnEvent copies it, so that copy cannot mix
    // two frames.
    std::mutex lock;
};

OpenVRDevice* s_Device = nullptr;
// Kept from registration because neither OpenVRInitialize nor UpdateRenderSize is handed a
// registry.
PluginInterfaceRegistry* s_Registry = nullptr;
int s_RendererKind = 0;
constexpr int kRendererVulkan = 21;

// Casts a resolved export to the type the caller names. Nothing here checks the type or that the
// table is loaded; both are the caller's duty.
template <class Function> Function Export(int index)
{
    return reinterpret_cast<Function>(s_Device->table.functions[size_t(index)]);
}

void LogInitError(const char* format, int32_t error)
{
    ErrorString(
        FormatVRMessage(format, {Export<OpenVRErrorTextFunction>(4)(error), Export<OpenVRErrorTextFunction>(5)(error)})
            .c_str());
}

bool InitSystem()
{
    if (s_Device->system != nullptr)
        return true;
    int32_t error = 0;
    Export<OpenVRInitFunction>(0)(&error, 1);
    // The interface is requested only after a successful init. On an init error the pointer stays
    // null and control falls through to the message.
    if (error == 0)
        s_Device->system = static_cast<OpenVRSystem*>(Export<OpenVRGetInterfaceFunction>(3)("IVRSystem_015", &error));
    if (s_Device->system != nullptr && error == 0)
        return true;
    LogInitError("VR: OpenVR Error! OpenVR failed initialization with error code %s: \"%s\"!", error);
    // True when the interface arrived together with an error: the runtime is shut down and the
    // pointer dropped, so it does not pass for a working system later.
    if (s_Device->system != nullptr)
    {
        Export<OpenVRShutdownFunction>(1)();
        s_Device->system = nullptr;
    }
    return false;
}

void InitChaperone()
{
    if (s_Device->chaperone != nullptr)
        return;
    int32_t error = 0;
    s_Device->chaperone =
        static_cast<OpenVRChaperone*>(Export<OpenVRGetInterfaceFunction>(3)("IVRChaperone_003", &error));
    // Only a warning: Start carries on, since poses and submits go through the system and the
    // compositor.
    if (s_Device->chaperone == nullptr || error != 0)
    {
        WarningString(
            FormatVRMessage("VR: OpenVR Warning! VRChaperone failed initialization with error code %s: \"%s\"!",
                            {Export<OpenVRErrorTextFunction>(4)(error), Export<OpenVRErrorTextFunction>(5)(error)})
                .c_str());
    }
}

// A failure here makes Start fail, because both the poses and the submit depend on the compositor.
bool InitCompositor()
{
    if (s_Device->compositor != nullptr)
        return true;
    int32_t error = 0;
    s_Device->compositor =
        static_cast<OpenVRCompositor*>(Export<OpenVRGetInterfaceFunction>(3)("IVRCompositor_019", &error));
    if (s_Device->compositor != nullptr && error == 0)
        return true;
    LogInitError("VR: OpenVR ERROR! Compositor failed initialization with error code %s: \"%s\"!", error);
    return false;
}

// OpenVR's right-handed row-major 3x4 matrix as the engine's left-handed
// 4x4 one: the z axis mirrored.
Matrix4x4f LeftHanded(const OpenVRMatrix34& m)
{
    Matrix4x4f out;
    out.SetIdentity();
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
        {
            float value = m.m[row][column];
            // Mirroring z on both sides of the matrix negates the elements with exactly one index
            // at 2; element (2,2) is negated twice and stays. A translation of (0.1, 1.2, -0.3)
            // becomes (0.1, 1.2, 0.3).
            if ((row == 2) != (column == 2))
                value = -value;
            // The output is column by column, so the translation, column 3, lands in elements 12
            // to 14, where StorePose reads it.
            out[column * 4 + row] = value;
        }
    return out;
}

void StorePose(const Matrix4x4f& matrix, const char* name, VRNodeRecord& record)
{
    std::memset(record.name, 0, sizeof(record.name));
    // strncpy adds no terminator to a name that reaches its limit; the cleared last byte provides
    // it.
    std::strncpy(record.name, name, sizeof(record.name) - 1);
    record.position[0] = matrix[12];
    record.position[1] = matrix[13];
    record.position[2] = matrix[14];
    Quaternionf rotation;
    Matrix4x4ToQuaternion(matrix, rotation);
    record.rotation[0] = rotation.x;
    record.rotation[1] = rotation.y;
    record.rotation[2] = rotation.z;
    record.rotation[3] = rotation.w;
}

void ReadPoses(const OpenVRTrackedPose* poses, PoseArray& out)
{
    OpenVRSystem& system = *s_Device->system;
    const OpenVRTrackedPose& head = poses[0];
    // The eyes are updated when the headset is disconnected or its tracking result is 200 or 201.
    // With another result their records keep the previous pose.
    if (!head.deviceIsConnected || head.trackingResult == 200 || head.trackingResult == 201)
    {
        Matrix4x4f headMatrix;
        // Without a headset the eyes hang 1.75 above the origin, looking straight ahead.
        if (!head.deviceIsConnected)
            headMatrix.SetTranslate(Vector3f(0.0f, 1.75f, 0.0f));
        else
            headMatrix = LeftHanded(head.deviceToAbsolute);
        for (int eye = 0; eye < 2; ++eye)
        {
            Matrix4x4f eyeMatrix;
            // Head pose first, eye offset second, so the offset turns with the head. With no
            // headset, a left offset of -0.032 in x gives (-0.032, 1.75, 0).
            MultiplyMatrices4x4(headMatrix, LeftHanded(system.GetEyeToHeadTransform(eye)), eyeMatrix);
            StorePose(eyeMatrix, eye == 0 ? "HMD1_LeftEye" : "HMD1_RightEye", out.records[eye]);
        }
    }
    for (uint32_t device = 1; device < uint32_t(kTrackedDeviceCount); ++device)
    {
        if (system.GetTrackedDeviceClass(device) != 2)
            continue;
        const int role = system.GetControllerRoleForTrackedDeviceIndex(device);
        if (role != 1 && role != 2)
            continue;
        Matrix4x4f matrix;
        matrix.SetIdentity();
        // A controller whose pose is invalid is still stored, at the origin and unrotated, in
        // place of its last known pose.
        if (poses[device].poseIsValid)
            matrix = LeftHanded(poses[device].deviceToAbsolute);
        StorePose(matrix, role == 1 ? "HMD1_LeftHand" : "HMD1_Righthand", out.records[role == 1 ? 4 : 5]);
    }
}

// The device indices of the hands and their axis roles from the axis type
// properties 3002 to 3006.
void UpdateMapping(ControllerMapping& mapping, int role)
{
    OpenVRSystem& system = *s_Device->system;
    int device = -1;
    // The search ends at the first controller with the wanted role; with none, device stays -1.
    for (uint32_t i = 1; i < uint32_t(kTrackedDeviceCount) && device < 0; ++i)
        if (system.GetTrackedDeviceClass(i) == 2 && system.GetControllerRoleForTrackedDeviceIndex(i) == role)
            device = int(i);
    // The axis properties are queried just when the hand's device changes, though UpdatePoses
    // calls this each time it fetches poses.
    if (device == mapping.device)
        return;
    // Clearing first keeps the axes of the former controller from surviving on one that has fewer,
    // or on a hand that is gone.
    mapping = ControllerMapping();
    mapping.device = device;
    if (device < 0)
        return;
    for (int axis = 0; axis < 5; ++axis)
    {
        int32_t error = 0;
        // Axis types 1 and 2 make a stick, the last one found winning; type 3 fills the trigger
        // and then the second trigger. Types 1, 3, 3, 0, 0 give stick 0, trigger 1 and second
        // trigger 2.
        const int32_t type = system.GetInt32TrackedDeviceProperty(uint32_t(device), 3002 + axis, &error);
        if (type == 1 || type == 2)
            mapping.stickAxis = axis;
        else if (type == 3)
        {
            if (mapping.triggerAxis < 0)
                mapping.triggerAxis = axis;
            else if (mapping.secondTriggerAxis < 0)
                mapping.secondTriggerAxis = axis;
        }
    }
}

void UpdatePoses()
{
    // Event 9 clears these pointers, so a pose event that arrives after it ends here.
    if (s_Device == nullptr || s_Device->compositor == nullptr || s_Device->system == nullptr)
        return;
    OpenVRTrackedPose render[kTrackedDeviceCount];
    OpenVRTrackedPose game[kTrackedDeviceCount];
    std::memset(render, 0, sizeof(render));
    std::memset(game, 0, sizeof(game));
    s_Device->compositor->WaitGetPoses(render, kTrackedDeviceCount, game, kTrackedDeviceCount);
    VRDeviceInfo& info = *s_Device->info;
    // -1 remains in both counters when the runtime has no timing for the frame.
    info.timingCounterA = info.timingCounterB = -1;
    uint8_t timing[176];
    std::memset(timing, 0, sizeof(timing));
    const uint32_t size = sizeof(timing);
    // The runtime expects the structure's size in its first four bytes, so 176 is written there
    // before the call.
    std::memcpy(timing, &size, sizeof(size));
    if (s_Device->compositor->GetFrameTiming(timing, 0))
    {
        uint32_t a, b;
        // The fields are copied out by byte offset; memcpy avoids reading a byte buffer through a
        // pointer of another type.
        std::memcpy(&info.gpuTimeLastFrame, timing + 40, sizeof(float));
        std::memcpy(&a, timing + 16, sizeof(a));
        std::memcpy(&b, timing + 8, sizeof(b));
        info.timingCounterA = a;
        info.timingCounterB = b;
    }
    ReadPoses(render, s_Device->renderPoses);
    {
        std::lock_guard<std::mutex> hold(s_Device->lock);
        ReadPoses(game, s_Device->gamePoses);
    }
    // Comes after the poses, so a controller that has just appeared gets its pose and its axis
    // mapping in the same update.
    UpdateMapping(s_Device->left, 1);
    UpdateMapping(s_Device->right, 2);
}

// Each eye's hidden-area triangles, kept for the process: the runtime's
// vertices and an index list 0, 1, 2, ... over them.
struct HiddenAreaMesh
{
    std::vector<float> vertices;
    std::vector<uint16_t> indices;
};
HiddenAreaMesh s_HiddenArea[2];

void ReadHiddenAreaMeshes()
{
    for (int eye = 0; eye < 2; ++eye)
    {
        const OpenVRHiddenAreaMesh mesh = s_Device->system->GetHiddenAreaMesh(eye, 0);
        HiddenAreaMesh& kept = s_HiddenArea[eye];
        kept.vertices.clear();
        kept.indices.clear();
        // An eye without a mesh keeps empty lists, which GetOcclusionMesh reports as false.
        if (mesh.vertices == nullptr)
            continue;
        // The indices are 16-bit: a larger mesh keeps the triangles they reach.
        const uint32_t triangles = std::min<uint32_t>(mesh.triangleCount, 65535u / 3u);
        // Six floats make a triangle. The limit of 21845 triangles gives 65535 indices, 0 to
        // 65534, which 16 bits can hold.
        kept.vertices.assign(mesh.vertices, mesh.vertices + size_t(triangles) * 6);
        for (uint32_t i = 0; i < triangles * 3; ++i)
            kept.indices.push_back(uint16_t(i));
    }
}

// Lends pointers into the kept lists, valid until ReadHiddenAreaMeshes refills them. The count is
// of indices, three per triangle; on false the outputs are left untouched.
bool GetOcclusionMesh(int eye, const float** vertices, const uint16_t** indices, int* count)
{
    if (eye < 0 || eye > 1 || s_HiddenArea[eye].indices.empty())
        return false;
    *vertices = s_HiddenArea[eye].vertices.data();
    *indices = s_HiddenArea[eye].indices.data();
    *count = int(s_HiddenArea[eye].indices.size());
    return true;
}

// Loads the exports, then obtains system, chaperone and compositor, then takes a first set of
// poses. On false OpenVRInitialize deletes the device.
bool Start()
{
    if (!s_Device->table.loaded)
    {
        void* module = LoadRuntimeLibrary(ResolvePluginPath("openvr_api").CStr(), false);
        if (module == nullptr ||
            !ResolveRuntimeFunctions(s_Device->table, module, kExportNames, 6, kMissingExportMessage))
            return false;
    }
    if (s_Device->system != nullptr)
        return true;
    if (!InitSystem())
        return false;
    InitChaperone();
    if (!InitCompositor())
        return false;
    LogString("OpenVR initialized!");
    // Needs both system and compositor. It runs before nodePoses is filled, so node queries have
    // poses before the first frame event.
    UpdatePoses();
    ReadHiddenAreaMeshes();
    s_Device->nodePoses = s_Device->renderPoses;
    return true;
}

void UpdateRenderSize(VRDeviceInfo& info)
{
    // These sizes stand if the runtime writes none.
    uint32_t width = 1512, height = 1680;
    s_Device->system->GetRecommendedRenderTargetSize(&width, &height);
    // The compositor may ask for half the size each way: 1512 by 1680 then becomes 756 by 840.
    if (s_Device->compositor->RendersAtHalfSize())
    {
        width /= 2;
        height /= 2;
    }
    // Compared before the info is overwritten; since this runs after each camera pass, recreating
    // the textures without a change would repeat that work every frame.
    const bool changed = info.eyeTextureWidth != int32_t(width) || info.eyeTextureHeight != int32_t(height) ||
                         info.eyeTextureLayouts != 7 || info.eyeTextureStageCount != 1;
    info.eyeTextureWidth = int32_t(width);
    info.eyeTextureHeight = int32_t(height);
    info.eyeTextureLayouts = 7;
    info.eyeTextureStageCount = 1;
    if (changed)
        RequestEyeTextureRecreationThroughRegistry(s_Registry);
}

void UpdateFieldOfView(VRDeviceInfo& info)
{
    // Half angles in degrees, per eye: left, right, top, bottom. fabs drops the sign that tells
    // the sides apart in the raw tangents.
    float halfAngles[2][4];
    for (int eye = 0; eye < 2; ++eye)
    {
        float tangents[4] = {-1.0f, 1.0f, -1.0f, 1.0f};
        s_Device->system->GetProjectionRaw(eye, &tangents[0], &tangents[1], &tangents[2], &tangents[3]);
        for (int i = 0; i < 4; ++i)
            halfAngles[eye][i] = std::atan(std::fabs(tangents[i])) * 180.0f / 3.14159265358979f;
    }
    const float vertical0 = 2.0f * std::max(halfAngles[0][2], halfAngles[0][3]);
    const float vertical1 = 2.0f * std::max(halfAngles[1][2], halfAngles[1][3]);
    info.fieldOfView = std::max(vertical0, vertical1);
    // The outer edges: the left eye's left and the right eye's right. With all tangents at 1 the
    // half angles are 45 degrees, so both fields are 90 and the aspect is 1.
    const float horizontal = halfAngles[0][0] + halfAngles[1][1];
    const float toRadians = 3.14159265358979f / 180.0f;
    info.aspect = std::tan(horizontal * toRadians / 2.0f) / std::tan(info.fieldOfView * toRadians / 2.0f);
}

void UpdateInfo(VRDeviceInfo* info)
{
    if (s_Device == nullptr || s_Device->system == nullptr)
        return;
    OpenVRSystem& system = *s_Device->system;
    if (system.IsTrackedDeviceConnected(0))
    {
        int32_t error = 0;
        char model[64] = {};
        system.GetStringTrackedDeviceProperty(0, 1001, model, sizeof(model), &error);
        // Terminates the name even if the runtime filled the whole buffer.
        model[63] = '\0';
        std::memcpy(info->modelName, model, sizeof(model));
    }
    UpdateRenderSize(*info);
    UpdateFieldOfView(*info);
    const float rect[4] = {0.15f, 0.15f, 0.7f, 0.7f};
    std::memcpy(info->deviceViewRect, rect, sizeof(rect));
    int32_t error = 0;
    const float rate = system.GetFloatTrackedDeviceProperty(0, 2002, &error);
    // A failed query or a rate that is not positive falls back to 90.
    info->refreshRate = error == 0 && rate > 0.0f ? rate : 90.0f;
}

void OnEvent(int event, uint32_t)
{
    if (s_Device == nullptr)
        return;
    switch (event)
    {
    case kVREventBeforeRendering:
        // Cameras draw with the poses predicted for this frame; after they have rendered, the
        // nodes switch to the game poses.
        s_Device->nodePoses = s_Device->renderPoses;
        break;
    case kVREventCamerasRendered:
    {
        {
            std::lock_guard<std::mutex> hold(s_Device->lock);
            s_Device->nodePoses = s_Device->gamePoses;
        }
        // A changed recommended size is picked up here, once the cameras are done with the current
        // textures.
        if (s_Device->system != nullptr)
            UpdateRenderSize(*s_Device->info);
        break;
    }
    case kVREventRecenter:
        // Recentring applies to the seated tracking space, 0, alone. Testing the compositor covers
        // the system too, as both are set and cleared together once Start has succeeded.
        if (s_Device->compositor != nullptr && s_Device->compositor->GetTrackingSpace() == 0)
            s_Device->system->ResetSeatedZeroPose();
        break;
    case kVREventShutdown:
        // Deletes the device, so s_Device must not be used after this call.
        ShutdownOpenVRDevice();
        break;
    default:
        break;
    }
}

// Hands both eyes to the compositor: each its own texture, or its half of
// the one double-wide texture; the part the cameras filled, upside down.
void Submit()
{
    if (s_Device->compositor == nullptr)
        return;
    const float s = s_Device->viewportScale;
    const bool doubleWide = s_Device->textureLayout == 2;
    int32_t type = 0;
    if (s_RendererKind == kRendererVulkan)
        type = 2;
    else if (s_RendererKind == 8 || s_RendererKind == 11 || s_RendererKind == 17)
        type = 1;
    for (int eye = 0; eye < 2; ++eye)
    {
        // Double-wide, both eyes take entry 0, the single texture that was made for eye 0.
        OpenVRTexture texture{s_Device->submitTextures[doubleWide ? 0 : eye], type, 0};
        // An eye whose texture the graphics device has not made yet waits.
        if (texture.handle == nullptr)
            continue;
        // vMin is the scale and vMax 0, which turns the image over. Double-wide at scale 0.5, eye
        // 0 takes u from 0 to 0.25 and eye 1 from 0.25 to 0.5.
        OpenVRTextureBounds bounds{0.0f, s, s, 0.0f};
        if (doubleWide)
        {
            bounds.uMin = float(eye) * s / 2.0f;
            bounds.uMax = bounds.uMin + s / 2.0f;
        }
        s_Device->compositor->Submit(eye, &texture, &bounds, 0);
    }
}

void OnRenderThreadEvent(int event, uint32_t value)
{
    if (s_Device == nullptr)
        return;
    // DestroyEyeTexture sets the layout to 0, so a frame without eye textures submits nothing.
    if (event == kVRRenderFrameRendered && (s_Device->textureLayout == 1 || s_Device->textureLayout == 2))
        Submit();
    else if (event == 3)
        UpdatePoses();
    else if (event == 7)
        std::memcpy(&s_Device->viewportScale, &value, sizeof(float));
    else if (event == 9 && s_Device->table.loaded)
    {
        // The pointers are cleared before the runtime shuts down, since its interfaces end with
        // it. The device object and the export table stay.
        s_Device->system = nullptr;
        s_Device->chaperone = nullptr;
        s_Device->compositor = nullptr;
        Export<OpenVRShutdownFunction>(1)();
        LogString("OpenVR Shutdown");
    }
}

// The graphics device keeps its own eye textures (the answer is false); the
// device remembers what to submit for each eye.
bool CreateEyeTexture(int eye, int, void*, int layout, const VREyeTextureSurface* surface, void* nativeTexture)
{
    if (s_Device == nullptr || eye < 0 || eye > 1)
        return false;
    s_Device->textureLayout = layout;
    // The old record goes together with the pointer to it: the next line overwrites submitTextures
    // before anything can read it.
    s_Device->vulkanTextures[eye].reset();
    s_Device->submitTextures[eye] = nativeTexture;
    VRVulkanHandles handles;
    if (s_RendererKind == kRendererVulkan && surface != nullptr &&
        VRGraphicsDeviceSeam().Get().GetVulkanDeviceInfo(handles))
    {
        auto record = std::make_unique<OpenVRVulkanTexture>();
        record->image = uint64_t(reinterpret_cast<uintptr_t>(nativeTexture));
        record->device = reinterpret_cast<void*>(uintptr_t(handles.device));
        record->physicalDevice = reinterpret_cast<void*>(uintptr_t(handles.physicalDevice));
        record->instance = reinterpret_cast<void*>(uintptr_t(handles.instance));
        record->queue = reinterpret_cast<void*>(uintptr_t(handles.queue));
        record->queueFamilyIndex = handles.queueFamilyIndex;
        record->width = uint32_t(surface->width);
        record->height = uint32_t(surface->height);
        // R8G8B8A8 sRGB or unorm.
        record->format = surface->flag != 0 ? 43u : 37u;
        record->sampleCount = uint32_t(surface->samples);
        // The address is taken before the move, which empties the local pointer but leaves the
        // record where it is.
        s_Device->submitTextures[eye] = record.get();
        s_Device->vulkanTextures[eye] = std::move(record);
    }
    return false;
}

bool DestroyEyeTexture(int eye, int)
{
    if (s_Device == nullptr || eye < 0 || eye > 1)
        return false;
    s_Device->vulkanTextures[eye].reset();
    s_Device->submitTextures[eye] = nullptr;
    // The layout is shared by both eyes, so destroying one eye's texture already stops the
    // submits.
    s_Device->textureLayout = 0;
    return false;
}

bool GetEyeProjection(int eye, float nearPlane, float farPlane, float* out)
{
    if (s_Device == nullptr || s_Device->system == nullptr)
        return false;
    float t[2][4];
    for (int i = 0; i < 2; ++i)
        s_Device->system->GetProjectionRaw(i, &t[i][0], &t[i][1], &t[i][2], &t[i][3]);
    // Eye 0 and eye 1 use their own tangents. Another value gives one frustum for both: left edge,
    // top and bottom from the left eye, right edge from the right eye.
    const float left = eye == 1 ? t[1][0] : t[0][0];
    const float right = eye == 0 ? t[0][1] : t[1][1];
    const float top = eye == 1 ? t[1][2] : t[0][2];
    const float bottom = eye == 1 ? t[1][3] : t[0][3];
    // Four zero tangents span no frustum; false leaves out unwritten.
    if (std::fabs(left) < 1e-6f && std::fabs(right) < 1e-6f && std::fabs(top) < 1e-6f && std::fabs(bottom) < 1e-6f)
        return false;
    Matrix4x4f frustum;
    // Tangents become edges on the near plane: -1 with a near distance of 0.3 gives -0.3.
    frustum.SetFrustum(left * nearPlane, right * nearPlane, top * nearPlane, bottom * nearPlane, nearPlane, farPlane);
    std::memcpy(out, &frustum, sizeof(float) * 16);
    return true;
}
} // namespace

const char* RegisterOpenVRDevice(PluginInterfaceRegistry* registry)
{
    s_Registry = registry;
    VRDeviceDescriptor descriptor;
    // Clears the entries that are not set below, so unused callbacks are null.
    std::memset(&descriptor, 0, sizeof(descriptor));
    std::strcpy(descriptor.name, "OpenVR");
    std::strcpy(descriptor.familyName, "OpenVR");
    std::strcpy(descriptor.libraryNames[0], "openvr_api");
    descriptor.libraryCount = 1;
    descriptor.usesEyeTextures = descriptor.isHeadMounted = 1;
    descriptor.Initialize = &OpenVRInitialize;
    descriptor.IsPresent = &OpenVRIsPresent;
    RegisterVRDeviceThroughRegistry(registry, descriptor);
    return "OpenVR";
}

void ShutdownOpenVRDevice()
{
    delete s_Device;
    s_Device = nullptr;
}

// Accepts renderer kinds 2 and 21. The device must exist before Start, which works on the global
// object; the callbacks are filled in once Start has succeeded.
bool OpenVRInitialize(VRDeviceInfo* info)
{
    const int kind = QueryVRRendererKind(s_Registry);
    if (kind != 2 && kind != kRendererVulkan)
        return false;
    s_RendererKind = kind;
    // A device left from an earlier initialisation is replaced, not reused.
    delete s_Device;
    s_Device = new OpenVRDevice();
    s_Device->info = info;
    s_Device->nodePoses.Reset();
    s_Device->renderPoses.Reset();
    s_Device->gamePoses.Reset();
    if (!Start())
    {
        ShutdownOpenVRDevice();
        return false;
    }
    info->deviceViewMode = 1;
    info->devicePacesFrames = 1;
    info->frameSyncMode = 2;
    info->gpuFlushMode = 2;
    info->hasTrackedNodes = info->overridesFieldOfView = info->overridesAspect = info->overridesStereoSeparation = 1;
    info->deviceViewRectValid = 1;
    // Start has already fetched poses and may have written a GPU time; this discards it.
    info->gpuTimeLastFrame = 0.0f;
    info->nativePointer = s_Device->system;
    info->OnEvent = &OnEvent;
    info->OnRenderThreadEvent = &OnRenderThreadEvent;
    info->GetNodePose = &OpenVRGetNodePose;
    info->GetControllerStates = &OpenVRGetControllerStates;
    info->UpdateInfo = &UpdateInfo;
    info->GetEyeProjection = &GetEyeProjection;
    info->GetOcclusionMesh = &GetOcclusionMesh;
    info->CreateEyeTexture = &CreateEyeTexture;
    info->DestroyEyeTexture = &DestroyEyeTexture;
    return true;
}

// Answers false until OpenVRInitialize has created the device and its exports are loaded.
bool OpenVRIsPresent()
{
    return s_Device != nullptr && s_Device->table.loaded && Export<OpenVRIsHmdPresentFunction>(2)();
}

bool OpenVRGetNodePose(int index, VRNodeRecord* record)
{
    // Six nodes can be asked for. 2 and 3 succeed too, but with an empty name, the origin and no
    // rotation.
    if (s_Device == nullptr || index < 0 || index > 5)
        return false;
    *record = s_Device->nodePoses.records[index];
    return true;
}

// Writes one record per connected hand, left first and without gaps, so a lone right controller is
// states[0]. Entries beyond those, and buttons not named below, keep what the caller had.
void OpenVRGetControllerStates(VRControllerState* states, VRControllerState*, int capacity)
{
    if (s_Device == nullptr || s_Device->system == nullptr)
        return;
    int next = 0;
    float axis2 = 0.0f;
    VRControllerState* written[2] = {nullptr, nullptr};
    for (int hand = 0; hand < 2 && next < capacity; ++hand)
    {
        const ControllerMapping& mapping = hand == 0 ? s_Device->left : s_Device->right;
        if (mapping.device < 0)
            continue;
        OpenVRControllerState state;
        // Zeroed so that a state the runtime does not fill reads as nothing pressed and axes at
        // rest.
        std::memset(&state, 0, sizeof(state));
        s_Device->system->GetControllerState(uint32_t(mapping.device), &state, sizeof(state));
        VRControllerState& record = states[next];
        written[next++] = &record;
        std::memset(record.name, 0, sizeof(record.name));
        std::strcpy(record.name, hand == 0 ? "OpenVR Controller - Left" : "OpenVR Controller - Right");
        auto axisX = [&](int axis) { return axis >= 0 ? state.axes[axis].x : 0.0f; };
        auto axisY = [&](int axis) { return axis >= 0 ? state.axes[axis].y : 0.0f; };
        const bool left = hand == 0;
        record.axes[left ? 0 : 3] = axisX(mapping.stickAxis);
        // The vertical stick axis changes sign: 0.25 from the runtime is reported as -0.25.
        record.axes[left ? 1 : 4] = -axisY(mapping.stickAxis);
        record.axes[left ? 8 : 9] = axisX(mapping.triggerAxis);
        // Without a second trigger axis, bit 2 of the pressed mask stands in as 0 or 1.
        record.axes[left ? 10 : 11] = mapping.secondTriggerAxis >= 0 ? axisX(mapping.secondTriggerAxis)
                                                                     : ((state.pressed >> 2) & 1u ? 1.0f : 0.0f);
        record.buttons[left ? 8 : 9] = (state.pressed >> 32) & 1u;
        record.buttons[left ? 2 : 0] = (state.pressed >> 1) & 1u;
        record.buttons[left ? 16 : 17] = (state.touched >> 32) & 1u;
        record.buttons[left ? 14 : 15] = (state.touched >> 33) & 1u;
        // Left counts negative and right positive: 0.25 on the left and 0.75 on the right give
        // 0.5.
        axis2 += (left ? -1.0f : 1.0f) * state.axes[1].x;
    }
    // Axis 2 combines both hands, so it is written after the loop; the left record is filled
    // before the right value is known.
    for (VRControllerState* record : written)
        if (record != nullptr)
            record->axes[2] = axis2;
}
