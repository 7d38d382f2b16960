/*
 * Finds rich-text tags in UTF-16 text and turns them into formats. The parser scans for tag names,
 * reads their values and records where each tag starts and how long it is; the finished list is
 * kept only if openings and closings nest properly. A consumer then feeds the tags in order to the
 * format stack, where an opening pushes a changed copy of the current format and a closing returns
 * to the one before. The stack relies on the nesting check, as it does not compare tag kinds
 * itself.
 */
#include "Runtime/UserInterface/Text/RichText.h"

#include <cstdlib>
#include <locale.h>

#include "Runtime/Foundation/Math/ColorUtility.h"

namespace
{
// Indexed by tag kind, so the order must match the flags below. The last four names carry no flag
// and serve as attributes of quad.
const char* const kTagNames[kRichTextKindCount] = {"b",    "i", "color", "size",  "material",
                                                   "quad", "x", "y",     "width", "height"};
const int32_t kTagFlags[kRichTextKindCount] = {
    kRichTextBold, kRichTextItalic, kRichTextColor, kRichTextSize, kRichTextMaterial, kRichTextQuad, 0, 0, 0, 0};

// Only the low byte is looked at, and only ASCII capitals are lowered, so tag names match in
// either case.
char LowerByte(uint16_t unit)
{
    const char c = char(unit & 0xFF);
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Length of the name when the text at the position spells it, else 0.
size_t MatchName(const char* name, const uint16_t* text, size_t length, size_t position)
{
    size_t i = 0;
    for (; name[i] != '\0'; ++i)
        if (position + i >= length || LowerByte(text[position + i]) != name[i])
            return 0;
    return i;
}

// Decimal integer of the leading part (atoi's reading).
int32_t LeadingInteger(const String& value)
{
    return int32_t(std::strtol(value.CStr(), nullptr, 10));
}

// A float read as "%f" in the C locale; the default when the value is not a number.
float ParseFloatOr(const String& value, float fallback)
{
    // A fixed locale keeps the dot as decimal separator; under a locale with a decimal comma,
    // "0.5" would be read as 0. It is created once and kept.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    char* end = nullptr;
    const float result = strtof_l(value.CStr(), &end, cLocale);
    return end != value.CStr() ? result : fallback;
}
} // namespace

// Returns the kind, or -1. On success the position moves to the unit right after the name, which
// the value parsers expect; on failure it stays put, though closing may have been written.
int MatchTagName(const uint16_t* text, size_t length, size_t& position, bool& closing)
{
    size_t p = position;
    if (p >= length || text[p] != '<' || p + 1 >= length)
        return -1;
    ++p;
    closing = text[p] == '/';
    if (closing)
        ++p;
    for (int kind = 0; kind < kRichTextKindCount; ++kind)
    {
        const size_t n = MatchName(kTagNames[kind], text, length, p);
        // A name that ends the text has no unit behind it to complete the tag, so it does not
        // count.
        if (n == 0 || p + n >= length)
            continue;
        // MatchName accepts a mere prefix, so the next unit decides: "italic" starts with the name
        // "i", but the "t" behind it rules the tag out.
        const uint16_t next = text[p + n];
        const bool value = !closing && next == '=';
        const bool attributes = !closing && kind == kRichTextKindQuad && next == ' ';
        if (value || attributes || next == '>')
        {
            position = p + n;
            return kind;
        }
    }
    return -1;
}

// Leaves the position on the equals sign, which ParseTagValue then skips.
int MatchAttributeName(const uint16_t* text, size_t length, size_t& position)
{
    for (int kind = 0; kind < kRichTextKindCount; ++kind)
    {
        const size_t n = MatchName(kTagNames[kind], text, length, position);
        if (n != 0 && position + n < length && text[position + n] == '=')
        {
            position += n;
            return kind;
        }
    }
    return -1;
}

// Reads up to the closing bracket, which is left unread, or up to a space if asked; that space
// ends the value even inside quotes.
void ParseTagValue(String& value, const uint16_t* text, size_t length, size_t& position, bool stopAtSpace)
{
    value.Clear();
    if (position < length && text[position] == '=')
        ++position;
    while (position < length && text[position] != '>' && !(stopAtSpace && text[position] == ' '))
        value.Append(char(text[position++] & 0xFF));
    const size_t n = value.Length();
    // One pair of matching quotes is removed, so 'red' becomes red. Two quotes with nothing
    // between them have length 2 and are kept as they are.
    if (n > 2 && value[0] == value[n - 1] && (value[0] == '\'' || value[0] == '"'))
        value = String(value.CStr() + 1, n - 2, value.GetLabel());
}

// Stops on the closing bracket or at the end of the text. In "size=20 x=0.5" the size is read up
// to the space, the space is stepped over as no attribute, and then x is read. Numbers that cannot
// be parsed leave the tag's x, y, width or height unchanged.
void ParseQuadAttributes(const uint16_t* text, size_t length, size_t& position, RichTextTag& tag)
{
    String value;
    while (position < length && text[position] != '>')
    {
        const int kind = MatchAttributeName(text, length, position);
        // These names take no value here. The match has already moved the position to the equals
        // sign, so the loop still advances, and the next pass steps over that sign.
        if (kind < 0 || kind == kRichTextKindBold || kind == kRichTextKindItalic || kind == kRichTextKindQuad)
        {
            if (kind < 0)
                ++position;
            continue;
        }
        ParseTagValue(value, text, length, position, true);
        switch (kind)
        {
        case kRichTextKindColor:
            tag.flags |= kRichTextColor;
            DoTryParseHtmlColor(value, tag.color);
            break;
        case kRichTextKindSize:
            tag.flags |= kRichTextSize;
            tag.size = LeadingInteger(value);
            break;
        case kRichTextKindMaterial:
            tag.flags |= kRichTextMaterial;
            tag.material = LeadingInteger(value);
            break;
        case kRichTextKindX:
            tag.quadX = ParseFloatOr(value, tag.quadX);
            break;
        case kRichTextKindY:
            tag.quadY = ParseFloatOr(value, tag.quadY);
            break;
        case kRichTextKindWidth:
            tag.quadWidth = ParseFloatOr(value, tag.quadWidth);
            break;
        default:
            tag.quadHeight = ParseFloatOr(value, tag.quadHeight);
            break;
        }
    }
}

// Each closing must match the flags of the latest opening still on the stack. Bold, italic, bold
// end, italic end fails at the third tag, because italic is on top. An opening left over at the
// end fails too, while an empty list passes.
bool ValidateTagNesting(const std::vector<RichTextTag>& tags)
{
    std::vector<int32_t> stack;
    for (const RichTextTag& tag : tags)
    {
        if (!tag.IsClosing())
        {
            stack.push_back(tag.flags);
            continue;
        }
        if (stack.empty() || stack.back() != (tag.flags & ~kRichTextClosing))
            return false;
        stack.pop_back();
    }
    return stack.empty();
}

// The result is all or nothing: a single nesting error empties the list, including tags that were
// well formed.
void ParseRichTextTags(const uint16_t* text, size_t length, std::vector<RichTextTag>& tags)
{
    tags.clear();
    String value;
    for (size_t i = 0; i < length;)
    {
        size_t position = i;
        bool closing = false;
        const int kind = MatchTagName(text, length, position, closing);
        if (kind < 0)
        {
            ++i;
            continue;
        }
        RichTextTag tag;
        tag.start = int32_t(i);
        tag.flags = kTagFlags[kind] | (closing ? kRichTextClosing : 0);
        if (!closing)
        {
            if (kind == kRichTextKindColor)
            {
                ParseTagValue(value, text, length, position, false);
                DoTryParseHtmlColor(value, tag.color);
            }
            else if (kind == kRichTextKindSize || kind == kRichTextKindMaterial)
            {
                ParseTagValue(value, text, length, position, false);
                (kind == kRichTextKindSize ? tag.size : tag.material) = LeadingInteger(value);
            }
            else if (kind == kRichTextKindQuad)
                ParseQuadAttributes(text, length, position, tag);
        }
        // The tag runs through its closing bracket, or through the last unit if the text ends
        // first. A bold opening at index 4 has its bracket at 6, giving length 3, and the scan
        // resumes at 7.
        const size_t end = position < length ? position : length - 1;
        tag.length = int32_t(end - i + 1);
        tags.push_back(tag);
        if (kind == kRichTextKindQuad && !closing)
        {
            // A quad encloses no text, so it is closed at once by a tag of length 0, which keeps
            // the nesting check and the format stack balanced. A closing quad tag written in the
            // text therefore finds no partner and makes the whole list invalid.
            RichTextTag close = tag;
            close.flags |= kRichTextClosing;
            close.length = 0;
            tags.push_back(close);
        }
        i = end + 1;
    }
    if (!ValidateTagNesting(tags))
        tags.clear();
}

// The stack must already hold the base format. That entry is never popped, so the format outside
// all tags survives surplus closings.
void ApplyTagToFormat(std::vector<TextFormat>& stack, const RichTextTag& tag)
{
    if (tag.IsClosing())
    {
        if (stack.size() > 1)
            stack.pop_back();
        return;
    }
    // Starting from a copy of the current format lets a tag inherit what it does not set: bold
    // inside italic gives style 2 | 1 = 3, while colour, size and material stay as they were.
    TextFormat format = stack.back();
    if (tag.flags & kRichTextBold)
        format.style |= 1;
    if (tag.flags & kRichTextItalic)
        format.style |= 2;
    if (tag.flags & kRichTextColor)
        format.color = tag.color;
    if (tag.flags & kRichTextSize)
        format.size = tag.size;
    if (tag.flags & kRichTextMaterial)
        format.material = tag.material;
    if (tag.flags & kRichTextQuad)
    {
        format.quadX = tag.quadX;
        format.quadY = tag.quadY;
        format.quadWidth = tag.quadWidth;
        format.quadHeight = tag.quadHeight;
    }
    stack.push_back(format);
}
