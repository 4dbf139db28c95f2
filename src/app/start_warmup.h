#pragma once

class QQmlEngine;

// What the first frame waits for, started while the stored credentials and the branding are
// still being read: the root view's QML compiles on the engine's type loader thread and the
// font database fills on a worker thread, so the root view finds both ready.
namespace StartWarmup {
void begin(QQmlEngine* engine);
}
