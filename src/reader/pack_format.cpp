/*
 * Gives each PackFormat its menu caption, its file extension and the name the settings keep, and
 * turns a kept name back into a format. The names in kFormatNames are matched by position to
 * kPackFormats and indexed by the enum's value, so both arrays must list the formats in the enum's
 * order.
 */
#include "reader/pack_format.h"

#include <string_view>

#include "library/library_store.h"
#include "reader/load_outcome.h"
#include "reader/reader_window.h"
#include "runtime/qt_text.h"

namespace moying {
namespace {

// The formats as the settings keep them, whatever the captions become.
constexpr std::string_view kFormatNames[] = {"text", "epub"};

}  // namespace

QString PackFormatCaption(PackFormat format) {
    return format == PackFormat::kEpub ? Caption("EPUB") : Caption("文本 (GBK)");
}

QString PackFormatExtension(PackFormat format) {
    return format == PackFormat::kEpub ? QStringLiteral(".epub") : QStringLiteral(".txt");
}

PackFormat ReadPackFormat(LibraryStore& store) {
    const std::optional<std::string> name = store.Setting(kPackFormatSetting);
    // A missing setting skips the loop and an unknown name falls through it: both end in the text
    // file.
    for (size_t i = 0; name && i < std::size(kFormatNames); ++i) {
        if (*name == kFormatNames[i]) {
            return kPackFormats[i];
        }
    }
    return PackFormat::kText;
}

void ChoosePackFormat(ReaderWindow& reader, PackFormat format) {
    reader.SetPackFormat(format);
    RememberSetting(reader.Library(), kPackFormatSetting,
                    std::string(kFormatNames[static_cast<size_t>(format)]),
                    LibraryWriteReport(GuiRef<ReaderWindow>(reader)));
}

}  // namespace moying
