/*
 * Declares the native functions behind the core script bindings, so that their definitions and the
 * tables built in CoreBindingFrame.cpp share one set of signatures. A script call reaches a
 * function through its name in CoreBindings.def, where the frame takes its address and registers
 * it as an untyped pointer. The compiler therefore checks a definition against this header but not
 * against the managed declaration, and parameter order and widths must be kept equal by hand. A
 * leading self is the managed object the call is made on. Vectors, matrices and hashes travel by
 * pointer: const ones are inputs, the others receive results.
 */
#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Scripting/ScriptingTypes.h"
#include "Runtime/Foundation/Hashing/Hash128.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"

// The core bindings this module implements, named in CoreBindings.def.

// The shared constant bodies: one function registered for the many bindings
// that have nothing to do on this platform.
void DoNothing();
// The result is an integer as wide as a pointer, so it can stand for a null reference as well as a
// null native pointer.
intptr_t ReturnNull();
// The constants are split by return type because the caller reads the result at the width its own
// declaration gives. A new binding should be listed with the body whose type matches, not merely
// one whose value looks the same.
bool ReturnFalse();
bool ReturnTrue();
int32_t ReturnOne();
int32_t ReturnThree();
int32_t ReturnMinusOne();
// Floating-point results commonly come back in a different register from integers, so an integer
// body cannot serve a float binding, even for zero.
float ReturnOneFloat();
float ReturnZeroFloat();
// A 64-bit zero of its own, since a 32-bit result does not promise anything about the upper half
// that the caller would read.
int64_t ReturnZeroLong();

// SorviEngine.Transform
void Transform_INTERNAL_get_position(ScriptingObjectPtr self, Vector3f* value);
// Setters take the value by const pointer and getters fill the caller's storage, a pattern the
// vector, quaternion and matrix properties below share.
void Transform_INTERNAL_set_position(ScriptingObjectPtr self, const Vector3f* value);
void Transform_INTERNAL_get_localPosition(ScriptingObjectPtr self, Vector3f* value);
void Transform_INTERNAL_set_localPosition(ScriptingObjectPtr self, const Vector3f* value);
void Transform_INTERNAL_get_rotation(ScriptingObjectPtr self, Quaternionf* value);
void Transform_INTERNAL_set_rotation(ScriptingObjectPtr self, const Quaternionf* value);
void Transform_INTERNAL_get_localRotation(ScriptingObjectPtr self, Quaternionf* value);
void Transform_INTERNAL_set_localRotation(ScriptingObjectPtr self, const Quaternionf* value);
void Transform_INTERNAL_get_localScale(ScriptingObjectPtr self, Vector3f* value);
void Transform_INTERNAL_set_localScale(ScriptingObjectPtr self, const Vector3f* value);
// This and the next five functions have identical parameter types. Exchanging two of them in the
// binding list would still compile, so the name beside each entry is the thing to check.
void Transform_INTERNAL_CALL_TransformDirection(ScriptingObjectPtr self, const Vector3f* input, Vector3f* result);
void Transform_INTERNAL_CALL_InverseTransformDirection(ScriptingObjectPtr self, const Vector3f* input,
                                                       Vector3f* result);
void Transform_INTERNAL_CALL_TransformVector(ScriptingObjectPtr self, const Vector3f* input, Vector3f* result);
void Transform_INTERNAL_CALL_InverseTransformVector(ScriptingObjectPtr self, const Vector3f* input, Vector3f* result);
void Transform_INTERNAL_CALL_TransformPoint(ScriptingObjectPtr self, const Vector3f* input, Vector3f* result);
void Transform_INTERNAL_CALL_InverseTransformPoint(ScriptingObjectPtr self, const Vector3f* input, Vector3f* result);
void Transform_INTERNAL_get_lossyScale(ScriptingObjectPtr self, Vector3f* value);
// The getter takes the order before the angles and the setter below takes it after them. Keep each
// as declared, because the caller passes its arguments by position.
void Transform_INTERNAL_CALL_GetLocalEulerAngles(ScriptingObjectPtr self, int32_t order, Vector3f* angles);
void Transform_INTERNAL_CALL_SetLocalEulerAngles(ScriptingObjectPtr self, const Vector3f* angles, int32_t order);
// Both parts arrive in one call, each by pointer, with the position first.
void Transform_INTERNAL_CALL_SetPositionAndRotation(ScriptingObjectPtr self, const Vector3f* position,
                                                    const Quaternionf* rotation);
void Transform_INTERNAL_get_worldToLocalMatrix(ScriptingObjectPtr self, Matrix4x4f* value);
void Transform_INTERNAL_get_localToWorldMatrix(ScriptingObjectPtr self, Matrix4x4f* value);
// Both vectors have the same type, so the compiler accepts them in either order: the position to
// look at comes first, the up direction second.
void Transform_INTERNAL_CALL_LookAt(ScriptingObjectPtr self, const Vector3f* worldPosition, const Vector3f* worldUp);
// The axis comes by pointer but the angle by value. The Local variant has the same signature, so
// only the name tells the two apart.
void Transform_INTERNAL_CALL_RotateAround(ScriptingObjectPtr self, const Vector3f* axis, float angle);
void Transform_INTERNAL_CALL_RotateAroundLocal(ScriptingObjectPtr self, const Vector3f* axis, float angle);
ScriptingObjectPtr Transform_get_parentInternal(ScriptingObjectPtr self);
void Transform_set_parentInternal(ScriptingObjectPtr self, ScriptingObjectPtr parent);
// Carries the worldPositionStays choice, which set_parentInternal above has no parameter for.
void Transform_SetParent(ScriptingObjectPtr self, ScriptingObjectPtr parent, bool worldPositionStays);
ScriptingObjectPtr Transform_get_root(ScriptingObjectPtr self);
void Transform_DetachChildren(ScriptingObjectPtr self);
int32_t Transform_GetChildCount(ScriptingObjectPtr self);
// The index is signed, so a script can pass a negative number and the type does not rule it out.
ScriptingObjectPtr Transform_GetChild(ScriptingObjectPtr self, int32_t index);
ScriptingObjectPtr Transform_Find(ScriptingObjectPtr self, ScriptingStringPtr name);
bool Transform_IsChildOf(ScriptingObjectPtr self, ScriptingObjectPtr parent);
int32_t Transform_GetSiblingIndex(ScriptingObjectPtr self);
void Transform_SetSiblingIndex(ScriptingObjectPtr self, int32_t index);
void Transform_SetAsFirstSibling(ScriptingObjectPtr self);
void Transform_SetAsLastSibling(ScriptingObjectPtr self);
bool Transform_get_hasChanged(ScriptingObjectPtr self);
void Transform_set_hasChanged(ScriptingObjectPtr self, bool value);
int32_t Transform_get_hierarchyCapacity(ScriptingObjectPtr self);
void Transform_set_hierarchyCapacity(ScriptingObjectPtr self, int32_t capacity);
int32_t Transform_get_hierarchyCount(ScriptingObjectPtr self);

// SorviEngine.Object, GameObject, Component and Behaviour
int32_t Object_GetOffsetOfInstanceIDInCPlusPlusObject();
ScriptingStringPtr Object_get_name(ScriptingObjectPtr self);
void Object_set_name(ScriptingObjectPtr self, ScriptingStringPtr name);
int32_t Object_get_hideFlags(ScriptingObjectPtr self);
void Object_set_hideFlags(ScriptingObjectPtr self, int32_t flags);
ScriptingStringPtr Object_ToString(ScriptingObjectPtr managedObject);
// Returns nothing and takes the managed object as an argument, so that object already exists when
// the call is made.
void GameObject_Internal_CreateGameObject(ScriptingObjectPtr managedObject, ScriptingStringPtr name);
// The kind arrives as a plain integer, so the numbering must agree with the managed side.
ScriptingObjectPtr GameObject_CreatePrimitive(int32_t kind);
ScriptingObjectPtr GameObject_get_transform(ScriptingObjectPtr self);
int32_t GameObject_get_layer(ScriptingObjectPtr self);
void GameObject_set_layer(ScriptingObjectPtr self, int32_t layer);
ScriptingObjectPtr GameObject_FindGameObjectWithTag(ScriptingStringPtr tag);
// Returns an array, where the singular form above returns one object; the two names differ by a
// single letter.
ScriptingArrayPtr GameObject_FindGameObjectsWithTag(ScriptingStringPtr tag);
bool GameObject_CompareTag(ScriptingObjectPtr self, ScriptingStringPtr tag);
void GameObject_SetActive(ScriptingObjectPtr self, bool value);
bool GameObject_get_activeSelf(ScriptingObjectPtr self);
bool GameObject_get_activeInHierarchy(ScriptingObjectPtr self);
void GameObject_SetActiveRecursively(ScriptingObjectPtr self, bool value);
bool GameObject_get_isStatic(ScriptingObjectPtr self);
// The value is unnamed here but still part of the signature, because the caller passes it.
void GameObject_set_isStatic(ScriptingObjectPtr self, bool);
// Declared with a plain object reference as its result, not with ScriptingArrayPtr as in
// GameObject_FindGameObjectsWithTag.
ScriptingObjectPtr Object_FindSceneObjectsOfType(ScriptingObjectPtr type);
void Object_EnsureRunningOnMainThread();
void Object_DestroyObject(ScriptingObjectPtr object, float delay);
// The instantiating functions come in variants with and without a parent and with and without a
// placement. This one takes a parent and no placement, so it also needs worldPositionStays; the
// variants that take a position and rotation do not.
ScriptingObjectPtr Object_Internal_CloneSingleWithParent(ScriptingObjectPtr source, ScriptingObjectPtr parent,
                                                         bool worldPositionStays);
ScriptingObjectPtr Object_INTERNAL_CALL_Internal_InstantiateSingle(ScriptingObjectPtr source, const Vector3f* position,
                                                                   const Quaternionf* rotation);
ScriptingObjectPtr Object_INTERNAL_CALL_Internal_InstantiateSingleWithParent(ScriptingObjectPtr source,
                                                                             ScriptingObjectPtr parent,
                                                                             const Vector3f* position,
                                                                             const Quaternionf* rotation);
// Asks by number and not by reference, so the caller needs no managed object to make the call.
bool Object_DoesObjectWithInstanceIDExist(int32_t instanceID);
void Object_DontDestroyOnLoad(ScriptingObjectPtr target);
ScriptingStringPtr GameObject_get_tag(ScriptingObjectPtr self);
void GameObject_set_tag(ScriptingObjectPtr self, ScriptingStringPtr tag);
// Returns void; the last parameter points to an object reference and is the one place in the
// signature through which a result can leave. Component_GetComponentFastPath has the same shape.
void GameObject_GetComponentFastPath(ScriptingObjectPtr self, ScriptingObjectPtr type, ScriptingObjectPtr* oneFurther);
ScriptingObjectPtr GameObject_GetComponentInChildren(ScriptingObjectPtr self, ScriptingObjectPtr type,
                                                     bool includeInactive);
ScriptingObjectPtr GameObject_GetComponentInParent(ScriptingObjectPtr self, ScriptingObjectPtr type);
// Four bools stand in a row, and exchanging two of them compiles without a message. Their order is
// array return type, recursive, include inactive, reverse, followed by the list.
ScriptingObjectPtr GameObject_GetComponentsInternal(ScriptingObjectPtr self, ScriptingObjectPtr type,
                                                    bool useSearchTypeAsArrayReturnType, bool recursive,
                                                    bool includeInactive, bool reverse, ScriptingObjectPtr resultList);
// The component is chosen by class name, a string, where the lookups above take a type object.
ScriptingObjectPtr GameObject_AddComponentInternal(ScriptingObjectPtr self, ScriptingStringPtr className);
// The scene is written as a 32-bit integer, the same kind of handle that the Scene functions below
// take by value.
void GameObject_INTERNAL_get_scene(ScriptingObjectPtr self, int32_t* scene);
void Component_GetComponentFastPath(ScriptingObjectPtr self, ScriptingObjectPtr type, ScriptingObjectPtr* oneFurther);
ScriptingObjectPtr Component_GetComponent(ScriptingObjectPtr self, ScriptingStringPtr className);
// Returns nothing; results go into the list that the caller hands in.
void Component_GetComponentsForListInternal(ScriptingObjectPtr self, ScriptingObjectPtr type,
                                            ScriptingObjectPtr resultList);
bool Component_CompareTag(ScriptingObjectPtr self, ScriptingStringPtr tag);
// The last integer is unnamed in this and the next two declarations but must stay, since it
// belongs to the argument list the caller uses.
void Component_SendMessage(ScriptingObjectPtr self, ScriptingStringPtr name, ScriptingObjectPtr value, int32_t);
void Component_SendMessageUpwards(ScriptingObjectPtr self, ScriptingStringPtr name, ScriptingObjectPtr value, int32_t);
void Component_BroadcastMessage(ScriptingObjectPtr self, ScriptingStringPtr name, ScriptingObjectPtr value, int32_t);
bool Behaviour_get_isActiveAndEnabled(ScriptingObjectPtr self);
ScriptingObjectPtr GameObject_Find(ScriptingStringPtr name);

// SorviEngine.SceneManagement.Scene, SceneManager, SceneUtility and SorviEngine.AsyncOperation
bool Scene_IsValidInternal(int32_t handle);
// The Scene functions take the handle by value, while the INTERNAL_CALL functions of SceneManager
// take a pointer to it. Mixing the two forms would make an address be read as a handle, or the
// reverse.
bool Scene_GetIsLoadedInternal(int32_t handle);
int32_t Scene_GetLoadingStateInternal(int32_t handle);
int32_t Scene_GetBuildIndexInternal(int32_t handle);
int32_t Scene_GetRootCountInternal(int32_t handle);
ScriptingStringPtr Scene_GetPathInternal(int32_t handle);
ScriptingStringPtr Scene_GetNameInternal(int32_t handle);
void Scene_SetNameInternal(int32_t handle, ScriptingStringPtr name);
// The root objects are delivered through the caller's list, and there is no return value to test.
void Scene_GetRootGameObjectsInternal(int32_t handle, ScriptingObjectPtr resultList);
int32_t SceneManager_get_sceneCount();
int32_t SceneManager_get_sceneCountInBuildSettings();
void SceneManager_INTERNAL_CALL_GetActiveScene(int32_t* scene);
// The pointer is const because the scene is an input here, unlike in the getters around it, which
// write to theirs. Unlike them it also returns a bool.
bool SceneManager_INTERNAL_CALL_SetActiveScene(const int32_t* scene);
void SceneManager_INTERNAL_CALL_GetSceneAt(int32_t index, int32_t* scene);
// Has the same signature as GetSceneAt, yet the two indices count different things: this one is a
// build index, as in Scene_GetBuildIndexInternal.
void SceneManager_INTERNAL_CALL_GetSceneByBuildIndex(int32_t index, int32_t* scene);
void SceneManager_INTERNAL_CALL_GetSceneByPath(ScriptingStringPtr path, int32_t* scene);
void SceneManager_INTERNAL_CALL_GetSceneByName(ScriptingStringPtr name, int32_t* scene);
void SceneManager_INTERNAL_CALL_CreateScene(ScriptingStringPtr name, int32_t* scene);
// Source comes first and destination second, both of the same type, so an exchange would compile
// and merge the wrong way round.
void SceneManager_INTERNAL_CALL_MergeScenes(const int32_t* source, const int32_t* destination);
void SceneManager_INTERNAL_CALL_MoveGameObjectToScene(ScriptingObjectPtr gameObject, const int32_t* scene);
ScriptingStringPtr SceneUtility_GetScenePathByBuildIndex(int32_t index);
// The counterpart of the function above, from path to build index.
int32_t SceneUtility_GetBuildIndexByScenePath(ScriptingStringPtr path);
void AsyncOperation_InternalDestroy(ScriptingObjectPtr self);
bool AsyncOperation_get_isDone(ScriptingObjectPtr self);
float AsyncOperation_get_progress(ScriptingObjectPtr self);
int32_t AsyncOperation_get_priority(ScriptingObjectPtr self);
// Priority is a plain 32-bit integer in both directions.
void AsyncOperation_set_priority(ScriptingObjectPtr self, int32_t priority);
bool AsyncOperation_get_allowSceneActivation(ScriptingObjectPtr self);
void AsyncOperation_set_allowSceneActivation(ScriptingObjectPtr self, bool allow);
void ScriptableObject_INTERNAL_CALL_SetDirty(ScriptingObjectPtr self);

// SorviEngine.RectTransform and DrivenRectTransformTracker
void RectTransform_INTERNAL_get_rect(ScriptingObjectPtr self, Rectf* value);
void RectTransform_INTERNAL_get_anchorMin(ScriptingObjectPtr self, Vector2f* value);
// The RectTransform properties that have a setter use two floats by const pointer; rect has a
// getter only in this list.
void RectTransform_INTERNAL_set_anchorMin(ScriptingObjectPtr self, const Vector2f* value);
void RectTransform_INTERNAL_get_anchorMax(ScriptingObjectPtr self, Vector2f* value);
void RectTransform_INTERNAL_set_anchorMax(ScriptingObjectPtr self, const Vector2f* value);
void RectTransform_INTERNAL_get_anchoredPosition(ScriptingObjectPtr self, Vector2f* value);
void RectTransform_INTERNAL_set_anchoredPosition(ScriptingObjectPtr self, const Vector2f* value);
void RectTransform_INTERNAL_get_sizeDelta(ScriptingObjectPtr self, Vector2f* value);
void RectTransform_INTERNAL_set_sizeDelta(ScriptingObjectPtr self, const Vector2f* value);
void RectTransform_INTERNAL_get_pivot(ScriptingObjectPtr self, Vector2f* value);
void RectTransform_INTERNAL_set_pivot(ScriptingObjectPtr self, const Vector2f* value);
ScriptingObjectPtr RectTransform_get_drivenByObject(ScriptingObjectPtr self);
void RectTransform_set_drivenByObject(ScriptingObjectPtr self, ScriptingObjectPtr object);
int32_t RectTransform_get_drivenProperties(ScriptingObjectPtr self);
// The flags are one 32-bit integer, read and written whole, so changing a single flag means
// reading the others first and writing them back.
void RectTransform_set_drivenProperties(ScriptingObjectPtr self, int32_t flags);

// SorviEngine.Resources
ScriptingObjectPtr Resources_Load(ScriptingStringPtr path, ScriptingObjectPtr systemType);
// The result is an array, where Resources_Load and Resources_LoadAsync return a single object
// reference.
ScriptingArrayPtr Resources_LoadAll(ScriptingStringPtr path, ScriptingObjectPtr systemType);
ScriptingObjectPtr Resources_LoadAsync(ScriptingStringPtr path, ScriptingObjectPtr systemType);
// The type comes first and the path second, the reverse of Resources_Load above.
ScriptingObjectPtr Resources_GetBuiltinResource(ScriptingObjectPtr systemType, ScriptingStringPtr path);
ScriptingObjectPtr Resources_UnloadUnusedAssets();
// Takes both a name and a build index in one call, so the body has to decide which of them
// identifies the scene.
ScriptingObjectPtr SceneManager_LoadSceneAsyncNameIndexInternal(ScriptingStringPtr sceneName, int32_t buildIndex,
                                                                bool additive, bool mustCompleteNextFrame);
// Success is reported through outSuccess, separately from the returned object.
ScriptingObjectPtr SceneManager_UnloadSceneNameIndexInternal(ScriptingStringPtr sceneName, int32_t buildIndex,
                                                             bool immediately, bool* outSuccess);

// SorviEngine.WWW
void WWW_InitWWW(ScriptingObjectPtr self, ScriptingStringPtr url, ScriptingArrayPtr postData,
                 ScriptingArrayPtr headers);
// The hash comes by pointer and the checksum by value, as an unsigned 32-bit number.
void WWW_INTERNAL_CALL_WWW(ScriptingObjectPtr self, ScriptingStringPtr url, const Hash128* hash, uint32_t crc);
void WWW_DestroyWWW(ScriptingObjectPtr self, bool cancel);
// Has no self, so it works on the string alone; WWW_get_url below is the one that asks a
// particular request.
ScriptingStringPtr WWW_GetURL(ScriptingStringPtr url);
bool WWW_enforceWebSecurityRestrictions();
bool WWW_get_isDone(ScriptingObjectPtr self);
float WWW_get_progress(ScriptingObjectPtr self);
float WWW_get_uploadProgress(ScriptingObjectPtr self);
int32_t WWW_get_bytesDownloaded(ScriptingObjectPtr self);
int32_t WWW_get_size(ScriptingObjectPtr self);
ScriptingArrayPtr WWW_get_bytes(ScriptingObjectPtr self);
ScriptingStringPtr WWW_get_url(ScriptingObjectPtr self);
ScriptingStringPtr WWW_get_error(ScriptingObjectPtr self);
ScriptingStringPtr WWW_get_responseHeadersString(ScriptingObjectPtr self);
int32_t WWW_get_threadPriority(ScriptingObjectPtr self);
void WWW_set_threadPriority(ScriptingObjectPtr self, int32_t priority);
ScriptingObjectPtr WWW_get_assetBundle(ScriptingObjectPtr self);
// Returns a texture, while WWW_LoadImageIntoTexture below takes an existing one and returns
// nothing.
ScriptingObjectPtr WWW_GetTexture(ScriptingObjectPtr self, bool markNonReadable);
void WWW_LoadImageIntoTexture(ScriptingObjectPtr self, ScriptingObjectPtr texture);
// Three bools in a row are told apart only by position: threeD, stream, compressed. The audio type
// follows as an integer.
ScriptingObjectPtr WWW_GetAudioClipInternal(ScriptingObjectPtr self, bool threeD, bool stream, bool compressed,
                                            int32_t audioType);
ScriptingObjectPtr WWW_GetMovieTextureInternal(ScriptingObjectPtr self);

// SorviEngine.Caching
bool Caching_get_enabled();
void Caching_set_enabled(bool value);
bool Caching_get_compressionEnabled();
void Caching_set_compressionEnabled(bool value);
bool Caching_get_ready();
int64_t Caching_get_maximumAvailableDiskSpace();
// Signed on the script side; the body casts the value to the unsigned type that the manager's
// setter takes.
void Caching_set_maximumAvailableDiskSpace(int64_t bytes);
int64_t Caching_get_spaceOccupied();
int64_t Caching_get_spaceFree();
int32_t Caching_get_expirationDelay();
void Caching_set_expirationDelay(int32_t seconds);
bool Caching_CleanCache();
// False can also mean that the name was refused before any deletion: "a/b" is turned down for its
// slash.
bool Caching_CleanNamedCache(ScriptingStringPtr name);
// Builds a new array of CacheIndex objects on each call, so a script that keeps the result holds a
// snapshot. The result is null when the array cannot be made.
ScriptingArrayPtr Caching_get_index();
// This body and that of MarkAsUsed read the hash without a null test, so the caller must always
// supply one.
bool Caching_INTERNAL_CALL_IsVersionCached(ScriptingStringPtr url, const Hash128* hash);
bool Caching_INTERNAL_CALL_MarkAsUsed(ScriptingStringPtr url, const Hash128* hash);

// SorviEngine.AssetBundle, AssetBundleCreateRequest and AssetBundleRequest
ScriptingObjectPtr AssetBundle_LoadFromFileAsync(ScriptingStringPtr path, uint32_t crc, uint64_t offset);
// Shares its whole signature with the Async form above, so the compiler would not notice the two
// being exchanged in the list. The offset is 64 bits wide and the checksum 32.
ScriptingObjectPtr AssetBundle_LoadFromFile(ScriptingStringPtr path, uint32_t crc, uint64_t offset);
ScriptingObjectPtr AssetBundle_LoadFromMemoryAsync(ScriptingArrayPtr binary, uint32_t crc);
// The memory forms take a managed byte source and a checksum but no offset.
ScriptingObjectPtr AssetBundle_LoadFromMemory(ScriptingArrayPtr binary, uint32_t crc);
bool AssetBundle_get_isStreamedSceneAssetBundle(ScriptingObjectPtr self);
ScriptingObjectPtr AssetBundle_get_mainAsset(ScriptingObjectPtr self);
ScriptingObjectPtr AssetBundle_LoadAsset_Internal(ScriptingObjectPtr self, ScriptingStringPtr name,
                                                  ScriptingObjectPtr type);
ScriptingObjectPtr AssetBundle_LoadAssetAsync_Internal(ScriptingObjectPtr self, ScriptingStringPtr name,
                                                       ScriptingObjectPtr type);
// The immediate form returns the array itself, while its Async counterpart below returns a single
// object.
ScriptingArrayPtr AssetBundle_LoadAssetWithSubAssets_Internal(ScriptingObjectPtr self, ScriptingStringPtr name,
                                                              ScriptingObjectPtr type);
ScriptingObjectPtr AssetBundle_LoadAssetWithSubAssetsAsync_Internal(ScriptingObjectPtr self, ScriptingStringPtr name,
                                                                    ScriptingObjectPtr type);
bool AssetBundle_Contains(ScriptingObjectPtr self, ScriptingStringPtr name);
ScriptingArrayPtr AssetBundle_GetAllAssetNames(ScriptingObjectPtr self);
ScriptingArrayPtr AssetBundle_GetAllScenePaths(ScriptingObjectPtr self);
// The flag decides about the objects already loaded, so its value must reach the body unchanged.
void AssetBundle_Unload(ScriptingObjectPtr self, bool unloadAllLoadedObjects);
ScriptingObjectPtr AssetBundleCreateRequest_get_assetBundle(ScriptingObjectPtr self);
void AssetBundleCreateRequest_DisableCompatibilityChecks(ScriptingObjectPtr self);
ScriptingObjectPtr AssetBundleRequest_get_asset(ScriptingObjectPtr self);
// The array form of the getter above, on the same request object.
ScriptingArrayPtr AssetBundleRequest_get_allAssets(ScriptingObjectPtr self);
ScriptingArrayPtr AssetBundleManifest_GetAllAssetBundles(ScriptingObjectPtr self);
ScriptingArrayPtr AssetBundleManifest_GetAllAssetBundlesWithVariant(ScriptingObjectPtr self);
ScriptingArrayPtr AssetBundleManifest_GetDirectDependencies(ScriptingObjectPtr self, ScriptingStringPtr name);
// Has the same signature as GetDirectDependencies, so the name alone separates direct from all
// dependencies.
ScriptingArrayPtr AssetBundleManifest_GetAllDependencies(ScriptingObjectPtr self, ScriptingStringPtr name);
void AssetBundleManifest_INTERNAL_CALL_GetAssetBundleHash(ScriptingObjectPtr self, ScriptingStringPtr name,
                                                          Hash128* value);

// SorviEngine.WeakListenerBindings, SorviEngine.SorviEventQueueSystem
void WeakListenerBindings_InvokeCallbacks(ScriptingObjectPtr target, intptr_t methodsHandle,
                                          ScriptingArrayPtr parameters);
// Takes the address of a pointer and no self: the queue is handed back by writing a native pointer
// into the caller's variable.
void SorviEventQueueSystem_INTERNAL_CALL_GetGlobalEventQueue(void** queue);
#include "modules/Core/ServiceBindingFunctions.h"
#include "modules/Core/RenderingStateBindingFunctions.h"
#include "modules/Core/LegacyNetworkBindingFunctions.h"
#include "modules/Core/ProceduralMaterialBindingFunctions.h"
#include "modules/Core/SpeechBindingFunctions.h"
