#pragma once

#include <cstdint>

#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/GfxDevice/Types/GfxDeviceTypes.h"

class GfxDevice;

// Choosing the graphics API, creating and destroying the main device, and the
// process-wide device handles.

// Creation flags.
enum GfxCreateFlags : uint32_t
{
    kGfxCreateThreaded = 0x01,
    kGfxCreateReferenceRasterizer = 0x02,
    kGfxCreateDirect = 0x04,
    kGfxCreateSecondary = 0x20
};

// Requested threading modes.
enum GfxThreadingMode : int32_t
{
    kGfxThreadingDirect = 0,
    kGfxThreadingThreaded = 1,
    kGfxThreadingClientOnly = 2,
    kGfxThreadingAutomatic = 3
};

// The display name of an API number ("" for numbers without one or out of range).
const char* GetGraphicsApiName(GraphicsApiKind api);

// The selection state the command line fills.
struct GfxDeviceSelection
{
    GraphicsApiKind forcedApi = kGfxApiNone;
    int32_t threadingMode = kGfxThreadingAutomatic;
    bool d3d9ReferenceRasterizer = false;
    int32_t openGLLevel = 0;
    int32_t adapterIndex = 0;
};
GfxDeviceSelection& GetGfxDeviceSelection();
// Back to the defaults.
void ResetGfxDeviceSelection();

// Reads the graphics options of the command line; a later option of the
// table overrides an earlier one.
void ParseGfxDeviceCommandLine();
// What the player does with the command line: "nographics" (with
// "batchmode") forces the null device and skips the graphics options;
// otherwise ParseGfxDeviceCommandLine.
void ApplyGfxDeviceCommandLine();

// What device selection reads of the process. The system host reads the
// machine, the command line and the player and build settings; tests install
// their own for their scope.
class GfxDeviceHostInterface
{
public:
    virtual int GetProcessorCount() = 0;
    virtual bool IsInteractiveRun() = 0;
    // The build's list of graphics APIs; false when the player or the build
    // settings do not exist.
    virtual bool GetGraphicsApis(const int32_t** apis, size_t* count) = 0;
    // The player setting graphicsJobs, and turning it on.
    virtual bool GetGraphicsJobs() = 0;
    virtual void EnableGraphicsJobs() = 0;

protected:
    ~GfxDeviceHostInterface() = default;
};

class SystemGfxDeviceHost final : public GfxDeviceHostInterface
{
public:
    int GetProcessorCount() override;
    bool IsInteractiveRun() override;
    bool GetGraphicsApis(const int32_t** apis, size_t* count) override;
    bool GetGraphicsJobs() override;
    void EnableGraphicsJobs() override;
};

Seam<GfxDeviceHostInterface>& GfxDeviceHostSeam();
// The player setting graphicsJobs, as the host answers it.
bool IsGfxGraphicsJobsEnabled();
// The machine's processor count, as the host answers it.
int GetGfxProcessorCount();

// The threading bits of step 3 of InitializeGfxDevice, for a processor count
// and interactive flag (exposed so they can be checked on their own).
uint32_t ComputeGfxThreadingFlags(const GfxDeviceSelection& selection, int processorCount, bool interactive);
// Adds the direct bit for the APIs that never run behind a client.
uint32_t AdjustGfxCreateFlagsForApi(GraphicsApiKind api, uint32_t flags, bool graphicsJobs);

GfxDevice* InitializeGfxDevice(uint32_t flags);
GfxDevice* CreateGfxDeviceFromPlayerList(uint32_t flags);
GfxDevice* CreateRealGfxDevice(GraphicsApiKind api, bool useReferenceRasterizer);
void DestroyGfxDevice();
bool IsGfxDeviceCreated();

// The creator of one real device; null when the API cannot be created.
using RealGfxDeviceCreator = GfxDevice* (*)(GraphicsApiKind api, bool useReferenceRasterizer);
// Replaces the creator of an API (OpenGL and later back ends register here;
// tests install their own). Returns the previous one.
RealGfxDeviceCreator SetRealGfxDeviceCreator(GraphicsApiKind api, RealGfxDeviceCreator creator);
RealGfxDeviceCreator GetRealGfxDeviceCreator(GraphicsApiKind api);

// Work of a back end that can begin before its device is made, on a thread
// of its own (opening the window system, loading the driver): the player
// starts it once its command line is read, so that it runs beside the rest
// of start-up, and discards it once its device is made, ending what that
// device did not take. Both calls may come more than once.
struct GfxDeviceWarmUp
{
    void (*start)() = nullptr;
    void (*discard)() = nullptr;
};
void SetGfxDeviceWarmUp(GraphicsApiKind api, GfxDeviceWarmUp warmUp);
// The forced API's warm-up, or with none forced (the player settings' list
// decides later) every API's; none for the null device.
void StartGfxDeviceWarmUps();
void DiscardGfxDeviceWarmUps();

// Makes the device of an API with the flags: the real device itself when the
// direct bit is set. The threaded client takes over here once installed
// (RegisterThreadedGfxDevice, from the device area's registration); without
// it every device is direct.
class GfxDeviceClientInterface
{
public:
    virtual GfxDevice* MakeDevice(GraphicsApiKind api, uint32_t flags) = 0;

protected:
    ~GfxDeviceClientInterface() = default;
};

class NullGfxDeviceClientInterface final : public GfxDeviceClientInterface
{
public:
    // The real device, direct (threading mode 0).
    GfxDevice* MakeDevice(GraphicsApiKind api, uint32_t flags) override;
};

Seam<GfxDeviceClientInterface>& GfxDeviceClientSeam();
GfxDevice* CreateGfxDevice(GraphicsApiKind api, uint32_t flags);

// The callbacks run before the device is created (the XR module registers there).
using BeforeGfxDeviceCallback = void (*)();
bool RegisterBeforeGfxDeviceCallback(BeforeGfxDeviceCallback callback);
void UnregisterBeforeGfxDeviceCallback(BeforeGfxDeviceCallback callback);

// The process-wide handles.
GfxDevice* GetGfxDevice();
GfxDevice* GetGfxDeviceOrMain();
void SetGfxDeviceForThread(GfxDevice* device);
GfxDevice* GetMainGfxDevice();
GfxDevice* GetRealGfxDevice();
void SetRealGfxDevice(GfxDevice* device);
void SetRealGfxDeviceThread();
bool IsRealGfxDeviceThread();
void DestroyRealGfxDevice();
void SetGfxThreadingMode(int32_t mode);
int32_t GetGfxThreadingMode();

// The end-of-frame work of the device's frame maintenance slot, after the
// scripts' Update; it does nothing while no device is current.
void GfxDeviceEndOfFrame();
void InstallGfxDeviceFrameMaintenance();

// Destroys a device made by a creator (its destructor, then its memory).
void DeleteGfxDevice(GfxDevice* device);

// The render-frame counter (its current value, then incremented) and the
// steps with which the render-texture module makes the back buffer active and
// keeps its id map. Installed by the modules above the device layer; without
// them the frame counter answers 0 and the steps do nothing.
class GfxDeviceModuleInterface
{
public:
    virtual int32_t AdvanceRenderFrame() = 0;
    virtual void CreateRenderTextureMap() = 0;
    virtual void DestroyRenderTextureMap() = 0;
    virtual void ActivateBackBuffer() = 0;
    virtual void DestroyGraphicsJobDevices() = 0;
    // ReloadGraphicsResources: drop the device resources of every render
    // texture; make every loaded texture upload its data again.
    virtual void ReleaseRenderTextureResources() = 0;
    virtual void ReloadTextures() = 0;
    // The device resources the modules keep for themselves (the sky's
    // buffers...), released while the device that made them still exists.
    virtual void ReleaseDeviceResources() = 0;

protected:
    ~GfxDeviceModuleInterface() = default;
};

class NullGfxDeviceModuleInterface final : public GfxDeviceModuleInterface
{
public:
    int32_t AdvanceRenderFrame() override { return 0; }
    void CreateRenderTextureMap() override {}
    void DestroyRenderTextureMap() override {}
    void ActivateBackBuffer() override {}
    void DestroyGraphicsJobDevices() override {}
    void ReleaseRenderTextureResources() override {}
    void ReloadTextures() override {}
    void ReleaseDeviceResources() override {}
};

Seam<GfxDeviceModuleInterface>& GfxDeviceModuleSeam();
