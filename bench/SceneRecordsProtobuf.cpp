// The protobuf peer of the whole-file load: the scene as 100,000 records (a
// name, a parent reference, ten floats, a child-reference list), in groups
// of ten as the serialized file's hierarchy, parsed with libprotobuf into
// messages allocated on an arena, as a user of protobuf would load
// structured binary data. Only the parse is timed; making and dropping the
// arena is not, as the registry's unload is not timed either.

#include <google/protobuf/arena.h>

#include <chrono>
#include <memory>
#include <string>

#include "SceneRecords.pb.h"
#include "bench/BenchSupport.h"
#include "bench/LoadingScene.h"

namespace
{
constexpr size_t kGroupSize = 10;

std::string EncodeScene()
{
    sorvibench::SceneRecords scene;
    for (size_t i = 0; i < Bench::kSceneObjectCount; ++i)
    {
        sorvibench::SceneRecord* record = scene.add_records();
        record->set_name("Object " + std::to_string(i));
        const size_t root = i - i % kGroupSize;
        record->set_parent(i == root ? -1 : static_cast<int32_t>(root));
        for (float value : {0.0f, 0.0f, 0.0f, 1.0f, float(i % 100), float(i / 100), 0.0f, 1.0f, 1.0f, 1.0f})
            record->add_values(value);
        if (i == root)
            for (size_t child = i + 1; child < i + kGroupSize && child < Bench::kSceneObjectCount; ++child)
                record->add_children(static_cast<int32_t>(child));
    }
    return scene.SerializeAsString();
}

const std::string& EncodedScene()
{
    static const std::string bytes = EncodeScene();
    return bytes;
}

void ParseSceneRecords(benchmark::State& state)
{
    const std::string& bytes = EncodedScene();
    for (auto _ : state)
    {
        auto arena = std::make_unique<google::protobuf::Arena>();
        const auto start = std::chrono::steady_clock::now();
        auto* scene = google::protobuf::Arena::CreateMessage<sorvibench::SceneRecords>(arena.get());
        const bool parsed = scene->ParseFromArray(bytes.data(), static_cast<int>(bytes.size()));
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        if (!parsed || static_cast<size_t>(scene->records_size()) != Bench::kSceneObjectCount)
            return Bench::Fail(state, "protobuf did not parse every record");
        benchmark::DoNotOptimize(scene);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Bench::kSceneObjectCount));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

const bool s_Registered = []
{
    Bench::Register(Bench::kSceneLoadCase, "protobuf, arena (records)", ParseSceneRecords, "<= 2.5", true);
    return true;
}();
} // namespace
