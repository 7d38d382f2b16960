// What the network manager reaches beyond the legacy networking: no game
// objects exist here to hear its script notifications.
#include "Runtime/Shell/Objects/GameObjectQueries.h"

void SendMessageToAllActive(const ScriptMessageID&, MessagePayload) {}
