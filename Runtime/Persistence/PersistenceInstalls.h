#pragma once

// What this area installs from its registration function.
void ProvidePersistenceClasses();
void InstallPersistentObjectStore();
void InstallPersistentReferenceMapping();
void InstallDescendantFieldRenames();
void InstallSceneManagerTransformScenes();
