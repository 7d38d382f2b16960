// What the network manager reaches beyond the legacy networking: no game
// objects exist here to hear its script notifications.
#include "Runtime/Shell/Objects/GameObjectQueries.h"

void SendMessageToAllActive(const ScriptMessageID&, MessagePayload) {}

#include "Runtime/Net/Legacy/NetworkRPC.h"

namespace
{
// No scripts here: calls find no method and states write nothing.
class NoScripts final : public RPCScriptDispatch
{
public:
    bool FindAndMarshal(GameObject&, const char*, void*, BitStream&) override { return false; }
    bool InvokeRPCOnScripts(GameObject&, const char*, BitStream&, const NetworkMessageInfo&) override { return false; }
    void CallOnNetworkInstantiate(Transform&, const NetworkMessageInfo&) override {}
    bool IsScript(const Component&) const override { return false; }
    void SerializeScript(Component&, DeltaBitPacker&, const NetworkMessageInfo&) override {}
};
} // namespace

RPCScriptDispatch& GetScriptingRPCDispatch()
{
    static NoScripts scripts;
    return scripts;
}
