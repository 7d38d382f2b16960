/*
 * Forwards both folder queries unchanged to the known-folder functions of Files/KnownFolders.h.
 */
#include "Runtime/Shell/System/ApplicationFolders.h"

#include "Runtime/Foundation/Files/KnownFolders.h"

String GetLocalAppDataLowFolder()
{
    return GetLocalLowFolder();
}

String GetTemporaryFolder()
{
    return GetTempFolder();
}
