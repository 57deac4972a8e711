// What every test program includes: QtTest brings the whole of QtCore.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
