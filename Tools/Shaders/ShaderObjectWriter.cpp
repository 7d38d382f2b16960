/*
 * Adds a described shader to a serialized file, taking the type tree from a short-lived Shader
 * instance and the object bytes from BuildShader and WriteShaderObjectData.
 */
#include "Runtime/Objects/SerializeUtility.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Tools/Shaders/ShaderWriter.h"

SerializedFileWriter::ObjectEntry& AddShaderObject(SerializedFileWriter& writer, const ShaderText& text,
                                                   int64_t localID, const std::vector<int64_t>& dependencies)
{
    TypeTree tree(kMemTypeTree);
    Shader* shape = Object::Produce<Shader>();
    GenerateTypeTree(*shape, tree, 0);
    DestroyObjectInstance(shape);
    const int32_t typeIndex = writer.FindOrAddType(Shader::kClassID, &tree);
    // A non-empty dependency list is what sets the baked flag.
    return writer.AddObject(localID, typeIndex,
                            WriteShaderObjectData(BuildShader(text), text.name, !dependencies.empty(), dependencies));
}
