/*
 * Draws textured screen rectangles with the shared GUI material or one the caller supplies. There
 * are two paths: DrawGUITexture and its wrappers fill a dynamic geometry chunk with a quad or a
 * nine-slice grid, while DrawGUITextureFitted and DrawGUITextureQuad send four corners in
 * immediate mode. The shared material is created on demand, found again through a weak reference
 * and dropped by ForgetGUITextureMaterial. Its texture slot is shared state, so it is set right
 * before each use. The two paths differ in vertical direction: the first puts the smallest v at
 * the rectangle's y + height, the second at its y.
 */
#include "Runtime/Rendering/ScreenGUI/GUITextureDrawing.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/GfxDevice/Core/DynamicGeometryBuffer.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceImmediate.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Rendering/Image/ColorSpaceConversion.h"
#include "Runtime/Rendering/Camera/DeviceScopes.h"
#include "Runtime/Rendering/Sprites/SpriteVertex.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/ScriptMapper.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"
#include "Runtime/Rendering/Textures/Texture.h"

namespace
{
constexpr GraphicsApiKind kGfxApiMetal = 16;
constexpr uint32_t kGUITextureHideFlags = 61;
constexpr int kLightmapUsageMode = 6;

PPtr<Material> s_GUITextureMaterial;
Shader* s_GUITextureShader = nullptr;

FastPropertyName MainTexName()
{
    static FastPropertyName name;
    // The comma expression runs Init once, as part of initialising a static, and yields true;
    // later calls only copy the finished name.
    [[maybe_unused]] static const bool named = (name.Init("_MainTex"), true);
    return name;
}
} // namespace

// The nine cells of a four by four vertex grid, two triangles each.
const uint16_t* GUINineSliceIndexTable()
{
    // Built on first use and kept for the life of the process, so the returned pointer stays
    // valid.
    static const auto table = []
    {
        std::array<uint16_t, 54> t{};
        size_t i = 0;
        for (uint16_t row = 0; row < 3; ++row)
            for (uint16_t column = 0; column < 3; ++column)
            {
                // The lower left vertex of the cell in a grid four vertices wide. Row 1, column 2
                // gives base 6 and the triangles 6, 10, 7 and 7, 10, 11; the last cell has base 10
                // and reaches index 15.
                const uint16_t base = uint16_t(4 * row + column);
                for (uint16_t k : {base, uint16_t(base + 4), uint16_t(base + 1), uint16_t(base + 1), uint16_t(base + 4),
                                   uint16_t(base + 5)})
                    t[i++] = k;
            }
        return t;
    }();
    return table.data();
}

namespace
{
// Writes the screen-rectangle geometry into the chunk; answers the vertex and
// index counts.
void BuildScreenRectGeometry(const Texture& texture, const Rectf& s, const Rectf& r, int l, int rt, int t, int b,
                             float borderScale, ColorRGBA32 c, SpriteVertex* vertices, uint16_t* indices,
                             int32_t& vertexCount, int32_t& indexCount)
{
    const Vector2f texel = texture.GetTexelSize();
    // The share of the texture that holds real data. If a texel is 1/128 wide and the data is 100
    // wide, fu is 0.78125, and source coordinates from 0 to 1 are squeezed into that part.
    const float fu = float(texture.GetDataWidth()) * texel.x;
    const float fv = float(texture.GetDataHeight()) * texel.y;
    // Scales only how much texture a border covers, not its size on screen: with borderScale 2, a
    // border of 10 pixels shows 20 texels.
    const float kx = texel.x * borderScale;
    const float ky = texel.y * borderScale;
    const float x0 = std::floor(s.x + 0.5f);
    const float x1 = std::floor(s.x + s.width + 0.5f);
    const float y0 = std::floor(s.y + 0.5f);
    const float y1 = std::floor(s.y + s.height + 0.5f);
    const float uMin = r.x * fu;
    const float uMax = (r.x + r.width) * fu;
    const float vMin = r.y * fv;
    const float vMax = (r.y + r.height) * fv;
    // Without borders a single quad gives the same picture as the grid, with 4 vertices and 6
    // indices instead of 16 and 54.
    if (l == 0 && rt == 0 && t == 0 && b == 0)
    {
        // The smallest v goes with y1. A caller that passes a negative height makes y1 the smaller
        // y and so flips the image.
        vertices[0] = {x0, y1, 0.0f, c, uMin, vMin};
        vertices[1] = {x1, y1, 0.0f, c, uMax, vMin};
        vertices[2] = {x0, y0, 0.0f, c, uMin, vMax};
        vertices[3] = {x1, y0, 0.0f, c, uMax, vMax};
        const uint16_t quad[6] = {0, 2, 1, 1, 2, 3};
        std::copy(quad, quad + 6, indices);
        vertexCount = 4;
        indexCount = 6;
        return;
    }
    const float xs[4] = {x0, x0 + float(l), x1 - float(rt), x1};
    const float us[4] = {uMin, uMin + float(l) * kx, uMax - float(rt) * kx, uMax};
    // Rows run from y1 to y0, so the bottom border is measured from y1 and the top border from y0.
    // Keep this in the same order as vs, or the borders pick up the wrong strips of the texture.
    const float ys[4] = {y1, y1 - float(b), y0 + float(t), y0};
    const float vs[4] = {vMin, vMin + float(b) * ky, vMax - float(t) * ky, vMax};
    for (int k = 0; k < 16; ++k)
        vertices[k] = {xs[k % 4], ys[k / 4], 0.0f, c, us[k % 4], vs[k / 4]};
    std::copy(GUINineSliceIndexTable(), GUINineSliceIndexTable() + 54, indices);
    vertexCount = 16;
    indexCount = 54;
}
} // namespace

SORVI_DEFINE_SEAM(GUITexturePassSeam, GUITexturePassInterface, NullGUITexturePassInterface, Rendering, kRequired)

// "_MainTex" and its scale: a non-power-of-two 2D texture the device pads
// draws only its data's part.
void SetMainTextureWithScale(Material& material, Texture& texture)
{
    const FastPropertyName mainTex = MainTexName();
    material.SetTexture(mainTex, &texture);
    Vector2f scale(1.0f, 1.0f);
    const int width = texture.GetDataWidth();
    const int height = texture.GetDataHeight();
    // A power of two has a single bit set: 64 & 63 is 0, while 96 & 95 is 64. Zero and negative
    // values do not count.
    const auto isPowerOfTwo = [](int v) { return v > 0 && (v & (v - 1)) == 0; };
    if (texture.GetDimension() == kTexDim2D && (!isPowerOfTwo(width) || !isPowerOfTwo(height)) &&
        !texture.IsNonPowerOfTwoUsable() && texture.GetUsageMode() != kLightmapUsageMode)
    {
        // The limit shifts both sizes alike, so the ratio is that of the mip level in use. Data
        // 100 on a device size of 128 with m = 1 gives 50 / 64 = 0.78125.
        const int m = texture.HasMipMap() ? Texture::GetMasterTextureLimit() : 0;
        const auto axis = [m](int data, int device)
        {
            const int shifted = device >> m;
            // A small device size can shift down to 0, as 1 >> 1 does; scale 1 then stands in for
            // a division by zero.
            return shifted < 1 ? 1.0f : float(data >> m) / float(shifted);
        };
        scale = Vector2f(axis(width, texture.GetGLWidth()), axis(height, texture.GetGLHeight()));
    }
    // Written even when the scale is 1, since the material may still hold the scale of the texture
    // drawn before.
    material.SetTextureScaleAndOffset(mainTex, scale, Vector2f(0.0f, 0.0f));
}
void EnsureGUITextureMaterial()
{
    // Made again only when the kept material was destroyed.
    if (s_GUITextureMaterial.Resolve() != nullptr)
        return;
    // Reached on every call until a material resolves. Without a mapper the shader passed to
    // CreateMaterial is null, so callers check the resolved material before they use it.
    ScriptMapper* mapper = GetScriptMapper();
    s_GUITextureShader = mapper != nullptr ? mapper->FindShader("Hidden/Internal-GUITexture") : nullptr;
    s_GUITextureMaterial = PPtr<Material>(Material::CreateMaterial(s_GUITextureShader, kGUITextureHideFlags));
}

// Clears the reference and the shader pointer but does not destroy the material itself. The next
// EnsureGUITextureMaterial then looks up the shader and creates another.
void ForgetGUITextureMaterial()
{
    s_GUITextureMaterial = PPtr<Material>();
    s_GUITextureShader = nullptr;
}

Material* GetGUITextureMaterial()
{
    EnsureGUITextureMaterial();
    return s_GUITextureMaterial.Resolve();
}

// Returns the channels of pass 0 for the caller's vertex setup, or -1 when the material or the
// global shader state is not there. It sets the texture without touching its scale.
int32_t BindGUITextureMaterialPass(Texture* texture)
{
    Material* material = GetGUITextureMaterial();
    ShaderGlobalState* global = GetShaderGlobalState();
    if (material == nullptr || global == nullptr)
        return -1;
    material->SetTexture(MainTexName(), texture);
    return material->SetPass(0, *global);
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int leftBorder, int rightBorder,
                    int topBorder, int bottomBorder, float borderScale, ColorRGBA32 color, Material* material, int pass)
{
    EnsureGUITextureMaterial();
    Material* guiMaterial = s_GUITextureMaterial.Resolve();
    if (texture == nullptr)
    {
        ErrorString("DrawGUITexture: texture is null");
        return;
    }
    // Done on the local copy of the colour, before the vertices are written.
    if (GetGraphicsCaps().needsToSwizzleVertexColors)
        std::swap(color.r, color.b);
    GfxDevice* device = GetGfxDevice();
    DynamicGeometryBuffer* buffer = device != nullptr ? device->GetDynamicGeometryBuffer() : nullptr;
    DynamicGeometryChunkHandle chunk;
    // Reserves room for the larger case, the nine-slice; the release below reports what was really
    // used.
    if (buffer == nullptr || !buffer->GetChunk(int32_t(sizeof(SpriteVertex)), 16, 54, kTopologyTriangles, &chunk))
        return;
    int32_t vertexCount = 0;
    int32_t indexCount = 0;
    BuildScreenRectGeometry(*texture, screenRect, sourceRect, leftBorder, rightBorder, topBorder, bottomBorder,
                            borderScale, color, static_cast<SpriteVertex*>(chunk.vertexData),
                            static_cast<uint16_t*>(chunk.indexData), vertexCount, indexCount);
    // Released before the checks that can still return, so the reservation is closed even if
    // nothing is drawn.
    buffer->ReleaseChunk(chunk, vertexCount, indexCount);

    // The caller's material takes precedence; its main texture and scale are overwritten below and
    // stay that way after the draw.
    Material* drawn = material != nullptr ? material : guiMaterial;
    if (drawn == nullptr)
        return;
    drawn->BuildProperties();
    SetMainTextureWithScale(*drawn, *texture);
    const int passCount = drawn->GetPassCount();
    // Only too large a pass is an error. A negative one is let through and means every pass.
    if (pass >= passCount)
    {
        ErrorString(FormatString("Invalid pass number (%d) for Graphics.DrawTexture. Material=%s, npasses=%d", pass,
                                 drawn->GetName(), passCount));
        return;
    }
    ShaderGlobalState* global = GetShaderGlobalState();
    if (global == nullptr)
        return;
    for (int i = 0; i < passCount; ++i)
    {
        // With three passes, pass = 1 draws only the second, and pass = -1 draws all three.
        if (pass >= 0 && pass != i)
            continue;
        const int channels = drawn->SetPass(i, *global, 0);
        if (channels < 0)
            continue;
        VertexDeclaration* declaration = GetDynamicVertexDeclaration(*device, SpriteVertexLayout(), uint32_t(channels));
        buffer->DrawChunk(chunk, uint32_t(channels), kSpriteVertexChannels, declaration, nullptr, 0);
    }
}

void DrawGUITextureSimple(const Rectf& screenRect, Texture* texture, ColorRGBA32 color, Material* material, int pass)
{
    // The whole texture as one quad. With zero borders the border scale has no effect.
    DrawGUITexture(screenRect, texture, Rectf(0.0f, 0.0f, 1.0f, 1.0f), 0, 0, 0, 0, 1.0f, color, material, pass);
}

void DrawGUITextureInPixels(const Rectf& screenRect, Texture& texture, ColorRGBA32 color)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    // The pixel projection replaces the device matrices, so they are saved first and restored
    // after the draw for whatever follows.
    SavedDeviceMatrices saved;
    saved.Save(*device);
    LoadPixelProjection(*device);
    // The null material selects the shared GUI material, of which only pass 0 is drawn.
    DrawGUITextureSimple(screenRect, &texture, color, nullptr, 0);
    saved.Restore();
}

void DrawGUITextureBordered(const Rectf& screenRect, Texture* texture, int leftBorder, int rightBorder, int topBorder,
                            int bottomBorder, ColorRGBA32 color, Material* material, int pass)
{
    // A border scale of 1 makes each border pixel on screen cover one texel.
    DrawGUITexture(screenRect, texture, Rectf(0.0f, 0.0f, 1.0f, 1.0f), leftBorder, rightBorder, topBorder, bottomBorder,
                   1.0f, color, material, pass);
}

void DrawGUITextureQuad(const Rectf& textureRect, const Rectf& screenRect, float depth, Texture* texture,
                        const ColorRGBA& color)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    // The pass is bound first because its channels are needed to begin the immediate geometry, and
    // a failed bind must return before anything is begun.
    const int32_t channels = GUITexturePassSeam()->BindPass(texture);
    if (channels < 0)
    {
        ErrorString("GUI texture drawing has no GUI-texture material pass to bind");
        return;
    }
    device->ImmediateBegin(kTopologyQuads, channels);
    // Halved so that a full white of 1 becomes 0.5, the same neutral value GUITexture uses as its
    // default colour.
    device->ImmediateColor(color.r * 0.5f, color.g * 0.5f, color.b * 0.5f, color.a * 0.5f);
    const float cx = screenRect.x + screenRect.width * 0.5f;
    const float cy = screenRect.y + screenRect.height * 0.5f;
    const float hw = screenRect.width * 0.5f;
    const float hh = screenRect.height * 0.5f;
    const float u = textureRect.x;
    const float v = textureRect.y;
    const float uw = textureRect.width;
    const float vh = textureRect.height;
    // Each row is u, v, x, y. The corners go round the rectangle's outline, as a quad needs;
    // swapping two of them would make it cross itself. Here v grows along with y.
    const float corners[4][4] = {{u, v, cx - hw, cy - hh},
                                 {u, v + vh, cx - hw, cy + hh},
                                 {u + uw, v + vh, cx + hw, cy + hh},
                                 {u + uw, v, cx + hw, cy - hh}};
    for (const float* c : corners)
    {
        // The texture coordinate comes before the position, because emitting a vertex takes the
        // coordinate current at that moment.
        device->ImmediateTexCoordAll(c[0], c[1], 0.0f);
        device->ImmediateVertex(c[2], c[3], depth);
    }
    device->ImmediateEnd();
}

void DrawGUITextureFitted(const Rectf& screenRect, const ColorRGBA& color, const Rectf& textureRect, float aspect,
                          Texture* texture, float depth)
{
    Rectf fitted = screenRect;
    // An aspect of 0 or less skips the fitting and stretches the image over the whole rectangle,
    // which also avoids dividing by zero.
    if (aspect > 0.0f)
    {
        // Shrinks the side that is too long and centres the result. In a 400 by 200 rectangle,
        // aspect 1 gives a width of 200 with x moved by 100, and aspect 4 gives a height of 100
        // with y moved by 50.
        if (screenRect.width > screenRect.height * aspect)
            fitted.width = screenRect.height * aspect;
        else
            fitted.height = screenRect.width / aspect;
        fitted.x = screenRect.x + (screenRect.width - fitted.width) * 0.5f;
        fitted.y = screenRect.y + (screenRect.height - fitted.height) * 0.5f;
    }
    ColorRGBA drawn = color;
    GfxDevice* device = GetGfxDevice();
    // Without a device no colour conversion takes place, and DrawGUITextureQuad then returns
    // without drawing.
    const GraphicsApiKind api = device != nullptr ? device->GetRenderer() : kGfxApiNone;
    if (GetActiveColorSpace() == 1 && (api == kGfxApiMetal || api == kGfxApiVulkan))
    {
        // Converted here, before DrawGUITextureQuad halves the colour; the curve is not linear, so
        // the other order would give a different shade. Alpha is not a colour value and stays
        // unconverted.
        drawn.r = GammaToLinearSpace(color.r);
        drawn.g = GammaToLinearSpace(color.g);
        drawn.b = GammaToLinearSpace(color.b);
    }
    DrawGUITextureQuad(textureRect, fitted, depth, texture, drawn);
}
