#pragma once

#include <gtest/gtest.h>

#include "Runtime/Foundation/Utilities/DeferredCreateDestroy.h"
#include "Runtime/GfxDevice/Types/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Core/GfxResourceIdMap.h"
#include "Runtime/GfxDevice/opengles/GLContextPlatform.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLTestProcess.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"

// The OpenGL core device of a child scenario over surfaceless EGL, current on
// this thread with the built-in shader names and the shader global state;
// everything is taken down again, in reverse order, at the end of the scope.
class GLChildDevice
{
public:
    GLChildDevice()
    {
        if (m_Platform == nullptr)
            return;
        ResetGfxDeviceSelection();
        CreateGfxResourceIdMap();
        m_Device = CreateGfxDeviceGLES(kGfxApiOpenGLCore);
        if (m_Device == nullptr)
            return;
        SetGfxDeviceForThread(m_Device);
        SetRealGfxDevice(m_Device);
        RunDeferredCreates();
        BuildBuiltinShaderParamNames();
        m_Context = CreateShaderGlobalState(false);
    }
    ~GLChildDevice()
    {
        if (m_Device != nullptr)
        {
            DestroyShaderGlobalState();
            SetRealGfxDevice(nullptr);
            SetGfxDeviceForThread(nullptr);
            DeleteGfxDevice(m_Device);
        }
        if (m_Platform != nullptr)
        {
            DestroyGfxResourceIdMap();
            DestroyGLContextPlatform(m_Platform);
        }
    }
    GLChildDevice(const GLChildDevice&) = delete;
    GLChildDevice& operator=(const GLChildDevice&) = delete;

    // Null when the device could not be made.
    GfxDevice* Get() const { return m_Device; }
    ShaderGlobalState* Context() const { return m_Context; }

private:
    static GLContextPlatform* CreatePlatform()
    {
        SetupGLChildCommandLine();
        return CreateEGLContextPlatform();
    }

    GLContextPlatform* m_Platform = CreatePlatform();
    ScopedSeamInstall<GLContextPlatform, ModuleInterfaceSeam> m_PlatformInstall{GLContextPlatformSeam(), m_Platform};
    GfxDevice* m_Device = nullptr;
    ShaderGlobalState* m_Context = nullptr;
};
