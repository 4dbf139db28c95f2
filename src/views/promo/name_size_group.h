#pragma once

#include <QtQml/qqmlregistration.h>
#include <QHash>
#include <QObject>
#include <QPointer>

// Dish names of one carousel end at one common font size: the smallest any of them needs.
class NameSizeGroup : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // 0 while nobody has reported.
    Q_PROPERTY(double size READ size NOTIFY sizeChanged FINAL)

public:
    explicit NameSizeGroup(QObject* parent = nullptr) : QObject(parent) {}

    double size() const { return m_size; }
    // A member's own size; a member that goes leaves the group.
    void report(QObject* member, double size);
    void leave(QObject* member);

Q_SIGNALS:
    void sizeChanged();

private:
    void recompute();

    QHash<QObject*, double> m_sizes;
    double m_size = 0;
};
