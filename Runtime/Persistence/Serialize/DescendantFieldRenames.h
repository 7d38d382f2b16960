#pragma once

// The rename of a field for the registered class of that name and every class
// derived from it, added to the process's table of old field names.
void RegisterRenamedFieldForDescendants(const char* className, const char* oldName, const char* newName);
