#pragma once

class Shader;

// Draw-time failures, repaired on the main thread: list A shaders lose their
// failed subshaders, list B shaders take the shared error form (and every
// material drops its cached passes). Any thread may queue.
void QueueShaderForPruning(Shader* shader);
void QueueShaderForErrorForm(Shader* shader);
bool IsShaderQueuedForRepair(const Shader* shader, bool errorForm);
void ProcessQueuedShaderRepairs();
void ClearQueuedShaderRepairs();
