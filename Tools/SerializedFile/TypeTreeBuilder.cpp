/*
 * Grows a type tree depth first, with a stack of open nodes whose top is the parent of whatever is
 * added next. Names, indices and inherited flags are settled when a node is added; sizes of
 * composites and the 0x8000 flag are settled when it closes, because they depend on the children.
 * The root is opened by the constructor and closed only by Finish, so the tree's sizes are
 * complete only after that call.
 */
#include "Tools/SerializedFile/TypeTreeBuilder.h"

#include <string>

namespace
{
constexpr uint32_t kAlignBytes = 0x4000;
constexpr uint32_t kAnyChildAligns = 0x8000;
} // namespace

TypeTreeBuilder::TypeTreeBuilder(const char* rootType, const char* rootName) : m_Tree(kMemTypeTree)
{
    const TypeTreeCursor root = m_Tree.Root();
    m_Tree.SetTypeName(root, rootType);
    m_Tree.SetFieldName(root, rootName);
    m_Tree.GetNode(0).index = m_NextIndex++;
    m_Tree.GetNode(0).byteSize = 0;
    m_Open.push_back(Open{0, false});
}

int32_t TypeTreeBuilder::AddNode(const char* name, const char* type, int32_t byteSize, uint32_t metaFlags)
{
    const int32_t parent = m_Open.back().node;
    const TypeTreeCursor child = m_Tree.AddChild(TypeTreeCursor(&m_Tree, parent));
    m_Tree.SetTypeName(child, type);
    m_Tree.SetFieldName(child, name);
    TypeTreeNode& node = m_Tree.GetNode(child.GetIndex());
    node.byteSize = byteSize;
    node.index = m_NextIndex++;
    // Children inherit the parent's flags: a field given 0x1 under a node opened with 0x10 gets
    // 0x11. 0x8000 is masked out because it describes the parent's own children.
    node.metaFlags = metaFlags | (m_Tree.GetNode(parent).metaFlags & ~kAnyChildAligns);
    return child.GetIndex();
}

TypeTreeBuilder& TypeTreeBuilder::Field(const char* name, const char* type, int32_t byteSize, uint32_t metaFlags)
{
    AddNode(name, type, byteSize, metaFlags);
    return *this;
}

TypeTreeBuilder& TypeTreeBuilder::Begin(const char* name, const char* type, uint32_t metaFlags)
{
    m_Open.push_back(Open{AddNode(name, type, 0, metaFlags), false});
    return *this;
}

TypeTreeBuilder& TypeTreeBuilder::BeginArray(const char* name, const char* type, uint32_t metaFlags)
{
    m_Open.push_back(Open{AddNode(name, type, -1, metaFlags), false});
    const int32_t array = AddNode("Array", "Array", -1, 0);
    m_Tree.GetNode(array).isArray = 1;
    // Two nodes are now open for one BeginArray; the true flag on the upper one tells End to close
    // both.
    m_Open.push_back(Open{array, true});
    return Field("size", "int", 4);
}

void TypeTreeBuilder::Close()
{
    const Open open = m_Open.back();
    m_Open.pop_back();
    TypeTreeNode& node = m_Tree.GetNode(open.node);
    const TypeTreeCursor cursor(&m_Tree, open.node);
    int32_t size = 0;
    for (TypeTreeCursor child = cursor.FirstChild(); !child.IsEmpty(); child = child.NextSibling())
    {
        const TypeTreeNode& c = child.GetNode();
        // Once one child is variable the sum stays -1: sizes 4, -1, 4 give 4, -1, -1.
        size = (size < 0 || c.byteSize < 0) ? -1 : size + c.byteSize;
        // Each close passes the flag up one level, so an aligned node deep in the tree marks all
        // its ancestors by the time the root closes.
        if ((c.metaFlags & (kAlignBytes | kAnyChildAligns)) != 0)
            node.metaFlags |= kAnyChildAligns;
    }
    node.byteSize = node.isArray != 0 ? -1 : size;
    m_LastClosed = open.node;
}

TypeTreeBuilder& TypeTreeBuilder::End()
{
    // The root is left for Finish, so a surplus End changes nothing.
    if (m_Open.size() <= 1)
        return *this;
    const bool closesArray = m_Open.back().closesArray;
    Close();
    if (closesArray && m_Open.size() > 1)
    {
        Close();
        m_Tree.GetNode(m_LastClosed).byteSize = -1;
    }
    return *this;
}

TypeTreeBuilder& TypeTreeBuilder::Align()
{
    const TypeTreeCursor current(&m_Tree, m_Open.back().node);
    TypeTreeCursor child = current.FirstChild();
    if (child.IsEmpty())
        return *this;
    child = child.LastSibling();
    m_Tree.GetNode(child.GetIndex()).metaFlags |= kAlignBytes;
    // Only the direct parent is marked here; Close passes the flag further up.
    m_Tree.GetNode(current.GetIndex()).metaFlags |= kAnyChildAligns;
    return *this;
}

TypeTreeBuilder& TypeTreeBuilder::Version(int16_t version)
{
    m_Tree.GetNode(m_Open.back().node).version = version;
    return *this;
}

TypeTreeBuilder& TypeTreeBuilder::String(const char* name)
{
    BeginArray(name, "string");
    Field("data", "char", 1);
    End();
    // End has closed both array nodes, so the flag lands on the string node itself: "abc" takes 4
    // + 3 bytes, then 1 of padding.
    return Align();
}

TypeTreeBuilder& TypeTreeBuilder::PPtr(const char* name, const char* className)
{
    const std::string type = std::string("PPtr<") + className + ">";
    Begin(name, type.c_str());
    Field("m_FileID", "int", 4, 1);
    Field("m_PathID", "SInt64", 8, 1);
    return End();
}

TypeTreeBuilder& TypeTreeBuilder::Array(const char* name, const char* elementType, int32_t elementSize,
                                        const char* type)
{
    BeginArray(name, type);
    Field("data", elementType, elementSize);
    return End();
}

// Empties the stack, so no node may be added afterwards: AddNode, Align and Version all read its
// top. Calling it again just returns the tree.
const TypeTree& TypeTreeBuilder::Finish()
{
    while (!m_Open.empty())
    {
        if (m_Open.size() > 1)
            End();
        else
            Close();
    }
    return m_Tree;
}
