/*
 * Keeps a mesh reference and pushes it to the renderer of the same game object through
 * MeshRendererLinkSeam. Loading, being added to a game object and setting a mesh each push it, and
 * destruction takes it back; after each of these steps the game object is sent
 * kOnMeshFilterChanged. Asking for an instantiated mesh may first swap the reference for a copy
 * marked with the filter's instance id.
 */
#include "Runtime/Rendering/Mesh/MeshFilter.h"

#include <string>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Serialize/OldFieldNames.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Mono/Behaviours/MonoBehaviour.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/SerializeUtility.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Mesh/MeshRendererLink.h"

namespace
{
void OnDidAddComponent(Object* receiver, int, MessagePayload&)
{
    static_cast<MeshFilter*>(receiver)->AssignMeshToRenderer();
}

} // namespace

template <class TransferFunction> void MeshFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mesh, "m_Mesh", 0);
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(MeshFilter)

void MeshFilter::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{33, "MeshFilter"};
    info.facts.families = kFamilyMeshFilters;
    info.facts.conflictsWith = kFamilyTextMeshes | kFamilySpriteRenderers;
    info.facts.requiredComponents[0] = TypeOf<Transform>();
    info.facts.primitivePart = kPrimitivePartMesh;
    info.facts.primitiveShapes = kEveryPrimitiveShape;
    info.initCallback = &MeshFilter::InitializeClass;
    RegisterObjectClass<MeshFilter>(registry, info);
}

void MeshFilter::InitializeClass()
{
    // Data written with the field name m_LodMesh still loads into m_Mesh.
    RegisterRenamedField("MeshFilter", "m_LodMesh", "m_Mesh");
    GetMessageDispatchTable().SetMessageHandler(TypeOf<MeshFilter>(), kOnDidAddComponent, &OnDidAddComponent, nullptr);
}

void MeshFilter::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Super::OnCreatedOrLoaded(awakeMode);
    AssignMeshToRenderer();
}

void MeshFilter::AssignMeshToRenderer()
{
    GameObject* gameObject = GetGameObject();
    // A filter awoken before it is attached has nobody to tell; the message handler repeats the
    // hand-over once the component is added.
    if (gameObject == nullptr)
        return;
    MeshRendererLinkSeam()->AssignMeshReference(*gameObject, m_Mesh);
    gameObject->SendMessage(kOnMeshFilterChanged);
}

void MeshFilter::OnGameObjectWillBeDestroyed()
{
    if (GameObject* gameObject = GetGameObject())
    {
        MeshRendererLinkSeam()->ClearMeshReference(*gameObject);
        gameObject->SendMessage(kOnMeshFilterChanged);
    }
}

void MeshFilter::SetSharedMesh(Mesh* mesh)
{
    m_Mesh = PPtr<Mesh>(mesh);
    if (GameObject* gameObject = GetGameObject())
    {
        MeshRendererLinkSeam()->SetMesh(*gameObject, mesh);
        gameObject->SendMessage(kOnMeshFilterChanged);
    }
}

Mesh* MeshFilter::GetSharedMesh() const
{
    return m_Mesh.Resolve();
}

Mesh* MeshFilter::GetInstantiatedMesh()
{
    Mesh* shared = m_Mesh.Resolve();
    Mesh* instance = InstantiateMeshForOwner(shared, this);
    // A mesh claimed in place comes back as the same pointer, so the renderer is told only when
    // the mesh really changed.
    if (instance != shared)
        SetSharedMesh(instance);
    return instance;
}

Mesh* InstantiateMeshForOwner(Mesh* mesh, Object* owner)
{
    const int32_t ownerID = owner != nullptr ? owner->GetInstanceID() : 0;
    // Id 0 means no owner, so a call without an owner never matches a mesh whose stored owner is
    // also 0.
    if (mesh != nullptr && ownerID != 0 && mesh->GetInstanceOwner() == ownerID)
        return mesh;
    // The error does not stop the call: outside play the mesh is still copied or claimed.
    if (!IsWorldPlaying())
        ErrorString("Instantiating mesh due to calling MeshFilter.mesh during edit mode. This will leak meshes. Please "
                    "use MeshFilter.sharedMesh instead.");
    if (mesh != nullptr && mesh->HasVertexData())
    {
        Mesh* copy = Object::Produce<Mesh>();
        // Falling back to the source makes GetInstantiatedMesh see no change and keep its
        // reference.
        if (copy == nullptr)
            return mesh;
        CopySerialized(*mesh, *copy);
        copy->SetName((std::string(mesh->GetName()) + " Instance").c_str());
        copy->SetInstanceOwner(ownerID);
        return copy;
    }
    Mesh* target = mesh;
    if (target == nullptr)
    {
        target = Object::Produce<Mesh>();
        if (target == nullptr)
            return nullptr;
        target->Reset();
    }
    target->SetName(owner != nullptr ? owner->GetName() : "");
    // With this mark the next call for the same owner returns at the first test, without another
    // copy.
    target->SetInstanceOwner(ownerID);
    target->OnCreatedOrLoaded(kAwakeModeCloned);
    return target;
}

SORVI_DEFINE_SEAM(MeshRendererLinkSeam, MeshRendererLinkInterface, NullMeshRendererLinkInterface, Rendering, kRequired)
