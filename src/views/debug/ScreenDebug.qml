import QtQuick
import GuestScreen as GS

// The technician's debug screen: design preset and theme, a build configuration from another
// address, the layout overlay, slowed requests, the log file, and the pairing reset.
Rectangle {
    id: screen
    objectName: "ScreenDebug"
    color: debug.backgroundColor

    GS.ScreenDebugState {
        id: debug
        onConfigFieldsCleared: {
            urlField.text = "";
            secretField.text = "";
        }
    }

    Flickable {
        anchors.fill: parent
        contentWidth: width
        contentHeight: content.height + 48
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: content
            x: 24
            y: 24
            width: parent.width - 48
            spacing: 20

            Rectangle {
                objectName: "ScreenDebug_back"
                width: 48
                height: 48
                radius: 24
                color: debug.chipColor

                Text {
                    anchors.centerIn: parent
                    text: "←"
                    color: debug.textColor
                    font.family: "Roboto"
                    font.pixelSize: 28
                }
                TapHandler {
                    onTapped: GS.Shell.pop()
                }
            }

            Row {
                spacing: 12

                GS.ScreenDebugButton {
                    objectName: "ScreenDebug_logs"
                    label: "Логи"
                    accentColor: debug.accentColor
                    textColor: debug.textColor
                    onTapped: GS.Shell.push("ScreenLogs")
                }
                GS.ScreenDebugButton {
                    objectName: "ScreenDebug_data"
                    label: "Данные"
                    accentColor: debug.accentColor
                    textColor: debug.textColor
                    onTapped: GS.Shell.push("ScreenDebugData")
                }
            }

            // How the link to the broker and the back end is doing, for the technician.
            GS.WidgetLinkHealth {
                objectName: "linkHealthSlot"
                width: content.width
            }

            GS.ScreenDebugSection {
                objectName: "ScreenDebug_config"
                width: content.width
                title: "Конфиг"
                textColor: debug.textColor
                bandColor: debug.bandColor

                Text {
                    objectName: "ScreenDebug_currentPreset"
                    text: "Current preset: " + debug.currentPreset
                    color: debug.textColor
                    font.family: "Roboto"
                    font.pixelSize: 18
                }
                Row {
                    spacing: 8
                    // qmllint disable
                    // Qt 6.4 flags the ids a delegate reads as unqualified unless the file
                    // binds its components.
                    Repeater {
                        model: debug.presetChips
                        delegate: GS.ScreenDebugButton {
                            required property string modelData
                            objectName: "ScreenDebug_preset_" + modelData
                            label: modelData
                            accentColor: debug.presetChoice === modelData ? debug.accentColor : debug.chipColor
                            textColor: debug.textColor
                            onTapped: debug.choosePreset(modelData)
                        }
                    }
                    // qmllint enable
                }
                Text {
                    objectName: "ScreenDebug_currentTheme"
                    text: "Current theme: " + debug.currentTheme
                    color: debug.textColor
                    font.family: "Roboto"
                    font.pixelSize: 18
                }
                Row {
                    spacing: 8
                    // qmllint disable
                    // Qt 6.4 flags the ids a delegate reads as unqualified unless the file
                    // binds its components.
                    Repeater {
                        model: debug.themeChips
                        delegate: GS.ScreenDebugButton {
                            required property string modelData
                            objectName: "ScreenDebug_theme_" + modelData
                            label: modelData
                            accentColor: debug.themeChoice === modelData ? debug.accentColor : debug.chipColor
                            textColor: debug.textColor
                            onTapped: debug.chooseTheme(modelData)
                        }
                    }
                    // qmllint enable
                }
                GS.ScreenDebugSwitch {
                    objectName: "ScreenDebug_useDefaultConfig"
                    label: "Использовать стандартный конфиг"
                    checked: debug.useDefaultConfig
                    textColor: debug.textColor
                    accentColor: debug.accentColor
                    offColor: debug.chipColor
                    onToggled: value => debug.setUseDefaultConfig(value)
                }
                Column {
                    objectName: "ScreenDebug_configSource"
                    visible: !debug.useDefaultConfig
                    width: parent.width
                    spacing: 12

                    GS.ScreenDebugField {
                        id: urlField
                        objectName: "ScreenDebug_url"
                        label: "Url"
                        maximumLines: 5
                        text: debug.storedConfigUrl
                        // qmllint disable
                        // The Qt namespace's description ships apart on Debian's Qt 6.4.
                        inputMethodHints: Qt.ImhUrlCharactersOnly
                        // qmllint enable
                        textColor: debug.textColor
                        accentColor: debug.accentColor
                    }
                    GS.ScreenDebugField {
                        id: secretField
                        objectName: "ScreenDebug_secret"
                        label: "Secret"
                        // Left empty, the key on file is used, for its own host only. The
                        // access key is never shown in the clear.
                        echoMode: TextInput.Password
                        // qmllint disable
                        // The Qt namespace's description ships apart on Debian's Qt 6.4.
                        inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                        // qmllint enable
                        textColor: debug.textColor
                        accentColor: debug.accentColor
                    }
                    GS.ScreenDebugButton {
                        objectName: "ScreenDebug_loadConfig"
                        label: "Загрузить конфиг"
                        textOnly: true
                        accentColor: debug.accentColor
                        onTapped: debug.loadConfig(urlField.text, secretField.text)
                    }
                    GS.ScreenDebugButton {
                        objectName: "ScreenDebug_builtInConfig"
                        visible: debug.canUseBuiltInConfig
                        label: "Использовать встроенный конфиг"
                        textOnly: true
                        accentColor: debug.accentColor
                        onTapped: debug.useBuiltInConfig()
                    }
                }
            }

            GS.ScreenDebugSection {
                objectName: "ScreenDebug_figma"
                width: content.width
                title: "Figma"
                textColor: debug.textColor
                bandColor: debug.bandColor

                GS.WidgetDebugFigma {
                    width: parent.width
                    textColor: debug.textColor
                    accentColor: debug.accentColor
                    offColor: debug.chipColor
                }
            }

            GS.ScreenDebugSection {
                objectName: "ScreenDebug_slow"
                width: content.width
                title: "Замедление запросов"
                textColor: debug.textColor
                bandColor: debug.bandColor

                GS.ScreenDebugSwitch {
                    objectName: "ScreenDebug_slowRequests"
                    label: "Замедлять запросы"
                    checked: debug.slowRequests
                    textColor: debug.textColor
                    accentColor: debug.accentColor
                    offColor: debug.chipColor
                    onToggled: value => debug.setSlowRequests(value)
                }
                GS.ScreenDebugField {
                    objectName: "ScreenDebug_slowUrl"
                    label: "url или его часть"
                    text: debug.slowRequestsUrl
                    // qmllint disable
                    // The Qt namespace's description ships apart on Debian's Qt 6.4.
                    inputMethodHints: Qt.ImhUrlCharactersOnly
                    // qmllint enable
                    textColor: debug.textColor
                    accentColor: debug.accentColor
                    onEdited: value => debug.setSlowRequestsUrl(value)
                }
                GS.ScreenDebugField {
                    objectName: "ScreenDebug_slowMs"
                    label: "Миллисекунды (1сек = 1000мс)"
                    text: debug.slowRequestsMs
                    // qmllint disable
                    // The Qt namespace's description ships apart on Debian's Qt 6.4.
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    // qmllint enable
                    textColor: debug.textColor
                    accentColor: debug.accentColor
                    onEdited: value => debug.setSlowRequestsMs(value)
                }
            }

            GS.ScreenDebugSection {
                objectName: "ScreenDebug_misc"
                width: content.width
                title: "Разное"
                textColor: debug.textColor
                bandColor: debug.bandColor

                GS.ScreenDebugSwitch {
                    objectName: "ScreenDebug_logFile"
                    label: "Сохранять логи в файл"
                    checked: debug.savedLogsInFile
                    textColor: debug.textColor
                    accentColor: debug.accentColor
                    offColor: debug.chipColor
                    onToggled: debug.switchSavedLogsInFile()
                }
                GS.ScreenDebugButton {
                    objectName: "ScreenDebug_reset"
                    label: "Сбросить"
                    textOnly: true
                    accentColor: debug.accentColor
                    onTapped: debug.resetApp()
                }
            }
        }
    }
}
