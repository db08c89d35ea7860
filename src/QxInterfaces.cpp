// The abstract interfaces. Their destructors anchor each one's type information in the library.

#include <Qorvane/QxImage.h>

namespace Qorvane {

QxUncopyable::~QxUncopyable() = default;
QxInfoTag::~QxInfoTag() = default;
QxPalette::~QxPalette() = default;
QxImage::~QxImage() = default;

unsigned long QxImage::getWidth() const {
    return getOverallImageRegion().getWidth();
}

unsigned long QxImage::getHeight() const {
    return getOverallImageRegion().getHeight();
}

} // namespace Qorvane
