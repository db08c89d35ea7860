/*
 * Checks the logging set-up through what reaches the log file, standard error or a capture. The
 * tests that start and stop logging do so in a fresh process, because environment variables and
 * loggers belong to the whole process and would carry over into other tests.
 */
#include "QxLogging.h"

#include "support/TestSupport.h"

#include <cstdlib>

using namespace Qorvane;

namespace {

const std::string kTime = R"(\[[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{2}-[0-9]{2}-[0-9]{2}\] )";
// The start and stop notices, which are written whatever the level; any other INFO record is below it.
const std::string kNotices =
    "(" + kTime +
    "INFO  : (Initialize the libtiff library|Initialize the ERDAS library|Finalize the ERDAS library)\\.\n)*";

TEST(Logging, WritesEachRecordOnceToFileAndStandardErrorAfterRestarts) {
    // The anchors allow nothing but notices before the single warning, so leftover file text, the
    // INFO record or a doubled warning would each break the match.
    const std::string expected = "^" + kNotices + kTime + "WARN  : careful\n$";
    QxTest::runInFreshProcess(
        [&] {
            const QxTest::ScratchDirectory scratch;
            const std::string path = scratch.writeText("log", "of an earlier run\n");
            setenv("QX_ENABLE_FILE_LOG", "T", 1);
            setenv("QX_ENABLE_CONSOLE_LOG", "1", 1);
            setenv("QX_LOG_FILE", path.c_str(), 1);
            // Covers a restart and a second start without a stop between. Appenders attached twice
            // would write the warning twice.
            ASSERT_TRUE(init() && finish() && init() && init());

            LOG4CPLUS_INFO(getImageReaderLogger(), "below the level");
            LOG4CPLUS_WARN(getImageReaderLogger(), "careful");
            const QxTest::Bytes log = QxTest::readFile(path);
            EXPECT_THAT(std::string(log.begin(), log.end()), testing::ContainsRegex(expected));
        },
        expected.c_str());
}

TEST(Logging, IsSilentByDefaultAndKeepsTheHostsAppenders) {
    QxTest::runInFreshProcess(
        [] {
            ASSERT_TRUE(init());
            LOG4CPLUS_ERROR(getImageReaderLogger(), "unheard");

            // The capture is in place before logging stops, so "heard" arrives exactly once only
            // if the restart neither removes nor repeats it.
            const QxTest::LogCapture capture;
            ASSERT_TRUE(finish() && init());
            LOG4CPLUS_ERROR(getImageReaderLogger(), "heard");
            EXPECT_THAT(capture.records(), testing::Contains("Qorvane.ImageReader ERROR heard").Times(1));
        },
        "^$");
}

TEST(Logging, TracesAScope) {
    const QxTest::LogCapture capture(log4cplus::TRACE_LOG_LEVEL);
    {
        QX_TRACE_SCOPE(scope, getImageReaderLogger(), "outer");
        // Declared last, so it is destroyed first and its EXIT record precedes the outer one.
        // Unlike the macro above, which logs to a child logger named after the scope, it writes to
        // the given logger itself.
        const QxFunctionLogger inner(getQxBaseLogger(), "inner", "extra", __FILE__, __LINE__);
    }
    EXPECT_THAT(capture.records(),
                testing::ElementsAre("Qorvane.ImageReader.outer TRACE ENTER: outer",
                                     "Qorvane TRACE ENTER: inner\textra", "Qorvane TRACE EXIT:  inner",
                                     "Qorvane.ImageReader.outer TRACE EXIT:  outer"));
}

} // namespace
