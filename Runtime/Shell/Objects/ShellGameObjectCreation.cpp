// The player's game-object creation and component rules, installed for the
// object model.
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Shell/Objects/AddComponent.h"
#include "Runtime/Shell/Objects/GameObjectFactory.h"
#include "Runtime/Shell/ShellInstalls.h"

namespace
{
// Adapts the object model's creation interface to the shell's free functions. It holds no state,
// so a single instance can serve every call.
class ShellGameObjectCreation final : public GameObjectCreationInterface
{
public:
    GameObject* CreateGameObject(const char* name, const char* const* componentClassNames) override
    {
        return CreateGameObjectFromList(name, true, 0, componentClassNames);
    }
    Component* AddComponent(GameObject& gameObject, const TypeDescriptor* type, ScriptingClassPtr scriptClass,
                            String* error) override
    {
        // The leading :: is needed: without it the name would resolve to this member, which would
        // call itself without end. The two methods below depend on it in the same way.
        return ::AddComponent(gameObject, type, scriptClass, error);
    }
    Component* AddComponentByName(GameObject& gameObject, const char* className, String* error) override
    {
        return ::AddComponentByName(gameObject, className, error);
    }
    bool CanRemoveComponent(Component& component, const TypeDescriptor* replacement, String* error) override
    {
        return ::CanRemoveComponent(component, replacement, error);
    }
};
// Has static storage because its address is handed to the seam and must outlive
// InstallGameObjectCreation.
ShellGameObjectCreation s_GameObjectCreation;
} // namespace

void InstallGameObjectCreation()
{
    GameObjectCreationSeam().Install(&s_GameObjectCreation);
}
