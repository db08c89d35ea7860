#pragma once

#include <Qorvane/Qorvane.h>

#include "QxStreamingCopy.h"
#include "support/Fixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <log4cplus/logger.h>

#include <functional>
#include <ostream>

namespace Qorvane {

/// Lets GoogleTest show a string.
void PrintTo(const QxString& text, std::ostream* stream);

} // namespace Qorvane

namespace QxTest {

/// The image's overall region, narrowed to the box along X and Y.
Qorvane::QxImageRegion regionOf(const Qorvane::QxImage& image, const Box& box);

/// What `readData` delivers for the current region and read format. The test fails unless it
/// answers `expected`. Bytes that it did not write are `kUnwritten`.
Bytes readPixels(Qorvane::QxImage& image, Qorvane::QxError expected = Qorvane::QX_ERROR_NONE);
inline constexpr unsigned char kUnwritten = 0xCD;

/// The value of the node that a path of names leads to, or "(missing)".
std::string tagValue(const Qorvane::QxInfoTag* root, std::initializer_list<const char*> path);

/// The names of a node's children, in order.
std::vector<std::string> childNames(const Qorvane::QxInfoTag& node);

/// Sets the smallest destination that is written with streaming stores while it lives; 0 keeps the
/// processor's own. For reaching the streaming paths, or keeping away from them, with small buffers.
class StreamingThreshold {
public:
    explicit StreamingThreshold(uint64_t bytes) { Qorvane::setStreamingThreshold(bytes); }
    ~StreamingThreshold() { Qorvane::setStreamingThreshold(0); }
    StreamingThreshold(const StreamingThreshold&) = delete;
    StreamingThreshold& operator=(const StreamingThreshold&) = delete;
};

/// Runs `body` in a forked child that is not root. Its failures fail the test.
void runUnprivileged(const std::function<void()>& body);

/// Runs `body` in a new run of the test program, whose standard error must match the regular
/// expression. Its failures fail the test. What the test does before this call is done there again.
void runInFreshProcess(const std::function<void()>& body, const char* standardError = "");

/// Collects the library's log records from `level` up, each as "logger LEVEL message".
class LogCapture {
public:
    explicit LogCapture(log4cplus::LogLevel level = log4cplus::WARN_LOG_LEVEL);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::string>& records() const { return m_records; }

private:
    std::vector<std::string> m_records;
    log4cplus::Logger m_logger;
    log4cplus::LogLevel m_previousLevel;
    log4cplus::SharedAppenderPtr m_appender;
};

} // namespace QxTest
