#pragma once

#include <cstdint>

// The script binding of "SorviEngine.PropertyNameUtils": a property name
// from its text, returned through the out value (-1 for a null text or before
// the name table exists).
void PropertyNameFromString_Injected(const char* name, int32_t* result);

// The binding table, null-terminated; its registration joins the script
// bindings of the module lifecycle lists at start-up.
const char* const* GetPropertyNameUtilsBindingNames();
