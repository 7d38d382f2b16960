/*
 * Enters CGProgram in the caller's type registry through the shared class-registration helper.
 */
#include "Runtime/Rendering/Shaders/CGProgram.h"

#include "Runtime/Objects/TypeRegistry.h"

void CGProgram::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<CGProgram>(registry, {109, "CGProgram"});
}
