#pragma once

#include <cstdint>

class Object;

// Execution order of a component (script cache order for script behaviours).
int32_t GetComponentExecutionOrder(const Object* component);
bool CompareExecutionOrder(const Object* a, const Object* b);
