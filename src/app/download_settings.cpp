/*
 * Reads the [download] options from QSettings. Each value starts from DownloadPolicy's default and
 * is replaced only when its key is present. Number parses each present value, clamps it, and
 * records a warning for each value it had to change.
 */
#include "app/download_settings.h"

#include <QSettings>
#include <algorithm>

namespace moying {
namespace {

// A settings key and the inclusive bounds its value is clamped to.
struct Range {
    const char* key;
    int least;
    int most;
};

constexpr Range kConnections{"download/connections-per-host", 1, 8};
constexpr Range kGap{"download/gap-ms", 0, 60'000};

// The key's whole number, brought into its range; fallback when missing or not a number. What
// was changed is told in warnings.
int Number(const QSettings& settings, const Range& range, int fallback,
           std::vector<std::string>& warnings) {
    const QString key = QString::fromLatin1(range.key);
    if (!settings.contains(key)) {
        return fallback;
    }
    bool ok = false;
    // The value is trimmed, so " 3 " reads as 3. For example, gap-ms "90000" becomes 60000, and
    // "abc" keeps the fallback; each of these adds a warning.
    const int given = settings.value(key).toString().trimmed().toInt(&ok);
    const int used = ok ? std::clamp(given, range.least, range.most) : fallback;
    if (!ok || used != given) {
        warnings.push_back(std::string(range.key) + ": \"" +
                           settings.value(key).toString().toStdString() +
                           "\" is not a number from " + std::to_string(range.least) + " to " +
                           std::to_string(range.most) + "; " + std::to_string(used) + " is used");
    }
    return used;
}

}  // namespace

DownloadSettings ReadDownloadSettings(const QSettings& settings) {
    DownloadSettings read;
    // The policy's current values are passed as fallbacks, so a missing or unreadable key leaves
    // them unchanged.
    read.policy.connectionsPerHost =
        Number(settings, kConnections, read.policy.connectionsPerHost, read.warnings);
    read.policy.gap = std::chrono::milliseconds(
        Number(settings, kGap, static_cast<int>(read.policy.gap.count()), read.warnings));
    return read;
}

}  // namespace moying
