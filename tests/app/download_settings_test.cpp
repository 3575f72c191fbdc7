// The download's politeness read from the settings file: defaults, values taken, and values out
// of range or not numbers brought back with a warning.
#include "app/download_settings.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>
#include <fstream>
#include <string>

namespace moying::test {
namespace {

TEST(DownloadSettingsTest, TakesNumbersInRangeAndBringsBackTheRest) {
    struct Case {
        const char* lines;  // of the group [download]
        int connections;
        int gapMs;
        size_t warnings;
    };
    for (const Case& c : {
             Case{"", 2, 0, 0},
             Case{"connections-per-host=4\ngap-ms=250\n", 4, 250, 0},
             Case{"connections-per-host = 8\n", 8, 0, 0},
             Case{"connections-per-host=20\n", 8, 0, 1},
             Case{"connections-per-host=0\ngap-ms=-5\n", 1, 0, 2},
             Case{"connections-per-host=many\ngap-ms=1.5\n", 2, 0, 2},
         }) {
        SCOPED_TRACE(c.lines);
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("moying.ini"));
        std::ofstream(file.toStdString()) << "[sites]\n[download]\n" << c.lines;
        const QSettings settings(file, QSettings::IniFormat);
        const DownloadSettings read = ReadDownloadSettings(settings);
        EXPECT_EQ(read.policy.connectionsPerHost, c.connections);
        EXPECT_EQ(read.policy.gap.count(), c.gapMs);
        EXPECT_EQ(read.warnings.size(), c.warnings);
    }
}

}  // namespace
}  // namespace moying::test
