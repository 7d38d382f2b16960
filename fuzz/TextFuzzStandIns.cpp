// What the fonts reach outside the fuzz runtime, for the fuzz programs: no
// built-in resources exist, objects made from code are not awoken (the
// materials they make are MaterialFuzzStandIns.cpp's), and no text mesh
// waits for a font's rebuild.

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Shell/Objects/BuiltinResourceManager.h"
#include "Runtime/Shell/Objects/GameObjectFactory.h"
#include "Runtime/UserInterface/Text/TextMesh.h"

BuiltinResourceManager::BuiltinResourceManager() : m_Entries(kMemResource), m_Path(kMemResource) {}

Object* BuiltinResourceManager::GetResource(const TypeDescriptor*, const char*) const
{
    return nullptr;
}

BuiltinResourceManager& GetBuiltinResourceManager()
{
    static BuiltinResourceManager s_Manager;
    return s_Manager;
}

void ResetAndAwakeObject(Object& object)
{
    object.Reset();
}

void TextMesh::UpdateAllTextMeshes() {}
