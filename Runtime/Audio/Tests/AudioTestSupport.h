// Helpers of the audio tests.
#pragma once

#include <string>

#include "Runtime/Foundation/Files/ApplicationFolders.h"

// The data folder the application folders report.
class FixedDataFolder final : public ApplicationFolderInterface
{
public:
    explicit FixedDataFolder(std::string path) : m_Path(std::move(path)) {}
    String GetDataFolderPath() override { return String(m_Path.c_str()); }

private:
    std::string m_Path;
};
