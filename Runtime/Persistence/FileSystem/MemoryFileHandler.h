#pragma once

#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Persistence/FileSystem/FileHandler.h"

// The handler of files that live only in memory, under a path prefix (the
// file system owns one for "mem:/"). It claims every path in which its
// prefix occurs. Its store of files is not part of this build yet: until
// then it holds no entries, so opens fail with error 14 and queries answer
// as for a missing file.
class MemoryFileHandler : public FileHandler
{
public:
    // The prefix is kept without one trailing '/'.
    explicit MemoryFileHandler(const char* prefix);

    const String& GetPrefix() const { return m_Prefix; }

    bool Open(FileLocator& locator, FileOpenMode mode, uint32_t flags) override;
    bool HandlesPath(const char* path) override;
    String ToAbsolutePath(const char* path) override;
    bool IsAbsolutePath(const char* path) override;
    const char* GetName() const override { return "Memory"; }
    const char* GetFileName(const char* path) override;

private:
    String m_Prefix;
};
