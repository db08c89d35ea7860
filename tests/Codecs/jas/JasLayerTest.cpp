// What the codec layer promises beyond what the modules ask of it.

#include "Codecs/jas/JasFormats.h"
#include "Codecs/jas/JasOptions.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace Qorvane {
namespace {

// The formats have the ids 0 to 7 in the order listed, 8 has no name, and after the cleanup "mif"
// is unknown again.
TEST(JasFormats, AreKnownOnlyWhileStarted) {
    jas_init();
    int id = 0;
    for (const char* name : {"mif", "pnm", "bmp", "ras", "jp2", "jpc", "jpg", "pgx"}) {
        EXPECT_EQ(jas_image_strtofmt(name), id);
        EXPECT_STREQ(jas_image_fmttostr(id++), name);
    }
    EXPECT_EQ(jas_image_fmttostr(id), nullptr);
    jas_cleanup();
    EXPECT_EQ(jas_image_strtofmt("mif"), kJasNoFormat);
}

TEST(JasImage, CopiesOnlyWhatFitsTheComponentAndTheMatrix) {
    const jas_image_cmptparm_t shapes[] = {{3, 2, 8}, {2, 2, 12, true}};
    const JasImagePtr image = jas_image_create(shapes, JasColourSpace::Unknown);
    jas_matrix_t matrix = jas_matrix_create(2, 2).value();
    // -2048 and 2047 are the ends of the signed 12-bit range, so component 1 takes them and the
    // unsigned 8-bit component 0 does not.
    matrix.row(0)[0] = -2048;
    matrix.row(1)[0] = 2047;
    EXPECT_FALSE(jas_image_writecmpt(image.get(), 0, {0, 0, 1, 2}, matrix));
    EXPECT_TRUE(jas_image_writecmpt(image.get(), 1, {1, 0, 1, 2}, matrix));

    // Three columns fit component 0 but not the 2 by 2 matrix.
    EXPECT_FALSE(jas_image_readcmpt(image.get(), 0, {0, 0, 3, 1}, matrix));
    // UINT64_MAX + 2 wraps around to 1, so a bounds check by plain addition would let this pass.
    EXPECT_FALSE(jas_image_readcmpt(image.get(), 1, {UINT64_MAX, 0, 2, 1}, matrix));
    EXPECT_FALSE(jas_image_readcmpt(image.get(), 2, {0, 0, 1, 1}, matrix));
    ASSERT_TRUE(jas_image_readcmpt(image.get(), 1, {0, 0, 2, 2}, matrix));
    EXPECT_TRUE(std::ranges::equal(matrix.row(0), std::vector{0, -2048}));
    EXPECT_TRUE(std::ranges::equal(matrix.row(1), std::vector{0, 2047}));
}

TEST(JasOptions, AreReadUpToAMalformedWord) {
    // "-x" is the malformed word, so "late" keeps its default. The second `n` wins and is read as
    // far as its whole number goes, giving 12, while "abc" gives 0.
    const Jas::Options options(" flag\tn=1 n=+12.5x word=abc -x late=1");
    EXPECT_FALSE(options.isWellFormed());
    EXPECT_TRUE(options.has("flag"));
    EXPECT_FALSE(options.has("Flag"));
    EXPECT_EQ(options.getInteger("n", 7), 12);
    EXPECT_EQ(options.getInteger("word", 7), 0);
    EXPECT_EQ(options.getInteger("late", 7), 7);
}

} // namespace
} // namespace Qorvane
