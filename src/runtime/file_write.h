// Writing a whole file.
#pragma once

#include <QString>
#include <string_view>

namespace moying {

// Writes bytes as the whole content of the file at path, replacing it. The file appears only
// complete: on failure an earlier file of that name stays as it was. Answers false on failure.
// Any thread.
bool WriteBytesToFile(const QString& path, std::string_view bytes);

}  // namespace moying
