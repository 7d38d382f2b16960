#pragma once

// What this area installs from its registration function.
void ProvidePersistenceClasses();
void InstallPersistentObjectStore();
void InstallPersistentReferenceMapping();
void InstallDescendantFieldRenames();
class SceneManager;
// The manager as transforms and scene unload operations reach it; null puts
// back the seams' absent answers. The registration installs the manager
// there is (none at start-up), so unregistering puts back what it found;
// making and ending the manager install and uninstall it.
void InstallSceneManagerScenes(SceneManager* manager);
