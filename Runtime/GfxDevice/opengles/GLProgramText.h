#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Stage texts of a combined GLSL source, after extraction and trimming.
struct GLProgramStages
{
    std::string vertex, fragment, geometry, hull, domain;
};

// Splits a combined source into its five stage texts; computes the
// clip-distance mask from the vertex text when the driver has clip distances.
GLProgramStages ExtractGLProgramStages(const char* source, size_t size, uint32_t* clipMask);
// Splits a text into its "#version" / "#extension" header and the body; a
// text of header lines only gives two empty parts.
void SplitGLSLHeader(const std::string& text, std::string& header, std::string& body);
