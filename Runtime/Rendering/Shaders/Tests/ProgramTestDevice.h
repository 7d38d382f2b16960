#pragma once

#include <cstring>

#include "Runtime/GfxDevice/Core/GpuProgram.h"
#include "Runtime/GfxDevice/Core/LoggingGfxDevice.h"
#include "Runtime/GfxDevice/Tests/ScopedGLProgramKinds.h"

// A logging device of the OpenGL core kind that makes device programs itself:
// a program whose code contains "bad" is one the device does not accept.
class ProgramTestDevice : public LoggingGfxDevice
{
public:
    ProgramTestDevice() { m_Renderer = kGfxApiOpenGLCore; }
    // The program types of a desktop OpenGL device, and type 2 of the test shaders.
    ScopedGLProgramKinds programKinds{2, 6, 7, 8};
    GpuProgram* CreateGpuProgram(int32_t type, const char* source, GpuProgramHolder* holder) override
    {
        // The call is logged; the program the device made for it is not kept.
        delete LoggingGfxDevice::CreateGpuProgram(type, source, holder);
        GpuProgram* program = new GpuProgram();
        program->notSupported = strstr(source, "bad") != nullptr ? 1 : 0;
        return program;
    }
};
