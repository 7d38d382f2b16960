#pragma once

// The classes a bundle of prefabs and text assets is loaded with in the fuzz
// programs: the bundle object, game objects and the component kinds the fuzz
// runtime carries (transforms and rect transforms), with the type system
// finished as the player's start-up finishes it. Once per program.

#include "Runtime/Bundles/AssetBundle.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/TextAsset.h"
#include "Runtime/Objects/Transform/RectTransform.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"

inline bool SetUpBundleObjectClasses()
{
    CreateTypeSystem();
    TypeRegistry& registry = *GetTypeRegistry();
    RegisterBuiltinNonObjectTypes();
    EditorExtension::RegisterClass(registry);
    NamedObject::RegisterClass(registry);
    Component::RegisterClass(registry);
    GameObject::RegisterClass(registry);
    Transform::RegisterClass(registry);
    RectTransform::RegisterClass(registry);
    TextAsset::RegisterClass(registry);
    AssetBundle::RegisterClass(registry);
    registry.InitializeRuntimeTypeIndices();
    GetMessageDispatchTable().Init(&registry, TypeOf<Object>());
    registry.CallInitCallbacks();
    registry.CallPostInitCallbacks();
    GetMessageDispatchTable().Build();
    return true;
}
