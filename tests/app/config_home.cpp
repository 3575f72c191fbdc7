#include "app/config_home.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>

namespace moying::test {
namespace {

// Names the home of the test program that started this one: a death test's child keeps its
// parent's home, so the parent finds there what the child's program wrote.
constexpr char kInheritedHome[] = "MOYING_TEST_HOME";

class TemporaryConfigHome : public ::testing::Environment {
public:
    void SetUp() override {
        const char* inherited = std::getenv(kInheritedHome);
        if (inherited != nullptr && QDir(QFile::decodeName(inherited)).exists()) {
            home_ = QFile::decodeName(inherited);
        } else {
            directory_ = std::make_unique<QTemporaryDir>();
            ASSERT_TRUE(directory_->isValid());
            home_ = directory_->path();
            setenv(kInheritedHome, QFile::encodeName(home_).constData(), 1);
        }
        setenv("XDG_CONFIG_HOME", QFile::encodeName(home_).constData(), 1);
        setenv("XDG_DATA_HOME", QFile::encodeName(DataHome()).constData(), 1);
        // Qt reads XDG_CONFIG_HOME once per process; this holds even if it already has.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home_);
    }
    void TearDown() override {
        directory_.reset();
        home_.clear();
    }

    static inline std::unique_ptr<QTemporaryDir> directory_;
    static inline QString home_;
};

// Registered before main runs; gtest sets it up before the first test.
[[maybe_unused]] ::testing::Environment* const kConfigHome =
    ::testing::AddGlobalTestEnvironment(new TemporaryConfigHome);

}  // namespace

QString ConfigHome() {
    return TemporaryConfigHome::home_;
}

QString DataHome() {
    return TemporaryConfigHome::home_.isEmpty()
               ? QString()
               : TemporaryConfigHome::home_ + QStringLiteral("/data");
}

}  // namespace moying::test
