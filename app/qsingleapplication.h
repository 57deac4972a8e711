#pragma once

#include <QApplication>

class QLocalServer;

// The application object that also makes sure only one copy of the program
// runs: it asks a local socket named after the application whether a first
// instance answers, and becomes that first instance otherwise.
class QSingleApplication : public QApplication
{
    Q_OBJECT
public:
    QSingleApplication(int &argc, char **argv);

    bool isRunning() const { return running; }
    static QString instanceKey();

private slots:
    void newLocalConnection();

private:
    void listen(const QString &serverName);

    bool running = false;
    QLocalServer *localServer = nullptr;
};
