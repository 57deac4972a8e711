#pragma once

#include <QObject>

// Runs in a second copy of the program: tells the user that the program is
// already open, then ends this copy.
class DelayCloser : public QObject
{
    Q_OBJECT
public:
    DelayCloser();

private slots:
    void check();
};
