// Writing a whole file.
#pragma once

#include <string_view>

#include "text/text.h"

namespace moying {

// Writes bytes as the whole content of the file at path, replacing it. The file appears only
// complete: on failure an earlier file of that name stays as it was. Answers false on failure.
bool WriteBytesToFile(const Text& path, std::string_view bytes);

}  // namespace moying
