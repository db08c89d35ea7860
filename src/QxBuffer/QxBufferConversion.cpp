/*
 * Checks two buffer descriptors, gives the destination memory if it has none, and passes both to
 * triage_rec, whose answer becomes the result.
 */
#include <Qorvane/QxBufferConversion.h>

#include "QxBuffer/QxBufferConversion_Template.h"

namespace Qorvane {

QxBufferConversion::QxBufferConversion() {
    InitialiseLutsConv();
}

QxBufferConversion::~QxBufferConversion() = default;

bool QxBufferConversion::ConvertBuffer(const QxBufferInfo* source, QxBufferInfo* destination) {
    const ConversionScope scope(ConversionLine::Entry);
    if (source == nullptr || destination == nullptr) {
        logRefusal(ConversionLine::Entry, "Invalid parameter.");
        return false;
    }
    if (source->m_pData == nullptr) {
        logRefusal(ConversionLine::Entry, "Invalid parameter: bufferInfo->m_pData.");
        return false;
    }
    // A destination that brings its own memory is used as it is, so its block must already have
    // room for the whole result.
    if (destination->m_pData == nullptr && !destination->AllocateData()) {
        logRefusal(ConversionLine::Entry, "Impossible to allocate bufferOut.");
        return false;
    }
    if (source->printDebug())
        destination->printDebug();
    return triage_rec<8, 8>::bitsize(source, destination);
}

} // namespace Qorvane
