#pragma once

#include <QApplication>

class QLocalServer;

// The application object that also makes sure only one copy of the program
// runs for each user: it asks the user's instance socket whether a first
// instance answers, and becomes that first instance otherwise. A second
// start tells the first one to come to the front and then ends, as
// single-instance programs do.
class QSingleApplication : public QApplication
{
    Q_OBJECT
public:
    QSingleApplication(int &argc, char **argv);

    bool isRunning() const { return running; }
    static QString instanceKey();
    // The instance socket of one user: named after the application in the
    // user's runtime folder when there is one, else in the shared temporary
    // folder with the user id in its name. Each user of a machine has a
    // socket of their own, so one user's copy never keeps another's from
    // listening; the same user always gets the same name.
    static QString serverName(const QString &runtimeDir, uint userId);
    // That of the user running this process; XDG_RUNTIME_DIR counts as the
    // runtime folder only when it is a folder of that user.
    static QString serverName();

    // What a second start sends the first one.
    static QByteArray raiseMessage() { return QByteArrayLiteral("raise\n"); }

signals:
    // Another start of the program asked for this one's window.
    void raiseRequested();

private slots:
    void newLocalConnection();

private:
    void listen(const QString &name);

    bool running = false;
    QLocalServer *localServer = nullptr;
};
