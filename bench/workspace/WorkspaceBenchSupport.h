#pragma once
// What the workspace benchmarks share: the process's memory figures and a main that runs the
// benchmarks in an offscreen Qt application with the main queue bound to it.

#include <QApplication>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "kit/MainQueueQtExecutor.h"
#include "platform/Paths.h"

namespace workspacebench {

// A field of /proc/self/status ("VmRSS:", "VmHWM:") in MiB.
inline double statusMiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t length = std::strlen(field);
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) {
            return std::strtod(line.c_str() + length, nullptr) / 1024.0;
        }
    }
    return 0.0;
}

inline int runBenchmarks(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    if (std::getenv("SDL_AUDIODRIVER") == nullptr) {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    platform::Paths::setResourceDirectoryForTesting(ZSS_RESOURCE_DIR);
    QApplication app(argc, argv);
    kit::MainQueueQtExecutor::bind();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    kit::MainQueueQtExecutor::unbind();
    return 0;
}

}  // namespace workspacebench
