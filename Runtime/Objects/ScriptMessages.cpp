/*
 * Defines the engine's built-in messages as global objects, each joining a name to option bits
 * and, where it carries data, a parameter type. The option bits add up: 5 is 1 + 4, 9 is 1 + 8, 12
 * is 4 + 8 and 13 is 1 + 4 + 8. Globals of one source file are initialized from top to bottom, so
 * moving a line also moves its place in the registration order. Some entries add a type name as
 * text, mostly where the parameter itself is a plain int.
 */
#include "Runtime/Objects/MessageIdentifier.h"

// The built-in messages, in registration order. Options: 1 sent to scripts,
// 4 not delivered to disabled behaviours, 8 tracked in the message masks.

// Animation assets.
ScriptMessageID kOnDidModifyMotion("OnDidModifyMotion", 0);
ScriptMessageID kOnDidDeleteMotion("OnDidDeleteMotion", 0);
ScriptMessageID kOnDidModifyAvatar("OnDidModifyAvatar", 0);
ScriptMessageID kOnDidModifyAnimatorController("OnDidModifyAnimatorController", 0);
ScriptMessageID kOnDidModifyOverrideClip("OnDidModifyOverrideClip", 0);
// The game object.
ScriptMessageID kOnLayersChanged("OnLayersChanged", 0);
// Options 0 on this pair keep both out of scripts; the parameter is a component.
ScriptMessageID kOnDidAddComponent("OnDidAddComponent", 0, TypeOf<Component>());
ScriptMessageID kOnDidRemoveComponent("OnDidRemoveComponent", 0, TypeOf<Component>());
// Cameras.
ScriptMessageID kOnPreCull("OnPreCull", 5);
// Options 5 (1 + 4) reach scripts but pass over disabled behaviours.
ScriptMessageID kOnPostRender("OnPostRender", 5);
ScriptMessageID kOnPreRender("OnPreRender", 5);
// Options 13 are the 5 of the messages above plus 8, so this one is also tracked in the message
// masks.
ScriptMessageID kOnWillRenderObject("OnWillRenderObject", 13);
// The character controller.
ScriptMessageID kOnControllerColliderHit("OnControllerColliderHit", 1, TypeOf<MonoObjectValueType>());
// Colliders.
ScriptMessageID kForceRecreateCollider("ForceRecreateCollider", 0);
// Renderers.
ScriptMessageID kOnBecameVisible("OnBecameVisible", 1);
// Bit 4 is absent here and on the message above, so a disabled behaviour still hears about
// visibility and can enable itself again in response.
ScriptMessageID kOnBecameInvisible("OnBecameInvisible", 1);
// Meshes.
ScriptMessageID kOnDidModifyMeshDelete("OnDidModifyMeshDelete", 0, TypeOf<Mesh>());
// Of the mesh messages only the delete one carries the mesh; this one and the two below have no
// parameter, so a receiver must find out for itself what changed.
ScriptMessageID kOnDidModifyMeshBounds("OnDidModifyMeshBounds", 0);
ScriptMessageID kOnDidModifyMesh("OnDidModifyMesh", 0);
ScriptMessageID kOnMeshFilterChanged("OnMeshFilterChanged", 0);
// Sprites.
ScriptMessageID kOnSetPolygon2D("OnSetPolygon2D", 0, TypeOf<Polygon2D>());
ScriptMessageID kOnSpriteTilingPropertyChange("OnSpriteTilingPropertyChange", 0, TypeOf<SpriteTilingProperty>());
// The animator.
ScriptMessageID kOnAnimatorMove("OnAnimatorMove", 13);
// Options 0 keep this record away from scripts, which have the message above instead, sent without
// a parameter.
ScriptMessageID kOnAnimatorMoveBuiltin("OnAnimatorMoveBuiltin", 0, TypeOf<RootMotionData>());
ScriptMessageID kOnAnimatorIK("OnAnimatorIK", 13, TypeOf<int>());
// Particles.
ScriptMessageID kOnParticleCollision("OnParticleCollision", 1, TypeOf<GameObject>());
ScriptMessageID kOnParticleTrigger("OnParticleTrigger", 1);
// 3D physics.
ScriptMessageID kOnTriggerEnter("OnTriggerEnter", 1, TypeOf<Collider>());
ScriptMessageID kOnTriggerExit("OnTriggerExit", 1, TypeOf<Collider>());
// Options 9 (1 + 8) put the stay message in the message masks, while the enter and exit messages
// above have only bit 1.
ScriptMessageID kOnTriggerStay("OnTriggerStay", 9, TypeOf<Collider>());
// All three 3D collision messages are tracked in the masks, unlike the triggers, where only stay
// is.
ScriptMessageID kOnCollisionEnter("OnCollisionEnter", 9, TypeOf<Collision>());
ScriptMessageID kOnCollisionExit("OnCollisionExit", 9, TypeOf<Collision>());
ScriptMessageID kOnCollisionStay("OnCollisionStay", 9, TypeOf<Collision>());
ScriptMessageID kOnJointBreak("OnJointBreak", 1, TypeOf<float>());
// Options 12 (4 + 8) lack bit 1: the message is tracked and passes over disabled behaviours, but
// is not sent to scripts.
ScriptMessageID kOnDidVelocityChange("OnDidVelocityChange", 12, TypeOf<Vector3f>());
// Legacy networking.
ScriptMessageID kOnServerInitialized("OnServerInitialized", 1, TypeOf<int>(), "NetworkPlayer");
// The value travels as an int; the text names the type it stands for.
ScriptMessageID kOnPlayerConnected("OnPlayerConnected", 1, TypeOf<int>(), "NetworkPlayer");
ScriptMessageID kOnPlayerDisconnected("OnPlayerDisconnected", 1, TypeOf<int>(), "NetworkPlayer");
ScriptMessageID kOnConnectedToServer("OnConnectedToServer", 1);
ScriptMessageID kOnFailedToConnect("OnFailedToConnect", 1, TypeOf<int>(), "NetworkConnectionError");
ScriptMessageID kOnDisconnectedFromServer("OnDisconnectedFromServer", 1, TypeOf<int>(), "NetworkDisconnection");
ScriptMessageID kOnFailedToConnectToMasterServer("OnFailedToConnectToMasterServer", 1, TypeOf<int>(),
                                                 "NetworkConnectionError");
ScriptMessageID kOnDisconnectedFromMasterServer("OnDisconnectedFromMasterServer", 1, TypeOf<int>(),
                                                "NetworkDisconnection");
ScriptMessageID kOnMasterServerEvent("OnMasterServerEvent", 1, TypeOf<int>(), "MasterServerEvent");
// 2D physics.
ScriptMessageID kOnCollisionEnter2D("OnCollisionEnter2D", 9, TypeOf<Collision2D>(), "Collision2D");
ScriptMessageID kOnCollisionExit2D("OnCollisionExit2D", 9, TypeOf<Collision2D>(), "Collision2D");
ScriptMessageID kOnCollisionStay2D("OnCollisionStay2D", 9, TypeOf<Collision2D>(), "Collision2D");
ScriptMessageID kOnTriggerEnter2D("OnTriggerEnter2D", 1, TypeOf<Collider2D>());
ScriptMessageID kOnTriggerExit2D("OnTriggerExit2D", 1, TypeOf<Collider2D>());
// Options 1, where the 3D stay message has 9: the 2D one is not tracked in the masks.
ScriptMessageID kOnTriggerStay2D("OnTriggerStay2D", 1, TypeOf<Collider2D>());
ScriptMessageID kOnJointBreak2D("OnJointBreak2D", 1, TypeOf<Joint2D>());
// Scene loading.
ScriptMessageID kOnLevelWasLoaded("OnLevelWasLoaded", 1, TypeOf<int>());
// Terrain.
ScriptMessageID kOnTerrainChanged("OnTerrainChanged", 1, TypeOf<int>(), "TerrainChangedFlags");
// Transforms and rect transforms.
ScriptMessageID kOnRectTransformRemoved("OnRectTransformRemoved", 1);
ScriptMessageID kOnRectTransformDimensionsChange("OnRectTransformDimensionsChange", 1);
// Options 8 alone: tracked in the masks but not sent to scripts, unlike the parent and children
// messages below.
ScriptMessageID kOnTransformChanged("OnTransformChanged", 8, TypeOf<int>());
ScriptMessageID kOnBeforeTransformParentChanged("OnBeforeTransformParentChanged", 1);
ScriptMessageID kOnTransformParentChanged("OnTransformParentChanged", 1);
ScriptMessageID kOnTransformChildrenChanged("OnTransformChildrenChanged", 1);
// The canvas group.
ScriptMessageID kOnCanvasGroupChanged("OnCanvasGroupChanged", 1);
// The application.
ScriptMessageID kOnApplicationPause("OnApplicationPause", 1, TypeOf<bool>());
ScriptMessageID kOnApplicationFocus("OnApplicationFocus", 1, TypeOf<bool>());
ScriptMessageID kOnApplicationQuit("OnApplicationQuit", 1);
// The canvas.
ScriptMessageID kOnCanvasHierarchyChanged("OnCanvasHierarchyChanged", 1);
