#pragma once
// The capabilities a device's list answers, as rows a test compares with the
// record a device's start-up filled. A test includes the device's list and
// builds its rows:
//   #define GRAPHICS_CAP(Type, name, value) GRAPHICS_CAPS_ANSWER_ROW(GFX_VK_CAPS_, name)
//   const CapsAnswerRow kRows[] = {
//   #include "Runtime/GfxDevice/Types/GraphicsCaps.def"
//   };
#include <algorithm>
#include <cstddef>
#include <string>

#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/Types/GraphicsCapsAnswers.h"

template <class T> bool SameCapsValue(const T& a, const T& b)
{
    return a == b;
}
template <class T, size_t N> bool SameCapsValue(const T (&a)[N], const T (&b)[N])
{
    return std::equal(a, a + N, b);
}

// A capability with the device's answer and whether a record holds its default.
struct CapsAnswerRow
{
    const char* name;
    bool set;
    bool (*keepsDefault)(const GraphicsCaps& caps);
};

#define GRAPHICS_CAPS_ANSWER_ROW(prefix, name)                                                                         \
    {#name, GRAPHICS_CAPS_IS_SET(prefix##name),                                                                        \
     [](const GraphicsCaps& caps) { return SameCapsValue(caps.name, GraphicsCaps().name); }},

// The capabilities the rows mark CAPS_DEFAULT that the record no longer holds
// at their default, space-separated; "none" when every one kept it.
template <size_t N> std::string CapsWrittenDespiteDefault(const CapsAnswerRow (&rows)[N], const GraphicsCaps& caps)
{
    std::string written;
    for (const CapsAnswerRow& row : rows)
        if (!row.set && !row.keepsDefault(caps))
            written += (written.empty() ? "" : " ") + std::string(row.name);
    return written.empty() ? "none" : written;
}

// How many capabilities the rows mark CAPS_DEFAULT.
template <size_t N> size_t CapsAnsweredDefault(const CapsAnswerRow (&rows)[N])
{
    return size_t(std::count_if(rows, rows + N, [](const CapsAnswerRow& row) { return !row.set; }));
}
