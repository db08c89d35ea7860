// The whole library: starting and stopping, threads, and what opening and closing leave behind.

#include "QrImageReaderManager.h"
#include "QxFile.h"
#include "host/HostModules.h"
#include "integration/AllSamples.h"
#include "support/TestSupport.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <future>
#include <latch>
#include <map>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace Qorvane;
using namespace QxTest;
namespace fs = std::filesystem;

namespace {

/// All that a host can get out of a file, as one comparable value.
struct Content {
    // The result of open comes first, followed by one result of readData for each image that could
    // be fetched.
    std::vector<QxError> results;
    std::string tags;
    Bytes pixels;

    bool operator==(const Content&) const = default;
};

// Goes depth first, with a parent's line before those of its children: a tag A=1 that holds B=2
// gives "A=1" and then "B=2". A null node adds nothing, so callers can pass a missing root.
void appendTags(const QxInfoTag* node, std::string& text) {
    for (unsigned long i = 0; node && i < node->getNumChildren(); ++i) {
        const QxInfoTag* const child = node->getChild(i);
        text += child->getName().toStdString() + '=' + child->getValue().toStdString() + '\n';
        appendTags(child, text);
    }
}

// Takes a path or an open stream. A failure is recorded and not reported, so that damaged files
// can be read through the same steps.
template <class Source>
Content readEverything(const Source& source) {
    Content content;
    QrImageReader reader;
    content.results.push_back(reader.open(source));
    appendTags(reader.getFileInfoTagRoot(), content.tags);
    for (unsigned long i = 0; i < reader.getNumImages(); ++i) {
        QxImage* const image = reader.getImage(i);
        if (!image)
            continue;
        appendTags(image->getInfoTagRoot(), content.tags);
        // Must come before the buffer is sized, since the size depends on the read format.
        image->setReadDataFormat({image->getDataFormat().getPixelType(), QxDataFormat::QX_ENCODING_FLOAT32});
        // Starts zeroed, so bytes that a failed read leaves untouched are equal in every run.
        Bytes pixels(image->getReadBufferSize());
        content.results.push_back(image->readData(pixels.data()));
        appendBytes(content.pixels, pixels);
    }
    return content;
}

// Iterating over /proc/self/fd opens a descriptor of its own. It is counted each time, so two
// counts can still be compared.
size_t countEntries(const char* directory) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(directory), fs::directory_iterator()));
}

TEST(LifeCycle, EveryFileGoesToItsReaderAlsoAfterARestart) {
    const std::map<std::string, std::string> moduleNames = {{"erdas", "QrImageReaderERDAS"},
                                                            {"gatan", "QrImageReaderGatan"},
                                                            {"jasper", "QrImageReaderJasPer"},
                                                            {"mrc", "QrImageReaderMrc"},
                                                            {"tiff", "QrImageReaderTiff"}};
    const LogCapture log;
    // The second init() must succeed without starting the libraries again, as no record below
    // appears twice.
    ASSERT_TRUE(finish() && init() && init());
    EXPECT_THAT(log.records(), testing::ElementsAre("Qorvane.ImageReader.Jpeg2K INFO Finalize the ERDAS library.",
                                                    "Qorvane.ImageReader.Tiff INFO Initialize the libtiff library.",
                                                    "Qorvane.ImageReader.Jpeg2K INFO Initialize the ERDAS library."));

    const ScratchDirectory scratch;
    for (const ReaderSample& sample : allSamples()) {
        const QxString path = scratch.write(sample.file.name, sample.file.bytes).c_str();
        // Asks the registry directly, because the facade does not tell which module it chose.
        const auto module = QrImageReaderManager::getUniqueInstance().findReader(path);
        ASSERT_NE(module, nullptr) << sample.file.name;
        // at() throws for an unknown reader, so a reader added to allSamples() needs an entry in
        // the map too.
        EXPECT_EQ(module->getName(), moduleNames.at(sample.reader)) << sample.file.name;
        EXPECT_EQ(QrImageReader().open(path), QX_ERROR_NONE) << sample.file.name;
    }
}

TEST(LifeCycle, ATakenNameFailsTheStartButNotTheOtherModules) {
    ASSERT_TRUE(finish());
    // Registered while the library is stopped, so the name is already taken when init() comes to
    // its own TIFF reader.
    Host::Reader standIn("QrImageReaderTiff", std::make_shared<Host::Behaviour>());
    ASSERT_TRUE(QrImageReader::registerNewReader(&standIn));
    EXPECT_FALSE(init());
    // Asking again must not turn the failed start into a success.
    EXPECT_FALSE(init());

    const ScratchDirectory scratch;
    const QrImageReader reader;
    EXPECT_EQ(reader.canRead(scratch.write("a.tif", sampleNamed("grey12.tif").bytes).c_str()), QX_ERROR_NOT_SUPPORTED);
    EXPECT_EQ(reader.canRead(scratch.write("a.mrc", {}).c_str()), QX_ERROR_NONE);
    // Readers and writers are registered separately, so the TIFF writer is there all the same.
    EXPECT_EQ(QwImageWriter().canWriteUsingExtension("tif"), QX_ERROR_NONE);
    EXPECT_TRUE(finish() && init());
}

// A probe that opened a pipe without a writer would wait for one, and hold every other thread's
// probes while it waits. The names have an extension that a module accepts without looking inside.
TEST(LifeCycle, PathsThatNameNoRegularFileReachNoModule) {
    const ScratchDirectory scratch;
    const std::string pipe = scratch.path("pipe.mrc");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    fs::create_directory(scratch.path("folder.mrc"));
    // Links are followed and their target decides: this one leads to a device and is refused,
    // while the next leads to a regular file and is accepted.
    fs::create_symlink("/dev/null", scratch.path("device.mrc"));
    fs::create_symlink(scratch.write("file.mrc", sampleNamed("int16.mrc").bytes), scratch.path("link.mrc"));

    const struct {
        const char* name;
        QxError answer;
    } cases[] = {{"pipe.mrc", QX_ERROR_NOT_SUPPORTED},
                 {"folder.mrc", QX_ERROR_NOT_SUPPORTED},
                 {"device.mrc", QX_ERROR_NOT_SUPPORTED},
                 {"link.mrc", QX_ERROR_NONE}};
    for (const auto& c : cases) {
        const QxString path = scratch.path(c.name).c_str();
        // Runs on another thread so that a probe that hangs can be noticed and released. The
        // lambda refers to path, which is alive until get() has returned below.
        auto answers = std::async(std::launch::async, [&] {
            QrImageReader reader;
            return std::pair(reader.canRead(path), reader.open(path));
        });
        // Leaving the loop here would not help: the destructor of a future from std::async waits
        // for its thread.
        if (answers.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) {
            ADD_FAILURE() << c.name << " keeps a probe waiting";
            // A writer that comes and goes lets each waiting probe read the end of the pipe.
            while (answers.wait_for(std::chrono::milliseconds(10)) == std::future_status::timeout) {
                // With O_NONBLOCK this open fails at once when nobody is reading the pipe, instead
                // of waiting itself.
                if (const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK); writer >= 0)
                    ::close(writer);
            }
        }
        EXPECT_EQ(answers.get(), std::pair(c.answer, c.answer)) << c.name;
    }
}

// Wide paths make the threads convert texts too. Under ThreadSanitizer this also shows races.
TEST(LifeCycle, ReadersOnDifferentThreadsGetWhatOneThreadGets) {
    // Set while no other thread of this test runs, since changing the environment is not safe
    // beside threads that read it.
    setenv("LC_ALL", "C.UTF-8", 1); // The JasPer module spells wide paths in the locale's encoding.
    ASSERT_TRUE(finish() && init());

    const ScratchDirectory scratch;
    std::map<std::string, std::vector<QxString>> pathsOfThread;
    for (const ReaderSample& sample : allSamples()) {
        // Gives two threads per reader, such as "narrow-tiff" and "wide-é-tiff". The prefix is
        // part of the file name too, so no two threads share a file.
        for (const std::string thread : {"narrow-", "wide-\xC3\xA9-"}) {
            const std::string path = scratch.write(thread + sample.file.name, sample.file.bytes);
            pathsOfThread[thread + sample.reader].push_back(QxString().fromUtf8(path.c_str()));
        }
    }
    const auto readAll = [](const std::vector<QxString>& paths) {
        std::vector<Content> contents;
        for (const QxString& path : paths)
            contents.push_back(readEverything(path));
        return contents;
    };

    // The threads go first, so that they also meet whatever is set up on first use.
    std::map<std::string, std::vector<Content>> contentsOfThread;
    {
        // Counts one arrival per thread, so none starts reading before all of them run. It is
        // declared before the threads because it must outlive them.
        std::latch start(std::ssize(pathsOfThread));
        std::vector<std::jthread> threads;
        for (const auto& entry : pathsOfThread) {
            // The captures are evaluated on the main thread, so the map is never changed by two
            // threads at once. Its elements stay where they are when others are added, which keeps
            // the pointers valid.
            threads.emplace_back([&, contents = &contentsOfThread[entry.first], paths = &entry.second] {
                start.arrive_and_wait();
                *contents = readAll(*paths);
            });
        }
    }
    for (const auto& [thread, paths] : pathsOfThread) {
        // The jthreads were joined at the end of the block above, so the contents are complete.
        // The same files are now read again on this thread alone.
        EXPECT_TRUE(contentsOfThread[thread] == readAll(paths)) << thread;
        for (const Content& content : contentsOfThread[thread])
            EXPECT_EQ(content.results.front(), QX_ERROR_NONE) << thread;
    }
}

// Run under AddressSanitizer, this also shows leaked memory.
TEST(LifeCycle, OpeningAndClosingLeavesNoDescriptorBehind) {
    const ScratchDirectory scratch;
    const size_t descriptors = countEntries("/proc/self/fd");
    for (const ReaderSample& sample : allSamples()) {
        const Bytes& whole = sample.file.bytes;
        // A sample of 1000 bytes is tried with 1000, 999, 500 and 9 bytes. Samples must have at
        // least 9, or the copy would run past their end.
        for (const size_t size : {whole.size(), whole.size() - 1, whole.size() / 2, size_t{9}}) {
            const std::string path = scratch.write(sample.file.name, {whole.data(), whole.data() + size});
            readEverything(QxString(path.c_str()));
            // The temporary handle lives until the whole statement is done, so the stream outlasts
            // the reading.
            readEverything(QxFileHandle(std::fopen(path.c_str(), "rb")).get());
        }
    }

    Host::TextImage image("pixels");
    for (const std::string extension : {"tif", "jp2", "jpg", "pnm"}) {
        // Every write to /dev/full fails for lack of space, so the error comes after the file was
        // opened.
        fs::create_symlink("/dev/full", scratch.path("full." + extension));
        for (const char* name : {"fine.", "full.", "missing/folder."}) {
            QwImageWriter writer;
            // A write error may show only in close(), so all three calls count. When an earlier
            // one fails, close() is skipped and the writer's destructor has to release the file.
            const bool succeeded = writer.open(scratch.path(name + extension).c_str()) == QX_ERROR_NONE &&
                                   writer.copyImage(&image, 0) == QX_ERROR_NONE && writer.close() == QX_ERROR_NONE;
            // Only "fine." may succeed. The std::string makes this a comparison of texts and not
            // of pointers.
            EXPECT_EQ(succeeded, name == std::string("fine.")) << name << extension;
        }
    }
    EXPECT_EQ(countEntries("/proc/self/fd"), descriptors);
}

} // namespace
