import QtQuick

// The root navigation: pages stacked on each other, the top one shown. A page fades or slides
// in when pushed and out when popped; once the top page is in place the pages under it are
// hidden, so they cost no drawing.
Item {
    id: pageStack

    // The pages, bottom first, and whether each slides.
    property var pages: []
    property var slides: []

    // Pushes the page of that file; `slide` slides it in from the right (and out again when
    // popped), else it fades. The first page is shown at once.
    function push(url: url, slide: bool) {
        entering.complete();
        leaving.complete();
        const component = Qt.createComponent(url);
        if (component.status !== Component.Ready) {
            console.warn("page " + url + " could not be made: " + component.errorString());
            return;
        }
        const page = component.createObject(pageStack, {
            "width": Qt.binding(() => pageStack.width),
            "height": Qt.binding(() => pageStack.height)
        });
        if (page === null) {
            console.warn("page " + url + " could not be made");
            return;
        }
        const first = pages.length === 0;
        pages.push(page);
        slides.push(slide);
        if (!first)
            move(entering, page, slide, true);
    }

    // Takes the top page away; the first page stays.
    function pop() {
        if (pages.length <= 1)
            return;
        entering.complete();
        leaving.complete();
        const page = pages.pop();
        const slide = slides.pop();
        pages[pages.length - 1].visible = true;
        move(leaving, page, slide, false);
    }

    // Slides `page` in from the right edge or out to it, or fades it in or out.
    function move(animation: NumberAnimation, page: Item, slide: bool, comingIn: bool) {
        const shown = slide ? 0 : 1;
        const hidden = slide ? pageStack.width : 0;
        animation.target = page;
        animation.property = slide ? "x" : "opacity";
        animation.from = comingIn ? hidden : shown;
        animation.to = comingIn ? shown : hidden;
        animation.duration = slide ? 300 : 250;
        // qmllint disable
        // Qt 6.4: qmllint cannot resolve an animation's easing group.
        animation.easing.type = !slide ? Easing.Linear : comingIn ? Easing.OutCubic : Easing.InCubic;
        // qmllint enable
        animation.restart();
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
