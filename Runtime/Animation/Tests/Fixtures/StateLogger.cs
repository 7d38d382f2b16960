// State machine behaviours of the Animator player run. StateLogger logs the
// states it enters and leaves, with the layer and the hide flags of the
// object called (61 on a copy made for the Animator); SharedLogger is the
// controller's own object; WrongShape declares OnStateEnter with two
// parameters, which is never called, and throws from OnStateUpdate.
using System;
using SorviEngine;

public class StateLogger : StateMachineBehaviour
{
    bool m_Updated;

    public override void OnStateEnter(Animator animator, AnimatorStateInfo stateInfo, int layerIndex)
    {
        Debug.Log("StateLogger: enter " + Name(stateInfo) + " layer " + layerIndex + " flags " + (int)hideFlags +
                  " found " + (animator.GetBehaviour<StateLogger>() != null) + " all " +
                  animator.GetBehaviours<StateMachineBehaviour>().Length);
    }

    public override void OnStateUpdate(Animator animator, AnimatorStateInfo stateInfo, int layerIndex)
    {
        if (!m_Updated)
            Debug.Log("StateLogger: update " + Name(stateInfo));
        m_Updated = true;
    }

    public override void OnStateExit(Animator animator, AnimatorStateInfo stateInfo, int layerIndex)
    {
        Debug.Log("StateLogger: exit " + Name(stateInfo) + " layer " + layerIndex);
    }

    public static string Name(AnimatorStateInfo info)
    {
        return info.IsName("Bob") ? "Bob" : info.IsName("Rest") ? "Rest" : "none";
    }
}

[SharedBetweenAnimators]
public class SharedLogger : StateMachineBehaviour
{
    public override void OnStateEnter(Animator animator, AnimatorStateInfo stateInfo, int layerIndex)
    {
        Debug.Log("SharedLogger: enter " + StateLogger.Name(stateInfo) + " flags " + (int)hideFlags);
    }
}

public class WrongShape : StateMachineBehaviour
{
    public void OnStateEnter(Animator animator, AnimatorStateInfo stateInfo)
    {
        Debug.Log("WrongShape: called");
    }

    public override void OnStateUpdate(Animator animator, AnimatorStateInfo stateInfo, int layerIndex)
    {
        throw new InvalidOperationException("WrongShape: thrown");
    }
}
