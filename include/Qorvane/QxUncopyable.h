#pragma once

#include <Qorvane/QxExport.h>

namespace Qorvane {

/// The root of every object with an identity: images, tags, palettes, modules and facades.
class QX_API QxUncopyable {
public:
    QxUncopyable() = default;
    virtual ~QxUncopyable();

    QxUncopyable(const QxUncopyable&) = delete;
    QxUncopyable& operator=(const QxUncopyable&) = delete;
};

} // namespace Qorvane
