#pragma once

#include <QColor>
#include <QString>

// Colours the notices use; start-up replaces the message colour before anything is shown.
struct AppSupport {
    static inline QColor color_flushbar_message{0x3C, 0xB6, 0x70};
    static inline QColor color_flushbar_error{0xE7, 0x4C, 0x3C};
};

// Short notices at the top of the window. The UI shell installs the drawing side.
class ToolsFlushbar {
public:
    virtual ~ToolsFlushbar() = default;
    static constexpr int displaySeconds = 7;

    void showMessage(const QString& text) { show(text, AppSupport::color_flushbar_message); }
    void showError(const QString& text) { show(text, AppSupport::color_flushbar_error); }
    virtual void show(const QString& text, const QColor& colour);
};
