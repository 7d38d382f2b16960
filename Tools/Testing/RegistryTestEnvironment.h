#pragma once

// Test programs assemble the engine the way the player does: every area's
// registration through the registry list and the serialized-file registry
// made, then the check that no required seam is missing (a missing one
// fails the program's first test).
void RegisterAreasForTests();
// Registers a global test environment that fails when a required seam is
// missing after registration.
void AddRegistryTestEnvironment();
