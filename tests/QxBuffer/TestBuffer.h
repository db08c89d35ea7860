#pragma once

#include "QxBuffer/QxInstructionSet.h"
#include "QxBuffer/QxStreamingWriter.h"
#include "support/TestSupport.h"

#include <cstdint>
#include <utility>

namespace QxTest {

constexpr uint32_t kMono = Qorvane::QX_BUFFER_MONO;
constexpr uint32_t kRgb = Qorvane::QX_BUFFER_RGB;
constexpr uint32_t kBgr = Qorvane::QX_BUFFER_BGR;
constexpr uint32_t kAlpha = Qorvane::QX_BUFFER_WITH_ALPHA;
constexpr uint32_t kPlanar = Qorvane::QX_BUFFER_SEPARATE_PLANE;
constexpr uint32_t kSigned = Qorvane::QX_BUFFER_SIGNED;
constexpr uint32_t kFloat = Qorvane::QX_BUFFER_FLOAT;

/// The bit counts of a type set.
constexpr uint32_t bits(uint32_t used, uint32_t real) {
    return real << 8 | used;
}
constexpr uint32_t bits(uint32_t used) {
    return bits(used, used);
}

/// A descriptor together with the bytes it borrows. They are exactly as many as the test gives, so
/// that the sanitizers see any access beyond them.
struct TestBuffer : Qorvane::QxBufferInfo {
    TestBuffer(uint32_t type, uint32_t width, uint32_t height, Bytes content) : bytes(std::move(content)) {
        m_bufferType = type;
        m_width = width;
        m_height = height;
        m_pData = bytes.data();
    }

    Bytes bytes;
};

inline Bytes unwritten(size_t size) {
    return Bytes(size, kUnwritten);
}

inline bool convert(const Qorvane::QxBufferInfo& source, Qorvane::QxBufferInfo& destination) {
    return Qorvane::QxBufferConversion().ConvertBuffer(&source, &destination);
}

/// Runs a test once with the fastest loops and once with those of the baseline instruction set.
class EachInstructionSet : public testing::TestWithParam<bool> {
protected:
    void SetUp() override { Qorvane::limitToBaselineInstructions(GetParam()); }
    void TearDown() override { Qorvane::limitToBaselineInstructions(false); }
};

/// Makes conversions write every destination, however small, with streaming stores while it lives.
struct StreamingEverything {
    StreamingEverything() { Qorvane::setStreamingThreshold(1); }
    ~StreamingEverything() { Qorvane::setStreamingThreshold(0); }
    StreamingEverything(const StreamingEverything&) = delete;
    StreamingEverything& operator=(const StreamingEverything&) = delete;
};

inline std::string instructionSetName(const testing::TestParamInfo<bool>& info) {
    return info.param ? "Baseline" : "Fastest";
}

} // namespace QxTest
