/*
 * Logs the fields of a buffer descriptor at DEBUG level, as readable text with one record per
 * line. printDebug() checks the level once and then sends each line through dumpLine(), which
 * forces its record out without checking again. The type bits are first wrapped in a QxTypeSet,
 * from which the helpers derive names and bit counts.
 */
#include <Qorvane/QxBufferInfo.h>

#include "QxBuffer/QxBufferLogging.h"
#include "QxBuffer/QxTypeSet.h"

#include <sstream>
#include <string>

namespace Qorvane {
namespace {

/// Writes one line of the dump as a record of its own.
template <typename... Pieces>
void dumpLine(const Pieces&... pieces) {
    // A fresh stream for each line keeps a manipulator such as std::hex from carrying over into
    // the next one.
    std::ostringstream line;
    // The classic locale keeps a host's global locale from grouping digits, so 1920 is not written
    // as 1,920.
    line.imbue(std::locale::classic());
    line << std::boolalpha;
    (line << ... << pieces);
    getQxBufferLogger().forcedLog(log4cplus::DEBUG_LOG_LEVEL, line.str(), kBufferInfoFile, __LINE__);
}

const char* yuvName(QxTypeSet type) {
    if (type.has(QX_BUFFER_YUV411))
        return "YUV 411";
    if (type.has(QX_BUFFER_YUV422))
        return "YUV 422";
    return type.has(QX_BUFFER_YUV444) ? "YUV 444" : "YUV ???";
}

const char* bayerName(QxTypeSet type) {
    if (type.has(QX_BUFFER_BAYER_RG))
        return "Bayer RG";
    if (type.has(QX_BUFFER_BAYER_GB))
        return "Bayer GB";
    // BG is the fallback and is not tested for, so a mosaic with none of the other three bits is
    // also named so.
    return type.has(QX_BUFFER_BAYER_GR) ? "Bayer GR" : "Bayer BG";
}

void dumpLayout(QxTypeSet type) {
    if (type.has(QX_BUFFER_YUV)) {
        dumpLine("\t\t", yuvName(type));
    } else if (type.has(QX_BUFFER_BAYER)) {
        dumpLine("\t\t", bayerName(type));
    } else if (type.has(QX_BUFFER_MONO)) {
        dumpLine("\t\tMonochrome");
    } else {
        if (type.isRgbOrBgr())
            dumpLine(type.has(QX_BUFFER_RGB) ? "\t\tRGB" : "\t\tBGR");
        if (type.hasAlpha())
            dumpLine("\t\tWith Alpha");
        if (type.isPlanar())
            dumpLine("\t\tWith separate plane");
    }
}

void dumpTypeSet(QxTypeSet type) {
    dumpLine("\tBuffer type");
    dumpLine("\t\t", type.has(QX_BUFFER_FLOAT) ? "is float" : "is integer");
    dumpLine("\t\t", type.has(QX_BUFFER_SIGNED) ? "is signed" : "is unsigned");
    dumpLayout(type);
    dumpLine("\t\tNb real bits\t", type.realBits());
    dumpLine("\t\tNb used bits\t", type.usedBits());
}

std::uintptr_t addressOf(const void* pointer) {
    return reinterpret_cast<std::uintptr_t>(pointer);
}

} // namespace

bool QxBufferInfo::printDebug() const {
    if (!getQxBufferLogger().isEnabledFor(log4cplus::DEBUG_LOG_LEVEL))
        return false;

    const std::string rule(60, '-');
    dumpLine(rule);
    dumpLine("\tQxBufferInfo");
    dumpLine("\tBuffer size\t", m_width, "\t-\t", m_height);
    dumpLine("\tOffset\t", m_offsetX, "\t-\t", m_offsetY);
    dumpTypeSet(QxTypeSet(*this));
    // As an unsigned it prints as a number, where a byte-sized integer would print as a character.
    dumpLine("\tAlign\t", unsigned{m_align});
    dumpLine("\tData\t0x", std::hex, addressOf(m_pData));
    dumpLine("\tData size\t", m_dataSize);
    dumpLine("\tUse separate data\t", unsigned{m_nbPlanes});
    dumpLine("\tNeed free data\t", m_needFreeData);
    dumpLine("\tAdd Info Out\tTop\t", m_addTop, "\tLeft\t", m_addLeft, "\tBottom\t", m_addBottom, "\tRight\t",
             m_addRight);
    // With showbase a zero has no prefix, so a null table prints as 0, while null data above
    // prints as 0x0.
    dumpLine("\tLut info\t", std::hex, std::showbase, addressOf(m_pLut));
    dumpLine("\tIs Big Endian\t", m_isBigEndian);
    dumpLine(rule);
    return true;
}

} // namespace Qorvane
