// Watches one hostile scenario from the test's side: the longest time the GUI thread went
// without serving its event loop, and how far the process's resident memory rose.
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <cstdint>
#include <string>

namespace moying::test {

// Sanitizers slow every step down and keep shadow memory of their own: their builds run each
// scenario for its outcome and only print the figures.
#ifdef MOYING_HOSTILE_SANITIZED
inline constexpr bool kFiguresChecked = false;
#else
inline constexpr bool kFiguresChecked = true;
#endif

// The longest the GUI thread may go without turning its event loop.
inline constexpr std::int64_t kMaxGuiGapMs = 250;

inline constexpr std::int64_t kMiB = std::int64_t{1} << 20;

class ScenarioWatch {
public:
    // Starts the heartbeat and takes the resident size now as the base. memoryLimitBytes is
    // the growth over that base that the scenario may reach at its peak.
    ScenarioWatch(std::string name, std::int64_t memoryLimitBytes);
    ~ScenarioWatch();
    ScenarioWatch(const ScenarioWatch&) = delete;
    ScenarioWatch& operator=(const ScenarioWatch&) = delete;

    // Stops watching, prints the figures and, where they mean something, checks them.
    // Call it once the outcome is on screen, before the test reads big controls back.
    void Finish();

private:
    void Beat();

    std::string name_;
    std::int64_t memoryLimit_;
    QTimer heartbeat_;
    QElapsedTimer clock_;
    std::int64_t lastBeatMs_ = 0;
    std::int64_t longestGapMs_ = 0;
    std::int64_t baseKb_ = 0;
    std::int64_t sampledPeakKb_ = 0;
    bool peakReset_ = false;
    bool finished_ = false;
};

}  // namespace moying::test
