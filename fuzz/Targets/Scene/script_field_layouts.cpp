// The composer's script field reader's answer: the first two bytes give the
// length of a NUL-separated tail of description words (a field path, then
// its values), the rest before it is the answer. An answer that reads gives
// each class's layout, and the words are written into each class's fields;
// what is written must still be what the layout lays out.

#include <cstdint>

#include "Tools/DataFolder/ScriptFieldLayouts.h"
#include "fuzz/FuzzInput.h"

using namespace DataFolderComposing;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t tail = (size_t(data[0]) | size_t(data[1]) << 8) % (size - 1);
    const uint8_t* answer = data + 2;
    const size_t answerSize = size - 2 - tail;
    const std::vector<std::string> words = SplitAtNul(answer + answerSize, tail);
    ScriptFieldLayouts layouts;
    std::string error;
    if (!ReadScriptFieldLayouts(answer, answerSize, layouts, error))
        return 0;
    const std::vector<uint8_t> written = WriteScriptFieldLayouts(layouts);
    ScriptFieldLayouts again;
    if (!ReadScriptFieldLayouts(written.data(), written.size(), again, error) || again.size() != layouts.size())
        __builtin_trap();
    if (words.empty())
        return 0;
    const std::vector<std::string> values(words.begin() + 1, words.end());
    // Every name but "missing" is an object.
    const ScriptReferenceResolver resolve =
        [](const std::string&, const std::string& name, int32_t& id, std::string& why)
    {
        id = 7;
        why = "no such object";
        return name != "missing";
    };
    for (auto& [name, layout] : layouts)
    {
        if (layout.fields == nullptr)
            continue;
        std::vector<uint8_t> bytes = layout.bytes;
        if (SetScriptFieldValue(layout, bytes, words[0], values, resolve, error))
        {
            TypeTree copy;
            AppendScriptFieldNodes(layout, copy);
        }
    }
    return 0;
}
