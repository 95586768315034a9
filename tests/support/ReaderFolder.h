#pragma once
// The simulated reader's folder taken away as a person pulls the reader out. A capture that is
// running may still put its mark or the take lock into the folder until it has seen the reader
// gone, so removing the folder in place races with it ("Directory not empty"). The folder's name
// is moved aside at once (the reader is gone from that moment) and what was moved is removed once
// nothing writes into it any more.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/Waits.h"

namespace solvane::test {

inline ::testing::AssertionResult UnplugReaderFolder(const std::string& folder,
                                                     const std::function<void()>& between = {}) {
    static std::atomic<int> serial{0};
    const std::string aside = folder + ".unplugged-" + std::to_string(getpid()) + "-" +
                              std::to_string(serial.fetch_add(1));
    if (std::rename(folder.c_str(), aside.c_str()) != 0) {
        if (errno == ENOENT) return ::testing::AssertionSuccess();  // already unplugged
        return ::testing::AssertionFailure()
               << "cannot move " << folder << " aside: " << std::strerror(errno);
    }
    std::error_code ec;
    const bool gone = WaitUntil(
        [&] {
            std::filesystem::remove_all(aside, ec);
            return !std::filesystem::exists(aside);
        },
        std::chrono::seconds(20), between);
    if (!gone)
        return ::testing::AssertionFailure()
               << "the unplugged reader's folder " << aside
               << " is still written into 20 s later: " << ec.message();
    return ::testing::AssertionSuccess();
}

}  // namespace solvane::test
