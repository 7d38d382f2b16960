/*
 * Finds a mesh by name through the built-in resource manager.
 */
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Shell/Objects/BuiltinResourceManager.h"

Mesh* GetBuiltinMesh(const char* name)
{
    return static_cast<Mesh*>(GetBuiltinResourceManager().GetResource(TypeOf<Mesh>(), name));
}
