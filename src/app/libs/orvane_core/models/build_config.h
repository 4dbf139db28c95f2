/*
 * Holds a nested branding tree: a BuildConfig owns one GeneralConfig and a list of Localization
 * entries, and each Localization owns its Brand entries. The general, localization and brand
 * levels each carry a DesignConfig of their own by value, so copying a BuildConfig copies the
 * whole tree. Each type declared here pairs a static fromJson with a toJson, but of these only
 * BuildConfig is a JsonSerializableModel; the others are plain structs.
 */
#pragma once

#include <optional>

#include "app/libs/orvane_core/models/design_config.h"

struct FirebaseConfig {
    QString androidPackageName;
    QString iosAppId;
    QString iosBundleId;
    static FirebaseConfig fromJson(const ordered_json& j);
    ordered_json toJson() const;
};

struct Brand {
    QString name;
    QString companyName;
    QString slug;
    DesignConfig config;
    static Brand fromJson(const ordered_json& j);
    ordered_json toJson() const;
};

struct Localization {
    QString name;
    QString serverUrl;
    DesignConfig config;
    QStringList associatedDomains;
    std::vector<Brand> brands;
    static Localization fromJson(const ordered_json& j);
    ordered_json toJson() const;
};

struct GeneralConfig {
    QString title;
    QString slug;
    QString icon;
    QString iconBackgroundColor;
    QString appstoreAppId;
    QString googlePlayAppId;
    QString appGalleryAppId;
    QString intercomAppId;
    QString intercomIosApiKey;
    QString intercomAndroidApiKey;
    QString deepLinkSchema;
    QString vendorVersion;
    QString miniappAuthUrl;
    DesignConfig designConfig;
    std::optional<FirebaseConfig> firebaseConfig;
    // Optional, so that an absent config stays distinct from one that is present but empty.
    std::optional<QString> googleServicesConfig;
    std::optional<QString> googleServiceInfo;
    std::optional<QString> agconnectServices;
    static GeneralConfig fromJson(const ordered_json& j);
    ordered_json toJson() const;
};

// The branding package the display starts from.
class BuildConfig : public JsonSerializableModel {
public:
    GeneralConfig generalConfig;
    std::vector<Localization> localizations;
    // Starts as an empty object, not null, so a default-built BuildConfig already has the shape of
    // a keyed table.
    ordered_json textsModel = ordered_json::object();

    static BuildConfig fromJson(const ordered_json& j);
    ordered_json toJson() const override;
    QString typeName() const override { return QStringLiteral("BuildConfig"); }

    // The "texts_model" entry of a key: a text as it is, an object's "ru" text, else none.
    std::optional<QString> getTranslate(const QString& key) const;
    // A per-language entry takes `language`, else "ru".
    std::optional<QString> getTranslate(const QString& key, const QString& language) const;
};
