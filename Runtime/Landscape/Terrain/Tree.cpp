#include "Runtime/Landscape/Terrain/Tree.h"

#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Landscape/Wind/SpeedTreeWindAsset.h"
#include "Runtime/Objects/CoreClassRegistration.h"

SORVI_IMPLEMENT_OBJECT_SERIALIZE(Tree)

template <class TransferFunction> void Tree::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SpeedTreeWindAsset, "m_SpeedTreeWindAsset");
}

void Tree::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<Tree>(registry, {193, "Tree"});
}
