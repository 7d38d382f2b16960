/*
 * Answers questions about in-memory paths by comparing strings with the stored prefix.
 */
#include "Runtime/Persistence/FileSystem/MemoryFileHandler.h"

#include <cstring>

#include "Runtime/Foundation/Files/PathNameUtility.h"

MemoryFileHandler::MemoryFileHandler(const char* prefix) : m_Prefix(prefix, kMemFile)
{
    // Given "mem:/", the stored prefix is "mem:".
    if (!m_Prefix.Empty() && m_Prefix[m_Prefix.Length() - 1] == '/')
        m_Prefix.Erase(m_Prefix.Length() - 1, 1);
}

bool MemoryFileHandler::Open(FileLocator& locator, FileOpenMode, uint32_t)
{
    locator.SetError(kFileErrorOther);
    return false;
}

bool MemoryFileHandler::HandlesPath(const char* path)
{
    return path && strstr(path, m_Prefix.CStr()) != nullptr;
}

String MemoryFileHandler::ToAbsolutePath(const char* path)
{
    return AppendPathName(m_Prefix, String(path ? path : ""));
}

// Stricter than HandlesPath: with the prefix "mem:", the path "x/mem:/a" is handled but not
// absolute.
bool MemoryFileHandler::IsAbsolutePath(const char* path)
{
    return path && strncmp(path, m_Prefix.CStr(), m_Prefix.Length()) == 0;
}

// The result points into path, which must not be null; "a/b" gives "b" and "a/" an empty name.
const char* MemoryFileHandler::GetFileName(const char* path)
{
    const char* name = path;
    for (const char* c = path; *c; ++c)
    {
        if (*c == '/' || *c == '\\')
            name = c + 1;
    }
    return name;
}
