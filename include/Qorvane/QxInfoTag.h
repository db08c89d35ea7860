#pragma once

#include <Qorvane/QxString.h>
#include <Qorvane/QxUncopyable.h>

namespace Qorvane {

/// A node of a metadata tree. A node owns its children, and the root belongs to the reader that
/// handed it out: all of it is valid until that reader is closed, reopened or destroyed.
class QX_API QxInfoTag : public QxUncopyable {
public:
    ~QxInfoTag() override;

    virtual const QxString& getName() const = 0;
    virtual const QxString& getValue() const = 0;
    virtual unsigned long getNumChildren() const = 0;

    /// The child at `index`, or null when there is none. Write the literal 0 as `0UL`.
    virtual QxInfoTag* getChild(unsigned long index) const = 0;

    /// The first direct child of that name; null when there is none or `name` is null.
    virtual QxInfoTag* getChild(const char* name) const = 0;
};

} // namespace Qorvane
