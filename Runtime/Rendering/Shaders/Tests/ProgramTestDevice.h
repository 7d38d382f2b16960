#pragma once

#include <cstring>

#include "Runtime/GfxDevice/LoggingGfxDevice.h"

// A logging device of the OpenGL core kind that makes device programs itself:
// a program whose code contains "bad" is one the device does not accept.
class ProgramTestDevice : public LoggingGfxDevice
{
public:
    ProgramTestDevice() { m_Renderer = kGfxApiOpenGLCore; }
    GpuProgram* CreateGpuProgram(int32_t type, const char* source, GpuProgramHolder* holder) override
    {
        LoggingGfxDevice::CreateGpuProgram(type, source, holder);
        GpuProgram* program = new GpuProgram();
        program->notSupported = strstr(source, "bad") != nullptr ? 1 : 0;
        return program;
    }
};
