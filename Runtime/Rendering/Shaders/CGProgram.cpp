#include "Runtime/Rendering/Shaders/CGProgram.h"

#include "Runtime/Objects/CoreClassRegistration.h"

void CGProgram::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<CGProgram>(registry, {109, "CGProgram"});
}
