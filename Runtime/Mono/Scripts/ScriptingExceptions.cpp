/*
 * Maps a binding's exception name to one of three Mono constructors: the argument-null helper, the
 * engine assembly's own class, or a class of the core library.
 */
#include "Runtime/Mono/Scripts/ScriptingExceptions.h"

#include <cstring>

#include "Runtime/Foundation/Scripting/ScriptingBackend.h"
#include "Runtime/Mono/Runtime/MonoFunctions.h"
#include "Runtime/Mono/Scripts/MonoManager.h"

MonoException* CreateScriptingException(const char* exceptionClass, const char* message)
{
    if (strcmp(exceptionClass, "ArgumentNullException") == 0)
        return SORVI_MONO.mono_get_exception_argument_null(message);
    if (strcmp(exceptionClass, "SorviException") == 0)
    {
        MonoManager* manager = GetMonoManager();
        MonoImage* image = manager != nullptr ? manager->GetEngineImage() : nullptr;
        // Without a manager or a loaded engine image there is no class to look up, so the caller
        // gets null.
        if (image == nullptr)
            return nullptr;
        return SORVI_MONO.mono_exception_from_name_msg(image, "SorviEngine", "SorviException", message);
    }
    return SORVI_MONO.mono_exception_from_name_msg(SORVI_MONO.mono_get_corlib(), "System", exceptionClass, message);
}
