#pragma once

#include "Runtime/Foundation/Strings/InternedString.h"
#include "Runtime/Objects/EditorExtension.h"

// The base of every asset that carries a name. Serialized: m_Name "string".
class NamedObject : public EditorExtension
{
    SORVI_DECLARE_OBJECT_CLASS(NamedObject, EditorExtension)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    static void RegisterClass(TypeRegistry& registry);

    NamedObject(MemoryLabel label, ObjectCreationMode mode);

    const char* GetName() const override;
    // Reassigns only when the text differs byte-wise from the current name.
    void SetName(const char* name) override;

protected:
    InternedString m_Name;
};

template <class TransferFunction> void NamedObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Name, "m_Name", 1);
}
