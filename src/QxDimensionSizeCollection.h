#pragma once

#include <Qorvane/QxDimension.h>

#include <algorithm>
#include <vector>

/// The entries of a sampling size: at most one size for each axis type, in the order of adding.
class QxDimensionSizeCollection {
public:
    using Type = Qorvane::QxDimension::QxDimensionType;

    /// A copy, owned by the caller.
    QxDimensionSizeCollection* clone() const { return new QxDimensionSizeCollection(*this); }

    /// False when the type has a size already.
    bool addSize(Type type, unsigned long size) {
        if (std::any_of(m_sizes.begin(), m_sizes.end(), [&](const Entry& entry) { return entry.type == type; }))
            return false;
        m_sizes.push_back({type, size});
        return true;
    }

    /// False beyond the last entry. `type` may be null.
    bool getSize(unsigned long position, unsigned long& size, Type* type) const {
        if (position >= m_sizes.size())
            return false;
        size = m_sizes[position].size;
        if (type)
            *type = m_sizes[position].type;
        return true;
    }

    /// False beyond the last entry.
    bool setSize(unsigned long position, unsigned long size) {
        if (position >= m_sizes.size())
            return false;
        m_sizes[position].size = size;
        return true;
    }

    bool isEmpty() const { return m_sizes.empty(); }
    void clear() { m_sizes.clear(); }

private:
    struct Entry {
        Type type;
        unsigned long size;
    };

    std::vector<Entry> m_sizes;
};
