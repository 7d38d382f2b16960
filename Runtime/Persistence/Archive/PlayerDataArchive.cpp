// The player data archive: an archive in the data folder whose nodes answer,
// in front of the local disk, for every path under that folder.
#include "Runtime/Persistence/Archive/PlayerDataArchive.h"

#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Foundation/Memory/LabelledObject.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Persistence/Archive/ArchiveFileHandler.h"

void MountPlayerDataArchive(FileSystem& fileSystem, const char* dataFolder, const char* archivePath)
{
    FileLocator locator(archivePath);
    const bool exists = locator.GetHandler() && locator.Exists();
    locator.Release();
    if (!exists)
        return;
    if (fileSystem.HasDataArchive())
    {
        PrintfConsole("Player data archive is already mounted!\n");
        return;
    }
    // The node "level0" answers for the data folder joined with "level0".
    ArchiveFileHandler* archive = NewLabelled<ArchiveFileHandler>(kMemFile, dataFolder);
    if (!archive || !archive->MountArchive(archivePath))
    {
        PrintfConsole("Failed to install Player data archive: %s!\n", archivePath);
        DeleteLabelled(archive, kMemFile);
        return;
    }
    switch (fileSystem.MountDataArchive(archive))
    {
    case FileSystem::DataArchiveMount::kMounted:
        return;
    case FileSystem::DataArchiveMount::kAlreadyMounted:
        PrintfConsole("Player data archive is already mounted!\n");
        break;
    case FileSystem::DataArchiveMount::kFailed:
        PrintfConsole("Failed to install Player data archive: %s!\n", archivePath);
        break;
    }
    DeleteLabelled(archive, kMemFile);
}
