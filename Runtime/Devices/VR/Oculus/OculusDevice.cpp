/*
 * Runs the Oculus headset by calling function pointers looked up by name in the OVRPlugin library
 * and translating between the engine's conventions and the runtime's. Registration hands the
 * engine a descriptor. Its Initialize function creates one shared device object, loads the
 * function table, starts the runtime and then fills the info block with callbacks for events,
 * textures, poses and controllers. Those callbacks reach the runtime through the shared device, so
 * they test it for null first and give a neutral answer before initialization or after shutdown.
 * Shutdown stops the runtime before deleting the device, because the function table lives inside
 * it.
 */
#include "Runtime/Devices/VR/Oculus/OculusDevice.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <vector>

#include "Runtime/Devices/VR/Oculus/OculusRuntime.h"
#include "Runtime/Devices/VR/VRDevice.h"
#include "Runtime/Devices/VR/VRNodePoses.h"
#include "Runtime/Devices/VR/VRRuntimeLoader.h"
#include "Runtime/Foundation/Logging/LogAssert.h"

// A name's position here is its index in the function table, so the order must agree with
// OculusExport: entry 28, "ovrp_Update", is kOvrUpdate. Names without an enumerator, such as
// "ovrp_GetVersion", are still required, and a library lacking one of them is refused.
const char* const kOculusExportNames[kOculusExportCount] = {"ovrp_PreInitialize",
                                                            "ovrp_GetInitialized",
                                                            "ovrp_Initialize",
                                                            "ovrp_Shutdown",
                                                            "ovrp_GetVersion",
                                                            "ovrp_GetNativeSDKVersion",
                                                            "ovrp_GetNativeSDKPointer",
                                                            "ovrp_GetDisplayAdapterId",
                                                            "ovrp_GetAudioOutId",
                                                            "ovrp_GetAudioInId",
                                                            "ovrp_SetupDistortionWindow",
                                                            "ovrp_DestroyDistortionWindow",
                                                            "ovrp_SetupEyeTexture",
                                                            "ovrp_DestroyEyeTexture",
                                                            "ovrp_GetEyeTextureSize",
                                                            "ovrp_GetEyeTextureStageCount",
                                                            "ovrp_GetEyeTextureFlippedY",
                                                            "ovrp_SetEyeTextureFlippedY",
                                                            "ovrp_GetEyeTextureShared",
                                                            "ovrp_SetEyeTextureShared",
                                                            "ovrp_GetEyeTextureScale",
                                                            "ovrp_SetEyeTextureScale",
                                                            "ovrp_GetEyeViewportScale",
                                                            "ovrp_SetEyeViewportScale",
                                                            "ovrp_GetEyeOcclusionMesh",
                                                            "ovrp_GetEyeOcclusionMeshEnabled",
                                                            "ovrp_SetEyeOcclusionMeshEnabled",
                                                            "ovrp_GetEyePreviewRect",
                                                            "ovrp_Update",
                                                            "ovrp_BeginFrame",
                                                            "ovrp_EndEye",
                                                            "ovrp_EndFrame",
                                                            "ovrp_GetTrackingOrientationSupported",
                                                            "ovrp_GetTrackingOrientationEnabled",
                                                            "ovrp_SetTrackingOrientationEnabled",
                                                            "ovrp_GetTrackingPositionSupported",
                                                            "ovrp_GetTrackingPositionEnabled",
                                                            "ovrp_SetTrackingPositionEnabled",
                                                            "ovrp_GetTrackingCalibratedOrigin",
                                                            "ovrp_GetTrackingOriginType",
                                                            "ovrp_SetTrackingOriginType",
                                                            "ovrp_RecenterTrackingOrigin",
                                                            "ovrp_GetNodePresent",
                                                            "ovrp_GetNodeOrientationTracked",
                                                            "ovrp_GetNodePositionTracked",
                                                            "ovrp_GetNodePose",
                                                            "ovrp_GetNodeVelocity",
                                                            "ovrp_GetNodeAcceleration",
                                                            "ovrp_GetNodeFrustum",
                                                            "ovrp_GetSystemProductName",
                                                            "ovrp_GetAppSRGB",
                                                            "ovrp_SetAppSRGB",
                                                            "ovrp_GetAppHasVrFocus",
                                                            "ovrp_GetAppShouldQuit",
                                                            "ovrp_GetAppShouldRecenter",
                                                            "ovrp_GetAppShouldRecreateDistortionWindow",
                                                            "ovrp_GetControllerState",
                                                            "ovrp_SetupDisplayObjects",
                                                            "ovrp_SetOverlayQuad3",
                                                            "ovrp_GetSystemMultiViewSupported",
                                                            "ovrp_GetEyeTextureArraySupported",
                                                            "ovrp_SetEyeTextureArrayEnabled",
                                                            "ovrp_GetEyeTextureArrayEnabled"};

namespace
{
constexpr const char* kMissingExportMessage = "VR: Oculus could not be loaded: Failed to load symbol %s.";

// What lives from a successful OculusInitialize to shutdown. A repeated initialization reuses the
// object, so the loaded table and the two scales carry over.
struct OculusDevice
{
    // Borrowed from the caller of OculusInitialize and written again by later events, so it must
    // stay valid until shutdown.
    VRDeviceInfo* info = nullptr;
    VRRuntimeFunctionTable table;
    int rendererKind = 0;
    // Both scales are kept as the engine sent them and clamped only when passed to the runtime.
    float eyeTextureScale = 1.0f;
    float viewportScale = 1.0f;
    // True when the renderer maps to api 2. It selects multiview instead of texture arrays, and a
    // field of view refreshed at each frame begin.
    bool isGLES = false;
    // Set by a render scale event and cleared at the next frame begin, once both scales have been
    // sent again.
    bool scalesDirty = false;
    // Each eye's occlusion mesh indices, narrowed to 16 bits.
    std::vector<uint16_t> occlusionIndices[2];
};

// Null means that no runtime is in use.
OculusDevice* s_Device = nullptr;
// Kept from registration because OculusInitialize receives only the info block but needs the
// registry to ask for the renderer kind.
PluginInterfaceRegistry* s_Registry = nullptr;

// Needs a non-null s_Device and a resolved entry. The cast is unchecked, so the function type must
// match the export, and the optional export must be tested for null before it is called this way.
template <class Function> Function Call(OculusExport index)
{
    return reinterpret_cast<Function>(s_Device->table.functions[size_t(index)]);
}

float Clamp(float value, float low, float high)
{
    return value < low ? low : (value > high ? high : value);
}

// Loads and checks the runtime into the table; the optional export is looked
// up after the required ones.
bool LoadRuntime(VRRuntimeFunctionTable& table)
{
    // A table that is already complete is reused, which makes a second initialization cheap.
    if (table.loaded)
        return true;
    const String path = ResolvePluginPath("OVRPlugin");
    void* module = LoadRuntimeLibrary(path.CStr(), true);
    if (module == nullptr)
        return false;
    // The required names are packed without the optional one, so its absence cannot fail the load.
    const char* required[kOculusExportCount - 1];
    int count = 0;
    for (int i = 0; i < kOculusExportCount; ++i)
        if (i != kOculusOptionalExport)
            required[count++] = kOculusExportNames[i];
    VRRuntimeFunctionTable requiredTable;
    const bool all = ResolveRuntimeFunctions(requiredTable, module, required, count, kMissingExportMessage);
    table.functions.assign(size_t(kOculusExportCount), nullptr);
    // Spreads the packed results back to their export indices. Index 57 takes packed entry 57,
    // index 58 stays null, and index 59 takes packed entry 58.
    for (int i = 0, j = 0; i < kOculusExportCount; ++i)
        table.functions[size_t(i)] = i == kOculusOptionalExport ? nullptr : requiredTable.functions[size_t(j++)];
    // A null answer is acceptable here; the two overlay functions check this entry before using
    // it.
    table.functions[size_t(kOculusOptionalExport)] = dlsym(module, kOculusExportNames[kOculusOptionalExport]);
    // Stays false after an incomplete lookup, so a later call tries the library again and shutdown
    // does not call into it.
    table.loaded = all;
    return all;
}

// Maps the engine's renderer kind to the api number given to the runtime's initialize call. For
// example, kind 2 gives 5, and kinds 8 and 11 both give 2. Zero means the renderer is not
// supported and makes OculusInitialize refuse.
int ApiOfRenderer(int kind)
{
    switch (kind)
    {
    case 1:
        return 3;
    case 2:
        return 5;
    case 8:
    case 11:
        return 2;
    case 17:
        return 1;
    case 18:
        return 6;
    default:
        return 0;
    }
}

// Given to the runtime as its log callback. Levels up to 1 go to stdout, higher ones to stderr.
// The "%s" format keeps percent signs in a message from being read as conversions.
void RuntimeLog(int level, const char* message)
{
    std::fprintf(level <= 1 ? stdout : stderr, "%s", message);
}

// Sends both stored scales. The texture scale may go up to 4, but the viewport scale stops at 1,
// so a stored 1.5 is sent as 1.5 for the texture and 1.0 for the viewport.
void ApplyScales()
{
    Call<OvrFloatFunction>(kOvrSetEyeTextureScale)(Clamp(s_Device->eyeTextureScale, 0.01f, 4.0f));
    Call<OvrFloatFunction>(kOvrSetEyeViewportScale)(Clamp(s_Device->viewportScale, 0.01f, 1.0f));
}

// Reads the frustum of node 0 and writes to the info block remembered by OculusInitialize. Callers
// make sure that s_Device exists.
void UpdateFieldOfView()
{
    // Starting from zeros, a call that writes nothing yields a field of view and an aspect of 0.
    float frustum[4] = {0, 0, 0, 0};
    Call<OvrNodeFrustumFunction>(kOvrGetNodeFrustum)(0, frustum);
    const float horizontal = frustum[2], vertical = frustum[3];
    s_Device->info->fieldOfView = vertical * 180.0f / 3.14159265358979f;
    const float tanVertical = std::tan(vertical / 2.0f);
    // Aspect is the ratio of the half-angle tangents, not of the angles. A horizontal angle of
    // 1.571 and a vertical one of 0.927 radians have tangents 1.0 and 0.5, giving an aspect of 2
    // and a vertical field of view of about 53 degrees. The zero test avoids a division by zero.
    s_Device->info->aspect = tanVertical != 0.0f ? std::tan(horizontal / 2.0f) / tanVertical : 0.0f;
}

void UpdateInfo(VRDeviceInfo* info)
{
    if (s_Device == nullptr)
        return;
    // Runtime answers are bounded: at most 63 characters of the name.
    const char* product = Call<OvrProductNameFunction>(kOvrGetSystemProductName)();
    // Clearing the whole array keeps its last byte zero, since strncpy adds no terminator when the
    // name reaches the limit. A null name leaves the model name empty.
    std::memset(info->modelName, 0, sizeof(info->modelName));
    if (product != nullptr)
        std::strncpy(info->modelName, product, sizeof(info->modelName) - 1);
    UpdateFieldOfView();
    int width = 0, height = 0;
    Call<OvrEyeTextureSizeFunction>(kOvrGetEyeTextureSize)(0, &width, &height);
    info->eyeTextureWidth = width;
    info->eyeTextureHeight = height;
    info->eyeTextureLayouts = 1;
    // The extra layout needs texture arrays on the other renderers but multiview on GLES. A GLES
    // runtime with multiview ends with 1 | 4 = 5.
    if ((Call<OvrIntFunction>(kOvrGetEyeTextureArraySupported)() != 0 && !s_Device->isGLES) ||
        (Call<OvrIntFunction>(kOvrGetSystemMultiViewSupported)() != 0 && s_Device->isGLES))
        info->eyeTextureLayouts |= 4;
    info->eyeTextureStageCount = Call<OvrIntFunction>(kOvrGetEyeTextureStageCount)();
    int x = 0, y = 0, w = 0, h = 0;
    // The size test protects the divisions below. When it or the query fails, the rectangle and
    // its valid flag keep their earlier values.
    if (Call<OvrPreviewRectFunction>(kOvrGetEyePreviewRect)(0, &x, &y, &w, &h) != 0 && width > 0 && height > 0)
    {
        info->deviceViewRectValid = 1;
        info->deviceViewRect[0] = float(x) / float(width);
        // The rectangle becomes fractions of the eye texture, with y measured from the opposite
        // edge. With height 1000, y 100 and h 600, the result is (1000 - 600 - 100) / 1000 = 0.3.
        info->deviceViewRect[1] = float(height - h - y) / float(height);
        info->deviceViewRect[2] = float(w) / float(width);
        info->deviceViewRect[3] = float(h) / float(height);
    }
}

void OnEvent(int event, uint32_t value)
{
    if (s_Device == nullptr)
        return;
    float asFloat;
    // Scale events carry a float's bits in the integer, so they are copied and not converted:
    // 0x3F800000 becomes 1.0. Other events use value as an integer.
    std::memcpy(&asFloat, &value, sizeof(asFloat));
    switch (event)
    {
    case kVREventFrameBegin:
        // Pending scales are sent before the update that starts the frame.
        if (s_Device->scalesDirty)
        {
            ApplyScales();
            s_Device->scalesDirty = false;
        }
        Call<OvrIntIntFunction>(kOvrUpdate)(int(value));
        // On GLES the frustum is read again each frame; elsewhere it is read at initialization and
        // in UpdateInfo.
        if (s_Device->isGLES)
            UpdateFieldOfView();
        break;
    case kVREventBeforeRendering:
    case kVREventEyeRenderingStarts:
        Call<OvrIntIntFunction>(kOvrUpdate)(int(value));
        break;
    case kVREventViewportScale:
        s_Device->viewportScale = asFloat;
        ApplyScales();
        break;
    case kVREventRenderScale:
        s_Device->eyeTextureScale = asFloat;
        // The viewport goes to full size while the texture scale changes, and the stored viewport
        // scale returns at the next frame begin. With a stored viewport scale of 0.8 and a new
        // render scale of 1.5, the runtime gets 1.0 and 1.5 now, then 1.5 and 0.8 from
        // ApplyScales.
        Call<OvrFloatFunction>(kOvrSetEyeViewportScale)(1.0f);
        Call<OvrFloatFunction>(kOvrSetEyeTextureScale)(Clamp(asFloat, 0.01f, 4.0f));
        s_Device->scalesDirty = true;
        break;
    case kVREventRecenter:
        Call<OvrIntIntFunction>(kOvrRecenterTrackingOrigin)(0);
        break;
    case kVREventShutdown:
        // This deletes s_Device, so nothing after it in this function may use the device.
        ShutdownOculusDevice();
        break;
    default:
        break;
    }
}

// Passes the rendering steps on to the runtime. Event codes without a case are ignored.
void OnRenderThreadEvent(int event, uint32_t value)
{
    if (s_Device == nullptr)
        return;
    switch (event)
    {
    case 1:
        Call<OvrIntIntFunction>(kOvrEndEye)(int(value));
        break;
    case 2:
        Call<OvrIntIntFunction>(kOvrEndFrame)(int(value));
        break;
    case 4:
        Call<OvrIntFunction>(kOvrSetupDistortionWindow)();
        break;
    case 5:
        Call<OvrIntFunction>(kOvrDestroyDistortionWindow)();
        break;
    case 6:
        // A nonzero value means the existing window is destroyed before a new one is set up; with
        // zero only the setup runs.
        if (value != 0)
            Call<OvrIntFunction>(kOvrDestroyDistortionWindow)();
        Call<OvrIntFunction>(kOvrSetupDistortionWindow)();
        break;
    case 8:
        Call<OvrIntIntFunction>(kOvrBeginFrame)(int(value));
        break;
    default:
        break;
    }
}

// Without a device the focus counts as lost, whereas ShouldQuit and ShouldRecreateOutput then
// answer false. An answer other than 1 also counts as lost.
bool HasLostFocus()
{
    return s_Device == nullptr || Call<OvrIntFunction>(kOvrGetAppHasVrFocus)() != 1;
}

bool ShouldQuit()
{
    return s_Device != nullptr && Call<OvrIntFunction>(kOvrGetAppShouldQuit)() != 0;
}

bool ShouldRecreateOutput()
{
    return s_Device != nullptr && Call<OvrIntFunction>(kOvrGetAppShouldRecreateDistortionWindow)() != 0;
}

// The eye's hidden-area triangles as the runtime gives them; the engine draws
// 16-bit indices, so a mesh that needs other indices is not drawn.
bool GetOcclusionMesh(int eye, const float** vertices, const uint16_t** indices, int* count)
{
    *vertices = nullptr;
    *indices = nullptr;
    *count = 0;
    // The eye also indexes the two kept index lists, so only 0 and 1 may pass.
    if (s_Device == nullptr || eye < 0 || eye > 1)
        return false;
    const float* runtimeVertices = nullptr;
    const int* runtimeIndices = nullptr;
    int runtimeCount = 0;
    // The runtime must report success and also give both arrays and a positive count; otherwise
    // the outputs stay null and zero.
    if (Call<OvrOcclusionMeshFunction>(kOvrGetEyeOcclusionMesh)(eye, &runtimeVertices, &runtimeIndices,
                                                                &runtimeCount) == 0 ||
        runtimeVertices == nullptr || runtimeIndices == nullptr || runtimeCount <= 0)
        return false;
    // The caller receives a pointer into this list, so the indices are valid until the next call
    // for the same eye or until shutdown. The vertices are not copied and remain the runtime's
    // memory.
    std::vector<uint16_t>& kept = s_Device->occlusionIndices[eye];
    kept.clear();
    for (int i = 0; i < runtimeCount; ++i)
    {
        // One index out of range rejects the whole mesh. Narrowing would turn 65536 into 0 and
        // attach a triangle to the wrong vertex.
        if (runtimeIndices[i] < 0 || runtimeIndices[i] > 65535)
        {
            kept.clear();
            return false;
        }
        kept.push_back(uint16_t(runtimeIndices[i]));
    }
    *vertices = runtimeVertices;
    *indices = kept.data();
    *count = runtimeCount;
    return true;
}

// Shows a texture as a quad with no rotation. Only the third and fourth values of rect are read,
// as the quad's scale. False means there is no device or the library lacks the optional export.
bool SetOverlayQuad(void* texture, const float* rect, const float* position)
{
    if (s_Device == nullptr || s_Device->table.functions[kOvrSetOverlayQuad3] == nullptr)
        return false;
    // Layout is the quaternion x, y, z, w and then the position. Z changes sign for the
    // right-handed runtime, so a quad at z = 2 is sent as -2.
    const float pose[7] = {0, 0, 0, 1, position[0], position[1], -position[2]};
    const float scale[3] = {rect[2], rect[3], 1.0f};
    Call<OvrOverlayQuadFunction>(kOvrSetOverlayQuad3)(0x40000001u, texture, nullptr, nullptr, pose, scale, pose, scale);
    return true;
}

void ClearOverlayQuad()
{
    if (s_Device == nullptr || s_Device->table.functions[kOvrSetOverlayQuad3] == nullptr)
        return;
    const float pose[7] = {0, 0, 0, 1, 0, 0, 0};
    const float scale[3] = {1, 1, 1};
    // The same call as in SetOverlayQuad, but with the lowest flag bit clear and no texture.
    Call<OvrOverlayQuadFunction>(kOvrSetOverlayQuad3)(0x40000000u, nullptr, nullptr, nullptr, pose, scale, pose, scale);
}

// The runtime makes the eye's swap texture; for the first one it learns
// whether the eyes share one texture array.
bool CreateEyeTexture(int eye, int stage, void* argument, int, const VREyeTextureSurface* surface, void* nativeTexture)
{
    if (s_Device == nullptr || surface == nullptr)
        return false;
    // The mode is set only here, before the first texture is set up, so eye 0, stage 0 has to be
    // created before the others. Two slices switch the array on, one switches it off.
    if (eye == 0 && stage == 0)
        Call<OvrIntIntFunction>(kOvrSetEyeTextureArrayEnabled)(surface->slices > 1 ? 1 : 0);
    // The runtime takes height before width.
    return Call<OvrSetupEyeTextureFunction>(kOvrSetupEyeTexture)(eye, stage, argument, surface->height, surface->width,
                                                                 surface->samples, surface->flag, nativeTexture) != 0;
}

bool DestroyEyeTexture(int eye, int stage)
{
    return s_Device != nullptr && Call<OvrDestroyEyeTextureFunction>(kOvrDestroyEyeTexture)(eye, stage) != 0;
}

// The audio ids are available only while the device exists, between initialization and shutdown.
const void* AudioOutputId()
{
    return s_Device != nullptr ? Call<OvrPointerFunction>(kOvrGetAudioOutId)() : nullptr;
}

const void* AudioInputId()
{
    return s_Device != nullptr ? Call<OvrPointerFunction>(kOvrGetAudioInId)() : nullptr;
}

// The right-handed runtime pose in the engine's left-handed coordinates.
void ConvertPose(const float pose[7], bool orientation, bool position, VRNodeRecord& record)
{
    const float identity[4] = {0, 0, 0, 1};
    // Mirroring the z axis negates the quaternion's x and y and keeps z and w. A quarter turn
    // about y, (0, 0.707, 0, 0.707), becomes (0, -0.707, 0, 0.707), and the position (1, 2, -3)
    // becomes (1, 2, 3).
    const float rotation[4] = {-pose[0], -pose[1], pose[2], pose[3]};
    // An untracked part is replaced by no rotation or the origin, so the runtime's value for it is
    // not passed on.
    std::memcpy(record.rotation, orientation ? rotation : identity, sizeof(record.rotation));
    const float converted[3] = {pose[4], pose[5], -pose[6]};
    const float zero[3] = {0, 0, 0};
    std::memcpy(record.position, position ? converted : zero, sizeof(record.position));
}

// Offsets are in bytes. Copying avoids reading the byte buffer through a pointer of another type,
// and offset + 4 must not exceed the 48 bytes of the state.
uint32_t Word(const uint8_t* state, int offset)
{
    uint32_t word;
    std::memcpy(&word, state + offset, sizeof(word));
    return word;
}

float Float(const uint8_t* state, int offset)
{
    float value;
    std::memcpy(&value, state + offset, sizeof(value));
    return value;
}

bool Bit(uint32_t word, int bit)
{
    return ((word >> bit) & 1u) != 0;
}

void Name(VRControllerState& record, const char* name)
{
    std::memset(record.name, 0, sizeof(record.name));
    std::strncpy(record.name, name, sizeof(record.name) - 1);
}

// One row of a button map: the index in the record's buttons, which of the three button words to
// read, and the bit in it. The row {2, 0, 8} sets buttons[2] from bit 8 of the word at byte offset
// 4.
struct ButtonBit
{
    int button, word, bit;
};
} // namespace

const char* RegisterOculusDevice(PluginInterfaceRegistry* registry)
{
    s_Registry = registry;
    VRDeviceDescriptor descriptor;
    // Zeroing comes first so that fields not set below, function pointers included, are null or
    // zero.
    std::memset(&descriptor, 0, sizeof(descriptor));
    std::strcpy(descriptor.name, "Oculus");
    std::strcpy(descriptor.familyName, "Oculus");
    std::strcpy(descriptor.libraryNames[0], "OVRPlugin");
    descriptor.libraryCount = 1;
    std::strcpy(descriptor.audioPluginNames[0], "AudioPluginOculusSpatializer");
    descriptor.audioPluginCount = 1;
    descriptor.usesEyeTextures = descriptor.isHeadMounted = descriptor.extraFlag = 1;
    descriptor.Initialize = &OculusInitialize;
    descriptor.IsPresent = &OculusIsPresent;
    descriptor.GetAdapterId = &OculusQueryAdapter;
    descriptor.GetAudioOutputId = &AudioOutputId;
    descriptor.GetAudioInputId = &AudioInputId;
    RegisterVRDeviceThroughRegistry(registry, descriptor);
    return "Oculus";
}

void ShutdownOculusDevice()
{
    if (s_Device == nullptr)
        return;
    // The runtime is stopped while the table still exists. Calling this function again does
    // nothing, since the pointer is null by then.
    if (s_Device->table.loaded)
        Call<OvrIntFunction>(kOvrShutdown)();
    delete s_Device;
    s_Device = nullptr;
}

namespace
{
// The default splash, always following the head.
VRSplashScreen* CreateOculusSplash(VRDeviceInterface* device)
{
    return new VRSplashScreen(VRSplashParams(), device);
}
} // namespace

bool OculusInitialize(VRDeviceInfo* info)
{
    const int kind = QueryVRRendererKind(s_Registry);
    if (s_Device == nullptr)
        s_Device = new OculusDevice();
    s_Device->info = info;
    s_Device->rendererKind = kind;
    const int api = ApiOfRenderer(kind);
    s_Device->isGLES = api == 2;
    // Drops the device on a failed start, so the other functions see no device and the next
    // attempt begins with a new one. It does not stop the runtime; a caller that has already
    // started it must do that first.
    auto refuse = []
    {
        delete s_Device;
        s_Device = nullptr;
        return false;
    };
    // The renderer is checked first, so an unsupported one is refused without loading the library.
    if (api == 0 || !LoadRuntime(s_Device->table))
        return refuse();
    if (s_Device->isGLES)
        Call<OvrIntFunction>(kOvrPreInitialize)();
    if (Call<OvrInitializeFunction>(kOvrInitialize)(api, &RuntimeLog) != 1)
        return refuse();
    // The runtime is running by now, so a rejected setting has to shut it down before the device
    // goes. Flipped y is requested for each api except 1.
    if (Call<OvrFloatFunction>(kOvrSetEyeTextureScale)(Clamp(s_Device->eyeTextureScale, 0.01f, 4.0f)) != 1 ||
        Call<OvrFloatFunction>(kOvrSetEyeViewportScale)(Clamp(s_Device->viewportScale, 0.01f, 1.0f)) != 1 ||
        Call<OvrIntIntFunction>(kOvrSetEyeTextureFlippedY)(api != 1 ? 1 : 0) != 1)
    {
        Call<OvrIntFunction>(kOvrShutdown)();
        return refuse();
    }
    // The info block is written only from here on, so a refused start leaves the caller's block
    // untouched.
    info->devicePacesFrames = 1;
    info->frameSyncMode = 2;
    info->gpuFlushMode = 1;
    info->hasTrackedNodes = info->overridesFieldOfView = info->overridesAspect = info->overridesStereoSeparation = 1;
    info->deviceViewMode = s_Device->isGLES ? 0 : 1;
    info->nativePointer = const_cast<void*>(Call<OvrPointerFunction>(kOvrGetNativeSDKPointer)());
    info->OnEvent = &OnEvent;
    info->OnRenderThreadEvent = &OnRenderThreadEvent;
    info->UpdateInfo = &UpdateInfo;
    info->CreateEyeTexture = &CreateEyeTexture;
    info->DestroyEyeTexture = &DestroyEyeTexture;
    info->GetNodePose = &OculusGetNodePose;
    info->GetOcclusionMesh = &GetOcclusionMesh;
    info->HasLostFocus = &HasLostFocus;
    info->ShouldQuit = &ShouldQuit;
    info->SetOverlayQuad = &SetOverlayQuad;
    info->ClearOverlayQuad = &ClearOverlayQuad;
    info->GetControllerStates = &OculusGetControllerStates;
    info->ShouldRecreateOutput = &ShouldRecreateOutput;
    if (VRActiveDevice* active = VRDevice::GetActiveDevice())
        active->SetSplashFactory(&CreateOculusSplash);
    // One update and one frustum read give the info block its field of view and aspect before the
    // first frame event arrives.
    Call<OvrIntIntFunction>(kOvrUpdate)(0);
    UpdateFieldOfView();
    return true;
}

// False until OculusInitialize has created the device. On GLES an existing device is enough;
// elsewhere an initialized runtime is asked about a node, and one that is not initialized must
// accept pre-initialization.
bool OculusIsPresent()
{
    if (s_Device == nullptr)
        return false;
    if (s_Device->isGLES)
        return true;
    if (Call<OvrIntFunction>(kOvrGetInitialized)() == 1)
        return Call<OvrIntIntFunction>(kOvrGetNodePresent)(9) == 1;
    return Call<OvrIntFunction>(kOvrPreInitialize)() == 1;
}

// Works without a device, so it cannot use Call and casts the entries of its own table. The
// adapter is asked for only after pre-initialization succeeds; otherwise the answer is null.
const void* OculusQueryAdapter()
{
    // A fresh table each time: the runtime is checked again.
    VRRuntimeFunctionTable table;
    if (!LoadRuntime(table))
        return nullptr;
    auto preInitialize = reinterpret_cast<OvrIntFunction>(table.functions[kOvrPreInitialize]);
    auto adapter = reinterpret_cast<OvrPointerFunction>(table.functions[kOvrGetDisplayAdapterId]);
    if (adapter != nullptr && preInitialize() != 0)
        return adapter();
    return nullptr;
}

bool OculusGetNodePose(int index, VRNodeRecord* record)
{
    if (s_Device == nullptr || index < 0 || index > 4)
        return false;
    static const char* const kNames[5] = {"HMD1_LeftEye", "HMD1_RightEye", "HMD1_LeftHand", "HMD1_Righthand",
                                          "Default Tracker"};
    std::memset(record, 0, sizeof(*record));
    std::strncpy(record->name, kNames[index], sizeof(record->name) - 1);
    // The runtime's node 2 is skipped: indices 0 to 4 become nodes 0, 1, 3, 4 and 5.
    const int node = index < 2 ? index : index + 1;
    // Starts as the identity pose, in case the call writes nothing.
    float pose[7] = {0, 0, 0, 1, 0, 0, 0};
    Call<OvrNodePoseFunction>(kOvrGetNodePose)(node, pose);
    const bool eye = index < 2;
    // Eyes count as tracked without asking; for the other nodes the runtime decides separately on
    // orientation and position.
    ConvertPose(pose, eye || Call<OvrIntIntFunction>(kOvrGetNodeOrientationTracked)(node) != 0,
                eye || Call<OvrIntIntFunction>(kOvrGetNodePositionTracked)(node) != 0, *record);
    return true;
}

// Writes one record per connected controller, packed from the front: a right controller alone
// lands in states[0]. Only the fields assigned here change, so the rest keep what the caller put
// there. The second parameter is not used.
void OculusGetControllerStates(VRControllerState* states, VRControllerState*, int capacity)
{
    if (s_Device == nullptr || capacity <= 0)
        return;
    int next = 0;
    uint8_t state[48];
    // A cleared buffer reads as nothing connected if the runtime writes nothing. It is cleared
    // again before the second query so that no bits of the remote remain.
    std::memset(state, 0, sizeof(state));
    Call<OvrControllerStateFunction>(kOvrGetControllerState)(4, state);
    // Query mask 4 is bit 2, the bit tested in the returned mask. The later query with mask 3
    // covers bits 0 and 1 in the same way.
    if (Bit(Word(state, 0), 2) && next < capacity)
    {
        VRControllerState& remote = states[next++];
        Name(remote, "Oculus Remote");
        const uint32_t w4 = Word(state, 4);
        remote.buttons[0] = Bit(w4, 20);
        remote.buttons[1] = Bit(w4, 21);
        // Two opposite bits form one axis. If both are set, the first one tested wins and the axis
        // reads 1.
        remote.axes[5] = Bit(w4, 19) ? 1.0f : (Bit(w4, 18) ? -1.0f : 0.0f);
        remote.axes[6] = Bit(w4, 16) ? 1.0f : (Bit(w4, 17) ? -1.0f : 0.0f);
    }
    std::memset(state, 0, sizeof(state));
    Call<OvrControllerStateFunction>(kOvrGetControllerState)(3, state);
    const uint32_t mask = Word(state, 0);
    const uint32_t words[3] = {Word(state, 4), Word(state, 8), Word(state, 12)};
    // Copies the buttons listed in a map. The count passed must equal the number of rows, 9 for
    // the left map and 8 for the right.
    auto fill = [&](VRControllerState& record, const ButtonBit* buttons, int buttonCount)
    {
        for (int i = 0; i < buttonCount; ++i)
            record.buttons[buttons[i].button] = Bit(words[buttons[i].word], buttons[i].bit);
    };
    VRControllerState* left = nullptr;
    VRControllerState* right = nullptr;
    if (Bit(mask, 0) && next < capacity)
    {
        left = &states[next++];
        Name(*left, "Oculus Touch Controller - Left");
        static const ButtonBit kLeft[] = {{2, 0, 8},  {3, 0, 9},   {7, 0, 20},  {8, 0, 10}, {12, 1, 8},
                                          {13, 1, 9}, {14, 1, 12}, {16, 1, 10}, {18, 1, 11}};
        fill(*left, kLeft, 9);
        left->axes[0] = Float(state, 32);
        left->axes[1] = -Float(state, 36);
        // The same float feeds two axes: negated on axis 2, which the right controller also uses,
        // and unchanged on axis 8.
        left->axes[2] = -Float(state, 16);
        left->axes[8] = Float(state, 16);
        left->axes[10] = Float(state, 24);
        left->axes[12] = Bit(words[2], 0) ? 1.0f : 0.0f;
        left->axes[14] = Bit(words[2], 1) ? 1.0f : 0.0f;
    }
    if (Bit(mask, 1) && next < capacity)
    {
        right = &states[next++];
        Name(*right, "Oculus Touch Controller - Right");
        static const ButtonBit kRight[] = {{0, 0, 0},  {1, 0, 1},  {9, 0, 2},  {10, 1, 0},
                                           {11, 1, 1}, {15, 1, 4}, {17, 1, 2}, {19, 1, 3}};
        fill(*right, kRight, 8);
        right->axes[2] = Float(state, 20);
        right->axes[3] = Float(state, 40);
        right->axes[4] = -Float(state, 44);
        right->axes[9] = Float(state, 20);
        right->axes[11] = Float(state, 28);
        right->axes[13] = Bit(words[2], 2) ? 1.0f : 0.0f;
        right->axes[15] = Bit(words[2], 3) ? 1.0f : 0.0f;
    }
    // With both controllers present, axis 2 becomes their sum in both records. Left 0.25 and right
    // 1.0 give -0.25 + 1.0 = 0.75. With only one connected, the axis keeps that controller's own
    // signed value.
    if (left != nullptr && right != nullptr)
        left->axes[2] = right->axes[2] = left->axes[2] + right->axes[2];
}
