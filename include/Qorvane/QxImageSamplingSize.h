#pragma once

#include <Qorvane/QxImageRegion.h>
#include <Qorvane/QxUncopyable.h>

#include <memory>

class QxDimensionSizeCollection;

namespace Qorvane {

/// One size for each axis type: the argument of `QxImage::setImageSamplingSize`.
class QX_API QxImageSamplingSize : public QxUncopyable {
public:
    /// Eight entries in type order, each the region's last index minus its first (not plus one).
    explicit QxImageSamplingSize(const QxImageRegion& region);
    ~QxImageSamplingSize() override;

    /// Writes the entry's size, and its type unless `type` is null. False beyond the last entry.
    virtual bool getSize(unsigned long position, unsigned long& size,
                         QxDimension::QxDimensionType* type = nullptr) const;

    /// Replaces the entry's size. False beyond the last entry.
    virtual bool setSize(unsigned long position, unsigned long size);

private:
    std::unique_ptr<QxDimensionSizeCollection> m_collection;
};

} // namespace Qorvane
