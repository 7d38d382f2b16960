#pragma once

// The script bindings of the message transport: NetworkTransport and the
// configuration records scripts build for it.
void RegisterNetworkTransportBindings();
