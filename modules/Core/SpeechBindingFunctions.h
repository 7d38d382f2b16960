/*
 * Declares the flat functions through which scripts drive speech recognition. A create call writes
 * a 64-bit handle through its last parameter, and the other recogniser calls take that handle
 * until one of the destroy calls retires it. Phrase and dictation handles come from separate
 * tables, so a handle means something only to the family that made it. Events travel the other
 * way, through the object that InstallSpeechScriptEvents puts in place.
 */
#pragma once

#include <cstdint>

#include "Runtime/Mono/Runtime/ScriptingAPI.h"

// SorviEngine.Windows.Speech: the recognition system and the phrase and
// dictation recognisers, held by scripts as handles (SpeechBindings.cpp).
bool PhraseRecognitionSystem_get_isSupported();
int32_t PhraseRecognitionSystem_get_Status();
void PhraseRecognitionSystem_Restart();
void PhraseRecognitionSystem_Shutdown();
// On failure the text is raised as a script exception and the handle is left at 0.
void PhraseRecognizer_INTERNAL_CALL_CreateFromKeywords(ScriptingObjectPtr self, ScriptingArrayPtr keywords,
                                                       int32_t minimumConfidence, int64_t* handle);
void PhraseRecognizer_INTERNAL_CALL_CreateFromGrammarFile(ScriptingObjectPtr self, ScriptingStringPtr path,
                                                          int32_t minimumConfidence, int64_t* handle);
void PhraseRecognizer_Start_Internal(int64_t handle);
void PhraseRecognizer_Stop_Internal(int64_t handle);
bool PhraseRecognizer_IsRunning_Internal(int64_t handle);
void PhraseRecognizer_Destroy(int64_t handle);
void PhraseRecognizer_DestroyThreaded(int64_t handle);
void DictationRecognizer_INTERNAL_CALL_Create(ScriptingObjectPtr self, int32_t confidenceLevel, int32_t topic,
                                              int64_t* handle);
void DictationRecognizer_Start(int64_t handle);
void DictationRecognizer_Stop(int64_t handle);
// Answers 0 for a dead handle too, so 0 alone does not prove that a live recogniser is stopped.
int32_t DictationRecognizer_GetStatus(int64_t handle);
float DictationRecognizer_GetAutoSilenceTimeoutSeconds(int64_t handle);
void DictationRecognizer_SetAutoSilenceTimeoutSeconds(int64_t handle, float seconds);
float DictationRecognizer_GetInitialSilenceTimeoutSeconds(int64_t handle);
void DictationRecognizer_SetInitialSilenceTimeoutSeconds(int64_t handle, float seconds);
void DictationRecognizer_Destroy(int64_t handle);
void DictationRecognizer_DestroyThreaded(int64_t handle);

// Raises the speech layer's events in scripts (installed by the module's registration).
void InstallSpeechScriptEvents();
