import QtQuick
import GuestScreen as GS

// The debug screen's layout overlay section: the link to the frame and the overlay switch.
Column {
    id: section
    objectName: "WidgetDebugFigma"

    property color textColor: "white"
    property color accentColor: "red"
    property color offColor: "gray"

    spacing: 12

    GS.WidgetDebugFigmaState {
        id: figma
    }

    GS.ScreenDebugField {
        objectName: "WidgetDebugFigma_url"
        width: section.width
        label: "Ссылка на макет Figma (весь экран с рамкой)"
        maximumLines: 3
        text: figma.storedUrl
        // qmllint disable
        // The Qt namespace's description ships apart on Debian's Qt 6.4.
        inputMethodHints: Qt.ImhUrlCharactersOnly
        // qmllint enable
        textColor: section.textColor
        accentColor: section.accentColor
        onEdited: value => figma.setFigmaUrl(value)
    }
    GS.ScreenDebugSwitch {
        objectName: "WidgetDebugFigma_enabled"
        width: section.width
        label: "Накладывать макет"
        checked: figma.figmaEnabled
        textColor: section.textColor
        accentColor: section.accentColor
        offColor: section.offColor
        onToggled: value => figma.setFigmaEnabled(value)
    }
}
