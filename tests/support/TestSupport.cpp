/*
 * Helpers that let tests read pixels, walk tag trees, run code in child processes and capture log
 * records. Both process helpers pass their body through runAndExit, which turns the child's test
 * failures into an exit code that the parent's EXPECT_EXIT checks. LogCapture attaches a
 * CollectingAppender that writes straight into the capture's own vector.
 */
#include "support/TestSupport.h"

#include <log4cplus/appender.h>
#include <log4cplus/spi/loggingevent.h>

#include <iostream>
#include <unistd.h>

using namespace Qorvane;

void Qorvane::PrintTo(const QxString& text, std::ostream* stream) {
    if (text.isNull())
        *stream << "(null)";
    else
        *stream << (text.isUnicode() ? "L\"" : "\"") << text.toUtf8() << '"';
}

namespace QxTest {
namespace {

class CollectingAppender : public log4cplus::Appender {
public:
    explicit CollectingAppender(std::vector<std::string>& records) : m_records(records) {}
    // destructorImpl() calls the virtual close(), so it must run while this class still exists,
    // not from the base destructor.
    ~CollectingAppender() override { destructorImpl(); }
    void close() override {}

protected:
    void append(const log4cplus::spi::InternalLoggingEvent& event) override {
        const std::string level = log4cplus::getLogLevelManager().toString(event.getLogLevel());
        m_records.push_back(event.getLoggerName() + ' ' + level + ' ' + event.getMessage());
    }

private:
    std::vector<std::string>& m_records;
};

/// GoogleTest is silent in a child, so the child prints its own failures.
[[noreturn]] void runAndExit(const std::function<void()>& body) {
    body();
    const testing::TestResult& result = *testing::UnitTest::GetInstance()->current_test_info()->result();
    for (int i = 0; i < result.total_part_count(); ++i)
        std::cerr << result.GetTestPartResult(i);
    // _exit skips static destructors and atexit handlers, which belong to the parent's state.
    _exit(result.Failed() ? 1 : 0);
}

} // namespace

QxImageRegion regionOf(const QxImage& image, const Box& box) {
    QxImageRegion region = image.getOverallImageRegion();
    // Ranges include both ends: x = 10 with width = 4 selects 10 to 13.
    region.setRange(QxDimension::QX_DIM_X, box.x, box.x + box.width - 1);
    region.setRange(QxDimension::QX_DIM_Y, box.y, box.y + box.height - 1);
    return region;
}

Bytes readPixels(QxImage& image, QxError expected) {
    constexpr size_t kGuardBytes = 64;
    const size_t size = image.getReadBufferSize();
    // The guard bytes reveal a write past the reported size and are cut off before returning.
    Bytes pixels(size + kGuardBytes, kUnwritten);
    EXPECT_EQ(image.readData(pixels.data()), expected);
    EXPECT_EQ(Bytes(pixels.end() - kGuardBytes, pixels.end()), Bytes(kGuardBytes, kUnwritten))
        << "written beyond getReadBufferSize";
    pixels.resize(size);
    return pixels;
}

std::string tagValue(const QxInfoTag* root, std::initializer_list<const char*> path) {
    const QxInfoTag* node = root;
    // Once a name is not found, node stays null through the remaining names.
    for (const char* name : path)
        node = node ? node->getChild(name) : nullptr;
    if (!node)
        return "(missing)";
    return node->getValue().isNull() ? "" : node->getValue().toUtf8();
}

std::vector<std::string> childNames(const QxInfoTag& node) {
    std::vector<std::string> names;
    for (unsigned long i = 0; i < node.getNumChildren(); ++i)
        names.push_back(node.getChild(i)->getName().toStdString());
    return names;
}

void runUnprivileged(const std::function<void()>& body) {
    constexpr uid_t kNobody = 65534;
    const auto dropPrivilegesAndRun = [&] {
        if (geteuid() == 0) {
            // On failure this leaves only the lambda, so body never runs as root and the child
            // exits with 1.
            ASSERT_EQ(setuid(kNobody), 0);
        }
        body();
    };
    // "fast" forks without re-executing, so body sees the state the test has built so far.
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(runAndExit(dropPrivilegesAndRun), testing::ExitedWithCode(0), "");
}

void runInFreshProcess(const std::function<void()>& body, const char* standardError) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(runAndExit(body), testing::ExitedWithCode(0), standardError);
}

LogCapture::LogCapture(log4cplus::LogLevel level)
    : m_logger(log4cplus::Logger::getInstance("Qorvane")), m_previousLevel(m_logger.getLogLevel()),
      m_appender(new CollectingAppender(m_records)) {
    m_logger.setLogLevel(level);
    m_logger.addAppender(m_appender);
}

LogCapture::~LogCapture() {
    // Detach before m_records is destroyed, since the appender holds a reference to it.
    m_logger.removeAppender(m_appender);
    m_logger.setLogLevel(m_previousLevel);
}

} // namespace QxTest
