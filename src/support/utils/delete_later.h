#pragma once

#include <QObject>
#include <memory>

// Owns a QObject that may still be inside one of its own signals when its owner lets go: a
// network reply resumes an awaiting coroutine from finished(), and Qt goes on using the reply
// after that signal returns. Deleting it there frees memory Qt is about to read.
struct DeleteLater {
    void operator()(QObject* object) const {
        if (object) object->deleteLater();
    }
};

template <class T>
using LaterPtr = std::unique_ptr<T, DeleteLater>;
