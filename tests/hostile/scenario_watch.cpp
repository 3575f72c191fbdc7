#include "hostile/scenario_watch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>

namespace moying::test {
namespace {

constexpr int kBeatMs = 10;

// A "Vm…:" line of /proc/self/status in KiB, or 0.
std::int64_t StatusKb(std::string_view key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(key)) {
            return std::stoll(line.substr(key.size()));
        }
    }
    return 0;
}

// Makes the kernel's peak resident size (VmHWM) start again from the current size, so that
// the peak of this scenario alone can be read back however briefly it lasted.
bool ResetPeakResidentSize() {
    std::ofstream clearRefs("/proc/self/clear_refs");
    clearRefs << "5";
    clearRefs.close();
    return clearRefs.good();
}

}  // namespace

ScenarioWatch::ScenarioWatch(std::string name, std::int64_t memoryLimitBytes)
    : name_(std::move(name)), memoryLimit_(memoryLimitBytes) {
    peakReset_ = ResetPeakResidentSize();
    baseKb_ = StatusKb("VmRSS:");
    sampledPeakKb_ = baseKb_;
    heartbeat_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&heartbeat_, &QTimer::timeout, &heartbeat_, [this] { Beat(); });
    clock_.start();
    heartbeat_.start(kBeatMs);
}

ScenarioWatch::~ScenarioWatch() {
    if (!finished_) {
        Finish();
    }
}

void ScenarioWatch::Beat() {
    const std::int64_t now = clock_.elapsed();
    longestGapMs_ = std::max(longestGapMs_, now - lastBeatMs_);
    lastBeatMs_ = now;
    // Without a resettable peak, the beats sample it.
    if (!peakReset_) {
        sampledPeakKb_ = std::max(sampledPeakKb_, StatusKb("VmRSS:"));
    }
}

void ScenarioWatch::Finish() {
    finished_ = true;
    Beat();  // the time since the last beat counts as a gap as well
    heartbeat_.stop();
    const std::int64_t peakKb = peakReset_ ? StatusKb("VmHWM:") : sampledPeakKb_;
    const std::int64_t growth = std::max<std::int64_t>(0, peakKb - baseKb_) * 1024;
    std::printf(
        "[ hostile  ] %s: longest GUI gap %lld ms (limit %lld), peak memory growth "
        "%.1f MiB (limit %.1f MiB), %.1f s\n",
        name_.c_str(), static_cast<long long>(longestGapMs_), static_cast<long long>(kMaxGuiGapMs),
        static_cast<double>(growth) / kMiB, static_cast<double>(memoryLimit_) / kMiB,
        static_cast<double>(clock_.elapsed()) / 1000.0);
    std::fflush(stdout);
    if (kFiguresChecked) {
        EXPECT_LE(longestGapMs_, kMaxGuiGapMs) << name_ << ": the GUI thread stalled";
        EXPECT_LE(growth, memoryLimit_) << name_ << ": memory grew past its bound";
    }
}

}  // namespace moying::test
