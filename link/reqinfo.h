#pragma once

#include <QList>
#include <QObject>

#include "link/cmdcode.h"
#include "link/uchar_buffer.h"

class QEventLoop;
class QTimer;

// One pending request of the engine: what to send or receive, how far it got,
// its per-packet timer and, when a caller waits for it, that caller's loop.
class ReqInfo : public QObject
{
    Q_OBJECT
public:
    explicit ReqInfo(QObject *parent = nullptr);

    QList<CmdCode> cmds;    // the first one goes out in every packet
    UCharBuffer sendPayload; // payload of a single-packet read
    UCharBuffer data;        // data to write, or the data read
    QEventLoop *loop = nullptr;
    QTimer *timer = nullptr;
    int timeout = 0;
    int totalWords = 1;
    int curWord = 0;
    CmdCode Cmd = 0;
    bool isWrite = false;
    bool multi = false;
    int retries = 0;
    // Words the last chunk asked for (reads: the largest chunk).
    int chunkWords = 0;
    // Whether the caller blocks until the request ends.
    bool waits = false;
    // Set once the request has ended: 1 completed, -1 failed.
    int outcome = 0;

signals:
    void reload();
};
