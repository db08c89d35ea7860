/*
 * Keeps a metadata field as a tree node that owns its children, which adoptChild() appends and
 * getChild() finds by position or name.
 */
#include "QxTagNode.h"

#include <utility>

namespace Qorvane {

QxTagNode::QxTagNode(QxString name, QxString value, QxString description)
    : m_name(std::move(name)), m_value(std::move(value)), m_description(std::move(description)) {}

const QxString& QxTagNode::getName() const {
    return m_name;
}

const QxString& QxTagNode::getValue() const {
    return m_value;
}

const QxString& QxTagNode::getDescription() const {
    return m_description;
}

unsigned long QxTagNode::getNumChildren() const {
    return m_children.size();
}

QxInfoTag* QxTagNode::getChild(unsigned long index) const {
    return index < m_children.size() ? m_children[index].get() : nullptr;
}

// Searches in the order of adoption, so the first of several children with the same name is
// answered. A null name or no match gives null.
QxInfoTag* QxTagNode::getChild(const char* name) const {
    if (!name)
        return nullptr;
    const QxString wanted(name);
    for (const auto& child : m_children) {
        if (child->getName() == wanted)
            return child.get();
    }
    return nullptr;
}

void QxTagNode::adoptChild(std::unique_ptr<QxTagNode> child) {
    m_children.push_back(std::move(child));
}

} // namespace Qorvane
