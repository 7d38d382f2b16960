/*
 * Collects graphs in one package, which is serialised when the bytes are asked for. Inputs, nodes,
 * bindings and outputs go to the graph started last, so a graph has to be complete before the next
 * one starts. Adding a node yields the index that bindings and outputs use to refer to it.
 */
#include "Tools/ProceduralMaterials/SubstancePackageWriter.h"

// The reference points into the graphs vector and can dangle once another graph is added, so
// callers fetch it anew for each addition.
SubstanceKitGraph& SubstancePackageWriter::Current()
{
    // An addition before any Graph call starts a graph with the default log2 sizes of 8, so 256 by
    // 256 pixels.
    if (m_Package.graphs.empty())
        Graph("graph");
    return m_Package.graphs.back();
}

SubstancePackageWriter& SubstancePackageWriter::Graph(const std::string& name, uint32_t log2Width, uint32_t log2Height)
{
    SubstanceKitGraph graph;
    graph.name = name;
    graph.log2Width = log2Width;
    graph.log2Height = log2Height;
    m_Package.graphs.push_back(graph);
    return *this;
}

SubstancePackageWriter& SubstancePackageWriter::Input(uint32_t uid, uint32_t type, const std::string& name, float x,
                                                      float y, float z, float w)
{
    SubstanceKitGraphInput input;
    input.uid = uid;
    input.type = type;
    input.name = name;
    input.defaultValue[0] = x;
    input.defaultValue[1] = y;
    input.defaultValue[2] = z;
    input.defaultValue[3] = w;
    Current().inputs.push_back(input);
    return *this;
}

uint32_t SubstancePackageWriter::Node(uint32_t kind, std::vector<float> params, uint32_t source0, uint32_t source1)
{
    SubstanceKitNode node;
    node.kind = kind;
    node.sources[0] = source0;
    node.sources[1] = source1;
    // Values past kSubstanceNodeParamCount are dropped; parameters given no value keep their
    // defaults.
    for (size_t i = 0; i < params.size() && i < kSubstanceNodeParamCount; ++i)
        node.params[i].constant = params[i];
    Current().nodes.push_back(node);
    // The index counts from 0 within the current graph, so it means nothing in another one.
    return uint32_t(Current().nodes.size() - 1);
}

SubstancePackageWriter& SubstancePackageWriter::Bind(uint32_t node, uint32_t param, uint32_t inputUid,
                                                     uint32_t component)
{
    // A node index outside the current graph throws std::out_of_range here.
    SubstanceKitParam& bound = Current().nodes.at(node).params[param];
    bound.inputUid = inputUid;
    bound.component = component;
    return *this;
}

SubstancePackageWriter& SubstancePackageWriter::Output(uint32_t uid, uint32_t node, const std::string& name)
{
    SubstanceKitGraphOutput output;
    output.uid = uid;
    output.node = node;
    output.name = name;
    Current().outputs.push_back(output);
    return *this;
}

std::vector<uint8_t> SubstancePackageWriter::Checker(const std::string& name, int cells, const float even[4],
                                                     const float odd[4], uint32_t outputUid, uint32_t log2Size)
{
    SubstancePackageWriter writer;
    writer.Graph(name, log2Size, log2Size);
    // Parameter 0 is the cell count, 1 to 4 the even colour, 5 to 8 the odd one.
    const uint32_t node = writer.Node(
        kSubstanceNodeChecker, {float(cells), even[0], even[1], even[2], even[3], odd[0], odd[1], odd[2], odd[3]});
    writer.Output(outputUid, node, "diffuse");
    return writer.Bytes();
}
