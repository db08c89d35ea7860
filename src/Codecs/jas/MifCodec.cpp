// Any mix of components: a text header with a line for each, then one embedded image for each.
// Signed samples are stored raised by half their range.

#include "Codecs/jas/JasCodecs.h"
#include "Codecs/jas/JasColour.h"
#include "Codecs/jas/JasFormats.h"
#include "Codecs/jas/JasRawSamples.h"
#include "QxCheckedMath.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>

namespace Qorvane::Jas {
namespace {

constexpr std::string_view kMagic = "MIF\n";
constexpr size_t kLongestLine = 4095;
constexpr int kDeepestNesting = 4;

using Shapes = std::vector<jas_image_cmptparm_t>;

struct Attribute {
    std::string_view name;
    uint32_t jas_image_cmptparm_t::*field;
};

/// The numeric attributes of a component, in the order they are written. The sign follows them.
constexpr std::array<Attribute, 7> kAttributes{{
    {"tlx", &jas_image_cmptparm_t::left},
    {"tly", &jas_image_cmptparm_t::top},
    {"sampperx", &jas_image_cmptparm_t::stepX},
    {"samppery", &jas_image_cmptparm_t::stepY},
    {"width", &jas_image_cmptparm_t::width},
    {"height", &jas_image_cmptparm_t::height},
    {"prec", &jas_image_cmptparm_t::precision},
}};

/// The next line, joined with those that a backslash continues it into.
std::optional<std::string> readLine(jas_stream_t& stream) {
    std::string line;
    for (int c = stream.get(); c != EOF; c = stream.get()) {
        if (c != '\n')
            line += static_cast<char>(c);
        else if (line.ends_with('\\'))
            line.pop_back();
        else
            return line;
        if (line.size() > kLongestLine)
            break;
    }
    return std::nullopt;
}

bool parseNumber(std::string_view text, uint32_t& number) {
    const std::from_chars_result result = std::from_chars(text.data(), text.data() + text.size(), number);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

/// A size or precision that the line does not give is 0: the embedded image supplies it.
std::optional<jas_image_cmptparm_t> parseComponent(const Options& line) {
    // "data" names another file to read, and a file's content never chooses a path to open.
    if (!line.isWellFormed() || line.has("data"))
        return std::nullopt;
    jas_image_cmptparm_t shape{.precision = 0, .stepX = 0, .stepY = 0};
    for (const Attribute& attribute : kAttributes) {
        const std::optional<std::string_view> text = line.find(attribute.name);
        if (text && !parseNumber(*text, shape.*attribute.field))
            return std::nullopt;
    }
    shape.isSigned = line.getInteger("sgnd", 0) != 0;
    return shape;
}

std::optional<Shapes> readHeader(jas_stream_t& stream) {
    if (readLine(stream) != kMagic.substr(0, 3))
        return std::nullopt;
    Shapes shapes;
    while (const std::optional<std::string> text = readLine(stream)) {
        const Options line(std::string_view(*text).substr(0, text->find('#')));
        if (line.words().empty() && line.isWellFormed())
            continue;
        const std::string_view keyword = line.words().empty() ? "" : line.words().front().name;
        if (keyword == "end")
            return shapes;
        const std::optional<jas_image_cmptparm_t> shape = parseComponent(line);
        if (keyword != "component" || !shape)
            break;
        shapes.push_back(*shape);
    }
    return std::nullopt;
}

/// Completes a component's shape from its embedded image. False when that is too small for it.
bool completeShape(jas_image_cmptparm_t& shape, const jas_image_t& embedded) {
    if (embedded.numComponents() == 0)
        return false;
    const jas_image_cmptparm_t& stored = embedded.component(0);
    shape.width = shape.width != 0 ? shape.width : stored.width;
    shape.height = shape.height != 0 ? shape.height : stored.height;
    shape.precision = shape.precision != 0 ? shape.precision : stored.precision;
    return embedded.contains(0, {0, 0, shape.width, shape.height});
}

uint64_t getBias(const jas_image_cmptparm_t& shape) {
    return shape.isSigned ? uint64_t{1} << (shape.precision - 1) : 0;
}

/// Copies the top left corner of one component into the whole of another, adding `addend` modulo 2^64.
bool copyComponent(const jas_image_t& source, size_t from, jas_image_t& target, size_t to, uint64_t addend) {
    constexpr uint64_t kMostColumns = 4096;
    const jas_image_cmptparm_t& shape = target.component(to);
    std::optional<jas_matrix_t> matrix = jas_matrix_create(1, std::min<uint64_t>(shape.width, kMostColumns));
    if (!matrix)
        return false;
    for (uint64_t y = 0; y < shape.height; ++y) {
        for (uint64_t x = 0; x < shape.width; x += kMostColumns) {
            const JasRectangle piece{x, y, std::min(shape.width - x, kMostColumns), 1};
            if (!jas_image_readcmpt(&source, from, piece, *matrix))
                return false;
            for (int64_t& value : matrix->row(0))
                value = static_cast<int64_t>(static_cast<uint64_t>(value) + addend);
            if (!jas_image_writecmpt(&target, to, piece, *matrix))
                return false;
        }
    }
    return true;
}

/// Decodes a file with all that it embeds, under one bound on nesting and one on memory.
class Decoder {
public:
    explicit Decoder(jas_stream_t& stream) : m_stream(stream) {}

    JasImagePtr decode(int depth) {
        std::optional<Shapes> shapes = depth < kDeepestNesting ? readHeader(m_stream) : std::nullopt;
        if (!shapes)
            return nullptr;
        // The embedded images come first: only they prove that the header's sizes are real.
        std::vector<JasImagePtr> embedded;
        for (jas_image_cmptparm_t& shape : *shapes) {
            embedded.push_back(decodeEmbedded(depth));
            if (!embedded.back() || !completeShape(shape, *embedded.back()))
                return nullptr;
        }
        JasImagePtr image = charge(*shapes) ? jas_image_create(*shapes, JasColourSpace::Unknown) : nullptr;
        for (size_t k = 0; image && k < embedded.size(); ++k) {
            if (!copyComponent(*embedded[k], 0, *image, k, -getBias(image->component(k))))
                return nullptr;
            embedded[k].reset();
        }
        return image;
    }

private:
    JasImagePtr decodeEmbedded(int depth) {
        const int format = jas_image_getfmt(&m_stream);
        if (format == jas_image_strtofmt("mif"))
            return decode(depth + 1);
        JasImagePtr image = jas_image_decode(&m_stream, format);
        for (size_t k = 0; image && k < image->numComponents(); ++k) {
            if (!charge({&image->component(k), 1}))
                return nullptr;
        }
        return image;
    }

    /// Counts an image against what a file of this size may decode to.
    bool charge(std::span<const jas_image_cmptparm_t> components) {
        m_decodedBytes = checkedSum({m_decodedBytes, countImageBytes(components)}).value_or(UINT64_MAX);
        return isPlausibleDecodedSize(m_decodedBytes, m_stream.size());
    }

    jas_stream_t& m_stream;
    uint64_t m_decodedBytes = 0;
};

std::string describeComponent(const jas_image_cmptparm_t& shape) {
    std::string line = "component";
    for (const Attribute& attribute : kAttributes)
        line.append(" ").append(attribute.name).append("=").append(std::to_string(shape.*attribute.field));
    return line + (shape.isSigned ? " sgnd=1\n" : " sgnd=0\n");
}

bool writeComponent(const jas_image_t& image, size_t index, jas_stream_t& stream) {
    const jas_image_cmptparm_t& shape = image.component(index);
    const JasImagePtr plane = createColourImage({shape.width, shape.height, shape.precision}, 1);
    return plane && copyComponent(image, index, *plane, 0, getBias(shape)) && encodePnm(*plane, stream, Options(""));
}

} // namespace

JasImagePtr decodeMif(jas_stream_t& stream) {
    return Decoder(stream).decode(0);
}

bool encodeMif(const jas_image_t& image, jas_stream_t& stream, const Options&) {
    std::string header(kMagic);
    for (size_t k = 0; k < image.numComponents(); ++k) {
        if (image.component(k).precision > kMostRawBits)
            return false;
        header += describeComponent(image.component(k));
    }
    stream.write(header + "end\n");
    for (size_t k = 0; k < image.numComponents(); ++k) {
        if (!writeComponent(image, k, stream))
            return false;
    }
    return true;
}

} // namespace Qorvane::Jas
