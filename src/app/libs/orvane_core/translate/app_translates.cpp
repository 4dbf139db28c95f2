/*
 * Looks up display texts by key and picks plural forms. The header's key list is expanded here
 * into a table in enum order, so a key's number is its row. toString asks the build configuration,
 * then the Translate service, and falls back to the table's default; pluralBonus feeds such texts
 * to plural. The services come from ServiceRegistry and are used without a null check, so they
 * must be registered before a text is requested.
 */
#include "app/libs/orvane_core/translate/app_translates.h"

#include <unicode/locid.h>
#include <unicode/plurrule.h>
#include <unicode/unistr.h>

#include <climits>
#include <map>
#include <memory>

#include "app/libs/orvane_core/services/service_orvane_build_config.h"
#include "app/libs/orvane_core/services/service_orvane_design.h"
#include "app/libs/orvane_core/translate/translate.h"
#include "support/app/service_registry.h"

namespace {
struct Entry {
    const char* name;
    const char* text;
};
#define GS_TRANSLATE_ENTRY(name, text) Entry{#name, text},
constexpr Entry entries[] = {GS_APP_TRANSLATES(GS_TRANSLATE_ENTRY)};
#undef GS_TRANSLATE_ENTRY

// The key must be a declared enumerator, as its number is used directly as the index.
const Entry& entryOf(AppTranslates key) {
    return entries[static_cast<int>(key)];
}
}  // namespace

// Built once, on the first call; later calls share the same array.
const std::array<AppTranslates, AppTranslatesKeys::count>& AppTranslatesKeys::all() {
    static const auto keys = [] {
        std::array<AppTranslates, count> a{};
        for (int i = 0; i < count; ++i) a[i] = static_cast<AppTranslates>(i);
        return a;
    }();
    return keys;
}

QString keyName(AppTranslates key) {
    return QString::fromUtf8(entryOf(key).name);
}
QString defaultText(AppTranslates key) {
    return QString::fromUtf8(entryOf(key).text);
}

bool keyFromName(const QString& name, AppTranslates* key) {
    for (int i = 0; i < AppTranslatesKeys::count; ++i) {
        if (name == QLatin1String(entries[i].name)) {
            *key = static_cast<AppTranslates>(i);
            return true;
        }
    }
    return false;
}

QString textLanguage() {
    return sl<Translate>()->language;
}

QString toString(AppTranslates key) {
    const QString name = keyName(key);
    auto& r = ServiceRegistry::instance();
    const auto service = r.get<ServiceOrvaneBuildConfig>();
    if (service->hasBuildConfig()) {
        const auto candidate = service->getBuildConfig().getTranslate(name, textLanguage());
        // An empty override counts as missing and falls through, while a translation found below
        // is returned even when it is empty.
        if (candidate && !candidate->isEmpty()) return *candidate;
    }
    if (auto t = r.get<Translate>()->getTranslate(name)) return *t;
    return defaultText(key);
}

QString toUpperCaseIfDefault(AppTranslates key) {
    return UpperCaseExtension::toUpperCaseIfDefault(toString(key));
}

QString UpperCaseExtension::toUpperCaseIfDefault(const QString& text) {
    auto& r = ServiceRegistry::instance();
    const bool caps = r.get<ServiceOrvaneDesign>()->designConfig().isDefaultUpperCase();
    return caps ? text.toUpper() : text;
}

QString plural(long long count, const QString& zero, const QString& one, const QString& two,
               const QString& few, const QString& many, const QString& other) {
    if (count == 0) return zero;
    if (count == 1) return one;
    if (count == 2) return two;
    // One rule set per language, made on first use (ICU's CLDR data).
    static std::map<QString, std::unique_ptr<icu::PluralRules>> cache;
    const QString language = textLanguage();
    auto found = cache.find(language);
    if (found == cache.end()) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::PluralRules> made(
            icu::PluralRules::forLocale(icu::Locale(language.toLatin1().constData()), status));
        // A language for which ICU fails to make rules is stored as null, so it is not tried again
        // and its counts get the `other` form.
        found = cache.emplace(language, U_SUCCESS(status) ? std::move(made) : nullptr).first;
    }
    const auto& rules = found->second;
    if (!rules) return other;
    std::string category;
    // select() takes an int32_t or a double, so a count beyond 32 bits, such as 3000000000, goes
    // through double.
    const bool fitsInt = count >= INT32_MIN && count <= INT32_MAX;
    (fitsInt ? rules->select(static_cast<int32_t>(count))
             : rules->select(static_cast<double>(count)))
        .toUTF8String(category);
    // By the Russian rules 21 is "one", 22 "few" and 25 "many"; a category not tested here ends in
    // `other`.
    if (category == "one") return one;
    if (category == "few") return few;
    if (category == "many") return many;
    return other;
}

QString pluralBonus(long long count) {
    // All six texts are looked up before plural picks one.
    return plural(count, toString(AppTranslates::pluralBonusZero),
                  toString(AppTranslates::pluralBonusOne), toString(AppTranslates::pluralBonusTwo),
                  toString(AppTranslates::pluralBonusFew), toString(AppTranslates::pluralBonusMany),
                  toString(AppTranslates::pluralBonusOther));
}
