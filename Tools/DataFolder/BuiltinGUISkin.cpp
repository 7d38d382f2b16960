#include "Tools/DataFolder/BuiltinGUISkin.h"

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Foundation/Serialize/MemoryCaches.h"
#include "Runtime/Foundation/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Foundation/ModuleSlots/GUIStyleData.h"
#include "Runtime/Mono/Behaviours/MonoBehaviour.h"
#include "Runtime/Mono/Scripts/MonoScript.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Tools/SerializedFile/SerializedFileWriter.h"

namespace
{
// The local ids of the built-in resource table.
constexpr int64_t kSkinLocalID = 11000;
constexpr int64_t kBoxTextureLocalID = 11001;
constexpr int64_t kButtonActiveTextureLocalID = 11002;
constexpr int64_t kButtonHoverTextureLocalID = 11003;
constexpr int64_t kButtonTextureLocalID = 11006;
constexpr int64_t kToggleTextureLocalID = 11007;
constexpr int64_t kToggleOnTextureLocalID = 11008;
constexpr int64_t kWindowTextureLocalID = 11009;
constexpr int64_t kSkinScriptLocalID = 12001;
constexpr int32_t kMonoBehaviourClassID = 114;
constexpr int kTextureSize = 8;
constexpr int32_t kWrapClamp = 1;

// A toggle's check box: the left 14 x 14 texels of a 16 x 16 texture (the
// right columns clear, so that its border keeps the box at the left of the
// control), and the title bar's height of a window's background.
constexpr int kToggleSize = 16;
constexpr int kCheckBoxSize = 14;
constexpr int kWindowTextureSize = 32;
constexpr int kTitleBarHeight = 18;

// A texture of the given size whose texels the function gives (x, y from the
// bottom left).
template <class Texels>
Texture2D* AddTexture(SerializedFileWriter& writer, std::vector<Object*>& made, const char* name, int64_t localID,
                      int width, int height, Texels texels)
{
    Texture2D* texture = Object::Produce<Texture2D>();
    made.push_back(texture);
    texture->SetName(name);
    texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1, 1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            texture->SetPixel(0, x, y, texels(x, y));
    texture->SetFilterMode(0);
    texture->SetWrapMode(kWrapClamp);
    writer.MapInstanceID(texture->GetInstanceID(), localID);
    writer.AddEngineObject(*texture, localID);
    return texture;
}

ColorRGBA Grey(float value, float alpha)
{
    return ColorRGBA(value, value, value, alpha);
}

// An 8 x 8 background: a flat grey inside a one-texel darker frame.
Texture2D* AddBackground(SerializedFileWriter& writer, std::vector<Object*>& made, const char* name, int64_t localID,
                         float grey, float alpha)
{
    return AddTexture(writer, made, name, localID, kTextureSize, kTextureSize,
                      [&](int x, int y)
                      {
                          const bool frame = x == 0 || y == 0 || x == kTextureSize - 1 || y == kTextureSize - 1;
                          return Grey(frame ? grey * 0.6f : grey, alpha);
                      });
}

// A check box: a dark square in a light frame, with a light square inside
// when on.
Texture2D* AddCheckBox(SerializedFileWriter& writer, std::vector<Object*>& made, const char* name, int64_t localID,
                       bool on)
{
    return AddTexture(writer, made, name, localID, kToggleSize, kToggleSize,
                      [&](int x, int y)
                      {
                          const int top = (kToggleSize + kCheckBoxSize) / 2, bottom = top - kCheckBoxSize;
                          if (x >= kCheckBoxSize || y < bottom || y >= top)
                              return Grey(0.0f, 0.0f);
                          const bool frame = x == 0 || x == kCheckBoxSize - 1 || y == bottom || y == top - 1;
                          const bool check = on && x >= 3 && x < kCheckBoxSize - 3 && y >= bottom + 3 && y < top - 3;
                          return Grey(frame ? 0.7f : check ? 0.9f : 0.2f, 1.0f);
                      });
}

// A window's background: the body's dark grey under a lighter title bar, in
// a one-texel frame.
Texture2D* AddWindowBackground(SerializedFileWriter& writer, std::vector<Object*>& made)
{
    const int size = kWindowTextureSize;
    return AddTexture(writer, made, "window", kWindowTextureLocalID, size, size,
                      [&](int x, int y)
                      {
                          const bool frame = x == 0 || y == 0 || x == size - 1 || y == size - 1;
                          const bool title = y >= size - kTitleBarHeight;
                          return Grey(frame ? 0.1f : title ? 0.35f : 0.15f, 0.9f);
                      });
}

// A style with white text in every state.
GUIStyleData WhiteTextStyle(const char* name, int32_t alignment, RectOffset padding)
{
    GUIStyleData style;
    style.m_Name = name;
    for (GUIStyleState& state : style.states)
        state.m_TextColor = ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    style.m_Alignment = alignment;
    style.offsets[2] = padding;
    return style;
}

// The skin's styles, in the order of the GUISkin class's fields.
struct SkinStyles
{
    GUIStyleData box, button, label, toggle, window;

    template <class TF> void Transfer(TF& transfer)
    {
        transfer.Transfer(box, "box");
        transfer.Transfer(button, "button");
        transfer.Transfer(label, "label");
        transfer.Transfer(toggle, "toggle");
        transfer.Transfer(window, "window");
    }
};

struct SkinTextures
{
    const Texture2D *box, *button, *hover, *active, *toggle, *toggleOn, *window;
};

SkinStyles MakeSkinStyles(const SkinTextures& textures)
{
    const Texture2D &box = *textures.box, &button = *textures.button, &hover = *textures.hover,
                    &active = *textures.active;
    const RectOffset border{3, 3, 3, 3};
    SkinStyles styles;
    styles.box = WhiteTextStyle("box", 1, RectOffset{4, 4, 4, 4});
    styles.box.states[0].m_Background = box.GetInstanceID();
    styles.box.offsets[0] = border;
    styles.button = WhiteTextStyle("button", 4, RectOffset{6, 6, 3, 3});
    const int32_t buttonStates[8] = {button.GetInstanceID(), hover.GetInstanceID(), active.GetInstanceID(), 0,
                                     active.GetInstanceID(), hover.GetInstanceID(), active.GetInstanceID(), 0};
    for (int i = 0; i < 8; ++i)
        styles.button.states[i].m_Background = buttonStates[i];
    styles.button.offsets[0] = border;
    styles.label = WhiteTextStyle("label", 0, RectOffset{});
    // A toggle: its check box at the left (its border keeps the box's
    // texels unstretched across), the text after it; the on-states show the
    // check.
    styles.toggle = WhiteTextStyle("toggle", 0, RectOffset{kToggleSize + 2, 0, 1, 1});
    styles.toggle.offsets[0] = RectOffset{kCheckBoxSize, 1, 1, 1};
    for (int i = 0; i < 8; ++i)
        styles.toggle.states[i].m_Background = (i < 4 ? textures.toggle : textures.toggleOn)->GetInstanceID();
    // A window: its title in the title bar above the content (the padding
    // leaves the bar to the title, which the content offset lifts into it),
    // the same when focused.
    styles.window = WhiteTextStyle("window", 1, RectOffset{8, 8, kTitleBarHeight + 2, 8});
    styles.window.states[0].m_Background = textures.window->GetInstanceID();
    styles.window.states[4].m_Background = textures.window->GetInstanceID();
    styles.window.offsets[0] = RectOffset{3, 3, kTitleBarHeight, 3};
    styles.window.m_ContentOffset = Vector2f(0.0f, -float(kTitleBarHeight));
    return styles;
}
} // namespace

void AddBuiltinGUISkin(SerializedFileWriter& writer, std::vector<Object*>& made)
{
    Texture2D* box = AddBackground(writer, made, "box", kBoxTextureLocalID, 0.15f, 0.8f);
    Texture2D* button = AddBackground(writer, made, "button", kButtonTextureLocalID, 0.4f, 1.0f);
    Texture2D* hover = AddBackground(writer, made, "button hover", kButtonHoverTextureLocalID, 0.5f, 1.0f);
    Texture2D* active = AddBackground(writer, made, "button active", kButtonActiveTextureLocalID, 0.3f, 1.0f);
    Texture2D* toggle = AddCheckBox(writer, made, "toggle", kToggleTextureLocalID, false);
    Texture2D* toggleOn = AddCheckBox(writer, made, "toggle on", kToggleOnTextureLocalID, true);
    Texture2D* window = AddWindowBackground(writer, made);

    MonoScript* script = Object::Produce<MonoScript>();
    made.push_back(script);
    script->SetScriptClassName("GUISkin", "SorviEngine");
    script->SetAssemblyName("SorviEngine.dll");
    writer.MapInstanceID(script->GetInstanceID(), kSkinScriptLocalID);
    writer.AddEngineObject(*script, kSkinScriptLocalID);

    // The behaviour's own fields, then the styles as the script's fields.
    MonoBehaviour* skin = Object::Produce<MonoBehaviour>();
    made.push_back(skin);
    skin->SetScript(script);
    skin->SetName("GameSkin");
    SkinStyles styles = MakeSkinStyles({box, button, hover, active, toggle, toggleOn, window});
    TypeTree tree(kMemTypeTree);
    {
        TypeTreeBuildTransfer build(tree, 0);
        build.BeginTransfer("Base", "MonoBehaviour", nullptr, kNoTransferMetaFlags);
        skin->Transfer(build);
        styles.Transfer(build);
        build.EndTransfer();
    }
    DynamicArray<uint8_t> buffer(kMemSerialization);
    {
        MemoryCacheWriter cache(buffer);
        BinaryWriteTransfer write(0);
        write.GetCachedWriter().Init(cache);
        skin->Transfer(write);
        styles.Transfer(write);
        write.Complete();
    }
    writer.AddWrittenObject(kSkinLocalID, kMonoBehaviourClassID, true, tree,
                            std::vector<uint8_t>(buffer.begin(), buffer.end()));
}
