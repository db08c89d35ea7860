#pragma once

#include "Codecs/ncs/Types.h"

#include <memory>

namespace NCS {

class ImageFile;
class LineReader;

/// One JPEG 2000 file, and a rectangle of it that is read line by line. One thread at a time may use a
/// view. It may decode on threads of its own, none of which outlives the call that started it. It
/// prints nothing and throws nothing.
///
/// What an image asks of an open view is virtual, so that it can be given records that no JPEG 2000
/// file yields.
class CView {
public:
    CView();
    virtual ~CView();

    CView(const CView&) = delete;
    CView& operator=(const CView&) = delete;

    /// Has no effect: this layer reads no georeferencing.
    static void SetGeodataUsage(NCSGeodataUsage usage);

    /// Closes the previous file, reads the headers of this one, and views all of it. A container is
    /// told from a bare code stream by content. Neither progressive reading nor writing is supported.
    ///
    /// `NCS_FILE_NOT_FOUND`, `NCS_FILE_NO_PERMISSION` or `NCS_FILE_OPEN_ERROR` as the system says;
    /// `NCS_FILE_INVALID` for broken headers and for other data, ECW included; `NCS_OUT_OF_MEMORY`.
    CError Open(const CString& path, bool isProgressive, bool isForWriting);

    /// Succeeds, also when no file is open. Decoded data is always freed with its file.
    CError Close(bool freeCache);

    /// Valid while the file is open; null when none is.
    virtual const NCSFileInfo* GetFileInfo() const;

    /// Chooses the rectangle, by its first and last column and row, and goes to its first row. Decodes
    /// nothing. The bands must be all of the file's, in order, and the output size the rectangle's; the
    /// world coordinates are ignored. `NCS_INVALID_PARAMETER` leaves the view as it was.
    virtual CError SetView(uint32_t bandCount, const uint32_t* bands, uint32_t firstColumn, uint32_t firstRow,
                           uint32_t lastColumn, uint32_t lastRow, uint32_t outputWidth, uint32_t outputHeight,
                           double worldLeft, double worldTop, double worldRight, double worldBottom);

    // Each line read delivers the rectangle's next row, and after the last one the first again. It
    // fails, writing nothing and staying at its row, for a request that does not suit the file, for
    // cut or corrupt data, and when memory is short.

    /// The first three, or four, bands of a file with cells of one byte, pixel by pixel.
    virtual NCSReadStatus ReadLineRGB(uint8_t* pixels);
    virtual NCSReadStatus ReadLineRGBA(uint32_t* pixels);

    /// Each band into its own plane. Cell type and band count must be the file's. Cells follow each
    /// other without steps, so `steps` is null, and they are not converted, so `outputType` is unspecified.
    virtual NCSReadStatus ReadLineBIL(NCSCellType cellType, uint16_t bandCount, void** planes, const uint32_t* steps,
                                      NCSCellType outputType);

private:
    bool readLine();

    template <size_t kBands>
    NCSReadStatus readInterleaved(uint8_t* pixels);

    std::unique_ptr<ImageFile> m_file;
    std::unique_ptr<LineReader> m_lines; ///< There exactly when the file is, and borrows from it.
};

} // namespace NCS
