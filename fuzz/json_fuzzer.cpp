// JsonObject: parse any text, then read paths and edit it as the rest of the input says. Each
// step is one choice byte followed by the texts (and index bytes) that step takes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz_input.h"
#include "text/json_object.h"

namespace {

// Enough steps for an edit to be read back by a later one, few enough to keep runs quick.
constexpr int kMaxSteps = 24;

// An index around zero mostly, now and then a large one (growing arrays, counting from the end).
int Index(moying::fuzz::FuzzInput& input) {
    const auto low = static_cast<std::int8_t>(input.Byte());
    if ((input.Byte() & 0x0F) != 0) {
        return low;
    }
    return low * 16411;  // past the 2^20-element cap at both ends
}

void Step(moying::fuzz::FuzzInput& input, std::unique_ptr<moying::JsonObject>& json) {
    const std::uint8_t choice = input.Byte();
    const bool flag = (choice & 0x80) != 0;
    switch (choice % 22) {
        case 0:
            json->GetText(input.Piece(), flag);
            break;
        case 1:
            json->Count(input.Piece());
            break;
        case 2:
            json->TypeOf(input.Piece());
            break;
        case 3: {
            std::vector<moying::Text> keys;
            json->Keys(keys, input.Piece());
            break;
        }
        case 4:
            json->HasMember(input.Piece());
            break;
        case 5:
            json->GetMemberNumber(input.Piece());
            break;
        case 6:
            json->GetMemberJson(input.Piece());
            break;
        case 7: {
            const int index = Index(input);
            json->GetElementText(index, input.Piece(), flag);
            break;
        }
        case 8: {
            const int index = Index(input);
            auto element = json->GetElementObject(index, input.Piece());
            element->ToJson();
            element->Count();
            break;
        }
        case 9: {
            auto part = json->GetObject(input.Piece());
            std::vector<moying::Text> keys;
            part->Keys(keys);
            part->ToJson();
            break;
        }
        case 10: {
            const moying::Text key = input.Piece();
            json->SetMember(key, input.Piece(), flag);
            break;
        }
        case 11: {
            const moying::Text key = input.Piece();
            json->SetMemberExpression(key, input.Piece());
            break;
        }
        case 12: {
            const moying::Text key = input.Piece();
            json->SetMemberNumber(key, Index(input) * 0.5);
            break;
        }
        case 13: {
            const moying::Text value = input.Piece();
            json->Push(value, input.Piece(), flag);
            break;
        }
        case 14: {
            const int index = Index(input);
            json->SetElement(index, input.Piece(), flag);
            break;
        }
        case 15:
            json->RemoveElement(Index(input));
            break;
        case 16:
            json->DeleteMember(input.Piece());
            break;
        case 17:
            json->Reset(input.Byte() % 8);
            break;
        case 18:
            json->SetValue(input.Piece(), flag);
            break;
        case 19:
            // Clones share the engine; edits through one must be safe for the other.
            if (flag) {
                json = json->Clone();
            } else {
                const moying::Text key = input.Piece();
                json->Clone()->SetMember(key, input.Piece(), true);
            }
            break;
        case 20:
            json->Parse(input.Piece());
            break;
        default:
            if (flag) {
                json->Destroy();
            } else {
                json->Setup();
            }
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    moying::fuzz::FuzzInput input(data, size);
    auto json = std::make_unique<moying::JsonObject>();
    json->Parse(input.Piece());
    json->ToJson();
    for (int step = 0; step < kMaxSteps && !input.Empty(); ++step) {
        Step(input, json);
    }
    json->ToJson();
    json->Count();
    return 0;
}
