#pragma once

// Hands the connect and ads settings bindings to the script binding pass.
void ProvideConnectBindings();
