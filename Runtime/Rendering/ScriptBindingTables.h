#pragma once

// The name and function tables an area hands to ProvideCoreBindingFunctions,
// made from one X-macro list of (class, method) entries whose functions are
// named <class>_<method>: kBindingNames and kBindingFunctions, each ending
// with a null entry.
#define SORVI_BINDING_TABLE_NAME(klass, method) "SorviEngine." #klass "::" #method,
#define SORVI_BINDING_TABLE_FUNCTION(klass, method) reinterpret_cast<const void*>(&klass##_##method),
#define SORVI_DEFINE_BINDING_TABLES(LIST)                                                                              \
    const char* const kBindingNames[] = {LIST(SORVI_BINDING_TABLE_NAME) nullptr};                                      \
    const void* const kBindingFunctions[] = {LIST(SORVI_BINDING_TABLE_FUNCTION) nullptr};
