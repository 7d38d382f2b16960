#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Math/Rect.h"

class Camera;
class RenderTexture;
struct RenderSurface;

// Where a camera draws; cameras with equal snapshots form one stack.
struct CameraTargetSnapshot
{
    Rectf viewport;
    RenderTexture* targetTexture = nullptr;
    RenderSurface* colorSurfaces[8] = {};
    RenderSurface* depthSurface = nullptr;
    int targetDisplay = 0;
    int colorSurfaceCount = 0;
    bool stereo = false;
    int stereoMode = 0;

    static CameraTargetSnapshot Of(const Camera& camera);
    // The count and the stereo mode are not compared.
    bool operator==(const CameraTargetSnapshot& other) const;
};

// One stack of the registry's cameras, in registry order.
struct CameraStackRecord
{
    std::vector<int32_t> cameras;
    bool needsIntermediate = false;
    bool hdr = false;
    bool deferred = false;
    bool msaa = false;
    CameraTargetSnapshot target;
};

// Stack kinds: where the stack's cameras render.
enum CameraStackKind
{
    kCameraStackIntermediate = 0,
    kCameraStackTexture = 1,
    kCameraStackDirect = 2,
    kCameraStackStereo = 3
};

// Built-in temporary texture types with a fixed meaning.
constexpr int kBuiltinTextureActiveTarget = 1;
constexpr int kBuiltinTextureCameraTarget = 2;
constexpr int kBuiltinTextureTypeCount = 20;

// The stack being rendered and its built-in temporary render textures.
class CameraStackState
{
public:
    CameraStackState() = default;
    // A state made current by InitForCamera that the registry still holds
    // hands it back the state that was current before (the camera stays).
    ~CameraStackState();
    CameraStackState(const CameraStackState&) = delete;
    CameraStackState& operator=(const CameraStackState&) = delete;

    void BeginStack(const CameraStackRecord& record);
    // Constructs the state of a one-camera stack, makes the camera the
    // registry's current camera with it and fills it (Camera::InitStackState).
    void InitForCamera(Camera& camera);
    // The registry's state before InitForCamera made this one current.
    void* outerState = nullptr;
    bool madeCurrent = false;
    void SetCurrentCamera(Camera* camera) { currentCamera = camera; }
    bool IsLastCamera() const { return currentCamera != nullptr && currentCamera == lastCamera; }
    void ReleaseTextures();

    RenderTexture* builtinTextures[kBuiltinTextureTypeCount] = {};
    RenderTexture* sharedIntermediate = nullptr;
    RenderTexture* eyeIntermediates[2] = {};
    RenderTexture* lastIntermediate = nullptr;
    int kind = kCameraStackDirect;
    Camera* currentCamera = nullptr;
    Camera* firstCamera = nullptr;
    Camera* lastCamera = nullptr;
    bool needsIntermediate = false;
    bool hdr = false;
    bool deferred = false;
    bool msaa = false;
    bool perEyeIntermediates = false;
    CameraTargetSnapshot target;
};

// The kind a stack's flags and target give.
int ChooseCameraStackKind(const CameraTargetSnapshot& target, bool needsIntermediate, bool hdr, bool deferred,
                          bool msaa);

// The cached texture of a type, made from the pool on first request; type 1
// is the active render target, never cached.
RenderTexture* GetBuiltinTemporaryTexture(CameraStackState& state, int type, int width, int height, int depthFormat,
                                          int colorFormat, int poolFlags, int readWrite, int vrUsage, int antiAliasing);

namespace CameraStacks
{
// Groups the registry's cameras (instance ids, in order) into stacks.
void BuildCameraStacks(const std::vector<int32_t>& cameras, std::vector<CameraStackRecord>& out);
void InitStackState(CameraStackState& state, Camera& camera);
// The render texture the stack's cameras render into; null for the back buffer.
RenderTexture* GetStackTarget(CameraStackState& state);
RenderTexture* CreateIntermediateTarget(CameraStackState& state);
int ChooseColorFormat(bool hdr, bool deferred, bool defaultAllowed);
int GetMSAASampleCount();
// Copies what is on the camera's target into its intermediate (first camera
// of an intermediate stack that keeps the previous contents).
void GrabScreenIntoIntermediate(Camera& camera);
} // namespace CameraStacks
