#pragma once

#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Lighting/Tests/RendererSpineTestSupport.h"

// The renderer spine with cameras: each on an active game object of its own,
// at a depth, enabled or not.
class CameraSpineTest : public RendererSpineTest
{
protected:
    Camera* MakeCamera(float depth, bool enabled = true)
    {
        GameObject* go = MakeObject(false);
        Camera* camera = Add<Camera>(*go);
        camera->SetDepth(depth);
        camera->SetEnabled(enabled);
        go->Activate();
        return camera;
    }
};
