#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A bounds check of a PE/CLI assembly image, run on its bytes before the
// scripting runtime opens them: the runtime's metadata reader trusts every
// offset, size and index it reads and aborts (or reads past the image) on a
// corrupted one. Checked: the DOS and PE headers, the section table, the CLI
// header, the metadata root and its stream headers, the table stream's row
// counts and row sizes, every heap index, table index and coded index of
// every row, the method bodies (their headers, exception clauses and the
// tokens their IL names), blob and user-string length prefixes and the
// termination of the string heap. Only the structure is checked, not what
// the code means.
//
// Returns null for an image whose structure holds, else a short description
// of the first fault found.
const char* FindAssemblyImageFault(const uint8_t* data, size_t size);

inline bool IsAssemblyImageSound(const uint8_t* data, size_t size)
{
    return FindAssemblyImageFault(data, size) == nullptr;
}

// Appends the full name ("<namespace>.<name>", or the name alone) of every
// type the image defines, nested ones by their own name; false, appending
// nothing, for an image whose structure does not hold.
bool ListAssemblyTypeNames(const uint8_t* data, size_t size, std::vector<std::string>& names);
