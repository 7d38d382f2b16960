/*
 * Lets a test answer the application-folder questions through plain function pointers: each
 * override reads its pointer at the time of the call and uses it if set, so a test can change one
 * answer between two calls.
 */
#pragma once

#include "Runtime/Foundation/Files/ApplicationFolders.h"

// Application folders for tests, one function per answer: an entry left null
// answers as without the player shell.
struct TestApplicationFolders final : ApplicationFolderInterface
{
    // Being plain pointers, these take free functions or lambdas without captures; whatever an
    // answer varies by must live in static or global state.
    String (*dataFolderPath)() = nullptr;
    bool (*companyAndProductName)(String& company, String& product) = nullptr;
    bool (*lowIntegrityProcess)() = nullptr;
    String (*localLowFolder)() = nullptr;
    String (*tempFolder)() = nullptr;

    String GetDataFolderPath() override
    {
        // The fallback asks the seam's null implementation by name: asking for the installed one
        // would call back into this object without end whenever it is the one installed.
        return dataFolderPath != nullptr ? dataFolderPath()
                                         : ApplicationFolderSeam().GetNullImplementation().GetDataFolderPath();
    }
    bool GetCompanyAndProductName(String& company, String& product) override
    {
        return companyAndProductName != nullptr
                   ? companyAndProductName(company, product)
                   : ApplicationFolderSeam().GetNullImplementation().GetCompanyAndProductName(company, product);
    }
    bool IsLowIntegrityProcess() override
    {
        return lowIntegrityProcess != nullptr ? lowIntegrityProcess()
                                              : ApplicationFolderSeam().GetNullImplementation().IsLowIntegrityProcess();
    }
    String GetLocalLowFolder() override
    {
        return localLowFolder != nullptr ? localLowFolder()
                                         : ApplicationFolderSeam().GetNullImplementation().GetLocalLowFolder();
    }
    String GetTempFolder() override
    {
        return tempFolder != nullptr ? tempFolder() : ApplicationFolderSeam().GetNullImplementation().GetTempFolder();
    }
};
