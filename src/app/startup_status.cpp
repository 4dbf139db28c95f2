/*
 * Gathers start-up problems in a list shared by the whole process and tells one listener about
 * each. Both live in function-local statics, built at first use, so report() does not depend on
 * the order of static initialisation.
 */
#include "app/startup_status.h"

#include "support/libs/logger/logger.h"

namespace {
QStringList& list() {
    static QStringList problems;
    return problems;
}
std::function<void()>& listener() {
    static std::function<void()> l;
    return l;
}
}  // namespace

void StartupStatus::report(const QString& file, const QString& reason) {
    list() << file + QStringLiteral(": ") + reason;
    logE(QStringLiteral("start-up problem with [") + file + QStringLiteral("]"), reason);
    // The problem is already in the list here, so the listener can read message() at once.
    // Problems reported before a listener was set are not replayed.
    if (listener()) listener()();
}

QStringList StartupStatus::problems() {
    return list();
}

QString StartupStatus::message() {
    if (list().isEmpty()) return {};
    return QStringLiteral("Дисплей не может запуститься: повреждён файл установки.\n\n") +
           list().join(u'\n');
}

void StartupStatus::clear() {
    list().clear();
}

void StartupStatus::setListener(std::function<void()> l) {
    listener() = std::move(l);
}
