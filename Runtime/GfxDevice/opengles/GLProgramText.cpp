// The text side of GLSL programs: the stage sections of a combined source and
// the header of "#version" and "#extension" lines.
#include "Runtime/GfxDevice/opengles/GLProgramText.h"

#include <cstdlib>
#include <cstring>

#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/GfxDevice/Core/GpuProgram.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"

namespace
{
bool IsGLSLSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

void Trim(std::string& text)
{
    const size_t first = text.find_first_not_of(" \n\t");
    if (first == std::string::npos)
    {
        text.clear();
        return;
    }
    const size_t last = text.find_last_not_of(" \n\t");
    text = text.substr(first, last - first + 1);
}

} // namespace

// The header grows over whitespace and directive lines until the first other character, so the
// whitespace before the body stays in the header. "#version 300 es\nvoid main()" gives "#version
// 300 es\n" and "void main()". A comment or a "#define" already starts the body.
void SplitGLSLHeader(const std::string& text, std::string& header, std::string& body)
{
    size_t at = 0;
    const size_t size = text.size();
    while (at < size)
    {
        if (IsGLSLSpace(text[at]))
        {
            ++at;
            continue;
        }
        // Three characters right after the '#' decide, so "# version" with a space counts as body.
        // The index at + 1 is at most size, which compare accepts.
        if (text[at] == '#' && (text.compare(at + 1, 3, "ver") == 0 || text.compare(at + 1, 3, "ext") == 0))
        {
            while (at < size && text[at] != '\r' && text[at] != '\n')
                ++at;
            continue;
        }
        header = text.substr(0, at);
        body = text.substr(at);
        return;
    }
    header.clear();
    body.clear();
}

GLProgramStages ExtractGLProgramStages(const char* source, size_t size, uint32_t* clipMask)
{
    String rest(source, size, kMemString);
    String remaining;
    GLProgramStages stages;
    std::string* const targets[5] = {&stages.vertex, &stages.fragment, &stages.geometry, &stages.domain, &stages.hull};
    const char* const names[5] = {"VERTEX", "FRAGMENT", "GEOMETRY", "DOMAIN", "HULL"};
    // What one pass leaves in remaining is the input of the next; what is left after the fifth is
    // the text common to the stages.
    for (int i = 0; i < 5; ++i)
    {
        remaining.Clear();
        const String block = ExtractIfdefSections(names[i], rest, remaining);
        targets[i]->assign(block.CStr(), block.Length());
        rest = remaining;
    }
    const std::string common(rest.CStr(), rest.Length());
    stages.vertex = common + stages.vertex;
    stages.fragment = common + stages.fragment;
    // A stage with at most two characters gets no common text, so an absent optional stage does
    // not turn into a program of shared code alone.
    for (std::string* text : {&stages.hull, &stages.domain, &stages.geometry})
        if (text->size() > 2)
            *text = common + *text;
    for (std::string* text : targets)
        Trim(*text);

    uint32_t mask = 0;
    if (GetGraphicsCaps().gl.hasClipDistance)
    {
        const char* kMarker = "HLSLcc_ClipDistances_";
        // The decimal digits after each marker are ORed together: suffixes 3 and 4 give 7. A
        // marker without digits adds 0.
        for (size_t at = stages.vertex.find(kMarker); at != std::string::npos; at = stages.vertex.find(kMarker, at + 1))
            mask |= uint32_t(strtol(stages.vertex.c_str() + at + strlen(kMarker), nullptr, 10));
    }
    if (clipMask != nullptr)
        *clipMask = mask;
    return stages;
}
