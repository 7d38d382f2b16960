// The stage texts of a combined GLSL program source and the header split the
// OpenGL device applies to them before it adds its own lines.
#include <string>

#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLProgramText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The clip-distance scan runs only where the driver has clip distances.
    GetGraphicsCaps().gl.hasClipDistance = size > 0 && (data[0] & 1) != 0;
    uint32_t clipMask = 0;
    const GLProgramStages stages = ExtractGLProgramStages(reinterpret_cast<const char*>(data), size, &clipMask);
    for (const std::string* text : {&stages.vertex, &stages.fragment, &stages.geometry, &stages.hull, &stages.domain})
    {
        std::string header, body;
        SplitGLSLHeader(*text, header, body);
        // Either the two parts make the text again, or the text was header lines only.
        if (header + body != *text && !(header.empty() && body.empty()))
            __builtin_trap();
    }
    return 0;
}
