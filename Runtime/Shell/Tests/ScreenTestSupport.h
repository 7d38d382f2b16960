/*
 * Gives the screen tests a complete world without hardware: a recording device, a headless back
 * end and window, and preferences kept in a temporary folder. The fixture's constructor installs
 * these in global seams, and Start then enumerates the monitors, makes the screen manager and
 * connects the window. The destructor takes it all down again, so only one fixture should live at
 * a time.
 */
#pragma once

#include <string>
#include <vector>

#include "Runtime/Foundation/Files/ApplicationFolders.h"
#include "Runtime/Shell/Window/DisplayBackend.h"
#include "Runtime/Shell/Window/Displays.h"
#include "Runtime/Shell/Services/ErrorDialogs.h"
#include "Runtime/Shell/Window/PlatformWindow.h"
#include "Runtime/Shell/Settings/PlayerPrefs.h"
#include "Runtime/Shell/Window/ScreenManager.h"
#include "Runtime/Shell/Tests/AbsentScreenDevice.h"
#include "Runtime/Shell/Tests/ShellTestProcesses.h"
#include "Tools/Testing/TestApplicationFolders.h"

// A graphics device for the screen code that records the switches asked of
// it and refuses those the test names.
class RecordingScreenDevice : public AbsentScreenDevice
{
public:
    int type = kScreenRendererD3D11;
    bool refuseAll = false;
    bool stereoSupported = false;
    std::vector<DeviceResolutionRequest> requests;
    // The value -1 means that the device was not given a back buffer size yet.
    int backBufferWidth = -1, backBufferHeight = -1;

    bool IsCreated() override { return true; }
    int GetRendererType() override { return type; }
    bool SupportsStereo() override { return stereoSupported; }
    bool WantsStereoscopicOutput() override { return stereoSupported; }
    bool SetResolution(int, const DeviceResolutionRequest& request, int32_t[3]) override
    {
        // The request is recorded before the answer, so refused switches can be counted and
        // compared too.
        requests.push_back(request);
        return !refuseAll;
    }
    void SetBackBufferSize(int32_t width, int32_t height, int32_t, int32_t, int32_t) override
    {
        backBufferWidth = width;
        backBufferHeight = height;
    }
};

// Preferences in a folder of their own, a headless back end and window, a
// recording device and a fresh screen manager.
class ScreenFixture
{
public:
    ScreenFixture()
    {
        m_Folders.companyAndProductName = [](String& company, String& product)
        {
            company = "Sorvi Games";
            product = "Screens";
            return true;
        };
        m_PreviousFolders = ApplicationFolderSeam().Install(&m_Folders);
        SetDisplayBackend(&backend);
        m_PreviousDevice = ScreenDeviceSeam().Install(&device);
        SetNoDialogs(true);
    }
    ~ScreenFixture()
    {
        SetNoDialogs(m_DialogsWereOff);
        // The manager goes while the device, the back end and the window it was given still exist.
        // The seams are restored only after that.
        DestroyScreenManager();
        ClearDisplays();
        ScreenDeviceSeam().Install(m_PreviousDevice);
        SetDisplayBackend(nullptr);
        ApplicationFolderSeam().Install(m_PreviousFolders);
    }
    // Enumerates the back end's monitors and makes the screen manager with
    // the window.
    WindowsScreenManager& Start()
    {
        // Monitors have to be added before this point, since the display table is filled here and
        // not updated later by itself.
        EnumerateDisplays(backend);
        CreateScreenManager();
        std::string error;
        window.Create(PlatformWindowDesc{}, error);
        GetScreenManager()->SetWindow(&window);
        return *GetScreenManager();
    }
    static int PrefInt(const char* name)
    {
        // A preference that was not stored comes back as -12345, so it cannot be taken for a
        // stored 0 or -1.
        int value = -12345;
        PlayerPrefsGetInt(name, -12345, value);
        return value;
    }
    // The player messages logged since the fixture began, in order.
    std::vector<std::string> NewPlayerMessages() const
    {
        std::vector<std::string> lines;
        const std::string all = GetAccumulatedPlayerMessages().CStr();
        // The start is limited to the log's length because substr throws for a position past the
        // end, which could happen if the log had become shorter.
        std::string rest = all.substr(std::min(all.size(), m_MessagesBefore));
        size_t start = 0;
        while (start < rest.size())
        {
            size_t end = rest.find("\r\n", start);
            if (end == std::string::npos)
                end = rest.size();
            // Blank lines are dropped and a last line without a line end is kept: "a\r\n\r\nb"
            // gives "a" and "b".
            if (end > start)
                lines.push_back(rest.substr(start, end - start));
            start = end + 2;
        }
        return lines;
    }

    TemporaryFolder config;
    // Must stay after config, whose path it uses. Members are destroyed in reverse order, so the
    // variable is dealt with before the folder goes.
    ScopedEnvironment configHome{"XDG_CONFIG_HOME", config.Path().c_str()};
    HeadlessDisplayBackend backend;
    HeadlessPlatformWindow window;
    RecordingScreenDevice device;

private:
    TestApplicationFolders m_Folders;
    ApplicationFolderInterface* m_PreviousFolders = nullptr;
    ScreenDeviceInterface* m_PreviousDevice = nullptr;
    // This initialiser and the next run before the constructor's body, so they hold the dialog
    // setting and the log length from before the fixture changed anything.
    bool m_DialogsWereOff = GetNoDialogs();
    size_t m_MessagesBefore = GetAccumulatedPlayerMessages().Length();
};
