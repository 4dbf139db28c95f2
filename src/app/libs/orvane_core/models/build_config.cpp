/*
 * Converts the branding package between JSON and a tree of structs, and looks up translated texts
 * in it. Reading starts at BuildConfig::fromJson and descends through the general configuration,
 * localizations and brands, with small helpers checking the type of each value. Null sections keep
 * their defaults, while a value of the wrong type throws DesignDecodeError and ends the whole
 * read. Writing walks the same tree with the same key names, so a key renamed on one side must be
 * renamed on the other.
 */
#include "app/libs/orvane_core/models/build_config.h"

namespace {
// Null reads as empty text, but a number or other type throws with the key in the message. Numbers
// are not converted: 12 is rejected, "12" is accepted.
QString readText(const ordered_json& j, const char* key) {
    const auto& v = jsonField(j, key);
    if (v.is_null()) return {};
    if (!v.is_string())
        throw DesignDecodeError(
            QStringLiteral("BuildConfig [%1]: text expected").arg(QString::fromUtf8(key)));
    return QString::fromStdString(v.get<std::string>());
}

// Keeps null apart from empty text, a difference the writer needs to decide whether to emit the
// key.
std::optional<QString> readTextNullable(const ordered_json& j, const char* key) {
    if (jsonField(j, key).is_null()) return std::nullopt;
    return readText(j, key);
}

// Hands back the same reference so that the check can be chained into another call. The key merely
// names the value in the error message.
const ordered_json& readObject(const ordered_json& v, const char* key) {
    if (!v.is_object())
        throw DesignDecodeError(
            QStringLiteral("BuildConfig [%1]: object expected").arg(QString::fromUtf8(key)));
    return v;
}

const ordered_json& readList(const ordered_json& v, const char* key) {
    if (!v.is_array())
        throw DesignDecodeError(
            QStringLiteral("BuildConfig [%1]: list expected").arg(QString::fromUtf8(key)));
    return v;
}

// A null config gives a default design; anything else must be an object.
DesignConfig readDesign(const ordered_json& j) {
    const auto& v = jsonField(j, "config");
    return v.is_null() ? DesignConfig() : DesignConfig::fromJson(readObject(v, "config"));
}

std::string utf8(const QString& s) {
    return s.toStdString();
}
}  // namespace

FirebaseConfig FirebaseConfig::fromJson(const ordered_json& j) {
    readObject(j, "firebase_config");
    // The values fill the struct by position, so their order must match the order of its fields.
    return {readText(j, "android_package_name"), readText(j, "ios_app_id"),
            readText(j, "ios_bundle_id")};
}

ordered_json FirebaseConfig::toJson() const {
    return {{"android_package_name", utf8(androidPackageName)},
            {"ios_app_id", utf8(iosAppId)},
            {"ios_bundle_id", utf8(iosBundleId)}};
}

Brand Brand::fromJson(const ordered_json& j) {
    // Checked before any field is read, so an entry such as a bare string fails with an error
    // naming the brands list.
    readObject(j, "brands");
    return {readText(j, "name"), readText(j, "company_name"), readText(j, "slug"), readDesign(j)};
}

ordered_json Brand::toJson() const {
    return {{"name", utf8(name)},
            {"company_name", utf8(companyName)},
            {"slug", utf8(slug)},
            {"config", config.toJson()}};
}

Localization Localization::fromJson(const ordered_json& j) {
    readObject(j, "localizations");
    Localization l;
    l.name = readText(j, "name");
    l.serverUrl = readText(j, "server_url");
    // Ensures a trailing slash so that paths can be appended: "host/api" becomes "host/api/", and
    // empty text becomes "/".
    if (!l.serverUrl.endsWith(u'/')) l.serverUrl += u'/';
    l.config = readDesign(j);
    // Null leaves the list empty, but a null entry inside the list throws.
    if (const auto& d = jsonField(j, "associated_domains"); !d.is_null()) {
        for (const auto& item : readList(d, "associated_domains")) {
            if (!item.is_string())
                throw DesignDecodeError(
                    QStringLiteral("BuildConfig [associated_domains]: text expected"));
            l.associatedDomains << QString::fromStdString(item.get<std::string>());
        }
    }
    if (const auto& b = jsonField(j, "brands"); !b.is_null()) {
        // One unreadable brand fails the whole localization; entries keep their order from the
        // file.
        for (const auto& item : readList(b, "brands")) l.brands.push_back(Brand::fromJson(item));
    }
    return l;
}

ordered_json Localization::toJson() const {
    // Started as an explicit array so that an empty list is written as [] and not as null.
    ordered_json domains = ordered_json::array();
    for (const auto& d : associatedDomains) domains.push_back(utf8(d));
    ordered_json list = ordered_json::array();
    for (const auto& b : brands) list.push_back(b.toJson());
    return {{"name", utf8(name)},
            {"server_url", utf8(serverUrl)},
            {"config", config.toJson()},
            {"associated_domains", domains},
            {"brands", list}};
}

// Reads plain texts as empty when null, but keeps the Firebase section and the three service files
// optional, so unset stays distinguishable from empty.
GeneralConfig GeneralConfig::fromJson(const ordered_json& j) {
    readObject(j, "general_config");
    GeneralConfig g;
    g.title = readText(j, "title");
    g.slug = readText(j, "slug");
    g.icon = readText(j, "icon");
    g.iconBackgroundColor = readText(j, "icon_background_color");
    g.appstoreAppId = readText(j, "appstore_app_id");
    g.googlePlayAppId = readText(j, "google_play_app_id");
    g.appGalleryAppId = readText(j, "app_gallery_app_id");
    g.intercomAppId = readText(j, "intercom_app_id");
    g.intercomIosApiKey = readText(j, "intercom_ios_api_key");
    g.intercomAndroidApiKey = readText(j, "intercom_android_api_key");
    g.deepLinkSchema = readText(j, "deep_link_schema");
    g.vendorVersion = readText(j, "vendor_version");
    g.miniappAuthUrl = readText(j, "miniapp_auth_url");
    g.designConfig = readDesign(j);
    if (const auto& f = jsonField(j, "firebase_config"); !f.is_null())
        g.firebaseConfig = FirebaseConfig::fromJson(f);
    g.googleServicesConfig = readTextNullable(j, "google_services_config");
    g.googleServiceInfo = readTextNullable(j, "google_service_info");
    g.agconnectServices = readTextNullable(j, "agconnect_services");
    return g;
}

ordered_json GeneralConfig::toJson() const {
    // The JSON library turns a braced list of pairs that each start with a text into an object;
    // adding an item of another shape would make it an array.
    ordered_json j = {{"title", utf8(title)},
                      {"slug", utf8(slug)},
                      {"icon", utf8(icon)},
                      {"icon_background_color", utf8(iconBackgroundColor)},
                      {"appstore_app_id", utf8(appstoreAppId)},
                      {"google_play_app_id", utf8(googlePlayAppId)},
                      {"app_gallery_app_id", utf8(appGalleryAppId)},
                      {"intercom_app_id", utf8(intercomAppId)},
                      {"intercom_ios_api_key", utf8(intercomIosApiKey)},
                      {"intercom_android_api_key", utf8(intercomAndroidApiKey)},
                      {"deep_link_schema", utf8(deepLinkSchema)},
                      {"vendor_version", utf8(vendorVersion)},
                      {"miniapp_auth_url", utf8(miniappAuthUrl)},
                      {"config", designConfig.toJson()}};
    // Unset optional parts are left out instead of being written as null. A service file holding
    // empty text counts as set and is still written.
    if (firebaseConfig) j["firebase_config"] = firebaseConfig->toJson();
    if (googleServicesConfig) j["google_services_config"] = utf8(*googleServicesConfig);
    if (googleServiceInfo) j["google_service_info"] = utf8(*googleServiceInfo);
    if (agconnectServices) j["agconnect_services"] = utf8(*agconnectServices);
    return j;
}

// The root must be an object, but each of its three sections may be null and then keeps its
// default.
BuildConfig BuildConfig::fromJson(const ordered_json& j) {
    readObject(j, "build_config");
    BuildConfig c;
    if (const auto& g = jsonField(j, "general_config"); !g.is_null())
        c.generalConfig = GeneralConfig::fromJson(g);
    if (const auto& l = jsonField(j, "localizations"); !l.is_null()) {
        for (const auto& item : readList(l, "localizations"))
            c.localizations.push_back(Localization::fromJson(item));
    }
    // The texts stay as raw JSON, copied so that they outlive the parsed document. Individual
    // entries are not checked here; getTranslate deals with their shapes.
    if (const auto& t = jsonField(j, "texts_model"); !t.is_null())
        c.textsModel = readObject(t, "texts_model");
    return c;
}

ordered_json BuildConfig::toJson() const {
    ordered_json list = ordered_json::array();
    for (const auto& l : localizations) list.push_back(l.toJson());
    // The texts go back out unchanged, including entries that getTranslate would skip.
    return {{"general_config", generalConfig.toJson()},
            {"localizations", list},
            {"texts_model", textsModel}};
}

// Without a language, the Russian column is used.
std::optional<QString> BuildConfig::getTranslate(const QString& key) const {
    return getTranslate(key, QStringLiteral("ru"));
}

std::optional<QString> BuildConfig::getTranslate(const QString& key,
                                                 const QString& language) const {
    // The temporary key string lives until the end of this statement, long enough for the lookup.
    const auto& entry = jsonField(textsModel, key.toStdString().c_str());
    // A plain string serves all languages and is returned even when empty.
    if (entry.is_string()) return QString::fromStdString(entry.get<std::string>());
    if (entry.is_object()) {
        // Tries the requested language, then Russian, skipping columns that are empty or not text.
        // For {"en": "", "ru": "Меню"}, asking for "en" gives "Меню".
        for (const std::string& column : {language.toStdString(), std::string("ru")}) {
            const auto& text = jsonField(entry, column.c_str());
            if (text.is_string() && !text.get<std::string>().empty())
                return QString::fromStdString(text.get<std::string>());
        }
    }
    // Reached when the entry has another type or neither column holds text, so the caller can tell
    // a missing translation from a found one.
    return std::nullopt;
}
