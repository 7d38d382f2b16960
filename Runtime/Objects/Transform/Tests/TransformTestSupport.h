#pragma once

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Objects/Transform/TransformTree.h"

inline Quaternionf AxisAngle(const Vector3f& axis, float radians)
{
    const Vector3f a = Normalize(axis);
    const float s = std::sin(radians * 0.5f);
    return Quaternionf(a.x * s, a.y * s, a.z * s, std::cos(radians * 0.5f));
}

// The rotation of q and -q is the same.
inline void ExpectSameRotation(const Quaternionf& a, const Quaternionf& b, float tolerance = 1e-5f)
{
    const float sign = Dot(a, b) < 0.0f ? -1.0f : 1.0f;
    EXPECT_NEAR(a.x, sign * b.x, tolerance);
    EXPECT_NEAR(a.y, sign * b.y, tolerance);
    EXPECT_NEAR(a.z, sign * b.z, tolerance);
    EXPECT_NEAR(a.w, sign * b.w, tolerance);
}

inline void ExpectNearVector(const Vector3f& a, const Vector3f& b, float tolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// A tree built directly from the parent index of each node in pre-order
// (parents[0] == -1), every node with identity values and the given interest.
inline TransformTree* MakeTree(const std::vector<int>& parents, uint32_t interest = 0, int extraCapacity = 0)
{
    const int n = static_cast<int>(parents.size());
    TransformTree* tree = TransformTree::Create(n + extraCapacity);
    for (int i = 0; i < n; ++i)
    {
        tree->parents[i] = parents[i];
        tree->depths[i] = parents[i] == -1 ? 0 : tree->depths[parents[i]] + 1;
        tree->localTransforms[i] = TransformLocal{{0, 0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1, 0}};
        tree->interestedSystems[i] = interest;
    }
    tree->nodeCount = n;
    tree->next[n - 1] = -1;
    if (n < tree->capacity)
    {
        tree->firstFree = n;
        tree->previous[n] = -1;
    }
    else
        tree->firstFree = -1;
    return tree;
}

// The nodes in use in list order, from node 0.
inline std::vector<int> ListOrder(const TransformTree& tree)
{
    std::vector<int> order;
    for (int node = 0, count = tree.nodeCount; count > 0; --count, node = tree.next[node])
        order.push_back(node);
    return order;
}
