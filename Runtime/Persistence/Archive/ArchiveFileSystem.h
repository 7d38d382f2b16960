#pragma once

#include "Runtime/Persistence/Archive/ArchiveRedirectHandler.h"

// The archive file system: the process-wide handler of paths that begin with
// "archive:/", created on first use under label File.
inline ArchiveRedirectHandler& GetArchiveFileSystem()
{
    return GetArchiveRedirectHandler();
}
