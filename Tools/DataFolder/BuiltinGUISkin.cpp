#include "Tools/DataFolder/BuiltinGUISkin.h"

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Foundation/Serialize/MemoryCaches.h"
#include "Runtime/Foundation/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Foundation/Utilities/GUIStyleData.h"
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
constexpr int64_t kSkinScriptLocalID = 12001;
constexpr int32_t kMonoBehaviourClassID = 114;
constexpr int kTextureSize = 8;
constexpr int32_t kWrapClamp = 1;

// An 8 x 8 background: a flat grey inside a one-texel darker frame.
Texture2D* AddBackground(SerializedFileWriter& writer, std::vector<Object*>& made, const char* name, int64_t localID,
                         float grey, float alpha)
{
    Texture2D* texture = Object::Produce<Texture2D>();
    made.push_back(texture);
    texture->SetName(name);
    texture->InitTexture(kTextureSize, kTextureSize, kTexFormatRGBA32, 0, 1, 1);
    for (int y = 0; y < kTextureSize; ++y)
        for (int x = 0; x < kTextureSize; ++x)
        {
            const bool frame = x == 0 || y == 0 || x == kTextureSize - 1 || y == kTextureSize - 1;
            const float value = frame ? grey * 0.6f : grey;
            texture->SetPixel(0, x, y, ColorRGBA(value, value, value, alpha));
        }
    texture->SetFilterMode(0);
    texture->SetWrapMode(kWrapClamp);
    writer.MapInstanceID(texture->GetInstanceID(), localID);
    writer.AddEngineObject(*texture, localID);
    return texture;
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

SkinStyles MakeSkinStyles(const Texture2D& box, const Texture2D& button, const Texture2D& hover,
                          const Texture2D& active)
{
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
    styles.toggle = WhiteTextStyle("toggle", 0, RectOffset{});
    styles.window = WhiteTextStyle("window", 1, RectOffset{8, 8, 20, 8});
    styles.window.states[0].m_Background = box.GetInstanceID();
    styles.window.offsets[0] = border;
    return styles;
}
} // namespace

void AddBuiltinGUISkin(SerializedFileWriter& writer, std::vector<Object*>& made)
{
    Texture2D* box = AddBackground(writer, made, "box", kBoxTextureLocalID, 0.15f, 0.8f);
    Texture2D* button = AddBackground(writer, made, "button", kButtonTextureLocalID, 0.4f, 1.0f);
    Texture2D* hover = AddBackground(writer, made, "button hover", kButtonHoverTextureLocalID, 0.5f, 1.0f);
    Texture2D* active = AddBackground(writer, made, "button active", kButtonActiveTextureLocalID, 0.3f, 1.0f);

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
    SkinStyles styles = MakeSkinStyles(*box, *button, *hover, *active);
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
