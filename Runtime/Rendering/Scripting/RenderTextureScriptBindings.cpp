// The native side of the RenderTexture script class: creation for scripts,
// the temporary pool, the active target, the settings (refused by the
// texture itself once created), surfaces and their render buffers.
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/Mono/Bindings/NativeObjectOrRaise.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Rendering/ImmediateDrawing/GraphicsHelpers.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexture.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexturePool.h"
#include "Runtime/Rendering/RenderingInstalls.h"
#include "Runtime/Rendering/Shaders/ScriptingPropertyName.h"
#include "Runtime/Shell/Startup/ScriptBindingRegistration.h"

namespace
{
// These numbers are what GetDimension and SetDimension of the texture exchange; the isCubemap and
// isVolume flags further down are translated to and from them.
constexpr int kDimension2D = 2;
constexpr int kDimension3D = 3;
constexpr int kDimensionCube = 4;

// Used by the instance methods that need a live texture. Each caller that uses the result still
// tests it for null and then falls back to 0, false, null or no action.
RenderTexture* TextureOf(ScriptingObjectPtr self)
{
    return NativeObjectOrRaise<RenderTexture>(self);
}

// For arguments where having no texture is a valid case, so the lookup skips NativeObjectOrRaise.
// The result may be null: SurfaceBuffer tests for it, while the pool, the active target and the
// stencil query receive it as it is.
RenderTexture* OptionalTexture(ScriptingObjectPtr value)
{
    return ObjectCast<RenderTexture>(ScriptingObjectGetNativeObject(value));
}

// Depth formats: 0 none, 1 16-bit, 2 24-bit with stencil.
int DepthFormatFromBits(int bits)
{
    // Rounds up to the next format that has enough bits: 1 to 16 give format 1, anything above 16
    // gives format 2, and zero or a negative count means no depth. So 24 and 32 both end as format
    // 2.
    return bits <= 0 ? 0 : bits <= 16 ? 1 : 2;
}

int DepthBitsFromFormat(int format)
{
    // Not an exact inverse of DepthFormatFromBits, because the rounding is lost: a depth set as 8
    // reads back as 16, and 32 reads back as 24. Any format other than 1 or 2 reads as 0.
    return format == 1 ? 16 : format == 2 ? 24 : 0;
}

// Builds the native half of a script object that already exists. The steps run from making the
// object, through its defaults, to joining it to the wrapper and waking it.
void RenderTexture_Internal_CreateRenderTexture(ScriptingObjectPtr managed)
{
    RenderTexture* texture = Object::Produce<RenderTexture>();
    // Leaves the managed object without a native partner, so later calls on it take the null
    // branches of the other bindings.
    if (texture == nullptr)
        return;
    texture->SetDiscardOnReuse(true);
    texture->Reset();
    // The wrapper is bound before OnCreatedOrLoaded, so anything that runs during waking already
    // finds the texture tied to its script object.
    BindScriptingWrapper(managed, texture);
    texture->OnCreatedOrLoaded(kAwakeModeCloned);
}

ScriptingObjectPtr RenderTexture_GetTemporary(int width, int height, int depthBuffer, int format, int readWrite,
                                              int antiAliasing)
{
    // Without a pool the script gets null. The depth argument is handed on as given; it does not
    // pass through DepthFormatFromBits as the depth property does.
    RenderTexturePool* pool = GetTemporaryRenderTexturePool();
    return pool != nullptr ? GetScriptingWrapper(pool->GetTemporaryForScript(width, height, depthBuffer, format,
                                                                             readWrite, antiAliasing))
                           : nullptr;
}

void RenderTexture_ReleaseTemporary(ScriptingObjectPtr temporary)
{
    // With no pool there is nothing to give the texture back to, and the call does nothing.
    if (RenderTexturePool* pool = GetTemporaryRenderTexturePool())
        pool->ReleaseTemporary(OptionalTexture(temporary));
}

ScriptingObjectPtr RenderTexture_get_active()
{
    return GetScriptingWrapper(RenderTexture::GetActive(0));
}

void RenderTexture_set_active(ScriptingObjectPtr texture)
{
    // The optional lookup is used here so that a script can assign null as the active target
    // without going through the check that TextureOf makes.
    RenderTexture::SetActive(OptionalTexture(texture), 0, -1, 0, 0);
}

bool RenderTexture_SupportsStencil(ScriptingObjectPtr texture)
{
    return RenderTexture::SupportsStencil(OptionalTexture(texture));
}

// Writes a getter and setter pair for a property whose value needs no translation. The getter
// converts the result to Type explicitly and returns Type(), that is 0 or false, when there is no
// texture. The generated names begin with get_ and set_ and must match entries in the binding list
// below, which refers to them by pasting the same name.
#define SORVI_RENDER_TEXTURE_VALUE(Name, Type, Getter, Setter)                                                         \
    Type RenderTexture_get_##Name(ScriptingObjectPtr self)                                                             \
    {                                                                                                                  \
        RenderTexture* texture = TextureOf(self);                                                                      \
        return texture != nullptr ? Type(texture->Getter()) : Type();                                                  \
    }                                                                                                                  \
    void RenderTexture_set_##Name(ScriptingObjectPtr self, Type value)                                                 \
    {                                                                                                                  \
        if (RenderTexture* texture = TextureOf(self))                                                                  \
            texture->Setter(value);                                                                                    \
    }
// For example, this line yields RenderTexture_get_format and RenderTexture_set_format. The
// integers travel unchanged in both directions, unlike depth, which is converted between bits and
// format and so is written out by hand.
SORVI_RENDER_TEXTURE_VALUE(format, int, GetColorFormat, SetColorFormat)
SORVI_RENDER_TEXTURE_VALUE(antiAliasing, int, GetAntiAliasing, SetAntiAliasing)
SORVI_RENDER_TEXTURE_VALUE(volumeDepth, int, GetVolumeDepth, SetVolumeDepth)
SORVI_RENDER_TEXTURE_VALUE(useMipMap, bool, GetMipMap, SetMipMap)
SORVI_RENDER_TEXTURE_VALUE(autoGenerateMips, bool, GetAutoGenerateMips, SetAutoGenerateMips)
SORVI_RENDER_TEXTURE_VALUE(enableRandomWrite, bool, GetRandomWrite, SetRandomWrite)
#undef SORVI_RENDER_TEXTURE_VALUE

int RenderTexture_Internal_GetWidth(ScriptingObjectPtr self)
{
    RenderTexture* texture = TextureOf(self);
    // A size of 0 stands for a missing object.
    return texture != nullptr ? texture->GetWidth() : 0;
}

int RenderTexture_Internal_GetHeight(ScriptingObjectPtr self)
{
    RenderTexture* texture = TextureOf(self);
    return texture != nullptr ? texture->GetHeight() : 0;
}

void RenderTexture_Internal_SetWidth(ScriptingObjectPtr self, int width)
{
    // The value goes to the texture unchanged, and its own setter decides whether to take it.
    if (RenderTexture* texture = TextureOf(self))
        texture->SetWidth(width);
}

void RenderTexture_Internal_SetHeight(ScriptingObjectPtr self, int height)
{
    if (RenderTexture* texture = TextureOf(self))
        texture->SetHeight(height);
}

// The write half of get_sRGB: both work on the same setting of the texture, but their script names
// do not form a get_ and set_ pair, so the property macro cannot produce them.
void RenderTexture_Internal_SetSRGBReadWrite(ScriptingObjectPtr self, bool sRGB)
{
    if (RenderTexture* texture = TextureOf(self))
        texture->SetSRGBReadWrite(sRGB);
}

bool RenderTexture_get_sRGB(ScriptingObjectPtr self)
{
    RenderTexture* texture = TextureOf(self);
    return texture != nullptr && texture->GetSRGBReadWrite();
}

int RenderTexture_get_depth(ScriptingObjectPtr self)
{
    RenderTexture* texture = TextureOf(self);
    // Scripts see bits and the texture stores a format, so the value is translated on the way out.
    return texture != nullptr ? DepthBitsFromFormat(texture->GetDepthFormat()) : 0;
}

void RenderTexture_set_depth(ScriptingObjectPtr self, int bits)
{
    // The bit count is rounded to a format before it is stored, so a script that writes 20 will
    // read 24 once the texture has accepted it.
    if (RenderTexture* texture = TextureOf(self))
        texture->SetDepthFormat(DepthFormatFromBits(bits));
}

int RenderTexture_Internal_GetDimension(ScriptingObjectPtr self)
{
    RenderTexture* texture = TextureOf(self);
    // The fallback 0 equals none of the dimension constants, so isCubemap and isVolume both read
    // false without an object.
    return texture != nullptr ? texture->GetDimension() : 0;
}

void RenderTexture_Internal_SetDimension(ScriptingObjectPtr self, int dimension)
{
    // Takes the raw dimension number; the two flag setters below also end here.
    if (RenderTexture* texture = TextureOf(self))
        texture->SetDimension(dimension);
}

bool RenderTexture_get_isCubemap(ScriptingObjectPtr self)
{
    return RenderTexture_Internal_GetDimension(self) == kDimensionCube;
}

void RenderTexture_set_isCubemap(ScriptingObjectPtr self, bool cube)
{
    // Clearing the flag selects 2D whatever the dimension was before, so writing false to a 3D
    // texture asks for 2D as well. The object check is left to Internal_SetDimension.
    RenderTexture_Internal_SetDimension(self, cube ? kDimensionCube : kDimension2D);
}

bool RenderTexture_get_isVolume(ScriptingObjectPtr self)
{
    return RenderTexture_Internal_GetDimension(self) == kDimension3D;
}

void RenderTexture_set_isVolume(ScriptingObjectPtr self, bool volume)
{
    // Shares one setting with isCubemap, so the two flags cannot both be true: where the texture
    // accepts both writes, the later one wins.
    RenderTexture_Internal_SetDimension(self, volume ? kDimension3D : kDimension2D);
}

// 0 counts as a power of two.
bool RenderTexture_get_isPowerOfTwo(ScriptingObjectPtr self)
{
    RenderTexture* texture = TextureOf(self);
    if (texture == nullptr)
        return false;
    // The sizes are made unsigned so that subtracting 1 from 0 wraps to all ones instead of going
    // negative.
    const uint32_t width = uint32_t(texture->GetWidth()), height = uint32_t(texture->GetHeight());
    // A power of two has a single bit set, and subtracting 1 clears it while setting the bits
    // below. For 256, 256 & 255 is 0; for 6, 6 & 5 is 4, so the test fails. Both sides must pass,
    // though they may differ, as in 512 by 256.
    return (width & (width - 1)) == 0 && (height & (height - 1)) == 0;
}

// The getter computes its answer from width and height, so there is no stored flag to write and
// the value is dropped.
void RenderTexture_set_isPowerOfTwo(ScriptingObjectPtr, bool) {}

void RenderTexture_set_enabled(ScriptingObjectPtr, bool) {}

// Fixed at true whatever was written, since the setter stores nothing. Neither accessor looks at
// the object, so they work without a native texture too.
bool RenderTexture_get_enabled(ScriptingObjectPtr)
{
    return true;
}

bool RenderTexture_INTERNAL_CALL_Create(ScriptingObjectPtr self)
{
    RenderTexture* texture = TextureOf(self);
    // False covers both a missing object and a Create that did not succeed; the caller cannot tell
    // them apart from the result.
    return texture != nullptr && texture->Create();
}

void RenderTexture_INTERNAL_CALL_Release(ScriptingObjectPtr self)
{
    if (RenderTexture* texture = TextureOf(self))
        texture->Release();
}

bool RenderTexture_INTERNAL_CALL_IsCreated(ScriptingObjectPtr self)
{
    RenderTexture* texture = TextureOf(self);
    // A missing object counts as not created.
    return texture != nullptr && texture->IsCreated();
}

void RenderTexture_INTERNAL_CALL_DiscardContents(ScriptingObjectPtr self)
{
    // The form without arguments discards both colour and depth, the same as calling
    // DiscardContents with two true flags.
    if (RenderTexture* texture = TextureOf(self))
        texture->DiscardContents(true, true);
}

// Lets the script choose, so that for instance depth can be dropped while colour is kept for later
// reading.
void RenderTexture_DiscardContents(ScriptingObjectPtr self, bool color, bool depth)
{
    if (RenderTexture* texture = TextureOf(self))
        texture->DiscardContents(color, depth);
}

// The devices here never lose a render texture's contents, so no restore is
// tracked; only the object is checked.
void RenderTexture_INTERNAL_CALL_MarkRestoreExpected(ScriptingObjectPtr self)
{
    // The result is deliberately unused: the call is made for the check inside
    // NativeObjectOrRaise.
    TextureOf(self);
}

void RenderTexture_INTERNAL_CALL_GenerateMips(ScriptingObjectPtr self)
{
    if (RenderTexture* texture = TextureOf(self))
        texture->GenerateMips();
}

void RenderTexture_INTERNAL_CALL_GetNativeDepthBufferPtr(ScriptingObjectPtr self, void** pointer)
{
    // The output is written on both paths, so the caller never reads a stale pointer, but the
    // address passed in must itself be valid.
    RenderTexture* texture = TextureOf(self);
    *pointer = texture != nullptr ? texture->GetNativeDepthBufferPtr() : nullptr;
}

// The render texture's id and one of its surfaces, made when missing; both 0
// without an object.
template <bool Color> void SurfaceBuffer(ScriptingObjectPtr self, ScriptingRenderBuffer* buffer)
{
    // Uses the optional lookup, so a missing texture gives the cleared buffer as its answer.
    RenderTexture* texture = OptionalTexture(self);
    *buffer = ScriptingRenderBuffer();
    if (texture == nullptr)
        return;
    // The id is filled in before Create and does not depend on its outcome.
    buffer->renderTextureInstanceID = texture->GetInstanceID();
    // Must come before the surface is read, because it is what brings a missing surface into
    // being. Its result is not examined here.
    texture->Create();
    // The template argument fixes the choice at compile time, giving two functions with one
    // signature that the binding table can list separately.
    buffer->surface = (Color ? texture->GetColorSurface() : texture->GetDepthSurface()).object;
}

void RenderTexture_SetGlobalShaderProperty(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    // The script's string is turned into a property name first, and just its index is passed on to
    // the texture.
    if (RenderTexture* texture = TextureOf(self))
        texture->SetGlobalShaderProperty(ScriptingStringToPropertyName(name).index);
}

// One list feeds both tables, which keeps each name at the same position as its function. To add a
// method, write a function named RenderTexture_ plus the entry and add that entry here; order
// within the list is free, since both tables follow it.
#define SORVI_RENDER_TEXTURE_BINDINGS(X)                                                                               \
    X(Internal_CreateRenderTexture)                                                                                    \
    X(GetTemporary)                                                                                                    \
    X(ReleaseTemporary)                                                                                                \
    X(get_active)                                                                                                      \
    X(set_active)                                                                                                      \
    X(SupportsStencil)                                                                                                 \
    X(Internal_GetWidth)                                                                                               \
    X(Internal_GetHeight)                                                                                              \
    X(Internal_SetWidth)                                                                                               \
    X(Internal_SetHeight)                                                                                              \
    X(Internal_SetSRGBReadWrite)                                                                                       \
    X(get_sRGB)                                                                                                        \
    X(get_depth)                                                                                                       \
    X(set_depth)                                                                                                       \
    X(get_format)                                                                                                      \
    X(set_format)                                                                                                      \
    X(get_antiAliasing)                                                                                                \
    X(set_antiAliasing)                                                                                                \
    X(get_volumeDepth)                                                                                                 \
    X(set_volumeDepth)                                                                                                 \
    X(get_useMipMap)                                                                                                   \
    X(set_useMipMap)                                                                                                   \
    X(get_autoGenerateMips)                                                                                            \
    X(set_autoGenerateMips)                                                                                            \
    X(get_enableRandomWrite)                                                                                           \
    X(set_enableRandomWrite)                                                                                           \
    X(Internal_GetDimension)                                                                                           \
    X(Internal_SetDimension)                                                                                           \
    X(get_isCubemap)                                                                                                   \
    X(set_isCubemap)                                                                                                   \
    X(get_isVolume)                                                                                                    \
    X(set_isVolume)                                                                                                    \
    X(get_isPowerOfTwo)                                                                                                \
    X(set_isPowerOfTwo)                                                                                                \
    X(set_enabled)                                                                                                     \
    X(get_enabled)                                                                                                     \
    X(INTERNAL_CALL_Create)                                                                                            \
    X(INTERNAL_CALL_Release)                                                                                           \
    X(INTERNAL_CALL_IsCreated)                                                                                         \
    X(INTERNAL_CALL_DiscardContents)                                                                                   \
    X(DiscardContents)                                                                                                 \
    X(INTERNAL_CALL_MarkRestoreExpected)                                                                               \
    X(INTERNAL_CALL_GenerateMips)                                                                                      \
    X(INTERNAL_CALL_GetNativeDepthBufferPtr)                                                                           \
    X(SetGlobalShaderProperty)

// Turns an entry into its full script name with a trailing comma: get_depth becomes
// "SorviEngine.RenderTexture::get_depth".
#define SORVI_RENDER_TEXTURE_NAME(method) "SorviEngine.RenderTexture::" #method,
// Takes the address of the matching function. The cast to an untyped pointer removes the
// signature, so the compiler cannot notice a parameter list that differs from what the script side
// declares.
#define SORVI_RENDER_TEXTURE_FUNCTION(method) reinterpret_cast<const void*>(&RenderTexture_##method),
// The two surface getters are added by hand because their functions are template instances and do
// not fit the RenderTexture_ naming pattern. Each expanded entry ends in a comma, so they can
// follow directly.
const char* const kBindingNames[] = {
    SORVI_RENDER_TEXTURE_BINDINGS(SORVI_RENDER_TEXTURE_NAME) "SorviEngine.RenderTexture::GetColorBuffer",
    "SorviEngine.RenderTexture::GetDepthBuffer", nullptr};
// Must stay parallel to the names: SurfaceBuffer<true> pairs with GetColorBuffer and
// SurfaceBuffer<false> with GetDepthBuffer. Swapping them would still compile and would return the
// wrong surface. Both tables close with nullptr.
const void* const kBindingFunctions[] = {
    SORVI_RENDER_TEXTURE_BINDINGS(SORVI_RENDER_TEXTURE_FUNCTION) reinterpret_cast<const void*>(&SurfaceBuffer<true>),
    reinterpret_cast<const void*>(&SurfaceBuffer<false>), nullptr};
#undef SORVI_RENDER_TEXTURE_FUNCTION
#undef SORVI_RENDER_TEXTURE_NAME
} // namespace

void ProvideRenderTextureBindings()
{
    // No count is passed with the tables, so their length is marked by the closing nullptr. Both
    // arrays have static storage and stay valid after this call.
    ProvideCoreBindingFunctions(kBindingNames, kBindingFunctions);
}
