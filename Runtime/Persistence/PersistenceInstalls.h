#pragma once

// What this area installs from its registration function.
void ProvidePersistenceClasses();
void InstallPersistentObjectStore();
void InstallPersistentReferenceMapping();
void InstallDescendantFieldRenames();
// The scene manager as transforms, scene unload operations and scene loads
// reach it.
void InstallSceneManagerTransformScenes();
