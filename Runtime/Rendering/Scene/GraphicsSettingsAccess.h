#pragma once

#include <cstdint>

#include "Runtime/Foundation/Registry/Seam.h"

class Shader;

// The built-in passes by script-facing index.
enum BuiltinShaderType
{
    kBuiltinShaderDeferred = 0,
    kBuiltinShaderDeferredReflections = 1,
    kBuiltinShaderLegacyDeferred = 2,
    kBuiltinShaderScreenSpaceShadows = 3,
    kBuiltinShaderDepthNormals = 4,
    kBuiltinShaderMotionVectors = 5,
    kBuiltinShaderLightHalo = 6,
    kBuiltinShaderLensFlare = 7,
    kBuiltinShaderTypeCount = 8
};

// What the renderers and lights read of the project's graphics settings (the
// manager stands with the cameras, which install this). Each answer is the
// absent one while the project settings are not loaded.
class GraphicsSettingsAccessInterface
{
public:
    // The current graphics tier's cascaded shadow maps option.
    virtual bool GetUseCascadedShadowMaps() = 0;
    virtual bool GetLightsUseLinearIntensity() = 0;
    virtual bool GetLightsUseCCT() = 0;
    // The instance id of the default sprite material; 0 without one.
    virtual int32_t GetSpritesDefaultMaterialID() = 0;
    // The shader a built-in pass setting names, whatever its mode.
    virtual Shader* GetBuiltinShader(int type) = 0;

protected:
    ~GraphicsSettingsAccessInterface() = default;
};

// Without graphics settings: no cascades, gamma light intensity without
// colour temperature, no default sprite material, no built-in shaders.
class NullGraphicsSettingsAccessInterface final : public GraphicsSettingsAccessInterface
{
public:
    bool GetUseCascadedShadowMaps() override { return false; }
    bool GetLightsUseLinearIntensity() override { return false; }
    bool GetLightsUseCCT() override { return false; }
    int32_t GetSpritesDefaultMaterialID() override { return 0; }
    Shader* GetBuiltinShader(int) override { return nullptr; }
};

Seam<GraphicsSettingsAccessInterface>& GraphicsSettingsAccessSeam();
