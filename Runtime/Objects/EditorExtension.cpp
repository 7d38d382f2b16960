/*
 * Supplies EditorExtension's serialization and its entry in the type registry; the transfer
 * itself, in the header, just forwards to Object.
 */
#include "Runtime/Objects/EditorExtension.h"

#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/TextAsset.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"

SORVI_IMPLEMENT_OBJECT_SERIALIZE(EditorExtension)

void EditorExtension::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<EditorExtension>(registry, {18, "EditorExtension", "", true});
}
