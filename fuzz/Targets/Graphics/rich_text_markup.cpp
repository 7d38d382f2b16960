// Rich-text markup: the input's byte pairs are UTF-16 code units; the tags
// are parsed and validated, then applied to a format stack in text order.

#include <vector>

#include "Runtime/UserInterface/Text/RichText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint16_t> text(size / 2);
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = uint16_t(data[2 * i] | (data[2 * i + 1] << 8));
    std::vector<RichTextTag> tags;
    ParseRichTextTags(text.data(), text.size(), tags);
    std::vector<TextFormat> stack(1);
    for (const RichTextTag& tag : tags)
    {
        if (tag.start < 0 || size_t(tag.start) + size_t(tag.length) > text.size() + 1)
            __builtin_trap();
        ApplyTagToFormat(stack, tag);
    }
    // Valid markup nests: the first format is never popped.
    if (stack.empty())
        __builtin_trap();
    return 0;
}
