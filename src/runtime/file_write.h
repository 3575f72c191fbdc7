// Writing a whole file.
#pragma once

#include <QString>
#include <string_view>

namespace moying {

// Writes bytes as the whole content of the file at path, replacing it. The file appears only
// complete: on failure an earlier file of that name stays as it was. Answers false on failure,
// with the system's reason in error when it is given. Any thread.
bool WriteBytesToFile(const QString& path, std::string_view bytes, QString* error = nullptr);

}  // namespace moying
