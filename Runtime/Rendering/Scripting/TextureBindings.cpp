// The script bindings of the cubemap, cube-array, volume, 2D-array and sparse
// textures (SorviEngine.Cubemap, CubemapArray, Texture3D, Texture2DArray and
// SparseTexture).
#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/Rendering/Textures/ImageLoading.h"
#include "Runtime/Rendering/Image/TextureFormat.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/BuiltinTextures.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Mono/Runtime/CommonScriptingClasses.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Rendering/RenderingInstalls.h"
#include "Runtime/Shell/Startup/ScriptBindingRegistration.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Textures/Cubemap.h"
#include "Runtime/Rendering/TextureDrawing/CustomRenderTexture.h"
#include "Runtime/Rendering/Textures/CubemapArray.h"
#include "Runtime/Rendering/Textures/SparseTexture.h"
#include "Runtime/Rendering/Textures/Texture2DArray.h"
#include "Runtime/Rendering/Textures/Texture3D.h"
#include "Runtime/Rendering/Textures/TextureAtlas.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"

namespace
{
// Shared by the cubemap, volume and 2D creators. The two array kinds and the sparse texture pass a
// text of their own to RefuseCreated.
constexpr const char* kInvalidParameters = "Failed to create texture because of invalid parameters.";

// The engine texture behind the script's object; raises
// NullReferenceException and answers null when there is none.
template <class T> T* Native(ScriptingObjectPtr self)
{
    // The bindings reach their self object through here, directly or by way of a helper. The
    // function goes on to return null after the raise, so each caller has to test the result
    // before using it.
    T* texture = ObjectCast<T>(ScriptingObjectGetNativeObject(self));
    if (texture == nullptr)
        RaiseNullReferenceExceptionForObject(self);
    return texture;
}

// A level's size; out-of-range levels measure 1 (the texture refuses them).
int MipSize(int size, int mip)
{
    // A 256 wide texture measures 32 at level 3; at level 9 the shift gives 0, which is raised to
    // 1. The range test also keeps the shift count within what an int allows, as a negative count
    // or one past 31 would be undefined.
    return mip < 0 || mip > 30 ? 1 : std::max(1, size >> mip);
}

// The elements of a managed array as T, with their count; null for a null array.
template <class T> T* Elements(ScriptingArrayPtr array, int& count)
{
    // The count is set before the null test, so callers may read it whatever comes back. A null
    // array and an empty one both give null and 0. A caller to whom the difference matters has to
    // look at the array itself, as SparseTexture_UpdateTile does.
    count = 0;
    if (array == nullptr)
        return nullptr;
    // The length is cut to the largest int because the count is an int. For an empty array no
    // element address is asked for.
    count = int(std::min<uintptr_t>(ScriptingArrayLength(array), 0x7FFFFFFF));
    return count > 0 ? static_cast<T*>(ScriptingArrayElementPtr(array, 0, int(sizeof(T)))) : nullptr;
}

// A new managed array of n colours (Color or Color32) filled by read, or null
// when the read is refused.
template <class T, class Read> ScriptingArrayPtr NewColourArray(ScriptingClassPtr klass, int n, Read read)
{
    // The managed array is made first and read writes straight into its memory, so there is no
    // second copy. T must have the layout of klass's elements: ColorRGBA goes with ColorClass, and
    // ColorRGBA32 with Color32Class.
    ScriptingArrayPtr array = ScriptingArrayNew(klass, uintptr_t(n));
    if (array == nullptr)
        return nullptr;
    int count = 0;
    T* colours = Elements<T>(array, count);
    // read gets the element count and the first element, the pointer being null when n is 0. When
    // it answers false the new array is dropped and the script sees null, not an array that was
    // never properly filled.
    return read(count, colours) ? array : nullptr;
}

ScriptingClassPtr ColorClass()
{
    return GetCommonScriptingClasses().Color;
}

ScriptingClassPtr Color32Class()
{
    return GetCommonScriptingClasses().Color32;
}

// Hands a managed colour array (Color or Color32) to the texture's setter,
// with its count first and the trailing arguments after the colours.
template <class T, class C, class... Where>
void SetColours(ScriptingObjectPtr self, ScriptingArrayPtr colours, bool (T::*set)(int, const C*, Where...),
                Where... where)
{
    // T, C and the trailing types come from the setter handed in, and the trailing types are
    // deduced a second time from the arguments, so the two must agree exactly: an int parameter
    // needs an int argument. The object is checked before the array, so a missing texture is what
    // gets reported when both are null.
    T* texture = Native<T>(self);
    if (texture == nullptr || RaiseNullReferenceIfNull(colours))
        return;
    int count = 0;
    // An empty array is not stopped here. It goes on as null with a count of 0, and the setter
    // decides what to do with it.
    const C* values = Elements<C>(colours, count);
    (texture->*set)(count, values, where...);
}

// Apply of the kinds that keep a flat pixel buffer: make-no-longer-readable
// drops the buffer's readability first.
template <class T> void ApplyFlat(ScriptingObjectPtr self, bool updateMipmaps, bool makeNoLongerReadable)
{
    // Used by Texture3D and Texture2DArray. The readability flag is dealt with in its own step, so
    // Apply itself receives only the mipmap choice.
    T* texture = Native<T>(self);
    if (texture == nullptr)
        return;
    if (makeNoLongerReadable)
        texture->MarkNoLongerReadable();
    texture->Apply(updateMipmaps);
}

// Serves the volume and the 2D array, whose classes both offer GetDataDepth. A missing object
// gives 0 after the raise.
template <class T> int GetDepth(ScriptingObjectPtr self)
{
    T* texture = Native<T>(self);
    return texture != nullptr ? texture->GetDataDepth() : 0;
}

// The creators take the format as an int and cast it to TextureFormat; this goes the other way. It
// needs a class with a GetFormat method, which is why the cubemap and the 2D texture have getters
// of their own.
template <class T> int GetFormat(ScriptingObjectPtr self)
{
    T* texture = Native<T>(self);
    return texture != nullptr ? int(texture->GetFormat()) : 0;
}

// Binds the script's object to the new texture and wakes it as made in code.
void AttachCreated(ScriptingObjectPtr managed, Texture* texture)
{
    // The last step of each creator, reached only once creation has succeeded. The wrapper is
    // bound before the texture is woken, so the link between the two exists by the time
    // OnCreatedOrLoaded runs.
    BindScriptingWrapper(managed, texture);
    texture->OnCreatedOrLoaded(kAwakeModeCloned);
}

// A texture whose creation failed goes; the script gets the exception.
void RefuseCreated(Texture* texture, const char* message)
{
    // The texture is destroyed before the raise, so nothing is left to free afterwards.
    // AttachCreated has not run at this point, so the creator has not bound the script's object to
    // it. The text goes through %s, so a percent sign in it would not be read as a format.
    DestroyObjectInstance(texture);
    RaiseSorviException("%s", message);
}

// ---- Cubemap ----------------------------------------------------------------

void Cubemap_Internal_Create(ScriptingObjectPtr managed, int size, int format, bool mipmap)
{
    // The creators share one pattern: produce the native object, initialise it, then either refuse
    // it or attach it to the script's object. When no object can be produced, the binding returns
    // without raising anything itself.
    Cubemap* cube = Object::Produce<Cubemap>();
    if (cube == nullptr)
        return;
    // The one size serves as width and height because cube faces are square, and 6 asks for one
    // image per face where the 2D creator passes 1. RefuseCreated returns nothing, so returning
    // its call reports the failure and leaves in one statement.
    if (!cube->InitTexture(size, size, TextureFormat(format), mipmap ? Texture2D::kFlagMipChain : 0, 6, -1))
        return RefuseCreated(cube, kInvalidParameters);
    AttachCreated(managed, cube);
}

// A missing texture raises inside Native, while a null colour pointer is passed over in silence.
void Cubemap_INTERNAL_CALL_SetPixel(ScriptingObjectPtr self, int face, int x, int y, const ColorRGBA* colour)
{
    if (Cubemap* cube = Native<Cubemap>(self); cube != nullptr && colour != nullptr)
        cube->SetPixel(face, x, y, *colour);
}

void Cubemap_INTERNAL_CALL_GetPixel(ScriptingObjectPtr self, int face, int x, int y, ColorRGBA* colour)
{
    if (Cubemap* cube = Native<Cubemap>(self); cube != nullptr && colour != nullptr)
        *colour = cube->GetPixel(face, x, y);
}

ScriptingArrayPtr Cubemap_GetPixels(ScriptingObjectPtr self, int face, int mip)
{
    Cubemap* cube = Native<Cubemap>(self);
    if (cube == nullptr)
        return nullptr;
    // A face of 128 at level 2 is 32 wide, so the array holds 32 x 32 = 1024 colours. The same
    // size is used for the block that is read, which keeps array and block in step. A level out of
    // range asks for a single colour, and the cubemap's refusal then turns the answer into null.
    const int size = MipSize(cube->GetDataWidth(), mip);
    // The count is ignored because the read is given the block's width and height, and these
    // already fix how many colours it writes.
    return NewColourArray<ColorRGBA>(ColorClass(), size * size,
                                     [&](int, ColorRGBA* colours)
                                     { return cube->GetPixels(0, 0, size, size, mip, colours, face); });
}

void Cubemap_SetPixels(ScriptingObjectPtr self, ScriptingArrayPtr colours, int face, int mip)
{
    Cubemap* cube = Native<Cubemap>(self);
    if (cube == nullptr || RaiseNullReferenceIfNull(colours))
        return;
    // The array's own count travels along with the block, which is the whole face of the level.
    // This binding does not compare the two but hands both to SetPixels.
    int count = 0;
    const ColorRGBA* values = Elements<ColorRGBA>(colours, count);
    const int size = MipSize(cube->GetDataWidth(), mip);
    cube->SetPixels(0, 0, size, size, count, values, mip, face);
}

void Cubemap_Apply(ScriptingObjectPtr self, bool updateMipmaps, bool makeNoLongerReadable)
{
    // Both choices go to the cubemap in one call, whereas the volume and the array kinds drop
    // readability in a separate step.
    if (Cubemap* cube = Native<Cubemap>(self))
        cube->Apply(updateMipmaps, makeNoLongerReadable);
}

int Cubemap_get_mipmapCount(ScriptingObjectPtr self)
{
    Cubemap* cube = Native<Cubemap>(self);
    return cube != nullptr ? cube->GetMipmapCount() : 0;
}

// Cubemaps answer through GetTextureFormat, so the shared GetFormat template does not fit them.
int Cubemap_get_format(ScriptingObjectPtr self)
{
    Cubemap* cube = Native<Cubemap>(self);
    return cube != nullptr ? int(cube->GetTextureFormat()) : 0;
}

void Cubemap_SmoothEdges(ScriptingObjectPtr self, int width)
{
    // The width goes on as the script gave it; no range is checked here.
    if (Cubemap* cube = Native<Cubemap>(self))
        cube->SmoothEdges(width);
}

// ---- CubemapArray -----------------------------------------------------------

void CubemapArray_Internal_Create(ScriptingObjectPtr managed, int faceSize, int cubemapCount, int format, bool mipmap,
                                  bool linear)
{
    CubemapArray* cubes = Object::Produce<CubemapArray>();
    if (cubes == nullptr)
        return;
    // The face size is passed for both sides, so the faces are square. The readers below rely on
    // this when they work out a level's size from the data width alone.
    if (!cubes->InitCubemapArray(faceSize, faceSize, cubemapCount, TextureFormat(format), mipmap))
        return RefuseCreated(cubes, "Failed to create cubemap array texture because of invalid parameters.");
    // Linear is stored as 0 and anything else as 1. This sits between creation and AttachCreated
    // so that the colour space is in place when the texture is woken.
    cubes->SetStoredColorSpace(linear ? 0 : 1);
    AttachCreated(managed, cubes);
}

void CubemapArray_SetPixels(ScriptingObjectPtr self, ScriptingArrayPtr colours, int face, int element, int mip)
{
    // The element type is taken from the setter's own signature, so the same helper serves Color
    // and Color32 arrays. Face, element and mip have to follow in the setter's order; all three
    // are ints, so the compiler would not notice a swap.
    SetColours(self, colours, &CubemapArray::SetPixels, face, element, mip);
}

void CubemapArray_SetPixels32(ScriptingObjectPtr self, ScriptingArrayPtr colours, int face, int element, int mip)
{
    SetColours(self, colours, &CubemapArray::SetPixels32, face, element, mip);
}

ScriptingArrayPtr CubemapArray_GetPixels(ScriptingObjectPtr self, int face, int element, int mip)
{
    CubemapArray* cubes = Native<CubemapArray>(self);
    if (cubes == nullptr)
        return nullptr;
    // One call reads one face of one element. With a face size of 64, level 1 gives 32 x 32 = 1024
    // colours.
    const int size = MipSize(cubes->GetDataWidth(), mip);
    return NewColourArray<ColorRGBA>(ColorClass(), size * size,
                                     [&](int count, ColorRGBA* colours)
                                     { return cubes->GetPixels(count, colours, face, element, mip); });
}

ScriptingArrayPtr CubemapArray_GetPixels32(ScriptingObjectPtr self, int face, int element, int mip)
{
    CubemapArray* cubes = Native<CubemapArray>(self);
    if (cubes == nullptr)
        return nullptr;
    const int size = MipSize(cubes->GetDataWidth(), mip);
    // The array is as long as in the Color version. Only the managed class and the native element
    // type differ, and they have to change together, since the colours are written straight into
    // the array.
    return NewColourArray<ColorRGBA32>(Color32Class(), size * size,
                                       [&](int count, ColorRGBA32* colours)
                                       { return cubes->GetPixels32(count, colours, face, element, mip); });
}

void CubemapArray_Apply(ScriptingObjectPtr self, bool updateMipmaps, bool makeNoLongerReadable)
{
    CubemapArray* cubes = Native<CubemapArray>(self);
    if (cubes == nullptr)
        return;
    // This kind drops readability through SetIsReadable instead of the MarkNoLongerReadable that
    // ApplyFlat calls, so it cannot share that template. The order is the same: the flag first,
    // then Apply.
    if (makeNoLongerReadable)
        cubes->SetIsReadable(false);
    cubes->Apply(updateMipmaps);
}

int CubemapArray_get_cubemapCount(ScriptingObjectPtr self)
{
    CubemapArray* cubes = Native<CubemapArray>(self);
    return cubes != nullptr ? cubes->GetCubemapCount() : 0;
}

int CubemapArray_get_format(ScriptingObjectPtr self)
{
    return GetFormat<CubemapArray>(self);
}

// ---- Texture3D --------------------------------------------------------------

void Texture3D_Internal_Create(ScriptingObjectPtr managed, int width, int height, int depth, int format, bool mipmap)
{
    Texture3D* volume = Object::Produce<Texture3D>();
    if (volume == nullptr)
        return;
    // Reset comes between producing the object and Create, as in the 2D, 2D array and sparse
    // creators.
    volume->Reset();
    if (!volume->Create(width, height, depth, TextureFormat(format), mipmap))
        return RefuseCreated(volume, kInvalidParameters);
    AttachCreated(managed, volume);
}

// The texel count of a volume level: width x height x depth, each halved per level.
int VolumeLevelCount(const Texture3D& volume, int mip)
{
    // A 64 x 32 x 4 volume at level 3 gives 8 x 4 x 1 = 32 texels, the depth having been raised
    // from 0 to 1. The first factor is widened so that the whole product is formed in 64 bits:
    // 2048 x 2048 x 2048 is 8589934592, far beyond an int.
    const int64_t count = int64_t(MipSize(volume.GetDataWidth(), mip)) * MipSize(volume.GetDataHeight(), mip) *
                          MipSize(volume.GetDataDepth(), mip);
    // The result has to fit the int that NewColourArray takes, so a larger count is cut to
    // 2147483647.
    return int(std::min<int64_t>(count, 0x7FFFFFFF));
}

void Texture3D_SetPixels(ScriptingObjectPtr self, ScriptingArrayPtr colours, int mip)
{
    // A volume has neither face nor slice to choose, so the level is the only trailing argument.
    SetColours(self, colours, &Texture3D::SetPixels, mip);
}

void Texture3D_SetPixels32(ScriptingObjectPtr self, ScriptingArrayPtr colours, int mip)
{
    SetColours(self, colours, &Texture3D::SetPixels32, mip);
}

ScriptingArrayPtr Texture3D_GetPixels(ScriptingObjectPtr self, int mip)
{
    Texture3D* volume = Native<Texture3D>(self);
    if (volume == nullptr)
        return nullptr;
    // A volume is read a whole level at a time, with all its depth slices in one array. The
    // volume's GetPixels takes no count, so the array must have the length VolumeLevelCount gives,
    // or the read and the array would disagree.
    return NewColourArray<ColorRGBA>(ColorClass(), VolumeLevelCount(*volume, mip),
                                     [&](int, ColorRGBA* colours) { return volume->GetPixels(colours, mip); });
}

ScriptingArrayPtr Texture3D_GetPixels32(ScriptingObjectPtr self, int mip)
{
    Texture3D* volume = Native<Texture3D>(self);
    if (volume == nullptr)
        return nullptr;
    // The level count is the same as for Color; only the class and element type change, again as a
    // pair.
    return NewColourArray<ColorRGBA32>(Color32Class(), VolumeLevelCount(*volume, mip),
                                       [&](int, ColorRGBA32* colours) { return volume->GetPixels32(colours, mip); });
}

void Texture3D_Apply(ScriptingObjectPtr self, bool updateMipmaps, bool makeNoLongerReadable)
{
    ApplyFlat<Texture3D>(self, updateMipmaps, makeNoLongerReadable);
}

int Texture3D_get_depth(ScriptingObjectPtr self)
{
    return GetDepth<Texture3D>(self);
}

int Texture3D_get_format(ScriptingObjectPtr self)
{
    return GetFormat<Texture3D>(self);
}

// ---- Texture2DArray ---------------------------------------------------------

void Texture2DArray_Internal_Create(ScriptingObjectPtr managed, int width, int height, int depth, int format,
                                    bool mipmap, bool linear)
{
    Texture2DArray* array = Object::Produce<Texture2DArray>();
    if (array == nullptr)
        return;
    array->Reset();
    if (!array->Create(width, height, depth, TextureFormat(format), mipmap))
        return RefuseCreated(array, "Failed to create 2D array texture because of invalid parameters.");
    // Set after Create and before the wake, as in the cubemap array creator.
    array->SetStoredColorSpace(linear ? 0 : 1);
    AttachCreated(managed, array);
}

void Texture2DArray_SetPixels(ScriptingObjectPtr self, ScriptingArrayPtr colours, int slice, int mip)
{
    SetColours(self, colours, &Texture2DArray::SetPixels, slice, mip);
}

void Texture2DArray_SetPixels32(ScriptingObjectPtr self, ScriptingArrayPtr colours, int slice, int mip)
{
    SetColours(self, colours, &Texture2DArray::SetPixels32, slice, mip);
}

int ArrayLevelCount(const Texture2DArray& array, int mip)
{
    // Counts the texels of one slice: 256 x 128 at level 2 is 64 x 32 = 2048. The depth is left
    // out because each read names a single slice. The product is formed in 64 bits and only then
    // cut to an int.
    return int(std::min<int64_t>(int64_t(MipSize(array.GetDataWidth(), mip)) * MipSize(array.GetDataHeight(), mip),
                                 0x7FFFFFFF));
}

ScriptingArrayPtr Texture2DArray_GetPixels(ScriptingObjectPtr self, int slice, int mip)
{
    Texture2DArray* array = Native<Texture2DArray>(self);
    if (array == nullptr)
        return nullptr;
    // The count is passed on here, unlike in the volume's read, because this GetPixels takes it as
    // its first argument.
    return NewColourArray<ColorRGBA>(ColorClass(), ArrayLevelCount(*array, mip),
                                     [&](int count, ColorRGBA* colours)
                                     { return array->GetPixels(count, colours, slice, mip); });
}

ScriptingArrayPtr Texture2DArray_GetPixels32(ScriptingObjectPtr self, int slice, int mip)
{
    Texture2DArray* array = Native<Texture2DArray>(self);
    if (array == nullptr)
        return nullptr;
    return NewColourArray<ColorRGBA32>(Color32Class(), ArrayLevelCount(*array, mip),
                                       [&](int count, ColorRGBA32* colours)
                                       { return array->GetPixels32(count, colours, slice, mip); });
}

void Texture2DArray_Apply(ScriptingObjectPtr self, bool updateMipmaps, bool makeNoLongerReadable)
{
    ApplyFlat<Texture2DArray>(self, updateMipmaps, makeNoLongerReadable);
}

int Texture2DArray_get_depth(ScriptingObjectPtr self)
{
    return GetDepth<Texture2DArray>(self);
}

int Texture2DArray_get_format(ScriptingObjectPtr self)
{
    return GetFormat<Texture2DArray>(self);
}

// ---- SparseTexture ----------------------------------------------------------

void SparseTexture_Internal_Create(ScriptingObjectPtr managed, int width, int height, int format, int mipCount,
                                   bool linear)
{
    SparseTexture* sparse = Object::Produce<SparseTexture>();
    if (sparse == nullptr)
        return;
    sparse->Reset();
    // The colour space goes into Create itself, so there is no SetStoredColorSpace step as in the
    // other creators that take linear.
    if (!sparse->Create(width, height, TextureFormat(format), mipCount, linear))
    {
        // A refused sparse texture is still woken before RefuseCreated destroys it, while the
        // other creators go straight to the refusal. On success the wake comes from AttachCreated,
        // so it happens once on either path.
        sparse->OnCreatedOrLoaded(kAwakeModeCloned);
        return RefuseCreated(sparse, "Failed to create sparse texture because of invalid parameters.");
    }
    AttachCreated(managed, sparse);
}

void SparseTexture_UpdateTile(ScriptingObjectPtr self, int tileX, int tileY, int mip, ScriptingArrayPtr colours)
{
    SparseTexture* sparse = Native<SparseTexture>(self);
    if (sparse == nullptr)
        return;
    int count = 0;
    const ColorRGBA32* values = Elements<ColorRGBA32>(colours, count);
    // A null array releases the tile; an empty one has no colours to send.
    if (colours != nullptr && values == nullptr)
    {
        // Elements answers null for an empty array as well, which would look like a release. A
        // pointer to a placeholder with a count of 0 keeps the two apart. The placeholder is
        // static, so its address stays valid beyond this block, and its content does not matter
        // because the count is 0.
        static const ColorRGBA32 kNone;
        values = &kNone;
    }
    sparse->UpdateTile(tileX, tileY, mip, values, count);
}

// The raw form takes bytes instead of colours, so its count is a number of bytes. The texture is
// found first and the array is read afterwards, as in UpdateTile.
void SparseTexture_UpdateTileRaw(ScriptingObjectPtr self, int tileX, int tileY, int mip, ScriptingArrayPtr bytes)
{
    SparseTexture* sparse = Native<SparseTexture>(self);
    if (sparse == nullptr)
        return;
    int count = 0;
    const uint8_t* values = Elements<uint8_t>(bytes, count);
    if (bytes != nullptr && values == nullptr)
    {
        // The same distinction as in UpdateTile: an empty byte array must not arrive as null,
        // since null is how UnloadTile asks for a release.
        static const uint8_t kNone = 0;
        values = &kNone;
    }
    sparse->UpdateTileRaw(tileX, tileY, mip, values, count);
}

void SparseTexture_UnloadTile(ScriptingObjectPtr self, int tileX, int tileY, int mip)
{
    // Unloading takes the same path as a null array in UpdateTileRaw: null data and a count of 0.
    if (SparseTexture* sparse = Native<SparseTexture>(self))
        sparse->UpdateTileRaw(tileX, tileY, mip, nullptr, 0);
}

int SparseTexture_get_tileWidth(ScriptingObjectPtr self)
{
    // As with the other int getters, a missing texture gives 0 after the raise, so a tile size of
    // 0 can mean that there was no object to ask.
    SparseTexture* sparse = Native<SparseTexture>(self);
    return sparse != nullptr ? sparse->GetTileWidth() : 0;
}

int SparseTexture_get_tileHeight(ScriptingObjectPtr self)
{
    SparseTexture* sparse = Native<SparseTexture>(self);
    return sparse != nullptr ? sparse->GetTileHeight() : 0;
}

bool SparseTexture_get_isCreated(ScriptingObjectPtr self)
{
    SparseTexture* sparse = Native<SparseTexture>(self);
    return sparse != nullptr && sparse->IsCreated();
}

// Lays the sizes out in one atlas; on success the script's list of rectangles
// is replaced by one per size, else it stays as it was.
bool Texture2D_GenerateAtlasInternal(ScriptingArrayPtr sizes, int padding, int atlasMaximumSize,
                                     ScriptingObjectPtr results)
{
    // A null array of sizes is not refused here; it reaches GenerateAtlas as null with a count of
    // 0. The rectangles are gathered in a temporary native array, so the script's list is not
    // touched until the layout has succeeded.
    int count = 0;
    const Vector2f* elements = Elements<Vector2f>(sizes, count);
    DynamicArray<Rectf> rects(kMemTempAlloc);
    if (!GenerateAtlas(elements, size_t(count), padding, atlasMaximumSize, rects))
        return false;
    // The list is resized to one slot per rectangle and the array behind it comes back, so the
    // copy below writes into the list's own storage. The copy is byte for byte, which needs Rectf
    // and the script's Rect to have the same layout.
    ScriptingArrayPtr items =
        ResizeScriptingList(results, GetScriptingClassByName("SorviEngine.dll", "SorviEngine", "Rect"), rects.Size());
    if (items == nullptr)
        return false;
    // With no rectangles there is no element 0 to take the address of, so the copy is skipped and
    // the call still answers true.
    if (!rects.Empty())
        memcpy(ScriptingArrayElementPtr(items, 0, int(sizeof(Rectf))), rects.Data(), rects.Size() * sizeof(Rectf));
    return true;
}

// Custom render textures: the material, initialisation and zone settings
// scripts read and change, and the update and initialisation requests.
static_assert(sizeof(UpdateZoneInfo) == 36, "zones are laid out as the script's CustomRenderTextureUpdateZone");

void CustomRenderTexture_Update(ScriptingObjectPtr self, int count)
{
    // The count goes on as the script gave it; no range is checked here.
    if (CustomRenderTexture* texture = Native<CustomRenderTexture>(self))
        texture->Update(count);
}

void CustomRenderTexture_Initialize(ScriptingObjectPtr self)
{
    if (CustomRenderTexture* texture = Native<CustomRenderTexture>(self))
        texture->Initialize();
}

void CustomRenderTexture_ClearUpdateZones(ScriptingObjectPtr self)
{
    if (CustomRenderTexture* texture = Native<CustomRenderTexture>(self))
        texture->ClearUpdateZones();
}

// Fills the script's list with the stored zones.
void CustomRenderTexture_GetUpdateZonesInternal(ScriptingObjectPtr self, ScriptingObjectPtr results)
{
    CustomRenderTexture* texture = Native<CustomRenderTexture>(self);
    if (texture == nullptr)
        return;
    // The texture is tested before the list, so when both are missing the script gets the
    // exception about the texture. The text passed on is the name of the parameter at fault.
    if (results == nullptr)
    {
        RaiseArgumentNullException("updateZones");
        return;
    }
    const auto& zones = texture->GetUpdateZones();
    ScriptingClassPtr zoneClass = GetScriptingType("SorviEngine.dll", "SorviEngine", "CustomRenderTextureUpdateZone");
    // The list takes the size of the stored zones, so its former length does not matter.
    ScriptingArrayPtr items = ResizeScriptingList(results, zoneClass, zones.size());
    // The zones are copied as one block; three of them make 3 x 36 = 108 bytes. This relies on the
    // size asserted above, so a field added to the native zone has to be added to the script's
    // struct as well. The empty test avoids asking for element 0 of an empty array.
    if (items != nullptr && !zones.empty())
        memcpy(ScriptingArrayElementPtr(items, 0, int(sizeof(UpdateZoneInfo))), zones.data(),
               zones.size() * sizeof(UpdateZoneInfo));
}

void CustomRenderTexture_SetUpdateZonesInternal(ScriptingObjectPtr self, ScriptingArrayPtr zones)
{
    CustomRenderTexture* texture = Native<CustomRenderTexture>(self);
    if (texture == nullptr)
        return;
    // A null array raises nothing: null and empty both reach SetUpdateZones as null with a count
    // of 0. The managed memory is read directly as UpdateZoneInfo, so the layout assertion matters
    // in this direction too.
    int count = 0;
    const UpdateZoneInfo* elements = Elements<UpdateZoneInfo>(zones, count);
    texture->SetUpdateZones(elements, size_t(count));
}

// The object settings: the script's wrapper out, the engine object in.
#define SORVI_CUSTOM_TEXTURE_OBJECT(name, Type, getter, setter)                                                        \
    ScriptingObjectPtr CustomRenderTexture_get_##name(ScriptingObjectPtr self)                                         \
    {                                                                                                                  \
        CustomRenderTexture* texture = Native<CustomRenderTexture>(self);                                              \
        return texture != nullptr ? GetScriptingWrapper(texture->getter()) : nullptr;                                  \
    }                                                                                                                  \
    void CustomRenderTexture_set_##name(ScriptingObjectPtr self, ScriptingObjectPtr value)                             \
    {                                                                                                                  \
        if (CustomRenderTexture* texture = Native<CustomRenderTexture>(self))                                          \
            texture->setter(ObjectCast<Type>(ScriptingObjectGetNativeObject(value)));                                  \
    }
// Each line gives a getter and a setter. self goes through Native and raises when it is missing.
// The value goes through ObjectCast alone, so a value with no native object raises nothing here,
// and the setter receives whatever the cast returns.
SORVI_CUSTOM_TEXTURE_OBJECT(material, Material, GetMaterial, SetMaterial)
SORVI_CUSTOM_TEXTURE_OBJECT(initializationMaterial, Material, GetInitializationMaterial, SetInitializationMaterial)
SORVI_CUSTOM_TEXTURE_OBJECT(initializationTexture, Texture, GetInitializationTexture, SetInitializationTexture)
#undef SORVI_CUSTOM_TEXTURE_OBJECT

void CustomRenderTexture_INTERNAL_get_initializationColor(ScriptingObjectPtr self, ColorRGBA* color)
{
    // The colour crosses by pointer. Without a texture or a pointer nothing is written, so the
    // script's variable keeps its former value.
    CustomRenderTexture* texture = Native<CustomRenderTexture>(self);
    if (texture != nullptr && color != nullptr)
        *color = texture->GetInitializationColor();
}

void CustomRenderTexture_INTERNAL_set_initializationColor(ScriptingObjectPtr self, const ColorRGBA* color)
{
    CustomRenderTexture* texture = Native<CustomRenderTexture>(self);
    if (texture != nullptr && color != nullptr)
        texture->SetInitializationColor(*color);
}

// The plain settings: a getter and a setter of the texture's own each.
#define SORVI_CUSTOM_TEXTURE_SETTING(name, type, getter, setter)                                                       \
    type CustomRenderTexture_get_##name(ScriptingObjectPtr self)                                                       \
    {                                                                                                                  \
        CustomRenderTexture* texture = Native<CustomRenderTexture>(self);                                              \
        return texture != nullptr ? type(texture->getter()) : type();                                                  \
    }                                                                                                                  \
    void CustomRenderTexture_set_##name(ScriptingObjectPtr self, type value)                                           \
    {                                                                                                                  \
        if (CustomRenderTexture* texture = Native<CustomRenderTexture>(self))                                          \
            texture->setter(value);                                                                                    \
    }
// type(...) turns the getter's result into the plain type the script sees, while the setters hand
// the value on as it is. The face mask is the one unsigned setting here, so its top bit is not
// taken for a sign. A missing texture reads as 0 or false.
SORVI_CUSTOM_TEXTURE_SETTING(updateMode, int, GetUpdateMode, SetUpdateMode)
SORVI_CUSTOM_TEXTURE_SETTING(initializationMode, int, GetInitializationMode, SetInitializationMode)
SORVI_CUSTOM_TEXTURE_SETTING(updateZoneSpace, int, GetUpdateZoneSpace, SetUpdateZoneSpace)
SORVI_CUSTOM_TEXTURE_SETTING(shaderPass, int, GetShaderPass, SetShaderPass)
SORVI_CUSTOM_TEXTURE_SETTING(cubemapFaceMask, uint32_t, GetCubemapFaceMask, SetCubemapFaceMask)
SORVI_CUSTOM_TEXTURE_SETTING(doubleBuffered, bool, GetDoubleBuffered, SetDoubleBuffered)
SORVI_CUSTOM_TEXTURE_SETTING(wrapUpdateZones, bool, GetWrapUpdateZones, SetWrapUpdateZones)
#undef SORVI_CUSTOM_TEXTURE_SETTING

// ---- Texture ----------------------------------------------------------------

int Texture_get_masterTextureLimit()
{
    // The limit and the anisotropic settings belong to the Texture class as a whole. These
    // bindings therefore take no self and have no missing object to report.
    return Texture::GetMasterTextureLimit();
}

void Texture_set_masterTextureLimit(int limit)
{
    Texture::SetMasterTextureLimit(limit, true);
}

int Texture_get_anisotropicFiltering()
{
    return Texture::GetAnisotropicFilteringMode();
}

void Texture_set_anisotropicFiltering(int mode)
{
    Texture::SetAnisotropicFilteringMode(mode, false);
}

void Texture_SetGlobalAnisotropicFilteringLimits(int forcedMinimum, int globalMaximum)
{
    Texture::SetGlobalAnisotropicFilteringLimits(forcedMinimum, globalMaximum);
}

int Texture_Internal_GetWidth(ScriptingObjectPtr self)
{
    // Looked up as the base class Texture, so one binding serves the cubemaps, volumes and arrays
    // as well as the 2D textures created here.
    Texture* texture = Native<Texture>(self);
    return texture != nullptr ? texture->GetDataWidth() : 0;
}

int Texture_Internal_GetHeight(ScriptingObjectPtr self)
{
    Texture* texture = Native<Texture>(self);
    return texture != nullptr ? texture->GetDataHeight() : 0;
}

int Texture_Internal_GetDimension(ScriptingObjectPtr self)
{
    // GetDimension already gives a value that converts to int, so no cast is written, unlike in
    // the format getters.
    Texture* texture = Native<Texture>(self);
    return texture != nullptr ? texture->GetDimension() : 0;
}

// The sampling settings: stored, and re-applied when they change.
#define SORVI_TEXTURE_SETTING(Name, Type, Field, Setter)                                                               \
    Type Texture_get_##Name(ScriptingObjectPtr self)                                                                   \
    {                                                                                                                  \
        Texture* texture = Native<Texture>(self);                                                                      \
        return texture != nullptr ? texture->GetSettings().Field : Type();                                             \
    }                                                                                                                  \
    void Texture_set_##Name(ScriptingObjectPtr self, Type value)                                                       \
    {                                                                                                                  \
        if (Texture* texture = Native<Texture>(self))                                                                  \
            texture->Setter(value);                                                                                    \
    }
// The getters read a field out of the settings, while the setters go through a method of the
// texture so that the change takes effect. That is why each line names both a field and a setter.
// A missing texture reads as 0.
SORVI_TEXTURE_SETTING(filterMode, int, m_FilterMode, SetFilterMode)
SORVI_TEXTURE_SETTING(anisoLevel, int, m_Aniso, SetAnisoLevel)
SORVI_TEXTURE_SETTING(wrapMode, int, m_WrapMode, SetWrapMode)
SORVI_TEXTURE_SETTING(mipMapBias, float, m_MipBias, SetMipMapBias)
#undef SORVI_TEXTURE_SETTING

void Texture_INTERNAL_get_texelSize(ScriptingObjectPtr self, Vector2f* size)
{
    if (Texture* texture = Native<Texture>(self))
        *size = texture->GetTexelSize();
}

void Texture_INTERNAL_CALL_GetNativeTexturePtr(ScriptingObjectPtr self, void** pointer)
{
    // The pointer is written in either case: a missing texture gives null, whereas the texel size
    // above is left as it was.
    Texture* texture = Native<Texture>(self);
    *pointer = texture != nullptr ? texture->GetNativeTexturePtr() : nullptr;
}

// The low 32 bits of the native pointer (the whole pointer does not fit).
int32_t Texture_GetNativeTextureID(ScriptingObjectPtr self)
{
    Texture* texture = Native<Texture>(self);
    // The pointer 0x7F0012345678 comes out as 0x12345678. The cast to uint32_t drops the upper
    // half, and the cast to int32_t then keeps the bits, so a low half of 0x80000000 or more
    // appears as a negative number. Two textures can share an ID, as only half of the address is
    // left.
    return texture != nullptr ? int32_t(uint32_t(reinterpret_cast<uintptr_t>(texture->GetNativeTexturePtr()))) : 0;
}

// ---- Texture2D --------------------------------------------------------------

// The texture when its pixels may be touched; raises the readable message otherwise.
Texture2D* ReadableTexture(ScriptingObjectPtr self)
{
    // One test covers two outcomes: a missing object, for which Native has already raised, and a
    // readable texture are both returned as they are. Only a texture that exists but is unreadable
    // goes on to the message. Callers then need a single null check for both failures.
    Texture2D* texture = Native<Texture2D>(self);
    if (texture == nullptr || texture->IsReadable())
        return texture;
    RaiseSorviException("Texture '%s' is not readable, the texture memory can not be accessed from scripts. You can "
                        "make the texture readable in the Texture Import Settings.",
                        texture->GetName());
    return nullptr;
}

void Texture2D_Internal_Create(ScriptingObjectPtr managed, int width, int height, int format, bool mipmap, bool linear,
                               intptr_t nativeTexture)
{
    Texture2D* texture = Object::Produce<Texture2D>();
    if (texture == nullptr)
        return;
    texture->Reset();
    // The script's pointer-sized integer is turned back into a pointer for InitTexture. The mipmap
    // choice becomes a flag, and the 1 stands where the cubemap creator asks for its six faces.
    if (!texture->InitTexture(width, height, TextureFormat(format), mipmap ? Texture2D::kFlagMipChain : 0, 1, -1,
                              reinterpret_cast<void*>(nativeTexture)))
        return RefuseCreated(texture, kInvalidParameters);
    // The same 0 for linear and 1 otherwise as in the array creators, and again set before the
    // texture is woken.
    texture->SetStoredColorSpace(linear ? 0 : 1);
    AttachCreated(managed, texture);
}

ScriptingObjectPtr Texture2D_get_whiteTexture()
{
    // No texture is made here: the script gets the wrapper of the object that GetWhiteTexture
    // returns, so changes made through it reach that same object.
    return GetScriptingWrapper(GetWhiteTexture());
}

ScriptingObjectPtr Texture2D_get_blackTexture()
{
    return GetScriptingWrapper(GetBlackTexture());
}

int Texture2D_get_mipmapCount(ScriptingObjectPtr self)
{
    Texture2D* texture = Native<Texture2D>(self);
    return texture != nullptr ? texture->CountMipmaps() : 0;
}

int Texture2D_get_format(ScriptingObjectPtr self)
{
    Texture2D* texture = Native<Texture2D>(self);
    return texture != nullptr ? int(texture->GetTextureFormat()) : 0;
}

void Texture2D_UpdateExternalTexture(ScriptingObjectPtr self, intptr_t nativeTexture)
{
    // Readability is not asked for, as no pixels are touched here. Only the device's link from the
    // texture's ID to a native pointer is registered again, and the texture object's own fields
    // are not changed by this binding. With no device for the thread nothing happens and nothing
    // is raised.
    Texture2D* texture = Native<Texture2D>(self);
    GfxDevice* device = GetGfxDevice();
    if (texture != nullptr && device != nullptr)
        device->RegisterNativeTexture(texture->GetTextureID(), reinterpret_cast<void*>(nativeTexture), 2);
}

void Texture2D_INTERNAL_CALL_SetPixel(ScriptingObjectPtr self, int x, int y, const ColorRGBA* colour)
{
    // The leading 0 stands where the cubemap calls pass their face. For an unreadable texture
    // ReadableTexture raises and no pixel is set.
    if (Texture2D* texture = ReadableTexture(self))
        texture->SetPixel(0, x, y, *colour);
}

void Texture2D_INTERNAL_CALL_GetPixel(ScriptingObjectPtr self, int x, int y, ColorRGBA* colour)
{
    if (Texture2D* texture = ReadableTexture(self))
        *colour = texture->GetPixel(0, x, y);
}

void Texture2D_INTERNAL_CALL_GetPixelBilinear(ScriptingObjectPtr self, float u, float v, ColorRGBA* colour)
{
    // The position is a pair of floats instead of whole texel coordinates. The output keeps its
    // former value when the texture is missing or unreadable.
    if (Texture2D* texture = ReadableTexture(self))
        *colour = texture->GetPixelBilinear(0, u, v);
}

void Texture2D_SetPixels(ScriptingObjectPtr self, int x, int y, int blockWidth, int blockHeight,
                         ScriptingArrayPtr colours, int mip)
{
    // The checks run in a fixed order: missing object, unreadable pixels, then a null array. The
    // first that fails is the one reported.
    Texture2D* texture = ReadableTexture(self);
    if (texture == nullptr || RaiseNullReferenceIfNull(colours))
        return;
    // The count goes along with the block's width and height, so SetPixels has both the space
    // asked for and the number of colours supplied.
    int count = 0;
    const ColorRGBA* values = Elements<ColorRGBA>(colours, count);
    texture->SetPixels(x, y, blockWidth, blockHeight, count, values, mip, 0);
}

// The level must be one of the texture's; logged (with the level count) otherwise.
bool CheckPixels32Level(const Texture2D& texture, int mip, const char* operation)
{
    // Valid levels run from 0 to count - 1. A 256 x 256 texture with a full chain has 9 levels, so
    // 8 is the last one accepted. A bad level is logged and not raised, so the script carries on
    // after the call.
    const int count = texture.CountMipmaps();
    if (mip >= 0 && mip < count)
        return true;
    ErrorString(FormatString("%s failed: invalid miplevel, must be between 0 and %d", operation, count));
    return false;
}

void Texture2D_SetAllPixels32(ScriptingObjectPtr self, ScriptingArrayPtr colours, int mip)
{
    Texture2D* texture = ReadableTexture(self);
    // The order of the tests is needed: the level check dereferences the texture and may run only
    // once the texture is known to exist. The array is looked at last. A failure stops the chain,
    // so there is a single report, a log line for the level and an exception for the other cases.
    if (texture == nullptr || !CheckPixels32Level(*texture, mip, "SetPixels32") || RaiseNullReferenceIfNull(colours))
        return;
    int count = 0;
    const ColorRGBA32* values = Elements<ColorRGBA32>(colours, count);
    texture->SetAllPixels32(mip, values, count);
}

void Texture2D_SetBlockOfPixels32(ScriptingObjectPtr self, int x, int y, int blockWidth, int blockHeight,
                                  ScriptingArrayPtr colours, int mip)
{
    Texture2D* texture = ReadableTexture(self);
    if (texture == nullptr || !CheckPixels32Level(*texture, mip, "SetPixels32") || RaiseNullReferenceIfNull(colours))
        return;
    int count = 0;
    const ColorRGBA32* values = Elements<ColorRGBA32>(colours, count);
    // The sides are widened before they are multiplied. In 32 bits 65536 x 65536 would wrap to 0,
    // and an array of any length would seem long enough. SetBlockOfPixels32 is not told the count,
    // so the length has to be settled here.
    const int64_t area = int64_t(blockWidth) * int64_t(blockHeight);
    // An array longer than the block is accepted: a 4 x 4 block needs 16 colours, so 20 pass and
    // 15 are refused. The refusal is logged, not raised.
    if (area < 0 || area > 2147483647 || int64_t(count) < area)
    {
        ErrorString(FormatString("SetPixels32 failed: array of size %d cannot contain %dx%d area", count, blockWidth,
                                 blockHeight));
        return;
    }
    texture->SetBlockOfPixels32(x, y, blockWidth, blockHeight, mip, values);
}

ScriptingArrayPtr Texture2D_GetPixels(ScriptingObjectPtr self, int x, int y, int blockWidth, int blockHeight, int mip)
{
    Texture2D* texture = ReadableTexture(self);
    if (texture == nullptr)
        return nullptr;
    // The product is formed unsigned, where overflow wraps instead of being undefined, and the
    // division then finds the wrap: 65536 x 65536 gives 0, and 0 / 65536 is not 65536, so the
    // script gets null. A width of 0 has to skip the division and asks for an empty array.
    const int area = int(uint32_t(blockWidth) * uint32_t(blockHeight));
    if (blockWidth != 0 && area / blockWidth != blockHeight)
        return nullptr;
    // The block's sides tell the read how much to write, so the count is not needed. The last 0 is
    // where the cubemap passes its face.
    return NewColourArray<ColorRGBA>(ColorClass(), area,
                                     [&](int, ColorRGBA* colours)
                                     { return texture->GetPixels(x, y, blockWidth, blockHeight, mip, colours, 0); });
}

ScriptingArrayPtr Texture2D_GetPixels32(ScriptingObjectPtr self, int mip)
{
    Texture2D* texture = ReadableTexture(self);
    if (texture == nullptr || !CheckPixels32Level(*texture, mip, "GetPixels32"))
        return nullptr;
    // Small levels are held at the format's minimum side. With a minimum of 4, a 16 x 16 texture
    // at level 3 shifts down to 2 x 2 and is raised to 4 x 4, so the array holds 16 colours
    // instead of 4. The shift relies on the level having been checked just above.
    const int minimum = GetMinimumTextureMipSize(texture->GetTextureFormat());
    const int width = std::max(texture->GetDataWidth() >> mip, minimum);
    const int height = std::max(texture->GetDataHeight() >> mip, minimum);
    return NewColourArray<ColorRGBA32>(Color32Class(), width * height,
                                       [&](int count, ColorRGBA32* colours)
                                       { return texture->GetPixels32(mip, colours, count); });
}

bool Texture2D_LoadImage(ScriptingObjectPtr self, ScriptingArrayPtr data, bool markNonReadable)
{
    // The object is looked up with Native and not ReadableTexture, so this binding does not turn
    // an unreadable texture away. An empty array passes the null test and reaches the loader as
    // null with a count of 0.
    Texture2D* texture = Native<Texture2D>(self);
    if (texture == nullptr || RaiseNullReferenceIfNull(data))
        return false;
    int count = 0;
    const uint8_t* bytes = Elements<uint8_t>(data, count);
    // The compression choice depends on the format the texture has before the load, so it is read
    // first: formats 10, 11 and 12 pass 2, all others pass 0.
    const int format = int(texture->GetTextureFormat());
    const int compression = format == 10 || format == 11 || format == 12 ? 2 : 0;
    return LoadImageIntoTexture(*texture, bytes, size_t(count), compression, markNonReadable);
}

// The raw-data transfer shared by the array and pointer forms.
void LoadRawData(Texture2D& texture, const uint8_t* data, size_t size)
{
    // Missing data is only logged, against the texture it concerns. This also catches an empty
    // managed array, for which Elements gives null, and a pointer call whose size was not
    // positive.
    if (data == nullptr || size == 0)
    {
        ErrorStringObject("No texture data provided to LoadRawTextureData", &texture);
        return;
    }
    // The texture judges the data first. The size comparison below serves only to explain a
    // refusal, so it costs nothing on success.
    if (texture.LoadRawTextureData(data, size))
        return;
    const TextureImageData* image = texture.GetImageData();
    // Too little data is the one cause that raises. If the images take 16384 bytes in all, a
    // refused call with 16000 bytes raises, while one refused with 20000 returns without a message
    // from here. The product is formed in size_t so that a large image count does not overflow an
    // int.
    if (image != nullptr && size_t(image->GetImageSize()) * size_t(image->GetImageCount()) > size)
        RaiseSorviException("LoadRawTextureData: not enough data provided (will result in overread).");
}

void Texture2D_LoadRawTextureData_ImplArray(ScriptingObjectPtr self, ScriptingArrayPtr data)
{
    Texture2D* texture = ReadableTexture(self);
    if (texture == nullptr)
        return;
    // A null array does not raise here: Elements gives null and 0, and LoadRawData then logs that
    // there is no data.
    int count = 0;
    const uint8_t* bytes = Elements<uint8_t>(data, count);
    LoadRawData(*texture, bytes, size_t(count));
}

void Texture2D_LoadRawTextureData_ImplPointer(ScriptingObjectPtr self, intptr_t data, int size)
{
    // A negative size becomes 0 and ends in the log message. Converted directly, -1 would turn
    // into the largest size_t. The caller must make sure that size bytes can be read at data,
    // since a bare pointer carries no length to compare with.
    if (Texture2D* texture = ReadableTexture(self))
        LoadRawData(*texture, reinterpret_cast<const uint8_t*>(data), size > 0 ? size_t(size) : 0);
}

ScriptingArrayPtr Texture2D_GetRawTextureData(ScriptingObjectPtr self)
{
    // Native is used so that an unreadable texture does not raise. It is dealt with further down
    // by a warning, and the script still gets an array of the full size.
    Texture2D* texture = Native<Texture2D>(self);
    if (texture == nullptr)
        return nullptr;
    const TextureImageData* image = texture->GetImageData();
    // Without image data the size is 0, and the script gets an empty array and no warning. Null is
    // returned only when there is no texture or no array could be made.
    const size_t size = image != nullptr ? size_t(image->GetImageSize()) * size_t(image->GetImageCount()) : 0;
    ScriptingClassCache* cache = GetScriptingClassCache();
    ScriptingArrayPtr array = ScriptingArrayNew(cache != nullptr ? cache->Byte : nullptr, size);
    if (array == nullptr || size == 0)
        return array;
    const uint8_t* pixels = texture->GetImageAddress(0);
    // image is not null here, because a null image would have given a size of 0 and returned
    // above. The copy starts at the address of image 0 and covers all images in one block, the
    // same total that LoadRawData compares with.
    if (pixels != nullptr && (image->GetData() != nullptr || texture->IsReadable()))
        memcpy(ScriptingArrayElementPtr(array, 0, 1), pixels, size);
    else
        WarningStringObject("Texture needs to be marked as Read/Write to be able to GetRawTextureData in player",
                            texture);
    return array;
}

void Texture2D_Apply(ScriptingObjectPtr self, bool updateMipmaps, bool makeNoLongerReadable)
{
    // An unreadable texture raises here, whereas the cubemap's Apply makes no such test in its
    // binding.
    if (Texture2D* texture = ReadableTexture(self))
        texture->Apply(updateMipmaps, makeNoLongerReadable);
}

bool Texture2D_Resize(ScriptingObjectPtr self, int width, int height, int format, bool hasMipMap)
{
    // This form takes a format and a mipmap choice and does not ask for readability.
    // Internal_ResizeWH below passes only the sizes and goes through ReadableTexture first. Both
    // answer false when there is no texture.
    Texture2D* texture = Native<Texture2D>(self);
    return texture != nullptr && texture->Resize(width, height, TextureFormat(format), hasMipMap);
}

bool Texture2D_Internal_ResizeWH(ScriptingObjectPtr self, int width, int height)
{
    Texture2D* texture = ReadableTexture(self);
    return texture != nullptr && texture->Resize(width, height);
}

void Texture2D_INTERNAL_CALL_Compress(ScriptingObjectPtr self, bool highQuality)
{
    // Readability is not checked in this binding; the request goes to Compress as it is.
    if (Texture2D* texture = Native<Texture2D>(self))
        texture->Compress(highQuality);
}

ScriptingArrayPtr Texture2D_PackTextures(ScriptingObjectPtr self, ScriptingArrayPtr textures, int padding,
                                         int maximumAtlasSize, bool makeNoLongerReadable)
{
    // A null array counts as no textures, and the packing is still asked for, with 0 sources.
    const int count = textures != nullptr ? int(ScriptingArrayLength(textures)) : 0;
    std::vector<Texture2D*> sources(size_t(count), nullptr);
    for (int i = 0; i < count; ++i)
    {
        // An entry without a native texture stays null in its slot instead of being removed, so
        // that sources[i] still belongs to textures[i]. An unreadable texture is logged and
        // treated the same way, and the rest of the sources are still handed on.
        Texture2D* source = ObjectCast<Texture2D>(ScriptingObjectGetNativeObject(ScriptingArrayGetRef(textures, i)));
        if (source != nullptr && !source->IsReadable())
        {
            ErrorString("Texture atlas needs textures to have Readable flag set!");
            source = nullptr;
        }
        sources[size_t(i)] = source;
    }
    // One rectangle is made for each entry, null ones included, which lets the script pair
    // rectangles with textures by index.
    ScriptingArrayPtr rects =
        ScriptingArrayNew(GetScriptingClassByName("SorviEngine.dll", "SorviEngine", "Rect"), uintptr_t(count));
    // The atlas is looked up only now, so unreadable sources have been logged even when self turns
    // out to be missing.
    Texture2D* atlas = Native<Texture2D>(self);
    if (atlas == nullptr || rects == nullptr)
        return nullptr;
    int rectCount = 0;
    // out points into the managed array itself, so the packing writes its rectangles where the
    // script will read them and no copy follows. It is null when there are no textures.
    Rectf* out = Elements<Rectf>(rects, rectCount);
    // When the packing fails the script gets null and not the array, whatever has been written to
    // it by then.
    if (!PackTextureAtlas(*atlas, maximumAtlasSize, count, sources.data(), out, padding, true, makeNoLongerReadable))
        return nullptr;
    return rects;
}

// The rectangle's floats are cut towards zero on conversion, so an x of 10.9 starts at column 10
// and a width of 10.9 reads 10 pixels. The parts are cut one by one: x 0.6 with width 1.6 gives
// column 0 and width 1.
void Texture2D_INTERNAL_CALL_ReadPixels(ScriptingObjectPtr self, const Rectf* source, int destinationX,
                                        int destinationY, bool recalculateMipMaps)
{
    // None of the devices reads images back upside down.
    if (Texture2D* texture = ReadableTexture(self))
        texture->ReadPixels(0, int(source->x), int(source->y), int(source->width), int(source->height), destinationX,
                            destinationY, false, recalculateMipMaps);
}

// The encoded bytes as a new byte array; null when the encoder refused.
template <class Encode> ScriptingArrayPtr Encoded(ScriptingObjectPtr self, Encode encode)
{
    // The shared path of the three encoders: check the texture, let encode fill a native buffer,
    // then copy that buffer into a managed byte array. The length is not known until the encoder
    // has finished, so the managed array cannot be made beforehand.
    Texture2D* texture = ReadableTexture(self);
    if (texture == nullptr)
        return nullptr;
    DynamicArray<uint8_t> bytes(kMemDynamicArray);
    if (!encode(*texture, bytes))
        return nullptr;
    ScriptingClassCache* cache = GetScriptingClassCache();
    // Without a class cache a null class is passed on, and the result is tested before the copy.
    // An encoder that succeeds without producing bytes gives an empty array, which the script can
    // tell from the null of a refusal.
    ScriptingArrayPtr array = ScriptingArrayNew(cache != nullptr ? cache->Byte : nullptr, bytes.Size());
    if (array != nullptr && bytes.Size() > 0)
        memcpy(ScriptingArrayElementPtr(array, 0, 1), bytes.Data(), bytes.Size());
    return array;
}

ScriptingArrayPtr Texture2D_EncodeToPNG(ScriptingObjectPtr self)
{
    // The encoder bindings supply only the call to make; readability, refusal and copying are left
    // to Encoded.
    return Encoded(self, [](Texture2D& texture, DynamicArray<uint8_t>& out) { return texture.EncodeToPNG(out); });
}

ScriptingArrayPtr Texture2D_EncodeToJPG(ScriptingObjectPtr self, int quality)
{
    // A quality of 150 becomes 100 and -5 becomes 0, so the encoder is given a value from 0 to 100
    // and the script gets no error for one outside.
    const int clamped = std::clamp(quality, 0, 100);
    return Encoded(self, [clamped](Texture2D& texture, DynamicArray<uint8_t>& out)
                   { return texture.EncodeToJPG(out, clamped); });
}

ScriptingArrayPtr Texture2D_EncodeToEXR(ScriptingObjectPtr self, int flags)
{
    // The flags reach the encoder unchanged, where the quality above is clamped first.
    return Encoded(self,
                   [flags](Texture2D& texture, DynamicArray<uint8_t>& out) { return texture.EncodeToEXR(out, flags); });
}

// The one list of bindings, expanded twice below. A row gives the script class and the method, and
// the same class name also starts the C++ function's name, so no separate prefix is needed. A new
// binding needs a function called klass_method and a row here; without the row it compiles but is
// not registered. A row without its function fails to compile.
#define SORVI_TEXTURE_BINDINGS(X)                                                                                      \
    X(Texture, get_masterTextureLimit)                                                                                 \
    X(Texture, set_masterTextureLimit)                                                                                 \
    X(Texture, get_anisotropicFiltering)                                                                               \
    X(Texture, set_anisotropicFiltering)                                                                               \
    X(Texture, SetGlobalAnisotropicFilteringLimits)                                                                    \
    X(Texture, Internal_GetWidth)                                                                                      \
    X(Texture, Internal_GetHeight)                                                                                     \
    X(Texture, Internal_GetDimension)                                                                                  \
    X(Texture, get_filterMode)                                                                                         \
    X(Texture, set_filterMode)                                                                                         \
    X(Texture, get_anisoLevel)                                                                                         \
    X(Texture, set_anisoLevel)                                                                                         \
    X(Texture, get_wrapMode)                                                                                           \
    X(Texture, set_wrapMode)                                                                                           \
    X(Texture, get_mipMapBias)                                                                                         \
    X(Texture, set_mipMapBias)                                                                                         \
    X(Texture, INTERNAL_get_texelSize)                                                                                 \
    X(Texture, INTERNAL_CALL_GetNativeTexturePtr)                                                                      \
    X(Texture, GetNativeTextureID)                                                                                     \
    X(Texture2D, Internal_Create)                                                                                      \
    X(Texture2D, get_whiteTexture)                                                                                     \
    X(Texture2D, get_blackTexture)                                                                                     \
    X(Texture2D, get_mipmapCount)                                                                                      \
    X(Texture2D, get_format)                                                                                           \
    X(Texture2D, UpdateExternalTexture)                                                                                \
    X(Texture2D, INTERNAL_CALL_SetPixel)                                                                               \
    X(Texture2D, INTERNAL_CALL_GetPixel)                                                                               \
    X(Texture2D, INTERNAL_CALL_GetPixelBilinear)                                                                       \
    X(Texture2D, SetPixels)                                                                                            \
    X(Texture2D, SetAllPixels32)                                                                                       \
    X(Texture2D, SetBlockOfPixels32)                                                                                   \
    X(Texture2D, GetPixels)                                                                                            \
    X(Texture2D, GetPixels32)                                                                                          \
    X(Texture2D, LoadImage)                                                                                            \
    X(Texture2D, LoadRawTextureData_ImplArray)                                                                         \
    X(Texture2D, LoadRawTextureData_ImplPointer)                                                                       \
    X(Texture2D, GetRawTextureData)                                                                                    \
    X(Texture2D, Apply)                                                                                                \
    X(Texture2D, Resize)                                                                                               \
    X(Texture2D, Internal_ResizeWH)                                                                                    \
    X(Texture2D, INTERNAL_CALL_Compress)                                                                               \
    X(Texture2D, PackTextures)                                                                                         \
    X(Texture2D, INTERNAL_CALL_ReadPixels)                                                                             \
    X(Texture2D, EncodeToPNG)                                                                                          \
    X(Texture2D, EncodeToJPG)                                                                                          \
    X(Texture2D, EncodeToEXR)                                                                                          \
    X(Cubemap, Internal_Create)                                                                                        \
    X(Cubemap, INTERNAL_CALL_SetPixel)                                                                                 \
    X(Cubemap, INTERNAL_CALL_GetPixel)                                                                                 \
    X(Cubemap, GetPixels)                                                                                              \
    X(Cubemap, SetPixels)                                                                                              \
    X(Cubemap, Apply)                                                                                                  \
    X(Cubemap, get_mipmapCount)                                                                                        \
    X(Cubemap, get_format)                                                                                             \
    X(Cubemap, SmoothEdges)                                                                                            \
    X(CubemapArray, Internal_Create)                                                                                   \
    X(CubemapArray, SetPixels)                                                                                         \
    X(CubemapArray, SetPixels32)                                                                                       \
    X(CubemapArray, GetPixels)                                                                                         \
    X(CubemapArray, GetPixels32)                                                                                       \
    X(CubemapArray, Apply)                                                                                             \
    X(CubemapArray, get_cubemapCount)                                                                                  \
    X(CubemapArray, get_format)                                                                                        \
    X(Texture3D, Internal_Create)                                                                                      \
    X(Texture3D, SetPixels)                                                                                            \
    X(Texture3D, SetPixels32)                                                                                          \
    X(Texture3D, GetPixels)                                                                                            \
    X(Texture3D, GetPixels32)                                                                                          \
    X(Texture3D, Apply)                                                                                                \
    X(Texture3D, get_depth)                                                                                            \
    X(Texture3D, get_format)                                                                                           \
    X(Texture2DArray, Internal_Create)                                                                                 \
    X(Texture2DArray, SetPixels)                                                                                       \
    X(Texture2DArray, SetPixels32)                                                                                     \
    X(Texture2DArray, GetPixels)                                                                                       \
    X(Texture2DArray, GetPixels32)                                                                                     \
    X(Texture2DArray, Apply)                                                                                           \
    X(Texture2DArray, get_depth)                                                                                       \
    X(Texture2DArray, get_format)                                                                                      \
    X(SparseTexture, Internal_Create)                                                                                  \
    X(SparseTexture, UpdateTile)                                                                                       \
    X(SparseTexture, UpdateTileRaw)                                                                                    \
    X(SparseTexture, UnloadTile)                                                                                       \
    X(SparseTexture, get_tileWidth)                                                                                    \
    X(SparseTexture, get_tileHeight)                                                                                   \
    X(SparseTexture, get_isCreated)                                                                                    \
    X(Texture2D, GenerateAtlasInternal)                                                                                \
    X(CustomRenderTexture, Update)                                                                                     \
    X(CustomRenderTexture, Initialize)                                                                                 \
    X(CustomRenderTexture, ClearUpdateZones)                                                                           \
    X(CustomRenderTexture, GetUpdateZonesInternal)                                                                     \
    X(CustomRenderTexture, SetUpdateZonesInternal)                                                                     \
    X(CustomRenderTexture, get_material)                                                                               \
    X(CustomRenderTexture, set_material)                                                                               \
    X(CustomRenderTexture, get_initializationMaterial)                                                                 \
    X(CustomRenderTexture, set_initializationMaterial)                                                                 \
    X(CustomRenderTexture, get_initializationTexture)                                                                  \
    X(CustomRenderTexture, set_initializationTexture)                                                                  \
    X(CustomRenderTexture, INTERNAL_get_initializationColor)                                                           \
    X(CustomRenderTexture, INTERNAL_set_initializationColor)                                                           \
    X(CustomRenderTexture, get_updateMode)                                                                             \
    X(CustomRenderTexture, set_updateMode)                                                                             \
    X(CustomRenderTexture, get_initializationMode)                                                                     \
    X(CustomRenderTexture, set_initializationMode)                                                                     \
    X(CustomRenderTexture, get_updateZoneSpace)                                                                        \
    X(CustomRenderTexture, set_updateZoneSpace)                                                                        \
    X(CustomRenderTexture, get_shaderPass)                                                                             \
    X(CustomRenderTexture, set_shaderPass)                                                                             \
    X(CustomRenderTexture, get_cubemapFaceMask)                                                                        \
    X(CustomRenderTexture, set_cubemapFaceMask)                                                                        \
    X(CustomRenderTexture, get_doubleBuffered)                                                                         \
    X(CustomRenderTexture, set_doubleBuffered)                                                                         \
    X(CustomRenderTexture, get_wrapUpdateZones)                                                                        \
    X(CustomRenderTexture, set_wrapUpdateZones)

// The Texture2D row for GetPixels becomes the text SorviEngine.Texture2D::GetPixels. The trailing
// comma is part of the macro so that the rows can stand side by side before the closing nullptr.
#define SORVI_TEXTURE_BINDING_NAME(klass, method) "SorviEngine." #klass "::" #method,
// The same row becomes the address of Texture2D_GetPixels. The cast to a plain pointer removes the
// parameter types, so a changed signature here is not caught by the compiler and has to be matched
// in the script's declaration by hand.
#define SORVI_TEXTURE_BINDING_FUNCTION(klass, method) reinterpret_cast<const void*>(&klass##_##method),
// The entries are paired by index. Since both arrays are expanded from the same list, a row added,
// moved or removed changes them alike, and the nullptr at the end marks where each stops.
const char* const kBindingNames[] = {SORVI_TEXTURE_BINDINGS(SORVI_TEXTURE_BINDING_NAME) nullptr};
const void* const kBindingFunctions[] = {SORVI_TEXTURE_BINDINGS(SORVI_TEXTURE_BINDING_FUNCTION) nullptr};
#undef SORVI_TEXTURE_BINDING_FUNCTION
#undef SORVI_TEXTURE_BINDING_NAME

} // namespace

// The bindings and both arrays are local to this file, so this function is how they are handed to
// the registration code. The arrays have static storage and remain valid after it returns.
void ProvideTextureBindings()
{
    ProvideCoreBindingFunctions(kBindingNames, kBindingFunctions);
}
