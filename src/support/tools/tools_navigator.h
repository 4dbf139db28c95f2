#pragma once

#include <QString>
#include <QVariant>

// Navigation on the nearest stack. The UI shell provides the real stacks.
class ToolsNavigator {
public:
    virtual ~ToolsNavigator() = default;
    virtual void push(const QString& screen) { (void)screen; }
    virtual void pushCupertino(const QString& screen) { (void)screen; }
    virtual void pop(const QVariant& result = {}) { (void)result; }
    virtual void clearBackStack() {}
};
