/*
 * Builds the remote control dialog: one check box starts or stops a single RemoteServer shared by
 * the whole process, a second chooses local-only or network listening, and labels show the
 * addresses, the pairing code and a QR code. server() makes the server and its RemoteApi on first
 * use and keeps them in file-level globals, so every dialog opened shows the same state.
 * switchServing always stops the server before restarting it with the current choices, and refresh
 * reads the server's state back into the labels; pairing changes, Forget among them, also call
 * refresh.
 */
#include "panels/remotebox.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include <qrencode.h>

#include "link/dspdevice.h"
#include "model/datamanager.h"
#include "model/devmanager.h"
#include "remote/remoteapi.h"
#include "remote/remoteserver.h"
#include "widgets/dialog.h"

namespace {

// Made by the first server() call and kept from then on; setServePort changes only the port used
// by later starts.
RemoteServer *g_remoteServer = nullptr;
quint16 g_remotePort = RemoteServer::kDefaultPort;

// The text as a QR code, `scale` pixels a module, with the quiet zone.
QPixmap remoteQrCode(const QString &text, int scale)
{
    // Version 0 lets the library pick the smallest symbol that fits, at medium error correction in
    // 8-bit case-sensitive mode; a null result gives an empty pixmap.
    QRcode *code = QRcode_encodeString(text.toUtf8().constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    if (!code)
        return QPixmap();
    // Four light modules on each side: a 25-module code becomes a 33-pixel image, 132 pixels wide
    // at scale 4.
    const int quiet = 4;
    const int size = code->width + 2 * quiet;
    QImage image(size, size, QImage::Format_Mono);
    image.fill(1);
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            // Only the lowest bit of each byte marks a dark module; the library uses the other
            // bits for other information.
            if (code->data[y * code->width + x] & 1)
                image.setPixel(x + quiet, y + quiet, 0);
        }
    }
    QRcode_free(code);
    // An integer factor with the default fast transform keeps module edges sharp.
    return QPixmap::fromImage(image.scaled(size * scale, size * scale));
}

} // namespace

RemoteServer *RemoteControlBox::server()
{
    if (!g_remoteServer) {
        // The API is parented to the application and the server to the API, so both live as long
        // as the application object.
        auto *api = new RemoteApi(DataManager::instance(), DevManager::instance(), DSPDevice::instance(), qApp);
        g_remoteServer = new RemoteServer(api, api);
    }
    return g_remoteServer;
}

RemoteControlBox::RemoteControlBox(QWidget *parent)
    : DialogContent(parent)
{
    auto *box = new QVBoxLayout(this);
    serveBox = new QCheckBox(tr("Serve the remote control (phone page and HTTP API)"), this);
    serveBox->setAccessibleName(tr("Serve the remote control"));
    networkBox = new QCheckBox(tr("Also on this computer's network (Wi-Fi), not only on this computer"), this);
    networkBox->setAccessibleName(tr("Also on the network"));
    status = new QLabel(this);
    status->setWordWrap(true);
    status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    status->setAccessibleName(tr("Address"));
    code = new QLabel(this);
    code->setAccessibleName(tr("Pairing code"));
    QFont big = code->font();
    big.setPixelSize(28);
    big.setBold(true);
    code->setFont(big);
    qr = new QLabel(this);
    qr->setAccessibleName(tr("Address as a QR code"));
    forget = new QPushButton(tr("Forget paired devices"), this);
    forget->setAccessibleName(tr("Forget paired devices"));
    forget->setToolTip(tr("Every phone or script paired so far must pair again"));
    auto *close = new QPushButton(tr("Close"), this);
    close->setAccessibleName(tr("Close"));
    box->addWidget(serveBox);
    box->addWidget(networkBox);
    box->addWidget(status);
    box->addWidget(code);
    box->addWidget(qr, 0, Qt::AlignHCenter);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(forget);
    buttons->addStretch();
    buttons->addWidget(close);
    box->addLayout(buttons);

    RemoteServer *s = server();
    // The boxes take the server's state before their signals are connected, so opening the dialog
    // never restarts a running server.
    serveBox->setChecked(s->isRunning());
    networkBox->setChecked(s->listensOnNetwork());
    connect(serveBox, &QCheckBox::toggled, this, &RemoteControlBox::switchServing);
    // While serving, a network change restarts the server with the new choice; while off it only
    // redraws.
    connect(networkBox, &QCheckBox::toggled, this, [this] {
        if (serveBox->isChecked())
            switchServing();
        else
            refresh();
    });
    connect(forget, &QPushButton::clicked, this, [s] {
        s->api()->pairing().forgetAll();
        // Emitting pairingChanged makes every open dialog, this one included, refresh after the
        // tokens are dropped.
        emit s->api()->pairingChanged();
    });
    connect(s->api(), &RemoteApi::pairingChanged, this, &RemoteControlBox::refresh);
    connect(close, &QPushButton::clicked, this, [this] { emit closeRequest(0); });
    refresh();
}

QSize RemoteControlBox::designSize() const
{
    return QSize(620, 560);
}

void RemoteControlBox::switchServing()
{
    RemoteServer *s = server();
    // Stopping first lets one call cover turning off, turning on and switching interfaces.
    s->stop();
    if (serveBox->isChecked()) {
        QString problem;
        if (!s->start(g_remotePort, networkBox->isChecked(), &problem)) {
            // The box is unticked with signals blocked so the failure does not call switchServing
            // again; the error text stays until the next refresh.
            serveBox->blockSignals(true);
            serveBox->setChecked(false);
            serveBox->blockSignals(false);
            status->setText(tr("The remote control could not start: %1").arg(problem));
            code->clear();
            qr->clear();
            return;
        }
    }
    refresh();
}

void RemoteControlBox::refresh()
{
    RemoteServer *s = server();
    // Forget is enabled whenever at least one device is paired, whether or not the server runs.
    forget->setEnabled(s->api()->pairing().pairedCount() > 0);
    if (!s->isRunning()) {
        status->setText(tr("The remote control is off."));
        code->clear();
        qr->clear();
        return;
    }
    const QStringList addresses = s->addresses();
    QString text = s->listensOnNetwork()
                       ? tr("Listening on this computer's network too: anyone on it can open the page, but only paired "
                            "devices can read or change the settings.")
                       : tr("Listening on this computer only.");
    text += QLatin1Char('\n') + tr("Open: %1").arg(addresses.join(QStringLiteral("  ")));
    status->setText(text);
    code->setText(tr("Pairing code: %1").arg(s->api()->pairing().code()));
    // The QR code carries the last address in the list.
    qr->setPixmap(remoteQrCode(addresses.last(), 4));
}

void RemoteControlBox::setServePort(quint16 port)
{
    g_remotePort = port;
}

void RemoteControlBox::show()
{
    auto *box = new RemoteControlBox;
    Dialog dialog(box, tr("Remote control"));
    // The dialog lives on the stack, so it must not delete itself on close; exec blocks until it
    // closes.
    dialog.setAttribute(Qt::WA_DeleteOnClose, false);
    dialog.exec();
}
