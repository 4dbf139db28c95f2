// The library's precompiled headers plus the test framework, shared by every test executable.
#pragma once

#include "precompiled.h"

#include <QSignalSpy>
#include <QtTest>
