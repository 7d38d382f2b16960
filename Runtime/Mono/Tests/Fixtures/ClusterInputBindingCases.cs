// Cases of the cluster input bindings: each answers "" when every check
// holds, else the first failed check.
using SorviEngine;

namespace GameCode
{
    public static class ClusterInputBindingCases
    {
        // Outside a cluster the reads give their defaults and nothing is added or changed.
        public static string OutsideACluster()
        {
            ClusterInput.SetAxis("Steer", 0.5f);
            ClusterInput.SetButton("Steer", true);
            ClusterInput.SetTrackerPosition("Steer", new Vector3(1, 2, 3));
            ClusterInput.SetTrackerRotation("Steer", new Quaternion(0, 1, 0, 0));
            if (ClusterInput.GetAxis("Steer") != 0f || ClusterInput.GetButton("Steer"))
                return "axis or button";
            Vector3 position = ClusterInput.GetTrackerPosition("Steer");
            if (position.x != 0f || position.y != 0f || position.z != 0f)
                return "position " + position.x;
            Quaternion rotation = ClusterInput.GetTrackerRotation("Steer");
            if (rotation.x != 0f || rotation.y != 0f || rotation.z != 0f || rotation.w != 1f)
                return "rotation " + rotation.w;
            if (ClusterInput.AddInput("Steer", "Wand", "localhost", 0, 3) || ClusterInput.EditInput("Steer", "Wand", "localhost", 0, 3))
                return "added or edited";
            return ClusterInput.CheckConnectionToServer("Steer") ? "connected" : "";
        }
    }
}
