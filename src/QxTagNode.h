#pragma once

#include <Qorvane/QxInfoTag.h>

#include <memory>
#include <vector>

namespace Qorvane {

/// The metadata node behind every module's own node class.
class QxTagNode : public QxInfoTag {
public:
    explicit QxTagNode(QxString name = {}, QxString value = {}, QxString description = {});

    const QxString& getName() const override;
    const QxString& getValue() const override;
    unsigned long getNumChildren() const override;
    QxInfoTag* getChild(unsigned long index) const override;
    QxInfoTag* getChild(const char* name) const override;

    /// What the format says about the field. Hosts do not see it.
    const QxString& getDescription() const;

    /// Appends `child`, which is not null, with its subtree. Its address stays the same.
    void adoptChild(std::unique_ptr<QxTagNode> child);

private:
    QxString m_name;
    QxString m_value;
    QxString m_description;
    std::vector<std::unique_ptr<QxTagNode>> m_children;
};

/// Adds deep copying to a module's node class `Node`, all of whose children are `Node`s.
template <class Node>
class QxCopyableTagNode : public QxTagNode {
public:
    using QxTagNode::QxTagNode;

    QxCopyableTagNode() = default;

    QxCopyableTagNode(const QxCopyableTagNode& other)
        : QxTagNode(other.getName(), other.getValue(), other.getDescription()) {
        for (unsigned long i = 0; i < other.getNumChildren(); ++i)
            addChild(static_cast<const Node*>(other.getChild(i)));
    }

    /// A deep copy, owned by the caller.
    Node* clone() const { return new Node(static_cast<const Node&>(*this)); }

    /// Appends a deep copy of `child`, which stays the caller's. False for a null pointer.
    bool addChild(const Node* child) {
        if (!child)
            return false;
        adoptChild(std::make_unique<Node>(*child));
        return true;
    }
};

} // namespace Qorvane
