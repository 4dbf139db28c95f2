#include "support/tools/tools_flushbar.h"

#include "support/libs/logger/logger.h"

void ToolsFlushbar::show(const QString& text, const QColor& colour) {
    // Without a window the notice still leaves a trace.
    logI(QStringLiteral("notice [%1] colour[%2]").arg(text, colour.name()));
}
