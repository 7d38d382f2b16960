// Gives the core registration sequence the rendering classes whose own units
// do not provide themselves.
#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/Rendering/Renderers/Renderer.h"
#include "Runtime/Rendering/Sprites/Sprite.h"
#include "Runtime/Rendering/Textures/Texture.h"
#include "Runtime/Rendering/Textures/Texture2D.h"

namespace
{
int ProvideRenderingClasses()
{
    ProvideCoreClassRegistration(kCoreClassTexture, &Texture::RegisterClass);
    ProvideCoreClassRegistration(kCoreClassTexture2D, &Texture2D::RegisterClass);
    ProvideCoreClassRegistration(kCoreClassSprite, &Sprite::RegisterClass);
    ProvideCoreClassRegistration(kCoreClassRenderer, &Renderer::RegisterClass);
    return 0;
}
[[maybe_unused]] const int s_Provided = ProvideRenderingClasses();
} // namespace
