// The shader system's part of the engine graphics start-up and shut-down.
#include "Runtime/Rendering/Shaders/ShaderGraphicsStartup.h"

#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/ParsedShader.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"
#include "Runtime/Shell/Services/ErrorDialogs.h"
#include "Runtime/Shell/Settings/PlayerSettings.h"

bool InitializeShaderGraphics()
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return false;
    SetGlobalMaximumShaderLOD(GetGlobalMaximumShaderLOD());
    const PlayerSettings* settings = GetPlayerSettings();
    // An existing state is left untouched. Without player settings, graphicsJobs is false.
    if (GetShaderGlobalState() == nullptr)
        CreateShaderGlobalState(settings != nullptr && settings->graphicsJobs);
    GetErrorShader();
    // The engine-graphics-initialised step: the default material.
    GetDefaultMaterial();
    // The check comes last, so a false result here leaves the global state already created and the
    // error shader and default material already requested.
    const String failure = GetGraphicsCaps().CheckRequirements(device->GetRenderer());
    if (!failure.Empty())
    {
        ShowErrorMessage(failure.CStr());
        return false;
    }
    return true;
}

void ShutdownShaderGraphics()
{
    // Materials release their built state while the shared error form and the global state still
    // exist; both are freed further down.
    Material::ReleaseBuiltStateOfAllMaterials();
    ClearQueuedShaderRepairs();
    // Also makes the error shader forget the form, so destroying that shader later does not free
    // it again.
    ReleaseErrorShaderForm();
    DestroyShaderGlobalState();
}
