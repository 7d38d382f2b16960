// The rendering area's answers to the graphics device's module steps. It
// stands above the sub-areas whose resources those steps touch.
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/Rendering/Lighting/Skybox.h"
#include "Runtime/Rendering/Mesh/GenericDynamicGeometryBuffer.h"
#include "Runtime/Rendering/Mesh/Skinning.h"
#include "Runtime/Rendering/RenderingInstalls.h"

namespace
{
// The device's end of frame closes the main side's frame of dynamic geometry
// and deletes the skinning buffers render jobs let go of; the render-texture
// steps belong to no module of this build yet.
class RenderingDeviceModule final : public GfxDeviceModuleInterface
{
public:
    int32_t AdvanceRenderFrame() override
    {
        DeleteOrphanedMeshBuffers();
        return static_cast<int32_t>(GenericDynamicGeometryBuffer::AdvanceMainThreadFrame());
    }
    void CreateRenderTextureMap() override {}
    void DestroyRenderTextureMap() override {}
    void ActivateBackBuffer() override {}
    void DestroyGraphicsJobDevices() override {}
    void ReleaseRenderTextureResources() override {}
    void ReloadTextures() override {}
    void ReleaseDeviceResources() override
    {
        DeleteOrphanedMeshBuffers();
        ReleaseSkyboxBuffers();
    }
};

RenderingDeviceModule s_DeviceModule;
} // namespace

void InstallGfxDeviceModule()
{
    GfxDeviceModuleSeam().Install(&s_DeviceModule);
}
