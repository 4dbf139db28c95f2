/*
 * Holds the payload shown by the data screen and writes its filtered text to a file. The payload
 * arrives through one slot shared by the whole program: `open` or `setNextPayload` fills it, and
 * the next model constructed takes it out. A model that finds the slot empty builds the display's
 * own data instead. After construction the payload stays the same; the search text only decides
 * what `share` writes.
 */
#include "views/debug/screen_debug_data_model.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include "app/app.h"
#include "app/services/service_app_context.h"
#include "app/services/service_terminals.h"
#include "support/app/service_registry.h"
#include "support/libs/logger/logger.h"
#include "support/tools/tools_flushbar.h"
#include "support/tools/tools_navigator.h"
#include "support/utils/private_file.h"

namespace {
// The slot has no lock, so filling and taking it belong on the same thread.
std::shared_ptr<const DebugPayload>& nextPayload() {
    static std::shared_ptr<const DebugPayload> payload;
    return payload;
}
}  // namespace

ScreenDebugDataModel::ScreenDebugDataModel(QObject* parent) : QObject(parent) {
    // Taking the payload empties the slot, so a screen opened later without one does not show it
    // again.
    m_payload = std::exchange(nextPayload(), nullptr);
    if (!m_payload) {
        try {
            m_payload = std::make_shared<const DebugPayload>(displayPayload());
        } catch (const std::exception& e) {
            logE(QStringLiteral("ScreenDebugData"), e);
            // An empty payload rather than null, because `title` and `share` use the pointer
            // unchecked.
            m_payload = std::make_shared<const DebugPayload>();
        }
    }
}

QCoro::Task<QVariant> ScreenDebugDataModel::open(DebugPayload payload) {
    // The slot has to be filled before the push, since the screen is opened by name and gets no
    // payload with it.
    setNextPayload(std::make_shared<const DebugPayload>(std::move(payload)));
    co_return co_await sl<ToolsNavigator>()->pushCupertino(QStringLiteral("ScreenDebugData"));
}

void ScreenDebugDataModel::setNextPayload(std::shared_ptr<const DebugPayload> payload) {
    nextPayload() = std::move(payload);
}

DebugPayload ScreenDebugDataModel::displayPayload() {
    DebugPayload p(QStringLiteral("ScreenHome"));
    const auto terminals = sl<ServiceTerminals>();
    p.put(QStringLiteral("terminalId"), terminals->terminalId());
    const auto& connect = terminals->connectData();
    // Data that is absent goes in as null, so its item still appears in the list.
    p.put(QStringLiteral("config"),
          connect && connect->config.data ? connect->config.data->toJson() : ordered_json(nullptr));
    const auto context = sl<ServiceAppContext>()->context();
    p.put(QStringLiteral("context"), context ? context->toJson() : ordered_json(nullptr));
    p.put(QStringLiteral("startPayloadData"),
          App::startPayloadData ? App::startPayloadData->toJson() : ordered_json(nullptr));
    return p;
}

QString ScreenDebugDataModel::shareFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
           QStringLiteral("/debug.txt");
}

void ScreenDebugDataModel::setSearchText(const QString& text) {
    const QString lower = text.toLower();
    // Compared after lower-casing: changing "ab" to "AB" emits nothing.
    if (lower == m_search) return;
    m_search = lower;
    Q_EMIT searchTextChanged();
}

bool ScreenDebugDataModel::share() {
    const QString path = shareFilePath();
    makePrivateFile(path);
    QSaveFile file(path);
    // `QSaveFile` writes to a temporary file and `commit` moves it into place, so a write that
    // fails leaves no half-written text under the final name. On failure `m_savedPath` keeps its
    // earlier value.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(m_payload->toFilteredText(m_search).toUtf8()) < 0 || !file.commit()) {
        logE(QStringLiteral("ScreenDebugData не удалось записать файл path[") + path +
             QStringLiteral("] error[") + file.errorString() + u']');
        sl<ToolsFlushbar>()->showError(file.errorString());
        return false;
    }
    // No share sheet on the display's desktop: the file waits in the documents folder.
    logI(QStringLiteral("ScreenDebugData сохранено path[") + path + u']');
    sl<ToolsFlushbar>()->showMessage(QStringLiteral("Saved"));
    m_savedPath = path;
    Q_EMIT savedPathChanged();
    return true;
}
