#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Foundation/Files/LocalFileHandler.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/OnlineServices/Cloud/CloudClock.h"
#include "Runtime/OnlineServices/Cloud/CloudWebServicesManager.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"
#include "Tools/Testing/TemporaryFolder.h"

// A clock the test moves by hand; the system clock comes back afterwards.
class ScopedCloudClock final : public CloudClockInterface
{
public:
    explicit ScopedCloudClock(int64_t start) : m_Install(CloudClockSeam(), this) { Seconds().store(start); }
    void Advance(int64_t seconds) { Seconds().fetch_add(seconds); }
    static std::atomic<int64_t>& Seconds()
    {
        static std::atomic<int64_t> now{0};
        return now;
    }
    int64_t Now() override { return Seconds().load(); }

private:
    ScopedSeamInstall<CloudClockInterface> m_Install;
};

// XDG_DATA_HOME pointed at a temporary folder, put back afterwards.
class ScopedDataHome
{
public:
    ScopedDataHome() : m_Folder("sorvi-cloud")
    {
        const char* old = std::getenv("XDG_DATA_HOME");
        m_Had = old != nullptr;
        if (m_Had)
            m_Old = old;
        setenv("XDG_DATA_HOME", m_Folder.Path().c_str(), 1);
    }
    ~ScopedDataHome()
    {
        if (m_Had)
            setenv("XDG_DATA_HOME", m_Old.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }
    const TemporaryFolder& Folder() const { return m_Folder; }

private:
    TemporaryFolder m_Folder;
    bool m_Had = false;
    std::string m_Old;
};

// The manager in its slot for the test, destroyed (with its services) afterwards.
class ScopedCloudManager
{
public:
    ScopedCloudManager()
        : m_Previous(GlobalManagerSlots::GetManager(kCloudWebServicesManagerSlot)),
          m_Manager(Object::Produce<CloudWebServicesManager>())
    {
        GlobalManagerSlots::SetManager(kCloudWebServicesManagerSlot, m_Manager);
    }
    ~ScopedCloudManager()
    {
        GlobalManagerSlots::SetManager(kCloudWebServicesManagerSlot, m_Previous);
        DestroyObjectInstance(m_Manager);
    }
    CloudWebServicesManager& operator*() const { return *m_Manager; }
    CloudWebServicesManager* operator->() const { return m_Manager; }

    // Runs the per-frame update until the condition holds (false after 15 s).
    template <class Condition> bool PumpUntil(Condition condition)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            m_Manager->Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // Updates for a while, for checks that something does not happen.
    void PumpFor(int milliseconds)
    {
        PumpUntil([end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds)]
                  { return std::chrono::steady_clock::now() > end; });
    }

private:
    Object* m_Previous;
    CloudWebServicesManager* m_Manager;
};

// A disk whose deletes fail below one folder, mounted over the local disk
// for the test.
class UndeletableFolderHandler : public LocalFileHandler
{
public:
    explicit UndeletableFolderHandler(std::string folder) : m_Folder(std::move(folder)) { GetFileSystem().Mount(this); }
    ~UndeletableFolderHandler() override { GetFileSystem().Unmount(this); }
    bool HandlesPath(const char* path) override { return std::string(path).rfind(m_Folder, 0) == 0; }
    bool Delete(FileLocator& locator, bool recursive) override
    {
        (void)locator;
        (void)recursive;
        return false;
    }

private:
    std::string m_Folder;
};
