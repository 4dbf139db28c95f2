/*
 * Supplies QML text that becomes a window once a test places it inside a root object. The
 * fragments use GS, and two of them root, without declaring either, so the enclosing text must
 * provide that import and that id. Properties and functions at a fragment's top level become
 * members of the root object, which lets a test call failPending or openPicker and read runs or
 * answer.
 */
#pragma once

#include <QByteArray>

// QML bodies of the widget test windows (kept apart: moc cannot read multi-line raw strings).
inline const QByteArray promiseButton = R"(
    property int runs: 0
    property var pending: null
    function failPending() { pending.reject("сеть недоступна"); }
    GS.WidgetAppButton {
        objectName: "button"
        width: 300
        text: "Оплатить"
        tapAction: function () {
            root.runs += 1;
            return new Promise(function (resolve, reject) { root.pending = { reject: reject }; });
        }
    }
    GS.WidgetAppButton {
        objectName: "disabled"
        y: 100
        width: 300
        isEnabled: false
        text: "Недоступно"
        tapAction: function () { root.runs += 100; }
    }
)";

// Positions are fixed: the column spans x 40 to 400 and the dialog's box x 520 to 980, down to y
// 720. A smaller window would cut the picture.
inline const QByteArray kitQml = R"(
            Column {
                x: 40; y: 40; width: 360; spacing: 16
                GS.WidgetAppButton { width: parent.width; text: "Принять" }
                GS.WidgetAppButton { width: parent.width; text: "Недоступно"; isEnabled: false }
                GS.WidgetAppButtonSecondary { width: parent.width; text: "Отмена" }
                GS.WidgetAppField {
                    width: parent.width; hintText: "Код"; labelText: "Неверный код"
                    showLabel: true; isError: true
                }
                GS.WidgetAppField { width: parent.width; hintText: "Код"; text: "12345" }
                GS.WidgetAppDivider { width: parent.width; isStrong: true }
                Row {
                    spacing: 24
                    GS.WidgetAppProgressIndicator {}
                    GS.WidgetAppIcon { width: 32; source: "assets/icons/settings.32.svg" }
                    GS.WidgetShimmerPlaceholder { width: 120; height: 40 }
                }
            }
            Item {
                x: 520; y: 40; width: 460; height: 680
                GS.ProgressDialog {}
            }
        )";

// The picker button does not exist until openPicker hands its component to the dialog. Tapping it
// closes the dialog with a value, and the promise then stores that value in answer, which is
// undefined until then.
inline const QByteArray pickerQml = R"(
            property var answer
            Component {
                id: picker
                GS.WidgetAppButton {
                    objectName: "pick"
                    width: 240
                    text: "Выбрать"
                    tapAction: function () { GS.Dialogs.close("выбрано"); }
                }
            }
            function openPicker() {
                GS.Dialogs.open("picker", picker).then(function (v) { root.answer = v; });
            }
        )";

// Both scaffolds share size and colour, so a difference between them can come only from key,
// position or statusColor, which the second leaves unset.
inline const QByteArray scaffoldQml = R"(
            GS.WidgetAppScaffold {
                key: "ScreenLight"; width: 100; height: 100; color: "#202020"
                statusColor: "white"; styleSystemBars: true
            }
            GS.WidgetAppScaffold {
                key: "ScreenDark"; x: 100; width: 100; height: 100; color: "#202020"
                styleSystemBars: true
            }
        )";
