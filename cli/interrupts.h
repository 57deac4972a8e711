#pragma once

#include <QObject>

class QSocketNotifier;

// Ctrl+C (SIGINT), a termination (SIGTERM) and a closed terminal (SIGHUP)
// turned into a Qt signal, for a command that must tidy up before it ends
// (a solo gives its mutes back). While caught, the signals no longer end
// the program at once; the handler only writes a byte to a socket the
// event loop watches.
class Interrupts : public QObject
{
    Q_OBJECT
public:
    explicit Interrupts(QObject *parent = nullptr);
    // Gives the signals back to their defaults.
    ~Interrupts() override;

    bool caught() const { return caughtSignal != 0; }
    // The exit status a shell gives a program ended by the signal (130 for Ctrl+C).
    int exitStatus() const { return 128 + caughtSignal; }

signals:
    void interrupted();

private:
    QSocketNotifier *notifier = nullptr;
    int caughtSignal = 0;
};
