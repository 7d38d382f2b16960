/*
 * Serves the GUI's text requests (measuring, drawing, cursor lookup) from the generated-text
 * cache. Each request that needs a layout passes through Generate, which resolves the font and
 * builds the cache key, so measuring, drawing and cursor queries for equal requests work on the
 * same layout. The target rectangle is not part of the key; it is applied afterwards to the
 * generated text. InstallGUITextLayer has to run before the GUI can reach this code through the
 * seam.
 */
#include "Runtime/UserInterface/Text/GUITextLayer.h"

#include <cmath>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/IMGUI/GUIResources.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Rendering/Camera/DeviceScopes.h"
#include "Runtime/Rendering/Mesh/DrawRoutines.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"
#include "Runtime/UserInterface/Text/Font.h"
#include "Runtime/UserInterface/Text/GeneratedTextCache.h"

namespace
{
// Clamps before scaling, so values outside 0..1 cannot wrap round in the byte. 0.5 gives 127.5 +
// 0.5 = 128, and 1 gives 255.5, cut to 255. A NaN becomes 0, because fmax returns its other
// argument.
uint8_t ToByte(float v)
{
    return uint8_t(std::floor(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f + 0.5f));
}

// Holds no data of its own, so one instance can serve all requests. The queries that return bool
// write their outputs only on success.
class GUITextLayer final : public GUITextInterface
{
public:
    bool MeasureText(const GUITextRequest& request, Vector2f& size) override
    {
        GeneratedText* text = Generate(request);
        if (text == nullptr)
            return false;
        size = Vector2f(text->GetWidth(), text->GetHeight());
        return true;
    }

    // Reports the font's own values; a size set in a text request does not enter into them.
    bool GetFontMetrics(int32_t font, float& lineSpacing, int32_t& fontSize) override
    {
        Font* resolved = ObjectCast<Font>(ResolvePPtr(font));
        if (resolved == nullptr)
            return false;
        lineSpacing = resolved->GetLineSpacing();
        fontSize = resolved->GetFontSize();
        return true;
    }

    // Returns an instance ID, the form in which requests name their font, or 0 when there is no
    // default font.
    int32_t GetBuiltinFont() override
    {
        Font* font = GetDefaultFont();
        if (font == nullptr)
            LogString("Couldn't load default font or font material!");
        return font != nullptr ? font->GetInstanceID() : 0;
    }

    // The text's mesh in the GUI's clip-text material (white, the font's
    // texture), moved to the rect's anchored offset; the colour is in the
    // vertices.
    void DrawText(const GUITextRequest& request, const Rectf& rect) override
    {
        GfxDevice* device = GetGfxDevice();
        Font* font = ObjectCast<Font>(ResolvePPtr(request.font));
        Material* material = font != nullptr ? GetGUIClipTextMaterial(font->GetTexture()) : nullptr;
        ShaderGlobalState* context = GetShaderGlobalState();
        // The text is generated only once device, material and shader state are known to exist, so
        // nothing is laid out that could not be drawn.
        GeneratedText* text =
            device != nullptr && material != nullptr && context != nullptr ? Generate(request) : nullptr;
        Mesh* mesh = text != nullptr ? text->GetMesh() : nullptr;
        if (mesh == nullptr || mesh->GetTotalPrimitiveCount() == 0)
            return;
        SavedDeviceMatrices saved;
        saved.Save(*device);
        // Anchoring happens at draw time, so a text that moves to another rectangle keeps its key
        // and its mesh.
        const Vector2f offset = text->GetAnchoredOffset(rect);
        Matrix4x4f view;
        view.SetTranslate(Vector3f(offset.x, offset.y, 0.0f));
        device->SetViewMatrix(&view);
        Matrix4x4f identity;
        identity.SetIdentity();
        // The view matrix already holds the whole placement; a world matrix left by an earlier
        // draw would move the text again. The projection is not set here, so the one in force
        // applies.
        device->SetWorldMatrix(&identity);
        for (int pass = 0; pass < material->GetPassCount(); ++pass)
            if (material->SetPass(pass, *context) >= 0)
                for (size_t subset = 0; subset < mesh->GetSubMeshCount(); ++subset)
                    DrawMeshBuffersAndSubset(GetTextVertexFormat(), *mesh, int(subset), nullptr);
        saved.Restore();
    }

    // The index refers to the layout that Generate returns, so the request has to match the one
    // used for drawing, or the position will not fit the visible text.
    bool GetCursorPosition(const GUITextRequest& request, const Rectf& rect, int32_t index, Vector2f& position) override
    {
        GeneratedText* text = Generate(request);
        if (text == nullptr)
            return false;
        position = text->GetCursorPosition(rect, index);
        return true;
    }

    bool GetCursorIndex(const GUITextRequest& request, const Rectf& rect, const Vector2f& point,
                        int32_t& index) override
    {
        GeneratedText* text = Generate(request);
        if (text == nullptr)
            return false;
        index = text->GetCursorIndex(rect, point);
        return true;
    }

    // Asks the font directly and builds no generated text, so wrapping, anchor and rich text have
    // no influence. Lengths are in UTF-16 units, and a missing font or empty text both give 0.
    int32_t CountCharactersThatFit(int32_t font, const std::u16string& text, float width, int32_t fontSize,
                                   int32_t fontStyle) override
    {
        Font* resolved = ObjectCast<Font>(ResolvePPtr(font));
        if (resolved == nullptr || text.empty())
            return 0;
        return resolved->GetImpl().CountCharactersThatFit(reinterpret_cast<const uint16_t*>(text.data()),
                                                          int32_t(text.size()), width, fontSize, fontStyle);
    }

private:
    // Returns null for an unresolved font or a null text pointer; an empty string is passed on
    // with length 0. The key borrows the request's characters, so the request must stay alive
    // during the call.
    static GeneratedText* Generate(const GUITextRequest& request)
    {
        Font* font = ObjectCast<Font>(ResolvePPtr(request.font));
        if (font == nullptr || request.text == nullptr)
            return nullptr;
        GeneratedTextKey key;
        key.text = reinterpret_cast<const uint16_t*>(request.text->data());
        key.length = request.text->size();
        key.font = &font->GetImpl();
        key.anchor = request.anchor;
        // Alignment, tab size, line spacing and pixel correction are fixed for GUI text and cannot
        // be set by a request.
        key.alignment = 3;
        key.wrapWidth = request.wrapWidth;
        key.tabSize = 16.0f;
        key.lineSpacing = 1.0f;
        key.richText = request.richText;
        key.pixelCorrect = true;
        // The colour is part of the key because it is stored in the mesh's vertices, so the same
        // text in two colours needs two entries.
        key.color = ColorRGBA32(ToByte(request.color.r), ToByte(request.color.g), ToByte(request.color.b),
                                ToByte(request.color.a));
        key.pixelsPerUnit = request.pixelsPerPoint;
        key.fontSize = request.fontSize;
        key.fontStyle = request.fontStyle;
        return GetGeneratedText(key);
    }
};

// The seam is handed this object's address, so it has static lifetime and stays valid after the
// install call returns.
GUITextLayer s_Layer;
} // namespace

void InstallGUITextLayer()
{
    GUITextSeam().Install(&s_Layer);
}
