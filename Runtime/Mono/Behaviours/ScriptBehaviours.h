#pragma once

// Installs the scripting layer's answers about script behaviours.
void InstallMonoScriptBehaviours();
