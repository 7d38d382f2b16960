// Script objects that an animator controller attaches to its states.
using System;
using System.Runtime.CompilerServices;
using SorviEngine.Experimental.Director;

namespace SorviEngine
{
    // A behaviour class with this attribute has one object for every
    // Animator that runs the controller; without it each gets its own copy.
    [AttributeUsage(AttributeTargets.Class)]
    public sealed class SharedBetweenAnimatorsAttribute : Attribute
    {
    }

    // Base of the behaviours of controller states and sub-state machines.
    // The engine calls the methods a subclass declares, by name.
    public abstract class StateMachineBehaviour : ScriptableObject
    {
        public virtual void OnStateEnter(Animator animator, AnimatorStateInfo stateInfo, int layerIndex) {}
        public virtual void OnStateUpdate(Animator animator, AnimatorStateInfo stateInfo, int layerIndex) {}
        public virtual void OnStateExit(Animator animator, AnimatorStateInfo stateInfo, int layerIndex) {}
        public virtual void OnStateMove(Animator animator, AnimatorStateInfo stateInfo, int layerIndex) {}
        public virtual void OnStateIK(Animator animator, AnimatorStateInfo stateInfo, int layerIndex) {}
        public virtual void OnStateMachineEnter(Animator animator, int stateMachinePathHash) {}
        public virtual void OnStateMachineExit(Animator animator, int stateMachinePathHash) {}

        public virtual void OnStateEnter(Animator animator, AnimatorStateInfo stateInfo, int layerIndex,
                                         AnimatorControllerPlayable controller) {}
        public virtual void OnStateUpdate(Animator animator, AnimatorStateInfo stateInfo, int layerIndex,
                                          AnimatorControllerPlayable controller) {}
        public virtual void OnStateExit(Animator animator, AnimatorStateInfo stateInfo, int layerIndex,
                                        AnimatorControllerPlayable controller) {}
        public virtual void OnStateMove(Animator animator, AnimatorStateInfo stateInfo, int layerIndex,
                                        AnimatorControllerPlayable controller) {}
        public virtual void OnStateIK(Animator animator, AnimatorStateInfo stateInfo, int layerIndex,
                                      AnimatorControllerPlayable controller) {}
        public virtual void OnStateMachineEnter(Animator animator, int stateMachinePathHash,
                                                AnimatorControllerPlayable controller) {}
        public virtual void OnStateMachineExit(Animator animator, int stateMachinePathHash,
                                               AnimatorControllerPlayable controller) {}
    }

    public sealed partial class Animator
    {
        // The first behaviour of the running controllers that is a T.
        public T GetBehaviour<T>() where T : StateMachineBehaviour
        {
            return GetBehaviour(typeof(T)) as T;
        }

        // Every behaviour of the running controllers that is a T.
        public T[] GetBehaviours<T>() where T : StateMachineBehaviour
        {
            ScriptableObject[] found = GetBehaviours(typeof(T));
            T[] result = new T[found.Length];
            for (int i = 0; i < found.Length; ++i)
                result[i] = (T)found[i];
            return result;
        }

        [MethodImpl(MethodImplOptions.InternalCall)] extern ScriptableObject GetBehaviour(Type type);
        [MethodImpl(MethodImplOptions.InternalCall)] extern ScriptableObject[] GetBehaviours(Type type);
    }
}
