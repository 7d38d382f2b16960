#pragma once

class TypeRegistry;

// The terrain physics module: the terrain collider class, and the object
// behind the terrain physics interface installed while the modules run.
void RegisterTerrainPhysicsModule(TypeRegistry& registry);
