#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Net/Legacy/NetworkViewID.h"
#include "Runtime/Net/Legacy/RakNet/BitStream.h"

class Component;
class DeltaBitPacker;
class GameObject;
class Transform;

// Call modes: bits 0-1 the target (0 server, 1 others, 2 all, 3 one player,
// on the wire only), bit 2 buffered.
enum RPCMode : int
{
    kRPCServer = 0,
    kRPCOthers = 1,
    kRPCAll = 2,
    kRPCTarget = 3,
    kRPCBuffered = 4,
    kRPCOthersBuffered = 5,
    kRPCAllBuffered = 6,
};
constexpr int kRPCModeBits = 3;

// What a call or a state message tells the scripts: seconds, the sender's
// player index (-1 unlisted or local), the view.
struct NetworkMessageInfo
{
    double timestamp = -1.0;
    int32_t sender = -1;
    NetworkViewID networkView;
};

// One call kept by the server for clients that join later.
struct RPCBufferEntry
{
    String name;
    NetworkViewID viewID;
    int32_t player = -1;
    uint32_t group = 0;
    BitStream data;
};

// What the scripts of a game object do for the networking: checking and
// packing a call's arguments, running an arriving call on every script that
// declares it, the instantiation message and the state callback. The
// scripting runtime's implementation is the player's; tests may install
// their own on a manager.
class RPCScriptDispatch
{
public:
    virtual ~RPCScriptDispatch() = default;
    // Finds the method among the scripts of the game object and packs the
    // arguments (an opaque argument list of the caller) after the header;
    // false (logged) on failure.
    virtual bool FindAndMarshal(GameObject& gameObject, const char* name, void* arguments, BitStream& stream) = 0;
    // Runs the method on every script of the game object that declares it,
    // each reading the parameters from the stream's current position.
    virtual bool InvokeRPCOnScripts(GameObject& gameObject, const char* name, BitStream& stream,
                                    const NetworkMessageInfo& info) = 0;
    // OnNetworkInstantiate over the hierarchy of the transform.
    virtual void CallOnNetworkInstantiate(Transform& transform, const NetworkMessageInfo& info) = 0;
    // Whether the component is a script; then runs its
    // OnSerializeNetworkView with the packer (when it has one and its game
    // object is active).
    virtual bool IsScript(const Component& component) const = 0;
    virtual void SerializeScript(Component& script, DeltaBitPacker& packer, const NetworkMessageInfo& info) = 0;
};

// The scripting runtime's dispatch (process-wide).
RPCScriptDispatch& GetScriptingRPCDispatch();

// The names of the script methods with the RPC attribute reported so far;
// every manager's peer takes calls under them.
const std::vector<std::string>& GetRegisteredRPCNames();
void AddRegisteredRPCName(const char* name);
