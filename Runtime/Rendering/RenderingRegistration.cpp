// What this area installs for the others, level by level (see AreaRegistry.h).
#include "Runtime/Foundation/Registry/AreaRegistry.h"
#include "Runtime/Rendering/RenderingInstalls.h"

namespace
{
void ProvideScriptBindings()
{
    ProvideShaderKeywordBindings();
    ProvidePropertyNameUtilsBindings();
    ProvideShaderPropertyBindings();
    ProvideShaderVariantCollectionBindings();
    ProvideTextureBindings();
    ProvideLegacyEffectsBindings();
}
} // namespace

void RegisterRenderingArea(RegistrationLevel level)
{
    switch (level)
    {
    case RegistrationLevel::kCore:
        ProvideRenderingClasses();
        ProvideScriptBindings();
        break;
    case RegistrationLevel::kServices:
        InstallGfxImageServices();
        InstallVertexDeclarationSource();
        InstallDynamicGeometryHooks();
        InstallRenderingShellServices();
        break;
    case RegistrationLevel::kScene:
        InstallRenderLoopPasses();
        break;
    case RegistrationLevel::kCount:
        break;
    }
}
