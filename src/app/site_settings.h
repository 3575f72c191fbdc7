// The sites a run talks to: the build's defaults, replaced by the user's settings file. An
// address that is not a site's base address stops the program before any window opens.
#pragma once

#include <QString>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "app/site_addresses.h"

class QSettings;

namespace moying {

// The exit code for a wrong command line or a wrong address, as command-line tools use it.
inline constexpr int kUsageExitCode = 2;

// A start-up that ends before any window opens: print both texts (local 8-bit, the
// terminal's encoding) and exit with code.
struct StartupExit {
    int code = 0;
    std::string standardOutput;
    std::string standardError;
};

// The sites to run with, or why the program ends at once.
using SiteChoice = std::variant<SiteAddresses, StartupExit>;

// One site: its key in the settings file (also the name of its option), what it is, and
// where it goes.
struct SiteKey {
    const char* name;
    const char* what;
    Text SiteAddresses::*member;
};

inline constexpr std::array<SiteKey, 3> kSiteKeys{{
    {"source-site", "source site 1", &SiteAddresses::sourceSite1},
    {"source-site-2", "source site 2", &SiteAddresses::sourceSite2},
    {"suggest-site", "the title-autocomplete service", &SiteAddresses::suggestService},
}};

// Why address cannot be a site's base address (the whole sentence after "name: "), or
// nothing when it can: http:// or https://, a host and an optional port, and nothing else.
std::optional<std::string> SiteAddressError(const QString& address);

// The user's settings file, $XDG_CONFIG_HOME/moying/moying.ini (~/.config/moying/moying.ini
// without that variable), read at once. Qt keeps parsed files for the whole process and tells
// only the object that parsed one that it could not, so start-up opens it once.
std::unique_ptr<QSettings> OpenSiteSettings();

// defaults with every key of the group [sites] of settings put in; a missing file changes
// nothing. A wrong address is reported with the file and its line.
SiteChoice ReadSiteSettings(const QSettings& settings, const SiteAddresses& defaults);

}  // namespace moying
