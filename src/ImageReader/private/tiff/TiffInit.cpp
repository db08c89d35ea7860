/*
 * Hooks into libtiff for the whole process. QrInitLibTiff replaces the message handlers, whose
 * messages go through logMessage to the TIFF logger, and installs QxDefaultDirectory, which
 * libtiff calls when it sets up a handle's directory, to add the definitions in qxFieldInfo. As
 * these are registered with FIELD_CUSTOM, their values land in the list that hasCustomValue
 * searches. The predecessor and the installed flag are plain statics, so calls to QrInitLibTiff
 * must not overlap.
 */
#include "ImageReader/private/tiff/TiffInit.h"

#include "ImageReader/private/tiff/TiffLog.h"

#include <tiffio.h>

#include <cstring>
#include <iterator>
#include <string>

namespace Qorvane {
namespace {

constexpr TIFFFieldInfo field(ttag_t tag, const char* name, TIFFDataType type, short count, bool passesCount,
                              bool isChangeable = true) {
    return {tag, count, count, type, FIELD_CUSTOM, isChangeable, passesCount, const_cast<char*>(name)};
}

/// Any number of values, which travel with a 16-bit count, or a 32-bit one for `TIFF_VARIABLE2`.
constexpr TIFFFieldInfo array(ttag_t tag, const char* name, TIFFDataType type, short count = TIFF_VARIABLE) {
    return field(tag, name, type, count, true);
}

/// One value. libtiff would skip the tag if its definition passed a count.
constexpr TIFFFieldInfo single(ttag_t tag, const char* name, TIFFDataType type) {
    return field(tag, name, type, 1, false);
}

// No count is passed, so TIFFGetField yields one pointer to a terminated string. With
// `isChangeable` false, libtiff refuses to alter the tag once writing has begun.
constexpr TIFFFieldInfo text(ttag_t tag, const char* name, bool isChangeable = true) {
    return field(tag, name, TIFF_ASCII, TIFF_VARIABLE, false, isChangeable);
}

// The type also decides how elementText shows a value: a byte 65 appears as "65" under TIFF_BYTE
// and as "A" under TIFF_UNDEFINED.
constexpr TIFFFieldInfo qxFieldInfo[] = {
    array(32932, "LeadAnnTagTiff", TIFF_BYTE, TIFF_VARIABLE2),
    array(33628, "StkUIC1", TIFF_LONG),
    array(33629, "StkUIC2", TIFF_RATIONAL),
    array(33630, "StkUIC3", TIFF_RATIONAL),
    array(33631, "StkUIC4", TIFF_LONG),
    single(50432, "PsiaMagicNumber", TIFF_LONG),
    single(50433, "PsiaVersion", TIFF_LONG),
    array(50434, "PsiaData", TIFF_BYTE),
    array(50435, "PsiaHeader", TIFF_UNDEFINED),
    text(50436, "PsiaComments"), // libtiff aborts on a text with a 16-bit count.
    array(50437, "PsiaLineProfileHeader", TIFF_BYTE),
    array(34361, "FluoviewHeader", TIFF_BYTE),
    array(34362, "FluoviewStamp", TIFF_BYTE),
    array(34386, "FluoviewUserBlock", TIFF_BYTE),
    array(34412, "CarlZeissLSMInfo", TIFF_BYTE),
    text(34682, "VYKCOHeader", /*isChangeable=*/false),
    array(33550, "GeoPixelScale", TIFF_DOUBLE),
    array(33920, "Intergraph TransformationMatrix", TIFF_DOUBLE),
    array(34264, "GeoTransformationMatrix", TIFF_DOUBLE),
    array(33922, "GeoTiePoints", TIFF_DOUBLE),
    array(34735, "GeoKeyDirectory", TIFF_SHORT),
    array(34736, "GeoDoubleParams", TIFF_DOUBLE),
    text(34737, "GeoASCIIParams"),
    text(42112, "GDALMetadata"),
    text(42113, "GDALNoDataValue"),
    array(50844, "RPCCoefficient", TIFF_DOUBLE),
    array(50341, "Print Image Matching", TIFF_UNDEFINED, TIFF_VARIABLE2),
};

TIFFExtendProc s_PreviousDefDirExtender = nullptr;
bool s_isExtenderInstalled = false;

void QxDefaultDirectory(TIFF* tif) {
    // A failure is only reported; the earlier extender still runs.
    if (TIFFMergeFieldInfo(tif, qxFieldInfo, std::size(qxFieldInfo)) != 0)
        TIFFErrorExt(TIFFClientdata(tif), "QxDefaultDirectory", "Setting up field info failed");
    // libtiff keeps a single extender, so an earlier one runs only if it is called from here.
    if (s_PreviousDefDirExtender)
        s_PreviousDefDirExtender(tif);
}

std::string formatBounded(const char* fmt, va_list args) {
    constexpr size_t kRoomForArguments = 255;
    // `args` can be walked only once, so the length is not measured first: a format of 20
    // characters gets room for 275, and a longer message is cut. The resize below drops the unused
    // zeros.
    std::string message(std::strlen(fmt) + kRoomForArguments, '\0');
    std::vsnprintf(message.data(), message.size() + 1, fmt, args);
    message.resize(std::strlen(message.c_str()));
    return message;
}

void logMessage(log4cplus::LogLevel level, const char* label, const char* module, const char* fmt,
                va_list args) noexcept {
    try {
        const log4cplus::Logger& logger = getTiffLogger();
        // Tested before formatting, so that a disabled level costs no strings; forcedLog does not
        // test it again.
        if (!logger.isEnabledFor(level))
            return;
        const std::string origin = module ? module : "LIBTIFF";
        logger.forcedLog(level, origin + label + formatBounded(fmt, args), __FILE__, __LINE__);
    } catch (...) {
        // The record is lost, but nothing unwinds through libtiff.
    }
}

void QxWarningHandlerExt(thandle_t, const char* module, const char* fmt, va_list args) {
    logMessage(log4cplus::WARN_LOG_LEVEL, "  Warning: ", module, fmt, args);
}

void QxErrorHandlerExt(thandle_t, const char* module, const char* fmt, va_list args) {
    logMessage(log4cplus::ERROR_LOG_LEVEL, "  Error: ", module, fmt, args);
}

} // namespace

// May be called again: the handlers are simply set anew, while the flag keeps the extender from a
// second installation, after which QxDefaultDirectory would call itself without end.
void QrInitLibTiff() {
    QX_LOG_NOTICE(getTiffLogger(), "Initialize the libtiff library.");

    // libtiff calls the plain handler as well as the extended one, so the default plain one would
    // still print each message itself.
    TIFFSetWarningHandler(nullptr);
    TIFFSetWarningHandlerExt(QxWarningHandlerExt);
    TIFFSetErrorHandler(nullptr);
    TIFFSetErrorHandlerExt(QxErrorHandlerExt);

    // Installed twice, the extender would be its own predecessor.
    if (!s_isExtenderInstalled)
        s_PreviousDefDirExtender = TIFFSetTagExtender(QxDefaultDirectory);
    s_isExtenderInstalled = true;
}

} // namespace Qorvane
