/*
 * Serves start payloads by pairing code from the map in the shared state, which main fills from a
 * JSON file.
 */
#include "stub_module.h"

namespace {
// Pairing codes to start payloads; an unknown code is a 404.
class PayloadsModule : public StubModule {
public:
    std::optional<StubReply> handle(const StubRequest& r, StubState& state) override {
        const QString prefix = QStringLiteral("/api/v1/payload/");
        if (!r.path.startsWith(prefix)) return std::nullopt;
        // Checked before the method and the code, so a caller without a valid token gets 401
        // whether or not the code exists.
        if (!state.isAuthorized(r))
            return StubReply::json(401, QJsonObject{{"detail", "Not authenticated"}});
        if (r.method != u"GET")
            return StubReply::json(405, QJsonObject{{"detail", "Method Not Allowed"}});
        // Everything after the prefix is the code, further slashes included, and it must match a
        // key exactly.
        const QString code = r.path.mid(prefix.size());
        const auto it = state.payloads.find(code);
        if (it == state.payloads.end())
            return StubReply::json(404, QJsonObject{{"detail", "Payload not found"}});
        return StubReply::json(200, it.value());
    }
};
}  // namespace

std::unique_ptr<StubModule> makePayloadsModule() {
    return std::make_unique<PayloadsModule>();
}
