#include "Runtime/Persistence/Archive/ArchiveFileHandler.h"

#include <cstring>

#include "Runtime/Foundation/Files/PathNameUtility.h"

ArchiveFileHandler::ArchiveFileHandler(const char* prefix) : m_Prefix(prefix, kMemFile), m_Storages(kMemDynamicArray)
{
    if (!m_Prefix.Empty() && m_Prefix[m_Prefix.Length() - 1] == '/')
        m_Prefix.Erase(m_Prefix.Length() - 1, 1);
}

bool ArchiveFileHandler::AddStorage(ArchiveStorageReader* storage)
{
    CriticalSection::AutoLock lock(m_Lock);
    m_Storages.PushBack(storage);
    return true;
}

bool ArchiveFileHandler::RemoveStorage(ArchiveStorageReader* storage)
{
    CriticalSection::AutoLock lock(m_Lock);
    for (size_t i = 0; i < m_Storages.Size(); ++i)
    {
        if (m_Storages[i] == storage)
        {
            m_Storages.Erase(i);
            break;
        }
    }
    return true;
}

bool ArchiveFileHandler::HasStorages()
{
    CriticalSection::AutoLock lock(m_Lock);
    return !m_Storages.Empty();
}

bool ArchiveFileHandler::Open(FileLocator&, FileOpenMode, uint32_t)
{
    // Only reading is offered, and no node is indexed yet.
    return false;
}

bool ArchiveFileHandler::HandlesPath(const char* path)
{
    return path && strstr(path, m_Prefix.CStr()) != nullptr;
}

String ArchiveFileHandler::ToAbsolutePath(const char* path)
{
    String result(m_Prefix);
    result.Append('/');
    result.Append(path ? path : "");
    return result;
}

bool ArchiveFileHandler::IsAbsolutePath(const char* path)
{
    return path && strncmp(path, m_Prefix.CStr(), m_Prefix.Length()) == 0;
}

bool ArchiveFileHandler::GetParentDirectory(const char* path, String& parent)
{
    parent = DeleteLastPathNameComponent(String(path ? path : ""));
    return true;
}

bool ArchiveFileHandler::Move(FileLocator& from, FileLocator&)
{
    from.SetError(kFileErrorNotSupported);
    return false;
}
