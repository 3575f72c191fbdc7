// How politely the reader downloads from a site, from the group [download] of the user's settings
// file: connections-per-host (1 to 8, 2 when missing) and gap-ms (the least time between two
// requests to one host, 0 when missing).
#pragma once

#include <string>
#include <vector>

#include "web/download_policy.h"

class QSettings;

namespace moying {

struct DownloadSettings {
    DownloadPolicy policy;
    // One line for each value that could not be taken as it stands, saying what was used.
    std::vector<std::string> warnings;
};

DownloadSettings ReadDownloadSettings(const QSettings& settings);

}  // namespace moying
