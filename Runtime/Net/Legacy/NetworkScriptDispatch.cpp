// The scripting runtime's side of remote procedure calls.
#include "Runtime/Net/Legacy/NetworkLog.h"
#include "Runtime/Net/Legacy/NetworkRPC.h"
#include "Runtime/Objects/GameObject.h"

namespace
{
// STAND-IN: RPCScriptDispatch: script methods are not looked up, packed or invoked yet; every call reports the
// method as missing and state callbacks of scripts write nothing
class ScriptingRPCDispatch final : public RPCScriptDispatch
{
public:
    bool FindAndMarshal(GameObject& gameObject, const char* name, void*, BitStream&) override
    {
        NetworkError(&gameObject,
                     "RPC call failed because the function '%s' does not exist in the any script "
                     "attached to'%s'",
                     name, gameObject.GetName());
        return false;
    }
    bool InvokeRPCOnScripts(GameObject& gameObject, const char* name, BitStream&, const NetworkMessageInfo&) override
    {
        NetworkError(&gameObject,
                     "RPC call failed because the function '%s' does not exist in any script attached "
                     "to'%s'",
                     name, gameObject.GetName());
        return false;
    }
    void CallOnNetworkInstantiate(Transform&, const NetworkMessageInfo&) override {}
    bool IsScript(const Component& component) const override { return component.IsScriptBacked(); }
    void SerializeScript(Component&, DeltaBitPacker&, const NetworkMessageInfo&) override {}
};
} // namespace

RPCScriptDispatch& GetScriptingRPCDispatch()
{
    static ScriptingRPCDispatch dispatch;
    return dispatch;
}
