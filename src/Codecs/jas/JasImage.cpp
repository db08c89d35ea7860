/*
 * Builds images in memory and moves rectangles of samples between them and matrices of 64-bit
 * integers. jas_image_create checks the shapes before it calls the constructor, which lays the
 * components out in one zeroed block, interleaved or plane after plane. Each component keeps a
 * pointer to its first sample and a step in bytes, so jas_image_readcmpt and jas_image_writecmpt
 * work through samples() and need not know the layout. Both check the rectangle once and then
 * convert row by row.
 */
#include "Codecs/jas/JasImage.h"

#include "QxCheckedMath.h"

#include <algorithm>
#include <bit>
#include <new>

namespace Qorvane {
namespace {

/// One past the last position that a component's samples take along an axis of the image's grid.
uint64_t getEnd(uint32_t origin, uint32_t step, uint32_t count) {
    // The count must not be 0, or count - 1 wraps around. Origin 10, step 2 and count 5 give 10 +
    // 2 * 4 + 1 = 19.
    return origin + uint64_t{step} * (count - 1) + 1;
}

bool isValid(const jas_image_cmptparm_t& shape) {
    // Comes before the calls of getEnd, which need nonzero counts.
    if (shape.sampleCount() == 0 || shape.stepX == 0 || shape.stepY == 0)
        return false;
    return shape.precision >= 1 && shape.precision <= 64 &&
           getEnd(shape.left, shape.stepX, shape.width) <= UINT32_MAX &&
           getEnd(shape.top, shape.stepY, shape.height) <= UINT32_MAX;
}

JasRectangle findBoundingBox(std::span<const jas_image_cmptparm_t> components) {
    if (components.empty())
        return {};
    // The minima start at the top of the range and the maxima at 0, so the first component
    // replaces them.
    uint64_t left = UINT64_MAX;
    uint64_t top = UINT64_MAX;
    uint64_t right = 0;
    uint64_t bottom = 0;
    for (const jas_image_cmptparm_t& shape : components) {
        left = std::min<uint64_t>(left, shape.left);
        top = std::min<uint64_t>(top, shape.top);
        right = std::max(right, getEnd(shape.left, shape.stepX, shape.width));
        bottom = std::max(bottom, getEnd(shape.top, shape.stepY, shape.height));
    }
    return {left, top, right - left, bottom - top};
}

// Equality covers origin, steps, precision and sign as well as size, so components of one size
// with different origins get separate planes. A single component counts as interleaved.
bool areAllAlike(std::span<const jas_image_cmptparm_t> components) {
    const auto isLikeFirst = [&](const jas_image_cmptparm_t& shape) { return shape == components.front(); };
    return !components.empty() && std::all_of(components.begin(), components.end(), isLikeFirst);
}

// The matrix may be larger than the rectangle; entries outside its top left corner take no part.
bool canCopy(const jas_image_t& image, size_t component, const JasRectangle& rectangle, const jas_matrix_t& matrix) {
    return image.contains(component, rectangle) && rectangle.width <= matrix.columns() &&
           rectangle.height <= matrix.rows();
}

} // namespace

JasSampleType JasSampleType::holding(unsigned precision, bool isSigned) {
    // Rounds up to whole bytes and then to a power of two: 12 bits take 2 bytes, 20 bits take 3
    // and so 4, 33 bits take 5 and so 8.
    return {std::bit_ceil(divideRoundingUp(precision, 8)), isSigned};
}

bool jas_image_cmptparm_t::canHold(int64_t value) const {
    // The shift keeps the top bit of the precision and everything above it. At precision 8, 200
    // leaves 1, which only an unsigned component accepts; -128 leaves -1, which only a signed one
    // accepts; 256 leaves 2 and is refused by both.
    const int64_t fromTopBit = value >> (precision - 1);
    return fromTopBit == 0 || fromTopBit == (isSigned ? -1 : 1);
}

std::optional<jas_matrix_t> jas_matrix_create(uint64_t rows, uint64_t columns) {
    const uint64_t bytes = saturatedProduct({rows, columns, sizeof(int64_t)});
    // The upper limit also keeps the vector below its maximum length, beyond which it would throw
    // std::length_error, which the handler below does not catch.
    if (bytes == 0 || bytes > PTRDIFF_MAX)
        return std::nullopt;
    try {
        return jas_matrix_t(rows, columns);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

jas_image_t::jas_image_t(std::span<const jas_image_cmptparm_t> components, JasColourSpace colourSpace)
    : m_colourSpace(colourSpace), m_area(findBoundingBox(components)), m_isInterleaved(areAllAlike(components)) {
    // calloc leaves a large block untouched, so a decode that fails early costs little.
    const uint64_t blockBytes = std::max<uint64_t>(countImageBytes(components), 1);
    // The size is at least 1 because calloc may answer null for 0 bytes, which would look like a
    // lack of memory. A size above the limit skips calloc and ends in the same exception.
    if (blockBytes <= PTRDIFF_MAX)
        m_block.reset(static_cast<unsigned char*>(std::calloc(blockBytes, 1)));
    if (!m_block)
        throw std::bad_alloc();

    // Three alike 16-bit components start at bytes 0, 2 and 4 with a step of 6. Planes follow each
    // other without alignment, so a wide sample may start at an odd address and has to be accessed
    // with the unaligned loads and stores.
    unsigned char* first = m_block.get();
    for (const jas_image_cmptparm_t& shape : components) {
        const size_t bytes = shape.sampleType().bytes;
        m_components.push_back({shape, {first, m_isInterleaved ? bytes * components.size() : bytes}});
        first += m_isInterleaved ? bytes : bytes * shape.sampleCount();
    }
}

// Each component keeps its distance from the first pixel of the model, so the borrowed pixels must
// have the model's layout, without padding between rows. They must also outlive this image, which
// holds no block of its own.
jas_image_t::jas_image_t(const jas_image_t& model, const unsigned char* pixels)
    : m_colourSpace(model.m_colourSpace), m_area(model.m_area), m_isInterleaved(true),
      m_components(model.m_components) {
    for (Component& component : m_components)
        component.samples.first = const_cast<unsigned char*>(pixels) + (component.samples.first - model.pixels());
}

jas_image_t::Samples jas_image_t::samples(size_t index, uint64_t x, uint64_t y) const {
    const Samples& all = m_components[index].samples;
    // In a component 10 samples wide with a step of 6, (3, 2) is sample 23, at byte 138. Nothing
    // is checked here; callers test the position with contains first.
    return {all.first + (y * component(index).width + x) * all.step, all.step};
}

bool jas_image_t::contains(size_t index, const JasRectangle& rectangle) const {
    // The index is tested first because component() does not check it.
    return index < numComponents() && fitsWithin(rectangle.x, rectangle.width, component(index).width) &&
           fitsWithin(rectangle.y, rectangle.height, component(index).height);
}

JasImagePtr jas_image_create(std::span<const jas_image_cmptparm_t> components, JasColourSpace colourSpace) {
    // An empty list passes and gives an image without components.
    if (!std::all_of(components.begin(), components.end(), isValid))
        return nullptr;
    try {
        return JasImagePtr(new jas_image_t(components, colourSpace));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void jas_image_destroy(jas_image_t* image) {
    delete image;
}

uint64_t countImageBytes(std::span<const jas_image_cmptparm_t> components) {
    uint64_t total = 0;
    for (const jas_image_cmptparm_t& shape : components) {
        const uint64_t bytes = saturatedProduct({shape.sampleCount(), shape.sampleType().bytes});
        // Once the total has saturated it stays there, whatever later components add.
        total = checkedSum({total, bytes}).value_or(UINT64_MAX);
    }
    return total;
}

bool jas_image_readcmpt(const jas_image_t* image, size_t component, const JasRectangle& rectangle,
                        jas_matrix_t& matrix) {
    if (!canCopy(*image, component, rectangle, matrix))
        return false;
    const JasSampleType type = image->component(component).sampleType();
    for (size_t row = 0; row < rectangle.height; ++row) {
        const jas_image_t::Samples source = image->samples(component, rectangle.x, rectangle.y + row);
        // The argument t only carries the type, so the sample type is chosen once a row and not
        // once a sample.
        type.visit([&](auto t) { source.load<decltype(t)>(matrix.row(row).first(rectangle.width)); });
    }
    return true;
}

bool jas_image_writecmpt(jas_image_t* image, size_t component, const JasRectangle& rectangle,
                         const jas_matrix_t& matrix) {
    if (!canCopy(*image, component, rectangle, matrix))
        return false;
    const jas_image_cmptparm_t& shape = image->component(component);
    for (size_t row = 0; row < rectangle.height; ++row) {
        const std::span<const int64_t> values = matrix.row(row).first(rectangle.width);
        // A row is checked in full before any of it is stored. On failure the rows above it have
        // already been written, while this row and those below keep their old samples.
        if (!std::all_of(values.begin(), values.end(), [&](int64_t value) { return shape.canHold(value); }))
            return false;
        const jas_image_t::Samples target = image->samples(component, rectangle.x, rectangle.y + row);
        shape.sampleType().visit([&](auto t) { target.store<decltype(t)>(values); });
    }
    return true;
}

} // namespace Qorvane
