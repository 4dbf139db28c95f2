/*
 * Keeps the display texts in one X-macro list and derives the rest from it. GS_APP_TRANSLATES
 * applies the macro passed as X to each name and default, so the enum, the key count and the table
 * behind keyName and defaultText stay in step. Callers pass a key to toString for the current
 * text, or use keyFromName to get from a name back to its key. A new text needs one new X line,
 * with a backslash on each line but the last.
 */
#pragma once

#include <QString>
#include <array>

// Every text the display shows, addressed by key, with its built-in Russian default.
#define GS_APP_TRANSLATES(X)                                                       \
    X(errorUnknown, "Что-то пошло не так")                                         \
    X(errorConnection, "Не удалось подключиться к интернету")                      \
    X(alertAccept, "Понятно")                                                      \
    X(alertRepeat, "Повторить")                                                    \
    X(alertError, "Ошибка")                                                        \
    X(authErrorTitle, "Не удалось войти в аккаунт")                                \
    X(buttonCancel, "Отмена")                                                      \
    X(dialogConnectTitle, "Подключить\u2028терминал")                              \
    X(dialogConnectMessage, "Введите код, либо воспользуйтесь\nсканером QR–кода")  \
    X(dialogConnectFieldHint, "Код")                                               \
    X(dialogConnectButton, "Принять")                                              \
    X(dialogConnectErrorCode, "Неверный код")                                      \
    X(profileGreeting, "Привет,")                                                  \
    X(connectConfirmTitle, "Подключение")                                          \
    X(connectConfirmMessage, "Вы хотите подключить терминал в\u00A0ресторане %s?") \
    X(connectConfirmAccept, "Да, подключить")                                      \
    X(disconnectTitle, "Подключение")                                              \
    X(disconnectMessage, "Вы хотите отключить терминал в ресторане %s")            \
    X(disconnectAccept, "Да, отключить")                                           \
    X(connectSuccessTitle, "Вы подключены\nк\u00A0терминалу")                      \
    X(connectSuccessMessage, "Терминал №%s\u2028в ресторане %s")                   \
    X(connectSuccessAction, "Отвязать терминал")                                   \
    X(settingsPinTitle, "Введите пинкод")                                          \
    X(settingsPinAction, "Принять")                                                \
    X(settingsPinErrorCode, "Неверный код")                                        \
    X(orderTitle, "Заказ")                                                         \
    X(orderPromotions, "Акций сработало")                                          \
    X(orderFutureBonuses, "Начислится баллов")                                     \
    X(orderFutureBonusesAnonym, "Вы могли бы накопить")                            \
    X(orderModifiersTitle, "Добавки")                                              \
    X(orderSummaryName, "Сумма заказа")                                            \
    X(orderSummaryDiscount, "Скидка по акциям")                                    \
    X(orderSummaryPoints, "Спишется баллов")                                       \
    X(orderSummaryTotal, "Итого")                                                  \
    X(pluralBonusZero, "Баллов")                                                   \
    X(pluralBonusOne, "Балл")                                                      \
    X(pluralBonusTwo, "Балла")                                                     \
    X(pluralBonusFew, "Балла")                                                     \
    X(pluralBonusMany, "Баллов")                                                   \
    X(pluralBonusOther, "Баллов")                                                  \
    X(recommendationsTitle, "Рекомендуем\nпопробовать")                            \
    X(dialogPaymentTitle, "Оплата заказа")                                         \
    X(dialogPaymentMessage, "Пожалуйста, оплатите заказ")                          \
    X(dialogPaymentSuccessTitle, "Заказ оплачен")                                  \
    X(dialogPaymentSuccessMessageAnonym, "Спасибо за заказ!")                      \
    X(dialogPaymentSuccessMessageClientName, "%s, вам начислено")

// Takes the name and drops the text; the enum needs only the identifiers.
#define GS_TRANSLATE_ENUM(name, text) name,
// Values run from 0 in list order and double as row numbers in the table of names and defaults.
// Inserting or moving a line renumbers the keys after it, so the name, not the number, is the
// lasting handle.
enum class AppTranslates { GS_APP_TRANSLATES(GS_TRANSLATE_ENUM) };
#undef GS_TRANSLATE_ENUM

namespace AppTranslatesKeys {
// Each list line contributes one "+1", so three lines would expand to 0 +1 +1 +1, which is 3.
#define GS_TRANSLATE_ONE(name, text) +1
// Has to be a compile-time constant, as it sizes the array that all() returns.
inline constexpr int count = 0 GS_APP_TRANSLATES(GS_TRANSLATE_ONE);
#undef GS_TRANSLATE_ONE
// Declaration order.
const std::array<AppTranslates, count>& all();
}  // namespace AppTranslatesKeys

// The identifier as written in the list: errorUnknown gives "errorUnknown". toString searches the
// configuration and the translation table by this name, so renaming a key cuts it off from entries
// stored under the old one.
QString keyName(AppTranslates key);
// The built-in text, without asking any service; placeholders such as %s stay in for the caller to
// fill.
QString defaultText(AppTranslates key);
// The language texts and plural rules follow: the translation table's ("ru" without one).
QString textLanguage();
// Build configuration override, then the translation table, then the default.
QString toString(AppTranslates key);
// The "default" in the name is the design's capitals setting, not the built-in text: overrides and
// translations are capitalised too.
QString toUpperCaseIfDefault(AppTranslates key);
// Matches the whole name, case included; for an unknown name it returns false and leaves *key as
// it was.
bool keyFromName(const QString& name, AppTranslates* key);

namespace UpperCaseExtension {
// Capitals unless the design configuration's "caps" says otherwise.
QString toUpperCaseIfDefault(const QString& text);
}  // namespace UpperCaseExtension

// 0, 1 and 2 exactly first, then the plural rule of the text language.
QString plural(long long count, const QString& zero, const QString& one, const QString& two,
               const QString& few, const QString& many, const QString& other);
// The bonus word for a count, without the number: by the Russian defaults 1 gives "Балл", 2
// "Балла", 5 "Баллов" and 21 "Балл" again.
QString pluralBonus(long long count);
