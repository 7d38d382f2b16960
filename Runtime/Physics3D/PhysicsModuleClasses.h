#pragma once

class TypeRegistry;

// Registers the 3D physics module's classes in the module's order (the
// module's registration does, and programs that set up a type system of
// their own).
void RegisterPhysicsModuleClasses(TypeRegistry& registry);
