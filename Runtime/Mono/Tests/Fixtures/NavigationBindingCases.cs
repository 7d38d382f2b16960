// Cases of the navigation bindings: each answers what it read, one line per
// check, for the test to compare.
using System;
using SorviEngine;
using SorviEngine.AI;

namespace GameCode
{
    public static class NavigationBindingCases
    {
        static string Message(Action action)
        {
            try { action(); return "no exception"; }
            catch (Exception e) { return e.GetType().Name + " " + e.Message; }
        }

        public static string AgentTypes()
        {
            NavMeshBuildSettings first = NavMesh.CreateSettings();
            NavMeshBuildSettings second = NavMesh.CreateSettings();
            string o = NavMesh.GetSettingsNameFromID(first.agentTypeID) + "|" + NavMesh.GetSettingsNameFromID(second.agentTypeID) + "\n";
            o += "count " + NavMesh.GetSettingsCount() + "\n";
            NavMeshBuildSettings none = NavMesh.GetSettingsByID(12345);
            o += "unknown " + none.agentTypeID + " " + none.agentRadius + " " + none.tileSize + "\n";
            NavMesh.RemoveSettings(second.agentTypeID);
            NavMesh.RemoveSettings(first.agentTypeID);
            NavMesh.RemoveSettings(0);
            o += "left " + NavMesh.GetSettingsCount() + " '" + NavMesh.GetSettingsNameFromID(first.agentTypeID) + "'\n";
            return o;
        }

        public static string Areas()
        {
            string o = "walkable " + NavMesh.GetAreaFromName("walkable") + " " + NavMesh.GetAreaFromName("Walkable")
                + " " + NavMesh.GetAreaFromName("Jump") + " " + NavMesh.GetNavMeshLayerFromName("Default") + "\n";
            NavMesh.SetAreaCost(2, 3.5f);
            o += "cost " + NavMesh.GetAreaCost(2) + " " + NavMesh.GetLayerCost(2) + " " + NavMesh.GetAreaCost(32) + "\n";
            NavMesh.SetAreaCost(2, 2f);
            return o;
        }

        public static string Links()
        {
            NavMeshLinkParams link = new NavMeshLinkParams();
            link.endPosition = new Vector3(2, 0, 0);
            link.width = 1f;
            link.area = 1;
            int handle = NavMesh.AddLink(link, new Vector3(0, 0, 0), new Quaternion(0, 0, 0, 1));
            return "not walkable " + handle + " " + NavMesh.IsValidLinkHandle(handle) + "\n";
        }

        public static string Validation()
        {
            NavMeshBuildSettings settings = NavMesh.GetSettingsByID(0);
            string[] report = settings.ValidationReport(new Bounds(new Vector3(0, 0, 0), new Vector3(20, 10, 20)));
            string o = "default " + settings.agentTypeID + " " + report.Length + "\n";
            settings.agentHeight = 0f;
            settings.agentSlope = 70f;
            report = settings.ValidationReport(new Bounds(new Vector3(0, 0, 0), new Vector3(20, 10, 20)));
            foreach (string line in report)
                o += line.Split('\n')[0] + "\n";
            return o;
        }

        public static string Components(NavMeshAgent agent, NavMeshObstacle obstacle)
        {
            OffMeshLinkData next = agent.nextOffMeshLinkData;
            string o = "next " + next.valid + " " + next.activated + " " + (next.offMeshLink == null) + " " + (int)next.linkType
                + " " + next.startPos + " " + next.endPos + "\n";
            obstacle.size = new Vector3(2, 4, 6);
            o += "size " + obstacle.size + " radius " + obstacle.radius + " height " + obstacle.height + "\n";
            agent.updateRotation = false;
            agent.updateUpAxis = false;
            o += "flags " + agent.updatePosition + " " + agent.updateRotation + " " + agent.updateUpAxis + "\n";
            agent.walkableMask = 5;
            agent.speed = 2.5f;
            o += "mask " + agent.areaMask + " speed " + agent.speed + " placed " + agent.isOnNavMesh + " remaining "
                + agent.remainingDistance + "\n";
            agent.isStopped = false;
            o += Message(() => agent.SetPath(null)) + "\n";
            return o;
        }

        public static string Path()
        {
            NavMeshPath path = new NavMeshPath();
            string o = "status " + path.status + " corners " + path.corners.Length + "\n";
            o += "found " + NavMesh.CalculatePath(new Vector3(0, 0, 0), new Vector3(1, 0, 1), -1, path) + "\n";
            o += Message(() => NavMesh.CalculatePath(new Vector3(0, 0, 0), new Vector3(1, 1, 1), -1, null)) + "\n";
            NavMeshQueryHit hit;
            o += "sample " + NavMesh.SamplePosition(new Vector3(0, 0, 0), out hit, 1f, -1) + " " + hit.hit + " " + hit.distance + "\n";
            return o;
        }
    }
}
