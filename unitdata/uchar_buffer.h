#pragma once

#include <QMetaType>
#include <QVector>

// Shared, copy-on-write bytes that cross threads in queued signals.
using UCharBuffer = QVector<unsigned char>;

Q_DECLARE_METATYPE(UCharBuffer)
