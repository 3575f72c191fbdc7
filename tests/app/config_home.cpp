#include "app/config_home.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>

namespace moying::test {
namespace {

class TemporaryConfigHome : public ::testing::Environment {
public:
    void SetUp() override {
        directory_ = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(directory_->isValid());
        setenv("XDG_CONFIG_HOME", QFile::encodeName(directory_->path()).constData(), 1);
        // Qt reads XDG_CONFIG_HOME once per process; this holds even if it already has.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, directory_->path());
    }
    void TearDown() override { directory_.reset(); }

    static inline std::unique_ptr<QTemporaryDir> directory_;
};

// Registered before main runs; gtest sets it up before the first test.
[[maybe_unused]] ::testing::Environment* const kConfigHome =
    ::testing::AddGlobalTestEnvironment(new TemporaryConfigHome);

}  // namespace

QString ConfigHome() {
    return TemporaryConfigHome::directory_ ? TemporaryConfigHome::directory_->path() : QString();
}

}  // namespace moying::test
