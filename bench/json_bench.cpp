// Speed of JsonObject on the replies the title suggestions read, and on a hostile reply with
// very many members (the parse must stay linear in the member count).
#include <benchmark/benchmark.h>

#include <string>

#include "text/code_page.h"
#include "text/json_object.h"

namespace moying {
namespace {

// A suggestion reply with `entries` titles, as GBK text.
Text SuggestionReply(int entries) {
    std::string json = R"({"query":"斗破","suggestions":[)";
    for (int i = 0; i < entries; ++i) {
        if (i > 0) {
            json += ',';
        }
        json +=
            R"({"data":{"category":"书名"},"value":"斗破苍穹之第)" + std::to_string(i) + R"(部"})";
    }
    json += "]}";
    return Utf8ToGbk(json);
}

// One object with `members` distinct names.
Text WideObject(int members) {
    std::string json = "{";
    for (int i = 0; i < members; ++i) {
        if (i > 0) {
            json += ',';
        }
        json += "\"k" + std::to_string(i) + "\":" + std::to_string(i);
    }
    return json + "}";
}

void BM_SuggestionsMember(benchmark::State& state) {
    const Text reply = SuggestionReply(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        JsonObject json;
        json.Parse(reply);
        benchmark::DoNotOptimize(json.GetObject("suggestions")->ToJson());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(reply.size()));
}
BENCHMARK(BM_SuggestionsMember)->Arg(10)->Arg(1000);

void BM_ParseWideObject(benchmark::State& state) {
    const Text text = WideObject(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        JsonObject json;
        benchmark::DoNotOptimize(json.Parse(text));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ParseWideObject)->RangeMultiplier(10)->Range(1000, 100000)->Complexity();

}  // namespace
}  // namespace moying
