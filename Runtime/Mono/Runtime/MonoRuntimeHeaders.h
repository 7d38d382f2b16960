#pragma once

// The runtime's published embedding headers (declarations only: the library
// is opened at run time, never linked). Only the scripting runtime's own
// sources include this.
#include <mono/jit/jit.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/debug-helpers.h>
#include <mono/metadata/exception.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/mono-config.h>
#include <mono/metadata/mono-debug.h>
#include <mono/metadata/mono-gc.h>
#include <mono/metadata/object.h>
#include <mono/metadata/reflection.h>
#include <mono/metadata/threads.h>
#include <mono/metadata/tokentype.h>
#include <mono/utils/mono-dl-fallback.h>
#include <mono/utils/mono-logger.h>

// Exported by the library but missing from its public headers.
extern "C"
{
    uint32_t mono_parse_default_optimizations(const char* options);
    void mono_set_defaults(int verboseLevel, uint32_t optimizations);
    char* mono_pmip(void* address);
}
