#pragma once

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Foundation/Serialize/TransferProtocol.h"

// The common base of game objects, components and named assets. Abstract in
// the registry; adds no operations and no serialized fields.
class EditorExtension : public Object
{
    SORVI_DECLARE_OBJECT_CLASS(EditorExtension, Object)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    static void RegisterClass(TypeRegistry& registry);

    EditorExtension(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode) {}
};

template <class TransferFunction> void EditorExtension::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
