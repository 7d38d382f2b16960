// The native side of the Sprite script class: creation from a texture, the
// rectangles and packing state, the sprite mesh and overriding it.
#include <cmath>
#include <cstring>

#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Mono/Bindings/NativeObjectOrRaise.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/RenderingInstalls.h"
#include "Runtime/Rendering/Sprites/Sprite.h"
#include "Runtime/Rendering/Sprites/SpriteRenderData.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/Shell/Startup/ScriptBindingRegistration.h"

namespace
{
// Channel numbers handed to the mesh's vertex data in ChannelAsVector2. They have to match the
// order of its channel table, or scripts would receive another channel's floats.
constexpr int kPositionChannel = 0;
constexpr int kFirstUVChannel = 3;

// The common entry of the accessors here. The result is tested for null in each of them, because
// they go on running after the lookup fails and have to return a neutral value.
Sprite* SpriteOf(ScriptingObjectPtr self)
{
    return NativeObjectOrRaise<Sprite>(self);
}

// A rectangle that lies inside the texture with finite, non-negative values.
bool RectFits(const Rectf& rect, const Texture2D& texture)
{
    // The finite test is needed beside the sign test: NaN < 0 is false, so a NaN would pass the
    // sign test alone. Zero width or height is accepted.
    const float values[4] = {rect.x, rect.y, rect.width, rect.height};
    for (float value : values)
        if (!std::isfinite(value) || value < 0.0f)
            return false;
    // The far edges may touch the border of the texture: on a 64 texel wide texture x = 32 with
    // width 32 gives 64 <= 64 and fits, while x = 33 does not.
    return rect.x + rect.width <= float(texture.GetDataWidth()) &&
           rect.y + rect.height <= float(texture.GetDataHeight());
}

// Checks run before anything is allocated, so a refused call leaves no half-made sprite behind. A
// missing texture gives null quietly, while a bad rectangle or scale raises an argument exception.
ScriptingObjectPtr Sprite_INTERNAL_CALL_Create(ScriptingObjectPtr textureObject, const Rectf* rect,
                                               const Vector2f* pivot, float pixelsPerUnit, uint32_t extrude,
                                               int32_t meshType, const Vector4f* border)
{
    Texture2D* texture = ObjectCast<Texture2D>(ScriptingObjectGetNativeObject(textureObject));
    if (texture == nullptr)
        return nullptr;
    if (!RectFits(*rect, *texture))
    {
        RaiseArgumentException("Could not create sprite (%f, %f, %f, %f) from a %dx%d texture.", rect->x, rect->y,
                               rect->width, rect->height, texture->GetDataWidth(), texture->GetDataHeight());
        return nullptr;
    }
    // Zero is refused along with negative values, since the scale is used as a divisor when pixels
    // are turned into local units.
    if (pixelsPerUnit <= 0.0f)
    {
        RaiseArgumentException("PixelToUnits must be set to a positive non-zero value.");
        return nullptr;
    }
    Sprite* sprite = Object::Produce<Sprite>();
    if (sprite == nullptr)
        return nullptr;
    // The fields are filled in before the sprite is announced as created, so OnCreatedOrLoaded
    // sees the final texture, rectangle and border. The script wrapper is made last.
    sprite->Initialize(texture, *rect, *pivot, pixelsPerUnit, extrude, meshType, *border, -1.0f, false, nullptr);
    sprite->OnCreatedOrLoaded(kAwakeModeCloned);
    return GetScriptingWrapper(sprite);
}

void Sprite_INTERNAL_get_bounds(ScriptingObjectPtr self, AABB* bounds)
{
    // When the lookup fails the output is left untouched, as in the other accessors that write
    // through a pointer.
    if (Sprite* sprite = SpriteOf(self))
        *bounds = sprite->GetBounds();
}

void Sprite_INTERNAL_get_rect(ScriptingObjectPtr self, Rectf* rect)
{
    if (Sprite* sprite = SpriteOf(self))
        *rect = sprite->GetRect();
}

float Sprite_get_pixelsPerUnit(ScriptingObjectPtr self)
{
    Sprite* sprite = SpriteOf(self);
    return sprite != nullptr ? sprite->GetPixelsToUnits() : 0.0f;
}

ScriptingObjectPtr Sprite_get_texture(ScriptingObjectPtr self)
{
    Sprite* sprite = SpriteOf(self);
    return sprite != nullptr ? GetScriptingWrapper(sprite->GetRenderData().texture.Resolve()) : nullptr;
}

ScriptingObjectPtr Sprite_get_associatedAlphaSplitTexture(ScriptingObjectPtr self)
{
    Sprite* sprite = SpriteOf(self);
    return sprite != nullptr ? GetScriptingWrapper(sprite->GetRenderData().alphaTexture.Resolve()) : nullptr;
}

// Takes a reference, so callers rule out null first. In Sprite_get_packed the order of the &&
// operands does that.
uint32_t SettingsOf(const Sprite& sprite)
{
    return sprite.GetRenderData().settingsRaw;
}

bool Sprite_get_packed(ScriptingObjectPtr self)
{
    Sprite* sprite = SpriteOf(self);
    return sprite != nullptr && (SettingsOf(*sprite) & kSpritePackedBit) != 0;
}

// The packing fields exist only for a packed sprite.
Sprite* PackedSprite(ScriptingObjectPtr self)
{
    // Returns the sprite only when its packed bit is set. Null means the lookup failed or the
    // exception here was raised, and the two callers then return 0, which is also a valid mode and
    // rotation.
    Sprite* sprite = SpriteOf(self);
    if (sprite == nullptr || (SettingsOf(*sprite) & kSpritePackedBit) != 0)
        return sprite;
    RaiseSorviException("Sprite is not packed.");
    return nullptr;
}

int32_t Sprite_get_packingMode(ScriptingObjectPtr self)
{
    Sprite* sprite = PackedSprite(self);
    // The mode is bit 1 of the settings, so the shift gives 0 for tight and 1 for rectangle
    // packing. Settings of 3 (packed, rectangle) give (3 & 2) >> 1 = 1.
    return sprite != nullptr ? int32_t((SettingsOf(*sprite) & kSpritePackingModeBit) >> 1) : 0;
}

int32_t Sprite_get_packingRotation(ScriptingObjectPtr self)
{
    Sprite* sprite = PackedSprite(self);
    // The rotation is the four bits above the mode bit. Settings of 0x13 give (0x13 & 0x3C) >> 2 =
    // 4, the quarter turn.
    return sprite != nullptr ? sprite->GetRenderData().GetPackingRotation() : 0;
}

// A tightly packed sprite has no rectangle in its texture.
Sprite* RectanglePackedSprite(ScriptingObjectPtr self, const char* what)
{
    Sprite* sprite = SpriteOf(self);
    if (sprite == nullptr)
        return nullptr;
    const uint32_t settings = SettingsOf(*sprite);
    // Only packed and tight together are refused. Settings of 0 (not packed) and 3 (packed as a
    // rectangle) pass, while 1 raises with the caller's property name in the message.
    if ((settings & kSpritePackedBit) != 0 && (settings & kSpritePackingModeBit) == 0)
    {
        RaiseSorviException("Sprite is not rectangle-packed. %s is invalid.", what);
        return nullptr;
    }
    return sprite;
}

void Sprite_INTERNAL_get_textureRect(ScriptingObjectPtr self, Rectf* rect)
{
    if (Sprite* sprite = RectanglePackedSprite(self, "TextureRect"))
        *rect = sprite->GetRenderData().textureRect;
}

void Sprite_Internal_GetTextureRectOffset(ScriptingObjectPtr self, Vector2f* offset)
{
    if (Sprite* sprite = RectanglePackedSprite(self, "TextureRectOffset"))
        *offset = sprite->GetRenderData().textureRectOffset;
}

void Sprite_Internal_GetPivot(ScriptingObjectPtr self, Vector2f* pivot)
{
    // The stored pivot is a fraction of the rectangle and scripts get it in pixels: (0.5, 0) on a
    // 100 by 50 rectangle becomes (50, 0).
    if (Sprite* sprite = SpriteOf(self))
        *pivot =
            Vector2f(sprite->GetPivot().x * sprite->GetRect().width, sprite->GetPivot().y * sprite->GetRect().height);
}

void Sprite_INTERNAL_get_border(ScriptingObjectPtr self, Vector4f* border)
{
    if (Sprite* sprite = SpriteOf(self))
        *border = sprite->GetBorder();
}

// The sprite's mesh, held for the call.
class HeldSpriteMesh
{
public:
    // The extra reference keeps the block alive and unchanged while it is read, since a writer
    // copies a shared block before changing it.
    explicit HeldSpriteMesh(const Sprite& sprite) : m_Mesh(sprite.GetRenderData().AcquireMeshData()) {}
    ~HeldSpriteMesh()
    {
        if (m_Mesh != nullptr)
            m_Mesh->Release();
    }
    // Copying is disabled because two holders of one acquired reference would both release it.
    HeldSpriteMesh(const HeldSpriteMesh&) = delete;
    HeldSpriteMesh& operator=(const HeldSpriteMesh&) = delete;
    const MeshSharedState* Get() const { return m_Mesh; }

private:
    MeshSharedState* m_Mesh;
};

// Two floats a vertex read from a channel.
ScriptingArrayPtr ChannelAsVector2(const MeshSharedState* mesh, int channel)
{
    // A sprite without mesh data counts as zero vertices, so scripts get an empty array and not
    // null.
    const uint32_t count = mesh != nullptr ? mesh->vertexData.GetVertexCount() : 0;
    ScriptingArrayPtr array =
        ScriptingArrayNew(GetScriptingClassByName("SorviEngine.dll", "SorviEngine", "Vector2"), count);
    // The channel is looked up only when there are vertices. If it is absent, the array is still
    // returned at its full length, with no element written here.
    const uint8_t* source = count > 0 ? mesh->vertexData.GetChannelPointer(channel) : nullptr;
    if (array == nullptr || source == nullptr)
        return array;
    // The stride is the distance in bytes between two vertices, which may be larger than two
    // floats. Positions have a third component, and stepping by the stride skips it.
    const uint32_t stride = mesh->vertexData.GetChannelStride(channel);
    Vector2f* out = static_cast<Vector2f*>(ScriptingArrayElementPtr(array, 0, sizeof(Vector2f)));
    for (uint32_t i = 0; i < count; ++i)
    {
        const float* values = reinterpret_cast<const float*>(source + size_t(i) * stride);
        out[i] = Vector2f(values[0], values[1]);
    }
    return array;
}

ScriptingArrayPtr Sprite_get_vertices(ScriptingObjectPtr self)
{
    Sprite* sprite = SpriteOf(self);
    if (sprite == nullptr)
        return nullptr;
    const HeldSpriteMesh mesh(*sprite);
    return ChannelAsVector2(mesh.Get(), kPositionChannel);
}

ScriptingArrayPtr Sprite_get_uv(ScriptingObjectPtr self)
{
    Sprite* sprite = SpriteOf(self);
    if (sprite == nullptr)
        return nullptr;
    // Texture coordinates are brought up to date before the mesh is held. With the order reversed
    // the held reference would make the block shared, the new coordinates would go into a copy,
    // and the old ones would be returned.
    sprite->GetRenderData().GenerateUVs(false);
    const HeldSpriteMesh mesh(*sprite);
    return ChannelAsVector2(mesh.Get(), kFirstUVChannel);
}

ScriptingArrayPtr Sprite_get_triangles(ScriptingObjectPtr self)
{
    Sprite* sprite = SpriteOf(self);
    if (sprite == nullptr)
        return nullptr;
    const HeldSpriteMesh mesh(*sprite);
    // The buffer's size is in bytes and an index takes two, so 12 bytes are 6 indices, or two
    // triangles.
    const size_t count = mesh.Get() != nullptr ? mesh.Get()->indexBuffer.Size() / sizeof(uint16_t) : 0;
    ScriptingClassCache* cache = GetScriptingClassCache();
    ScriptingArrayPtr array = ScriptingArrayNew(cache != nullptr ? cache->UInt16 : nullptr, count);
    // An empty array has no first element to take the address of, so the copy is skipped for a
    // count of zero.
    if (array != nullptr && count > 0)
        memcpy(ScriptingArrayElementPtr(array, 0, sizeof(uint16_t)), mesh.Get()->indexBuffer.Data(),
               count * sizeof(uint16_t));
    return array;
}

void Sprite_OverrideGeometry(ScriptingObjectPtr self, ScriptingArrayPtr vertices, ScriptingArrayPtr triangles)
{
    Sprite* sprite = SpriteOf(self);
    if (sprite == nullptr)
        return;
    // A full-rect sprite keeps its quad, so only a sprite with the tight mesh bit takes script
    // geometry. The refusal is logged as an error with the sprite's name and raises no exception.
    if ((SettingsOf(*sprite) & kSpriteTightMeshBit) == 0)
    {
        ErrorString(FormatString("Not allowed to override geometry on sprite '%s'", sprite->GetName()));
        return;
    }
    // A null array and an empty one are treated alike: both are passed on as a null pointer with a
    // count of zero.
    const uint32_t vertexCount = vertices != nullptr ? uint32_t(ScriptingArrayLength(vertices)) : 0;
    const uint32_t indexCount = triangles != nullptr ? uint32_t(ScriptingArrayLength(triangles)) : 0;
    // The arrays' own storage is passed directly, which relies on script elements having the
    // layout of Vector2f and uint16_t.
    sprite->OverrideGeometry(
        vertexCount > 0 ? static_cast<const Vector2f*>(ScriptingArrayElementPtr(vertices, 0, sizeof(Vector2f)))
                        : nullptr,
        vertexCount,
        indexCount > 0 ? static_cast<const uint16_t*>(ScriptingArrayElementPtr(triangles, 0, sizeof(uint16_t)))
                       : nullptr,
        indexCount);
}

// The single list of bound methods. Both tables below are expanded from it, so a name and its
// function share an index. A new binding needs a function with the Sprite_ prefix and one entry
// here.
#define SORVI_SPRITE_BINDINGS(X)                                                                                       \
    X(INTERNAL_CALL_Create)                                                                                            \
    X(INTERNAL_get_bounds)                                                                                             \
    X(INTERNAL_get_rect)                                                                                               \
    X(get_pixelsPerUnit)                                                                                               \
    X(get_texture)                                                                                                     \
    X(get_associatedAlphaSplitTexture)                                                                                 \
    X(get_packed)                                                                                                      \
    X(get_packingMode)                                                                                                 \
    X(get_packingRotation)                                                                                             \
    X(INTERNAL_get_textureRect)                                                                                        \
    X(Internal_GetTextureRectOffset)                                                                                   \
    X(Internal_GetPivot)                                                                                               \
    X(INTERNAL_get_border)                                                                                             \
    X(get_vertices)                                                                                                    \
    X(get_uv)                                                                                                          \
    X(get_triangles)                                                                                                   \
    X(OverrideGeometry)

// For the entry get_uv this yields the class-qualified method name ending in get_uv, and the macro
// after it yields the address of Sprite_get_uv. A list entry without a matching function fails to
// compile.
#define SORVI_SPRITE_NAME(method) "SorviEngine.Sprite::" #method,
#define SORVI_SPRITE_FUNCTION(method) reinterpret_cast<const void*>(&Sprite_##method),
// Each expanded entry ends in a comma, and the closing null marks the end of the table, so no
// count has to be passed along.
const char* const kBindingNames[] = {SORVI_SPRITE_BINDINGS(SORVI_SPRITE_NAME) nullptr};
const void* const kBindingFunctions[] = {SORVI_SPRITE_BINDINGS(SORVI_SPRITE_FUNCTION) nullptr};
#undef SORVI_SPRITE_FUNCTION
#undef SORVI_SPRITE_NAME
} // namespace

void ProvideSpriteBindings()
{
    ProvideCoreBindingFunctions(kBindingNames, kBindingFunctions);
}
