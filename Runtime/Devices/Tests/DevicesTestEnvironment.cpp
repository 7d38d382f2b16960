#include "Runtime/Objects/Tests/EngineTestEnvironment.h"

namespace
{
::testing::Environment* const s_Environment = ::testing::AddGlobalTestEnvironment(new EngineTypeSystemEnvironment());
} // namespace
