// What "打包" writes: the GBK text file, or an EPUB book. The person picks it from the arrow on
// the button; the library keeps the choice for the next run.
#pragma once

#include <QString>

#include "reader/reading_library.h"

namespace moying {

class LibraryStore;
class ReaderWindow;
class StoreWorker;

enum class PackFormat { kText, kEpub };

inline constexpr PackFormat kPackFormats[] = {PackFormat::kText, PackFormat::kEpub};
inline constexpr const char* kPackFormatSetting = "reader/pack-format";

// As the format's menu offers it: "文本 (GBK)", "EPUB".
QString PackFormatCaption(PackFormat format);
// The file's extension, dot included.
QString PackFormatExtension(PackFormat format);

// The format kept in the library: read at start-up on the thread that holds the store. A value
// that names no format gives the text file.
PackFormat ReadPackFormat(LibraryStore& store);

// GUI thread: the person picked format; the reader packs in it from now on, and the library keeps
// it.
void ChoosePackFormat(ReaderWindow& reader, PackFormat format);

}  // namespace moying
