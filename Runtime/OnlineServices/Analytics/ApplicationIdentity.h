#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Strings/String.h"

// What the application bindings and the reports tell about the running
// game: its version and bundle identifier (read from the player settings
// when asked, so they follow the loaded project), the installation kind,
// sandbox type and installer (none on this player), and the texts the
// hardware report names the game with.
class ApplicationIdentity
{
public:
    String GetVersion() const;
    String GetBundleIdentifier() const;
    int32_t GetInstallationKind() const { return 0; }
    int32_t GetSandboxType() const { return 0; }
    String GetInstallerName() const { return String(); }
    // "<company>.<product>".
    String GetCompanyProductName() const;
    String GetCloudProjectId() const;
};

// The process's identity (its start-up row builds it; made on first use before that).
ApplicationIdentity& GetApplicationIdentity();

// Writes every command-line argument on its own line through the console
// printer; the value after an option named in the hidden list reads "(hidden)".
void PrintCommandLine();
// The options whose values PrintCommandLine hides (none by default).
void SetHiddenCommandLineOptions(std::vector<String> options);
