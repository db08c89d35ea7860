// The image over a view whose records and lines are made up here.

#include "ImageReader/private/ERDAS/QrImageERDAS.h"

#include "QxImageSupport.h"
#include "support/TestSupport.h"

namespace Qorvane {
namespace {

using namespace QxTest;
using testing::Each;
using testing::ElementsAre;
using Format = QxDataFormat;

/// A view of 3 x 2 pixels. The low byte of a cell reads as band, row and column: 1, 2, 3 is 123.
class MadeUpView : public NCS::CView {
public:
    // `info` keeps a pointer to `band` of the same object, so a copied view would point into the
    // one it was copied from; viewOf() builds the view in place. The cell size is passed by hand
    // and not derived from the cell type.
    MadeUpView(NCSColourSpace colourSpace, uint16_t bandCount, NCSCellType cellType, uint8_t bits, size_t cellBytes)
        : band{bits}, info{3, 2, bandCount, NCS_UNIT_NONE, cellType, colourSpace, &band}, m_cellBytes(cellBytes) {}

    // The address of the member is returned, so a test can change `info` before it makes an image
    // over the view.
    const NCSFileInfo* GetFileInfo() const override { return &info; }

    NCS::CError SetView(uint32_t bandCount, const uint32_t*, uint32_t firstColumn, uint32_t firstRow, uint32_t,
                        uint32_t, uint32_t width, uint32_t, double, double, double, double) override {
        // The image has to ask the view for all bands, whatever it delivers in the end.
        EXPECT_EQ(bandCount, info.bandCount);
        // A refused view leaves the former columns and row as they were. An accepted one also
        // moves the next line back to its first row.
        if (viewError == NCS_SUCCESS) {
            m_firstColumn = firstColumn;
            m_width = width;
            m_row = firstRow;
        }
        return viewError;
    }

    NCSReadStatus ReadLineRGB(uint8_t* pixels) override {
        // Samples are interleaved, so sample `index` of pixel x is at 3 * x + index. This suits
        // one-byte cells only, as readLine() copies m_cellBytes for each.
        return readLine(3, [&](size_t index, size_t x) { return pixels + 3 * x + index; });
    }

    NCSReadStatus ReadLineBIL(NCSCellType, uint16_t bandCount, void** planes, const uint32_t*, NCSCellType) override {
        // Each band has a plane of its own. The requested cell types and the band list are
        // ignored: cells come out as m_cellBytes wide, in the order of the bands.
        return readLine(bandCount,
                        [&](size_t index, size_t x) { return static_cast<uint8_t*>(planes[index]) + x * m_cellBytes; });
    }

    NCSFileBandInfo band;
    NCSFileInfo info;
    uint32_t viewError = NCS_SUCCESS;
    // The row whose read fails, counted in the image. The default lies beyond both rows, so no
    // read fails.
    uint32_t failingRow = UINT32_MAX;

private:
    NCSReadStatus readLine(size_t bandCount, const std::function<uint8_t*(size_t band, size_t x)>& cellAt) {
        // The failure comes before anything is written and does not advance the row, so further
        // reads fail as well until the row or failingRow changes.
        if (m_row == failingRow)
            return NCS_READ_FAILED;
        for (size_t index = 0; index < bandCount; ++index) {
            for (size_t x = 0; x < m_width; ++x) {
                // Counting from 0, band 1, row 1 and column 2 give 100 + 10 + 2 = 112. In one
                // byte, values from 256 on wrap: band 3 starts at 300 - 256 = 44.
                const uint64_t value = 100 * index + 10 * m_row + m_firstColumn + x;
                // Copies the first bytes of the value, which are its low ones on a little-endian
                // machine.
                std::memcpy(cellAt(index, x), &value, m_cellBytes);
            }
        }
        ++m_row;
        return NCS_READ_OK;
    }

    size_t m_cellBytes;
    size_t m_firstColumn = 0;
    size_t m_width = 0;
    size_t m_row = 0;
};

// The defaults describe 8-bit samples in one-byte cells. A test that reads wider cells must pass
// their size along with the type; one that reads no pixels can leave it at 1.
std::shared_ptr<MadeUpView> viewOf(NCSColourSpace colourSpace, uint16_t bandCount,
                                   NCSCellType cellType = NCS_CELL_UINT8, uint8_t bits = 8, size_t cellBytes = 1) {
    return std::make_shared<MadeUpView>(colourSpace, bandCount, cellType, bits, cellBytes);
}

template <class Sample>
std::vector<Sample> readBox(QxImage& image, const Box& box) {
    // EXPECT and not ASSERT, because the function returns a value.
    EXPECT_EQ(image.setImageRegion(regionOf(image, box)), QX_ERROR_NONE);
    return fromBytes<Sample>(readPixels(image));
}

TEST(QrImageERDAS, TakesItsPixelTypeFromColourSpaceAndBands) {
    // Space 3 goes by the band count: 1, 3 and 4 bands have a meaning, 2 and 5 have none. Space 1
    // stays mono with two bands, and space 4 is RGBA with five.
    const struct {
        int colourSpace;
        uint16_t bands;
        Format::QxPixelType pixelType;
    } cases[] = {
        {0, 3, Format::QX_PIXEL_UNDEFINED}, {1, 2, Format::QX_PIXEL_MONO},      {2, 3, Format::QX_PIXEL_LUV},
        {3, 1, Format::QX_PIXEL_MONO},      {3, 2, Format::QX_PIXEL_UNDEFINED}, {3, 3, Format::QX_PIXEL_RGB},
        {3, 4, Format::QX_PIXEL_RGBA},      {3, 5, Format::QX_PIXEL_UNDEFINED}, {4, 3, Format::QX_PIXEL_RGB},
        {4, 5, Format::QX_PIXEL_RGBA},      {5, 3, Format::QX_PIXEL_YCBCR},     {6, 1, Format::QX_PIXEL_UNDEFINED},
    };
    for (const auto& c : cases) {
        const QrImageERDAS image(viewOf(static_cast<NCSColourSpace>(c.colourSpace), c.bands));
        EXPECT_EQ(image.getDataFormat().getPixelType(), c.pixelType) << c.colourSpace << ", " << c.bands;
        // The channel axis counts the bands of the file even where the pixel type has fewer
        // components, as with mono over two bands.
        EXPECT_EQ(getAxisRange(image.getDimension(QxDimension::QX_DIM_CHANNEL)).count(), c.bands);
    }
}

TEST(QrImageERDAS, TakesItsEncodingFromTheCellType) {
    const LogCapture log;
    std::vector<int> encodings;
    // Runs over every value from 0 to 10; the casts let the position in `encodings` equal the cell
    // type.
    for (int cellType = 0; cellType <= 10; ++cellType) {
        const QrImageERDAS image(viewOf(NCS_COLOUR_GREYSCALE, 1, static_cast<NCSCellType>(cellType)));
        encodings.push_back(image.getDataFormat().getEncodingType());
    }
    EXPECT_THAT(encodings, ElementsAre(0x101, 0x102, 0x104, 0x108, 1, 2, 4, 8, 0x204, 0x208, 0x101));
    // One record for eleven images: the other ten must be silent.
    EXPECT_THAT(log.records(),
                ElementsAre("Qorvane.ImageReader ERROR Unknown input cell type, reading JPEG2000 images might crash"));
}

TEST(QrImageERDAS, TakesTheUnitsOfXAndYFromTheCellUnit) {
    // The index is the value of the cell unit. Unit 3 is expected in inches, with a resolution of
    // 12.
    const std::pair<QxDimension::QxDimensionUnits, double> byCellUnit[] = {
        {QxDimension::QX_UNIT_NONE, 1.0},  {QxDimension::QX_UNIT_METER, 1.0}, {QxDimension::QX_UNIT_NONE, 1.0},
        {QxDimension::QX_UNIT_INCH, 12.0}, {QxDimension::QX_UNIT_NONE, 1.0},
    };
    const LogCapture log;
    for (size_t unit = 0; unit < std::size(byCellUnit); ++unit) {
        const auto view = viewOf(NCS_COLOUR_GREYSCALE, 1);
        view->info.cellUnit = static_cast<NCSCellUnit>(unit);
        const QrImageERDAS image(view);
        for (const auto type : {QxDimension::QX_DIM_X, QxDimension::QX_DIM_Y}) {
            const QxDimension& axis = image.getDimension(type);
            EXPECT_EQ(std::pair(axis.getResolutionUnits(), axis.getResolution()), byCellUnit[unit]) << unit;
        }
    }
    // The error is expected once over all five units, although both axes are asked for each of
    // them.
    EXPECT_THAT(log.records(), ElementsAre("Qorvane.ImageReader ERROR The underlying JPEG2000 image uses degrees as a "
                                           "cell unit, which is not yet supported by Qorvane"));
}

TEST(QrImageERDAS, HasALeafForEachTextThatIsPresent) {
    const auto view = viewOf(NCS_COLOUR_GREYSCALE, 1);
    const QrImageERDAS bare(view);
    // No metadata is set yet: the root is there all the same, without children.
    EXPECT_EQ(bare.getInfoTagRoot()->getName(), "root");
    EXPECT_EQ(bare.getInfoTagRoot()->getNumChildren(), 0U);

    NCSFileMetaData texts{L"0", L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8", L"9"};
    view->info.metaData = &texts;
    const QrImageERDAS full(view);
    EXPECT_THAT(childNames(*full.getInfoTagRoot()),
                ElementsAre("Classification", "AquisitionDate", "AcquisitionSensorName", "CompressionSoftware",
                            "Author", "Copyright", "Company", "Email", "Address", "Telephone"));
    // Each text is its own position, so a text under the wrong name would show up here.
    for (unsigned long index = 0; index < 10; ++index)
        EXPECT_EQ(full.getInfoTagRoot()->getChild(index)->getValue(), QxString(static_cast<int>(index)));

    // `info.metaData` still points at `texts`, so the new contents reach the next image. Fields
    // that are not named here get no leaf.
    texts = {.author = L"Zo\u00EB", .telephone = L""};
    const QrImageERDAS sparse(view);
    EXPECT_THAT(childNames(*sparse.getInfoTagRoot()), ElementsAre("Author", "Telephone"));
    EXPECT_EQ(sparse.getInfoTagRoot()->getChild("Author")->getValue(), QxString(L"Zo\u00EB"));
}

TEST(QrImageERDAS, ShiftsSamplesToTheTopOfTheirCells) {
    QrImageERDAS narrow(viewOf(NCS_COLOUR_SRGB, 3, NCS_CELL_UINT8, 7));
    // 7 bits in 8 shift by 1: the cells 1, 101 and 201 become 2, 202 and 402, and the last wraps
    // to 402 - 256 = 146.
    EXPECT_THAT(readBox<uint8_t>(narrow, {1, 0, 1, 1}), ElementsAre(2, 202, 146));
    QrImageERDAS twelve(viewOf(NCS_COLOUR_GREYSCALE, 2, NCS_CELL_UINT16, 12, 2));
    // Greyscale delivers the first band only, so two columns give two samples, shifted by 16 - 12
    // = 4.
    EXPECT_THAT(readBox<uint16_t>(twelve, {1, 1, 2, 1}), ElementsAre(11 << 4, 12 << 4));
    QrImageERDAS wide(viewOf(NCS_COLOUR_MULTIBAND, 2, NCS_CELL_INT64, 24, 8));
    // 24 bits in 64 shift by 40. Both bands of row 0 come before those of row 1.
    EXPECT_THAT(readBox<int64_t>(wide, {2, 0, 1, 2}), ElementsAre(2L << 40, 102L << 40, 12L << 40, 112L << 40));
}

TEST(QrImageERDAS, ConvertsIntoTheFormatsThatItOffers) {
    // The first space makes three bands RGB, the second leaves them undefined; both must convert
    // alike.
    for (const NCSColourSpace colourSpace : {NCS_COLOUR_SRGB, NCS_COLOUR_NONE}) {
        QrImageERDAS image(viewOf(colourSpace, 3));
        EXPECT_EQ(image.setReadDataFormat(image.getDataFormat()), QX_ERROR_NONE);
        EXPECT_EQ(image.setReadDataFormat({Format::QX_PIXEL_BGR, Format::QX_ENCODING_FLOAT32}), QX_ERROR_NONE);
        // The refused format must not replace the accepted one: the read below still delivers BGR
        // floats.
        EXPECT_EQ(image.setReadDataFormat({Format::QX_PIXEL_BAYER_RG, Format::QX_ENCODING_UINT8}),
                  QX_ERROR_NOT_SUPPORTED);

        QxImageRegion region = regionOf(image, {2, 0, 1, 2});
        // Narrowing the channels to the middle one has no effect on the result: all three samples
        // of each pixel are delivered.
        region.setRange(QxDimension::QX_DIM_CHANNEL, 1, 1);
        EXPECT_EQ(image.setImageRegion(region), QX_ERROR_NONE);
        EXPECT_THAT(fromBytes<float>(readPixels(image)), ElementsAre(202, 102, 2, 212, 112, 12));

        ASSERT_EQ(image.setReadDataFormat(image.getDataFormat()), QX_ERROR_NONE);
        EXPECT_EQ(image.setImageRegion(region), QX_ERROR_NONE);
        // Back in the image's own format, the same two pixels come as bytes in the stored order of
        // the bands.
        EXPECT_THAT(readPixels(image), ElementsAre(2, 102, 202, 12, 112, 212));
    }
}

TEST(QrImageERDAS, WritesNothingWhenItCannotDeliverTheRightValues) {
    const Format grey(Format::QX_PIXEL_MONO, Format::QX_ENCODING_UINT8);
    const Format rgb(Format::QX_PIXEL_RGB, Format::QX_ENCODING_UINT8);
    // The image accepts all these formats and fails only when it reads. The two "too wide" cases
    // have four samples of 8 bytes, 32 bytes a pixel, in the source or in the request.
    const struct {
        const char* name;
        std::shared_ptr<MadeUpView> view;
        Format format;
    } cases[] = {
        {"colour into grey", viewOf(NCS_COLOUR_SRGB, 3), grey},
        {"two bands", viewOf(NCS_COLOUR_MULTIBAND, 2), rgb},
        {"four bands without meaning", viewOf(NCS_COLOUR_NONE, 4), rgb},
        {"YCbCr", viewOf(NCS_COLOUR_YCBCR, 3), rgb},
        {"YUV as stored", viewOf(NCS_COLOUR_YUV, 3), {Format::QX_PIXEL_LUV, Format::QX_ENCODING_UINT8}},
        {"unknown cell type", viewOf(NCS_COLOUR_GREYSCALE, 1, NCS_CELL_UNSPECIFIED, 8, 8), grey},
        {"too wide a source", viewOf(NCS_COLOUR_SRGB, 4, NCS_CELL_UINT64, 64, 8), rgb},
        {"too wide a request", viewOf(NCS_COLOUR_SRGB, 3), {Format::QX_PIXEL_RGBA, Format::QX_ENCODING_FLOAT64}},
        {"complex", viewOf(NCS_COLOUR_GREYSCALE, 1), {Format::QX_PIXEL_MONO, Format::QX_ENCODING_COMPLEX_FLOAT32}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QrImageERDAS image(c.view);
        EXPECT_EQ(image.setReadDataFormat(c.format), QX_ERROR_NONE);
        // The buffer must be untouched, not half converted, when the error is reported.
        EXPECT_THAT(readPixels(image, QX_ERROR_CONVERSION), Each(kUnwritten));
    }
    EXPECT_EQ(QrImageERDAS(viewOf(NCS_COLOUR_SRGB, 3)).readData(nullptr), QX_ERROR_NO_BUFFER);
}

TEST(QrImageERDAS, KeepsItsRegionWhenANewOneIsRefused) {
    const auto view = viewOf(NCS_COLOUR_GREYSCALE, 1);
    QrImageERDAS image(view);
    EXPECT_EQ(image.setImageRegion(regionOf(image, {1, 0, 2, 2})), QX_ERROR_NONE);
    // Three columns from x = 1 would reach column 3, while the last one is 2.
    EXPECT_EQ(image.setImageRegion(regionOf(image, {1, 0, 3, 2})), QX_ERROR_OUT_OF_IMAGE);
    // From here on the view refuses every SetView, and the image has to turn its error into
    // QX_ERROR_NO_BUFFER.
    view->viewError = NCS_OUT_OF_MEMORY;
    EXPECT_EQ(image.setImageRegion(regionOf(image, {0, 0, 1, 1})), QX_ERROR_NO_BUFFER);
    // The view would still refuse a new region, so these pixels come from the one accepted first:
    // columns 1 and 2 of both rows.
    EXPECT_THAT(readPixels(image), ElementsAre(1, 2, 11, 12));
}

TEST(QrImageERDAS, StartsAtTheFirstRowAgainAfterAFailedRead) {
    const auto view = viewOf(NCS_COLOUR_GREYSCALE, 1);
    QrImageERDAS image(view);
    view->failingRow = 1;
    // The row before the failure has already been delivered; the rest of the buffer stays
    // untouched.
    EXPECT_THAT(readPixels(image, QX_ERROR_IO), ElementsAre(0, 1, 2, kUnwritten, kUnwritten, kUnwritten));
    view->failingRow = UINT32_MAX;
    // After the failure the view stands at row 1, and only SetView moves it back. Starting with 0,
    // 1, 2 therefore shows that the image set its view again.
    EXPECT_THAT(readPixels(image), ElementsAre(0, 1, 2, 10, 11, 12));
}

} // namespace
} // namespace Qorvane
