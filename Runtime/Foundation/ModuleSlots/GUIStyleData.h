#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/RectOffset.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Strings/String.h"

// The native record of a script's GUIStyle, shared by the immediate-mode GUI
// that measures and draws with it and the script serialization below it
// that stores GUIStyle fields as these records.

// A style's reference to a texture or a font, stored by instance id under
// its typed name.
template <class Kind> struct GUIStyleReference
{
    int32_t instanceID = 0;
    static const char* GetTypeString() { return Kind::kTypeName; }
    template <class TF> void Transfer(TF& transfer) { transfer.TransferPPtr(instanceID); }
};
struct GUIStyleTextureKind
{
    static constexpr const char* kTypeName = "PPtr<Texture2D>";
};
struct GUIStyleFontKind
{
    static constexpr const char* kTypeName = "PPtr<Font>";
};

template <class Kind, class TF> void TransferGUIStyleReference(TF& transfer, int32_t& instanceID, const char* name)
{
    GUIStyleReference<Kind> reference;
    reference.instanceID = instanceID;
    transfer.Transfer(reference, name);
    instanceID = reference.instanceID;
}

// One visual state of a style: its background texture (an instance id, 0
// none) and its text colour.
struct GUIStyleState
{
    int32_t m_Background = 0;
    ColorRGBA m_TextColor{0, 0, 0, 1};

    static const char* GetTypeString() { return "GUIStyleState"; }
    template <class TF> void Transfer(TF& transfer)
    {
        TransferGUIStyleReference<GUIStyleTextureKind>(transfer, m_Background, "m_Background");
        transfer.Transfer(m_TextColor, "m_TextColor");
    }
};

struct GUIStyleData
{
    String m_Name;
    GUIStyleState states[8]; // normal, hover, active, focused, then the four on-states
    RectOffset offsets[4];   // border, margin, padding, overflow
    int32_t m_Font = 0;
    int32_t m_Alignment = 0;
    bool m_WordWrap = false;
    bool m_RichText = true;
    int32_t m_TextClipping = 0;
    int32_t m_ImagePosition = 0;
    Vector2f m_ContentOffset;
    Vector2f clipOffset; // not stored
    float m_FixedWidth = 0.0f;
    float m_FixedHeight = 0.0f;
    int32_t m_FontSize = 0;
    int32_t m_FontStyle = 0;
    bool m_StretchWidth = true;
    bool m_StretchHeight = false;

    const RectOffset& Border() const { return offsets[0]; }
    const RectOffset& Padding() const { return offsets[2]; }
    const RectOffset& Overflow() const { return offsets[3]; }

    static const char* GetTypeString() { return "GUIStyle"; }
    template <class TF> void Transfer(TF& transfer)
    {
        static const char* const kStateNames[8] = {"m_Normal",   "m_Hover",   "m_Active",   "m_Focused",
                                                   "m_OnNormal", "m_OnHover", "m_OnActive", "m_OnFocused"};
        static const char* const kOffsetNames[4] = {"m_Border", "m_Margin", "m_Padding", "m_Overflow"};
        transfer.Transfer(m_Name, "m_Name");
        for (int i = 0; i < 8; ++i)
            transfer.Transfer(states[i], kStateNames[i]);
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(offsets[i], kOffsetNames[i]);
        TransferGUIStyleReference<GUIStyleFontKind>(transfer, m_Font, "m_Font");
        transfer.Transfer(m_FontSize, "m_FontSize");
        transfer.Transfer(m_FontStyle, "m_FontStyle");
        transfer.Transfer(m_Alignment, "m_Alignment");
        transfer.Transfer(m_WordWrap, "m_WordWrap");
        transfer.Transfer(m_RichText, "m_RichText");
        transfer.Align();
        transfer.Transfer(m_TextClipping, "m_TextClipping");
        transfer.Transfer(m_ImagePosition, "m_ImagePosition");
        transfer.Transfer(m_ContentOffset, "m_ContentOffset");
        transfer.Transfer(m_FixedWidth, "m_FixedWidth");
        transfer.Transfer(m_FixedHeight, "m_FixedHeight");
        transfer.Transfer(m_StretchWidth, "m_StretchWidth");
        transfer.Transfer(m_StretchHeight, "m_StretchHeight");
        transfer.Align();
    }
};
