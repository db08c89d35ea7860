#pragma once

#include <Qorvane/QxDataFormat.h>

#include "ImageReader/private/mrc/QxMrcMainHeaderLayout.h"

#include <cstdio>

namespace Qorvane {

/// What the header's "mode" says about the pixels.
struct QxMrcMode {
    int bytesPerPixel;
    QxDataFormat::QxEncodingType encoding;
    bool isReadable; ///< False when `encoding` is only a placeholder for samples of another kind.
};

/// The main header: the first 1024 bytes of an MRC file. Its values are not validated.
class QxMrcMainMetaInfo {
public:
    /// Reads the header. Bytes that the file does not supply are zero.
    explicit QxMrcMainMetaInfo(FILE* file);

    /// A field of `headerMap`, which must be there and of that type.
    int getInteger(std::string_view key) const;
    float getFloat(std::string_view key) const;

    QxMrcMode getMode() const;
    int byteDepthFromMode(int mode) const;

    /// Where section `z` begins; it may lie beyond the end of the file. Negative when the header
    /// gives it no place: a negative size, or a position beyond 63 bits.
    int64_t imageBytePositionInFile(int z) const;

    /// Reverses the bytes of each whole 4-byte word.
    static void reverseEndianness(void* buffer, long length);

    // These work on `rawHeader` alone, whatever its flavour. For an index out of range a getter
    // answers 0 or an empty text and a setter does nothing. A text is answered at its field's full
    // width; a text that is set is cut to that width, and a shorter one leaves the rest in place.

    float getTiltAngle(unsigned int i) const;
    void setTiltAngle(unsigned int i, float value);
    std::string getLabel(unsigned int i) const;
    void setLabel(unsigned int i, const std::string& text);
    std::string getExtra() const;
    void setExtra(const std::string& text);
    std::string getExtType2014() const;

    QxMrcFieldMap<QxMrcHeaderValue> headerMap; ///< Exactly the fields of the file's flavour.
    bool endiannessReversed = false;           ///< The file is big-endian.
    bool mrc2014 = false;                      ///< The 2014 flavour, else the 2000 flavour.
    bool vykFlavour = false;                   ///< The file declares a VYK extended header.

    /// The header's bytes; with every word reversed when `endiannessReversed` is set.
    std::array<unsigned char, MrcLayout::kMainHeaderSize> rawHeader{};

private:
    void setStandardHeader();
    bool looksByteSwapped() const;
    bool hasVersion2014() const;

    int getRawInteger(size_t offset) const;
    std::string getRawText(size_t offset, size_t width) const;
    void setRawText(size_t offset, size_t width, const std::string& text);
};

} // namespace Qorvane
