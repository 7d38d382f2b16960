#pragma once

class TypeRegistry;

// The animation classes.
void RegisterAnimationModule(TypeRegistry& registry);
