// The player data archive: an archive in the data folder whose nodes answer,
// in front of the local disk, for every path under that folder.

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Persistence/Archive/ArchiveFileHandler.h"
#include "Runtime/Foundation/Files/ChainFileHandler.h"
#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Foundation/Files/LabelledObject.h"
#include "Runtime/Foundation/Files/LocalFileHandler.h"

void FileSystem::MountPlayerDataArchive(const char* dataFolder, const char* archivePath)
{
    FileLocator locator(archivePath);
    const bool exists = locator.GetHandler() && locator.Exists();
    locator.Release();
    if (!exists)
        return;
    {
        ReadWriteLock::AutoReadLock lock(m_MountLock);
        if (m_DataArchiveHandler)
        {
            PrintfConsole("Player data archive is already mounted!\n");
            return;
        }
    }

    // The node "level0" answers for the data folder joined with "level0".
    ArchiveFileHandler* archive = NewLabelled<ArchiveFileHandler>(kMemFile, dataFolder);
    if (!archive || !archive->MountArchive(archivePath))
    {
        PrintfConsole("Failed to install Player data archive: %s!\n", archivePath);
        DeleteLabelled(archive, kMemFile);
        return;
    }
    // The chain asks its last member first: the archive, then the disk.
    ChainFileHandler* chain = NewLabelled<ChainFileHandler>(kMemFile);
    if (chain)
    {
        chain->AddMember(m_LocalHandler);
        chain->AddMember(archive);
    }
    bool mounted = false;
    if (chain)
    {
        ReadWriteLock::AutoWriteLock lock(m_MountLock);
        if (!m_DataArchiveHandler)
        {
            m_DataArchiveHandler = archive;
            m_DefaultHandler = chain;
            mounted = true;
        }
    }
    if (!mounted)
    {
        if (chain)
            PrintfConsole("Player data archive is already mounted!\n");
        else
            PrintfConsole("Failed to install Player data archive: %s!\n", archivePath);
        DeleteLabelled(chain, kMemFile);
        DeleteLabelled(archive, kMemFile);
    }
}
