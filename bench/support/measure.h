#pragma once

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>

// Peak resident memory above what was resident before `job`, in MiB (Linux; 0 elsewhere).
inline double peakMebibytesOf(const std::function<void()>& job) {
    const auto statusField = [](const char* field) -> double {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind(field, 0) == 0) return std::stod(line.substr(std::string(field).size())) / 1024.0;
        }
        return 0;
    };
    {
        std::ofstream reset("/proc/self/clear_refs");
        reset << "5";  // resets the high-water mark of the resident set
    }
    const double before = statusField("VmRSS:");
    job();
    return std::max(0.0, statusField("VmHWM:") - before);
}

inline double millisecondsOf(const std::function<void()>& job) {
    const auto start = std::chrono::steady_clock::now();
    job();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}
