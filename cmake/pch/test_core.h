// What every test program includes. QTest rather than the whole QtTest
// module, which would bring all of QtCore into every test file.
#include "core.h"
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
