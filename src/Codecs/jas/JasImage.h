#pragma once

#include "QxByteOrder.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace Qorvane {

/// The integer type that holds a sample in memory.
struct JasSampleType {
    size_t bytes = 1; ///< 1, 2, 4 or 8.
    bool isSigned = false;

    /// The narrowest type for a precision of 1 to 64 bits.
    static JasSampleType holding(unsigned precision, bool isSigned);

    bool operator==(const JasSampleType&) const = default;

    /// Answers `function(T{})` for the C++ type `T` that this stands for.
    template <class Function>
    auto visit(Function function) const {
        switch (bytes) {
        case 1:
            return isSigned ? function(int8_t{}) : function(uint8_t{});
        case 2:
            return isSigned ? function(int16_t{}) : function(uint16_t{});
        case 4:
            return isSigned ? function(int32_t{}) : function(uint32_t{});
        default:
            return isSigned ? function(int64_t{}) : function(uint64_t{});
        }
    }
};

/// The shape of one component: a grid of samples, placed on the image's grid by an origin and steps.
struct jas_image_cmptparm_t {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t precision = 8; ///< Bits of a sample, the sign included.
    bool isSigned = false;
    uint32_t left = 0;
    uint32_t top = 0;
    uint32_t stepX = 1;
    uint32_t stepY = 1;

    JasSampleType sampleType() const { return JasSampleType::holding(precision, isSigned); }
    uint64_t sampleCount() const { return uint64_t{width} * height; }

    /// Whether the precision and sign can express the value.
    bool canHold(int64_t value) const;

    bool operator==(const jas_image_cmptparm_t&) const = default;
};

enum class JasColourSpace { Unknown = 0, Grey = 0x301, Srgb = 0x401 };

/// A rectangle in a component's own grid.
struct JasRectangle {
    uint64_t x, y, width, height;
};

/// Samples on their way into or out of a component, whatever its sample type.
class jas_matrix_t {
public:
    jas_matrix_t(size_t rows, size_t columns) : m_rows(rows), m_columns(columns), m_entries(rows * columns) {}

    size_t rows() const { return m_rows; }
    size_t columns() const { return m_columns; }
    std::span<int64_t> row(size_t index) { return {&m_entries[index * m_columns], m_columns}; }
    std::span<const int64_t> row(size_t index) const { return {&m_entries[index * m_columns], m_columns}; }

private:
    size_t m_rows;
    size_t m_columns;
    std::vector<int64_t> m_entries;
};

/// A matrix of zeros; nothing when it would be empty or there is no memory for it.
std::optional<jas_matrix_t> jas_matrix_create(uint64_t rows, uint64_t columns);

/// A whole image in memory. Each sample is kept in its component's `JasSampleType`, in the machine's
/// byte order, with a value that the component can hold.
///
/// Components that are all alike, as nearly always, are interleaved in one block of pixels, which
/// codecs and callers may use directly. Otherwise each has a plane, reached through matrices.
class jas_image_t {
public:
    /// A run of a component's samples, `step` bytes apart. `T` is the component's sample type.
    struct Samples {
        unsigned char* first;
        size_t step;

        template <class T>
        int64_t at(size_t index) const {
            return static_cast<int64_t>(loadUnaligned<T>(first + index * step));
        }

        template <class T, class Value>
        void load(std::span<Value> values) const {
            for (size_t i = 0; i < values.size(); ++i)
                values[i] = static_cast<Value>(at<T>(i));
        }

        template <class T, class Value>
        void store(std::span<const Value> values) const {
            for (size_t i = 0; i < values.size(); ++i)
                storeUnaligned(first + i * step, static_cast<T>(values[i]));
        }
    };

    /// Use `jas_image_create`, which checks the components. Throws `std::bad_alloc`.
    jas_image_t(std::span<const jas_image_cmptparm_t> components, JasColourSpace colourSpace);

    /// An image like the interleaved `model` over borrowed pixels. It is only to be read.
    jas_image_t(const jas_image_t& model, const unsigned char* pixels);

    size_t numComponents() const { return m_components.size(); }
    const jas_image_cmptparm_t& component(size_t index) const { return m_components[index].shape; }

    /// A component's samples from (x, y) of its own grid on, row after row.
    Samples samples(size_t index, uint64_t x = 0, uint64_t y = 0) const;

    /// The box around all components, on the image's grid.
    const JasRectangle& area() const { return m_area; }

    /// Whether the component exists and the rectangle lies inside it.
    bool contains(size_t index, const JasRectangle& rectangle) const;

    JasColourSpace colourSpace() const { return m_colourSpace; }

    /// What a component means in the colour space: 0 grey; 0, 1 and 2 red, green and blue. At first
    /// it is `kUnknownColour`.
    int colourType(size_t index) const { return m_components[index].colourType; }
    void setColourType(size_t index, int type) { m_components[index].colourType = type; }
    static constexpr int kUnknownColour = -1;

    bool isInterleaved() const { return m_isInterleaved; }

    /// The pixels of an interleaved image. Rows follow each other without padding.
    unsigned char* pixels() const { return m_components.front().samples.first; }
    unsigned char* row(size_t y) const { return pixels() + y * rowBytes(); }
    size_t rowBytes() const { return samples(0).step * component(0).width; }

private:
    struct Component {
        jas_image_cmptparm_t shape;
        Samples samples;
        int colourType = kUnknownColour;
    };
    struct BlockDeleter {
        void operator()(unsigned char* block) const { std::free(block); }
    };

    JasColourSpace m_colourSpace;
    JasRectangle m_area;
    bool m_isInterleaved;
    std::unique_ptr<unsigned char, BlockDeleter> m_block; ///< Null when the pixels are borrowed.
    std::vector<Component> m_components;
};

void jas_image_destroy(jas_image_t* image);

struct JasImageDeleter {
    void operator()(jas_image_t* image) const { jas_image_destroy(image); }
};
using JasImagePtr = std::unique_ptr<jas_image_t, JasImageDeleter>;

/// An image of zeros. Null when there is no memory for it, or when a component is empty, has a step
/// of 0 or a precision outside 1 to 64, or reaches beyond the 32-bit grid.
JasImagePtr jas_image_create(std::span<const jas_image_cmptparm_t> components, JasColourSpace colourSpace);

/// The memory that an image of these components takes; the largest value when that overflows.
uint64_t countImageBytes(std::span<const jas_image_cmptparm_t> components);

/// Copies a rectangle of a component into the top left corner of the matrix. False, with nothing
/// copied, when the rectangle leaves the component or the matrix.
[[nodiscard]] bool jas_image_readcmpt(const jas_image_t* image, size_t component, const JasRectangle& rectangle,
                                      jas_matrix_t& matrix);

/// The reverse of `jas_image_readcmpt`. Also false at the first value that the component cannot hold.
[[nodiscard]] bool jas_image_writecmpt(jas_image_t* image, size_t component, const JasRectangle& rectangle,
                                       const jas_matrix_t& matrix);

} // namespace Qorvane
