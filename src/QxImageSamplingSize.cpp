/*
 * Keeps one size per axis, derived from a region when constructed, and lets callers read or change
 * each by position through the collection.
 */
#include <Qorvane/QxImageSamplingSize.h>

#include "QxDimensionSizeCollection.h"
#include "QxImageSupport.h"

namespace Qorvane {

QxImageSamplingSize::QxImageSamplingSize(const QxImageRegion& region)
    : m_collection(std::make_unique<QxDimensionSizeCollection>()) {
    // All eight axes get an entry, in type order from 0, including those that cover a single
    // index.
    for (int i = 0; i < kNumAxisTypes; ++i) {
        const auto type = static_cast<QxDimension::QxDimensionType>(i);
        const QxAxisRange range = getAxisRange(region, type);
        m_collection->addSize(type, range.last - range.first);
    }
}

QxImageSamplingSize::~QxImageSamplingSize() = default;

bool QxImageSamplingSize::getSize(unsigned long position, unsigned long& size,
                                  QxDimension::QxDimensionType* type) const {
    return m_collection->getSize(position, size, type);
}

bool QxImageSamplingSize::setSize(unsigned long position, unsigned long size) {
    return m_collection->setSize(position, size);
}

} // namespace Qorvane
