// What the benchmarks that drive the real windows share: the GUI runtime, offscreen, with a
// desktop of its own; a library of its own; and the way a ratio is told against its target.
#pragma once

#include <benchmark/benchmark.h>

#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "library/library_store.h"
#include "library/store_worker.h"
#include "runtime/gui_runtime.h"

namespace moying::bench {

// Starts the GUI runtime once, offscreen, with a home of its own whose desktop is where packed
// books go; answers that desktop.
inline QString StartOffscreenGui(const char* program) {
    static QTemporaryDir home;
    static const QString desktop = home.path() + QStringLiteral("/desktop");
    static std::string name = program;
    static char* argv[] = {name.data(), nullptr};
    static const bool started = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        setenv("XDG_CONFIG_HOME", home.path().toLocal8Bit().constData(), 1);
        std::ofstream(home.filePath(QStringLiteral("user-dirs.dirs")).toStdString())
            << "XDG_DESKTOP_DIR=\"" << desktop.toStdString() << "\"\n";
        return true;
    }();
    static GuiRuntime runtime(1, argv);
    (void)started;
    return desktop;
}

// A library of its own in a temporary folder, served by its store worker.
class TemporaryLibrary {
public:
    TemporaryLibrary() {
        LibraryOpening opening;
        auto store = LibraryStore::Open(
            std::filesystem::path(folder_.path().toStdString()) / "library.sqlite3", opening);
        if (store == nullptr) {
            std::fprintf(stderr, "no library for the benchmark: %s\n", opening.error.c_str());
            std::abort();
        }
        worker_ = std::make_unique<StoreWorker>(std::move(store));
    }
    StoreWorker* get() const { return worker_.get(); }

private:
    QTemporaryDir folder_;
    std::unique_ptr<StoreWorker> worker_;
};

inline double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The ratio, its target and whether it held (1 or 0), also given as the label.
inline void ReportRatio(benchmark::State& state, double ratio, double target) {
    const bool held = ratio <= target;
    state.counters["ratio"] = ratio;
    state.counters["target"] = target;
    state.counters["target_held"] = held ? 1 : 0;
    state.SetLabel(held ? "target held" : "target MISSED");
}

}  // namespace moying::bench
