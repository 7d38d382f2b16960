// The native side of the SpriteRenderer script class and of the sprite
// queries the UI layer asks through Sprites.DataUtility.
#include <cmath>

#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Mono/Bindings/NativeObjectOrRaise.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Rendering/Renderers/SpriteRenderer.h"
#include "Runtime/Rendering/RenderingInstalls.h"
#include "Runtime/Rendering/Sprites/Sprite.h"
#include "Runtime/Shell/Startup/ScriptBindingRegistration.h"

namespace
{
// Turns the script object into its native renderer for the bindings below. Each of them tests the
// result for null before using it, then falls back to a default return value or writes nothing, so
// a new binding has to do the same.
SpriteRenderer* RendererOf(ScriptingObjectPtr self)
{
    return NativeObjectOrRaise<SpriteRenderer>(self);
}

// The renderer holds its sprite as a reference that is resolved on each call, and the script gets
// the wrapper of whatever it resolves to at that moment. Without a renderer the script gets null.
ScriptingObjectPtr SpriteRenderer_GetSprite_INTERNAL(ScriptingObjectPtr self)
{
    SpriteRenderer* renderer = RendererOf(self);
    return renderer != nullptr ? GetScriptingWrapper(renderer->GetSpriteReference().Resolve()) : nullptr;
}

void SpriteRenderer_SetSprite_INTERNAL(ScriptingObjectPtr self, ScriptingObjectPtr sprite)
{
    // The sprite is carried by its instance ID, so this binding never fetches the native Sprite
    // itself. It stores the same kind of reference that the getter resolves.
    PPtr<Sprite> reference;
    reference.SetInstanceID(ScriptingObjectToInstanceID(sprite));
    if (SpriteRenderer* renderer = RendererOf(self))
        renderer->SetSprite(reference);
}

// The colour is written through the pointer instead of returned. Without a renderer nothing is
// written, and the caller's variable keeps the value it had.
void SpriteRenderer_INTERNAL_get_color(ScriptingObjectPtr self, ColorRGBA* color)
{
    if (SpriteRenderer* renderer = RendererOf(self))
        *color = renderer->GetColor();
}

void SpriteRenderer_INTERNAL_set_color(ScriptingObjectPtr self, const ColorRGBA* color)
{
    if (SpriteRenderer* renderer = RendererOf(self))
        renderer->SetColor(*color);
}

// Makes a getter and setter pair whose names end in Name; the binding table below takes the
// address of exactly these names. Type(...) turns the renderer's value into the type the script
// side sees, and Type() gives false or 0 when there is no renderer.
#define SORVI_SPRITE_RENDERER_VALUE(Name, Type, Getter, Setter)                                                        \
    Type SpriteRenderer_get_##Name(ScriptingObjectPtr self)                                                            \
    {                                                                                                                  \
        SpriteRenderer* renderer = RendererOf(self);                                                                   \
        return renderer != nullptr ? Type(renderer->Getter()) : Type();                                                \
    }                                                                                                                  \
    void SpriteRenderer_set_##Name(ScriptingObjectPtr self, Type value)                                                \
    {                                                                                                                  \
        if (SpriteRenderer* renderer = RendererOf(self))                                                               \
            renderer->Setter(value);                                                                                   \
    }
// The flips cross as bool and the two modes as int32_t. The first line, for example, defines
// SpriteRenderer_get_flipX and SpriteRenderer_set_flipX.
SORVI_SPRITE_RENDERER_VALUE(flipX, bool, GetFlipX, SetFlipX)
SORVI_SPRITE_RENDERER_VALUE(flipY, bool, GetFlipY, SetFlipY)
SORVI_SPRITE_RENDERER_VALUE(drawMode, int32_t, GetDrawMode, SetDrawMode)
SORVI_SPRITE_RENDERER_VALUE(tileMode, int32_t, GetSpriteTileMode, SetTileMode)
#undef SORVI_SPRITE_RENDERER_VALUE

float SpriteRenderer_get_adaptiveModeThreshold(ScriptingObjectPtr self)
{
    SpriteRenderer* renderer = RendererOf(self);
    return renderer != nullptr ? renderer->GetAdaptiveModeThreshold() : 0.0f;
}

// Changes within a millionth are no change.
void SpriteRenderer_set_adaptiveModeThreshold(ScriptingObjectPtr self, float threshold)
{
    SpriteRenderer* renderer = RendererOf(self);
    // With 0.5 stored, 0.5000005 differs by about 5e-7 and is dropped, while 0.50001 differs by
    // 1e-5 and is stored. A NaN threshold is dropped too, since NaN is not greater than anything.
    if (renderer != nullptr && std::fabs(renderer->GetAdaptiveModeThreshold() - threshold) > 1e-6f)
        renderer->SetAdaptiveModeThreshold(threshold);
}

bool SpriteRenderer_get_shouldSupportTiling(ScriptingObjectPtr self)
{
    SpriteRenderer* renderer = RendererOf(self);
    return renderer != nullptr && renderer->ShouldSupportTiling();
}

void SpriteRenderer_INTERNAL_get_size(ScriptingObjectPtr self, Vector2f* size)
{
    if (SpriteRenderer* renderer = RendererOf(self))
        *size = renderer->GetSize();
}

void SpriteRenderer_INTERNAL_set_size(ScriptingObjectPtr self, const Vector2f* size)
{
    if (SpriteRenderer* renderer = RendererOf(self))
        renderer->SetSize(*size);
}

void SpriteRenderer_INTERNAL_CALL_GetSpriteBounds(ScriptingObjectPtr self, AABB* bounds)
{
    // The draw mode is read from the renderer at the time of the call, so the bounds answer for
    // the mode in force now.
    if (SpriteRenderer* renderer = RendererOf(self))
        *bounds = renderer->GetSpriteBounds(renderer->GetDrawMode());
}

// The counterpart of RendererOf for the DataUtility queries, which take the sprite as an ordinary
// argument. On null those queries leave the caller's output as it was.
Sprite* SpriteOf(ScriptingObjectPtr sprite)
{
    return NativeObjectOrRaise<Sprite>(sprite);
}

void DataUtility_INTERNAL_CALL_GetOuterUV(ScriptingObjectPtr sprite, Vector4f* uv)
{
    if (Sprite* native = SpriteOf(sprite))
        *uv = native->GetOuterUV();
}

void DataUtility_INTERNAL_CALL_GetInnerUV(ScriptingObjectPtr sprite, Vector4f* uv)
{
    if (Sprite* native = SpriteOf(sprite))
        *uv = native->GetInnerUV();
}

void DataUtility_INTERNAL_CALL_GetPadding(ScriptingObjectPtr sprite, Vector4f* padding)
{
    if (Sprite* native = SpriteOf(sprite))
        *padding = native->GetPadding();
}

// The border's width and height together: (left + right, bottom + top).
void DataUtility_Internal_GetMinSize(ScriptingObjectPtr sprite, Vector2f* size)
{
    if (Sprite* native = SpriteOf(sprite))
    {
        // A border of (4, 6, 8, 10) gives 4 + 8 = 12 wide and 6 + 10 = 16 high.
        const Vector4f& border = native->GetBorder();
        *size = Vector2f(border.x + border.z, border.y + border.w);
    }
}

// The one list of bindings, expanded twice below. Each row holds the script class as text, the C++
// prefix and the method; the prefix is separate because Sprites.DataUtility has a dot and could
// not be pasted into a function name. A new binding needs a function called prefix_method and a
// row here.
#define SORVI_SPRITE_RENDERER_BINDINGS(X)                                                                              \
    X("SpriteRenderer", SpriteRenderer, GetSprite_INTERNAL)                                                            \
    X("SpriteRenderer", SpriteRenderer, SetSprite_INTERNAL)                                                            \
    X("SpriteRenderer", SpriteRenderer, INTERNAL_get_color)                                                            \
    X("SpriteRenderer", SpriteRenderer, INTERNAL_set_color)                                                            \
    X("SpriteRenderer", SpriteRenderer, get_flipX)                                                                     \
    X("SpriteRenderer", SpriteRenderer, set_flipX)                                                                     \
    X("SpriteRenderer", SpriteRenderer, get_flipY)                                                                     \
    X("SpriteRenderer", SpriteRenderer, set_flipY)                                                                     \
    X("SpriteRenderer", SpriteRenderer, get_drawMode)                                                                  \
    X("SpriteRenderer", SpriteRenderer, set_drawMode)                                                                  \
    X("SpriteRenderer", SpriteRenderer, get_shouldSupportTiling)                                                       \
    X("SpriteRenderer", SpriteRenderer, INTERNAL_get_size)                                                             \
    X("SpriteRenderer", SpriteRenderer, INTERNAL_set_size)                                                             \
    X("SpriteRenderer", SpriteRenderer, get_adaptiveModeThreshold)                                                     \
    X("SpriteRenderer", SpriteRenderer, set_adaptiveModeThreshold)                                                     \
    X("SpriteRenderer", SpriteRenderer, get_tileMode)                                                                  \
    X("SpriteRenderer", SpriteRenderer, set_tileMode)                                                                  \
    X("SpriteRenderer", SpriteRenderer, INTERNAL_CALL_GetSpriteBounds)                                                 \
    X("Sprites.DataUtility", DataUtility, INTERNAL_CALL_GetOuterUV)                                                    \
    X("Sprites.DataUtility", DataUtility, INTERNAL_CALL_GetInnerUV)                                                    \
    X("Sprites.DataUtility", DataUtility, INTERNAL_CALL_GetPadding)                                                    \
    X("Sprites.DataUtility", DataUtility, Internal_GetMinSize)

// The pieces join at compile time, so the get_flipX row becomes
// SorviEngine.SpriteRenderer::get_flipX. The comma belongs to the macro, which lets the rows
// follow each other and end in nullptr.
#define SORVI_SPRITE_BINDING_NAME(klass, prefix, method) "SorviEngine." klass "::" #method,
// The cast drops the function's signature, so the compiler cannot compare it with the script's
// declaration. A changed parameter has to be changed on both sides.
#define SORVI_SPRITE_BINDING_FUNCTION(klass, prefix, method) reinterpret_cast<const void*>(&prefix##_##method),
// The name and the function at the same index belong together. Both arrays come from the one list,
// which keeps them equal in length and order, and both end in a nullptr.
const char* const kBindingNames[] = {SORVI_SPRITE_RENDERER_BINDINGS(SORVI_SPRITE_BINDING_NAME) nullptr};
const void* const kBindingFunctions[] = {SORVI_SPRITE_RENDERER_BINDINGS(SORVI_SPRITE_BINDING_FUNCTION) nullptr};
#undef SORVI_SPRITE_BINDING_FUNCTION
#undef SORVI_SPRITE_BINDING_NAME
} // namespace

// The arrays and bindings are local to this file, and this call is how they reach the registration
// code. Static storage keeps the arrays alive after it returns.
void ProvideSpriteRendererBindings()
{
    ProvideCoreBindingFunctions(kBindingNames, kBindingFunctions);
}
