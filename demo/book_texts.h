// The hand-written text of the demo books, in the small chapter format that BookCatalog reads.
#pragma once

#include <string_view>

namespace moying::demo {

// 《山中听雨》, twenty chapters.
std::string_view MountainRainText();
// 《山居小札》, four short pieces.
std::string_view MountainNotesText();
// 《星河旅人》, eight chapters.
std::string_view StarTravellerText();
// 《异乡来信》, five chapters, with characters GBK lacks (GB18030 carries them).
std::string_view LettersFromAfarText();

}  // namespace moying::demo
