#pragma once

#include "widgets/dialogcontent.h"

class QCheckBox;
class QLabel;
class QPushButton;
class RemoteApi;
class RemoteServer;

// "Config > Remote control…": switches the remote control's server on and
// off (on this computer only, or on its network too), and shows where to
// open the page and the pairing code, also as a QR code for a phone's
// camera. "Forget paired devices" revokes every token handed out. The
// server serves this session of the unit, so the phone and the window
// follow each other.
class RemoteControlBox : public DialogContent
{
    Q_OBJECT
public:
    explicit RemoteControlBox(QWidget *parent = nullptr);

    QSize designSize() const override;

    // The program's one server (and its API), made on first use.
    static RemoteServer *server();
    static void show();
    // The port it serves on (tests take any free one with 0).
    static void setServePort(quint16 port);

    QCheckBox *serveCheck() const { return serveBox; }
    QCheckBox *networkCheck() const { return networkBox; }
    QLabel *codeLabel() const { return code; }
    QLabel *statusLabel() const { return status; }
    QLabel *qrLabel() const { return qr; }
    QPushButton *forgetButton() const { return forget; }

private:
    void switchServing();
    void refresh();

    QCheckBox *serveBox = nullptr;
    QCheckBox *networkBox = nullptr;
    QLabel *status = nullptr;
    QLabel *code = nullptr;
    QLabel *qr = nullptr;
    QPushButton *forget = nullptr;
};
