#include "Runtime/Rendering/Renderers/SortingGroup.h"

#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Rendering/Renderers/Renderer.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"

template <class TransferFunction> void SortingGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SortingLayer, "m_SortingLayer", 1);
    transfer.Transfer(m_SortingOrder, "m_SortingOrder", 1);
    transfer.Align();
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(SortingGroup)

void SortingGroup::MarkEnclosingGroupDirty(Renderer& renderer)
{
    for (Transform* t = renderer.GetTransform(); t != nullptr; t = t->GetParent())
    {
        GameObject* gameObject = t->GetGameObject();
        SortingGroup* group = gameObject != nullptr ? gameObject->FindComponent<SortingGroup>() : nullptr;
        if (group != nullptr && group->GetEnabled())
        {
            group->m_Dirty = true;
            return;
        }
    }
    renderer.GetNodeData().sortingGroupWord = kNoSortingGroupWord;
}

void SortingGroup::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<SortingGroup>(registry, {210, "SortingGroup"});
}
