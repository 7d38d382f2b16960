#pragma once

// Hands the functions of the script behaviour, component and game object
// bindings to the core binding pass, which registers them in list order.
void ProvideMonoBehaviourBindings();
