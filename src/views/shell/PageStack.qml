import QtQuick

// The root navigation: pages stacked on each other, the top one shown. A page fades or slides
// in when pushed and out when popped; once the top page is in place the pages under it are
// hidden, so they cost no drawing.
Item {
    id: pageStack

    property int depth: 0
    // The pages, bottom first, and whether each slides.
    property var pages: []
    property var slides: []

    // Pushes the page of that file; `slide` slides it in from the right (and out again when
    // popped), else it fades. The first page is shown at once.
    function push(url: url, slide: bool): Item {
        entering.complete();
        leaving.complete();
        const component = Qt.createComponent(url);
        if (component.status !== Component.Ready) {
            console.warn("page " + url + " could not be made: " + component.errorString());
            return null;
        }
        const page = component.createObject(pageStack, {
            "width": Qt.binding(() => pageStack.width),
            "height": Qt.binding(() => pageStack.height)
        });
        if (page === null) {
            console.warn("page " + url + " could not be made");
            return null;
        }
        const first = pages.length === 0;
        pages.push(page);
        slides.push(slide);
        depth = pages.length;
        if (first)
            return page;
        entering.target = page;
        entering.property = slide ? "x" : "opacity";
        entering.from = slide ? pageStack.width : 0;
        entering.to = slide ? 0 : 1;
        entering.duration = slide ? 300 : 250;
        entering.easing.type = slide ? Easing.OutCubic : Easing.Linear;
        entering.restart();
        return page;
    }

    // Takes the top page away; the first page stays.
    function pop() {
        if (pages.length <= 1)
            return;
        entering.complete();
        leaving.complete();
        const page = pages.pop();
        const slide = slides.pop();
        depth = pages.length;
        pages[pages.length - 1].visible = true;
        leaving.target = page;
        leaving.property = slide ? "x" : "opacity";
        leaving.from = slide ? 0 : 1;
        leaving.to = slide ? pageStack.width : 0;
        leaving.duration = slide ? 300 : 250;
        leaving.easing.type = slide ? Easing.InCubic : Easing.Linear;
        leaving.restart();
    }

    NumberAnimation {
        id: entering
        onFinished: {
            for (let i = 0; i < pageStack.pages.length - 1; ++i)
                pageStack.pages[i].visible = false;
        }
    }

    NumberAnimation {
        id: leaving
        onFinished: {
            const page = leaving.target;
            leaving.target = null;
            if (page)
                page.destroy();
        }
    }
}
