#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Strings/String.h"

// Rich-text markup: tags in the text ("b", "i", "color", "size", "material",
// "quad") parsed into a list that the layout applies to a stack of formats.
// Markup characters stay in the text; markup that does not nest is ignored
// as a whole.

// Flag bits of a tag.
enum RichTextFlags : int32_t
{
    kRichTextBold = 0x01,
    kRichTextItalic = 0x02,
    kRichTextColor = 0x04,
    kRichTextSize = 0x08,
    kRichTextMaterial = 0x10,
    kRichTextQuad = 0x20,
    kRichTextClosing = 0x8000
};

struct RichTextTag
{
    int32_t start = 0;
    int32_t length = 0;
    ColorRGBA32 color{255, 255, 255, 255};
    int32_t size = 0;
    int32_t material = 0;
    float quadX = 0.0f, quadY = 0.0f, quadWidth = 1.0f, quadHeight = 1.0f;
    int32_t flags = 0;

    bool IsClosing() const { return (flags & kRichTextClosing) != 0; }
};

struct TextFormat
{
    int32_t style = 0;
    ColorRGBA32 color{255, 255, 255, 255};
    int32_t size = 0;
    int32_t material = 0;
    float quadX = 0.0f, quadY = 0.0f, quadWidth = 1.0f, quadHeight = 1.0f;
};

// The tag kinds, in match order; the index is the kind.
enum RichTextKind : int
{
    kRichTextKindBold,
    kRichTextKindItalic,
    kRichTextKindColor,
    kRichTextKindSize,
    kRichTextKindMaterial,
    kRichTextKindQuad,
    kRichTextKindX,
    kRichTextKindY,
    kRichTextKindWidth,
    kRichTextKindHeight,
    kRichTextKindCount
};

// Clears the list, fills it and validates it; an invalid list is cleared.
void ParseRichTextTags(const uint16_t* text, size_t length, std::vector<RichTextTag>& tags);
// The kind of the tag at the position ('<'), or -1; the position moves to the
// character after the name.
int MatchTagName(const uint16_t* text, size_t length, size_t& position, bool& closing);
// The attribute name at the position followed by '=', or -1.
int MatchAttributeName(const uint16_t* text, size_t length, size_t& position);
void ParseTagValue(String& value, const uint16_t* text, size_t length, size_t& position, bool stopAtSpace);
void ParseQuadAttributes(const uint16_t* text, size_t length, size_t& position, RichTextTag& tag);
bool ValidateTagNesting(const std::vector<RichTextTag>& tags);
// A closing tag pops; an opening one pushes the top changed by the tag.
void ApplyTagToFormat(std::vector<TextFormat>& stack, const RichTextTag& tag);
