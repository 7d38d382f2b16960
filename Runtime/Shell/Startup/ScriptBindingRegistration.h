#pragma once

// Making every native script binding known to the scripting runtime, once
// its root domain exists: the core scripting API's binding files in the
// fixed order of the core binding table, then the engine modules' bindings.

// The core API's binding files, in table order.
enum CoreBindingFile
{
    kCoreBindingsCoreAPI,           // Debug, Time, Input, Application, Transform, Component
    kCoreBindingsMonoBehaviour,     // MonoBehaviour and its coroutines
    kCoreBindingsShaderKeywords,    // Shader keywords
    kCoreBindingsPropertyNameUtils, // PropertyName
    kCoreBindingFileCount
};

using BindingRegistrationFunction = void (*)();

// A binding file above the shell provides the registration of its entry from
// a static initialiser; an entry nobody provides is skipped. Returns 0 so it
// can initialise a static.
int ProvideCoreBindingRegistration(CoreBindingFile file, BindingRegistrationFunction function);

// The core table in order, then the engine modules' initialisation (nothing
// when it already ran), then the modules' script-registration list.
void RegisterAllScriptBindings();
