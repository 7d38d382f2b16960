#pragma once

#include <string>

// Writes the combined GLSL text of one shader variant as the OpenGL device
// reads it: the shared code, then each stage inside "#ifdef <STAGE>" ...
// "#endif". Empty stages are left out.
struct GLSLProgramText
{
    std::string common;
    std::string vertex;
    std::string fragment;
    std::string geometry;
    std::string hull;
    std::string domain;
};

std::string WriteGLSLProgramText(const GLSLProgramText& program);
