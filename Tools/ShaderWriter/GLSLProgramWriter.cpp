/*
 * Joins the shared code and the non-empty stage bodies into one text, with AppendStage wrapping
 * each body in its own #ifdef block.
 */
#include "Tools/ShaderWriter/GLSLProgramWriter.h"

namespace
{
void AppendStage(std::string& out, const char* name, const std::string& body)
{
    if (body.empty())
        return;
    out += "#ifdef ";
    out += name;
    out += "\n";
    out += body;
    // A preprocessor directive must start its own line, so a body without a final newline would
    // otherwise swallow the #endif.
    if (body.back() != '\n')
        out += "\n";
    out += "#endif\n";
}
} // namespace

std::string WriteGLSLProgramText(const GLSLProgramText& program)
{
    std::string out = program.common;
    if (!out.empty() && out.back() != '\n')
        out += "\n";
    AppendStage(out, "VERTEX", program.vertex);
    AppendStage(out, "FRAGMENT", program.fragment);
    AppendStage(out, "GEOMETRY", program.geometry);
    AppendStage(out, "HULL", program.hull);
    AppendStage(out, "DOMAIN", program.domain);
    return out;
}
