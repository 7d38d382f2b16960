/*
 * Updates the renderers first and the light probe volumes second, since the volumes follow
 * renderer bounds; a missing manager just skips its step.
 */
#include "Runtime/Rendering/Lighting/RendererFrameUpdate.h"

#include "Runtime/Rendering/Lighting/LightProbeProxyVolume.h"
#include "Runtime/Rendering/Renderers/RendererUpdater.h"
#include "Runtime/Rendering/Scene/RendererSet.h"

void UpdateRenderersForRendering()
{
    if (RendererUpdater* updater = GetRendererUpdater())
        updater->UpdateAll(GetRendererSet());
    if (LightProbeProxyVolumeManager* volumes = GetLightProbeProxyVolumeManager())
        volumes->Update();
}
