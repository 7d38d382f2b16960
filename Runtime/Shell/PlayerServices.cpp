#include "Runtime/Shell/PlayerServices.h"

PlayerServices& GetPlayerServices()
{
    // A function-local object: areas fill it from their static initialisers,
    // whatever the order of those.
    static PlayerServices services;
    return services;
}
