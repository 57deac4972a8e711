// "Config > Remote control…": switching the server on shows where to open
// the page, the pairing code and its QR code; "Forget paired devices"
// revokes the tokens; switching it off stops serving. Loopback only.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "panels/remotebox.h"
#include "remote/remoteapi.h"
#include "remote/remoteserver.h"
#include "support/unitfixture.h"

class TestRemoteWindow : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir settingsDir;

private slots:
    void initTestCase()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        RemoteControlBox::setServePort(0);
    }

    void switchesServingAndForgets()
    {
        UnitFixture fixture;
        RemoteControlBox box;
        QVERIFY(!box.serveCheck()->isChecked());
        QVERIFY(box.codeLabel()->text().isEmpty());
        QVERIFY(!box.serveCheck()->accessibleName().isEmpty());

        box.serveCheck()->setChecked(true);
        RemoteServer *server = RemoteControlBox::server();
        QVERIFY(server->isRunning());
        QVERIFY(!server->listensOnNetwork());
        QVERIFY(box.statusLabel()->text().contains(QStringLiteral("this computer only")));
        QVERIFY(box.statusLabel()->text().contains(QStringLiteral("http://127.0.0.1:%1/").arg(server->port())));
        const QString code = server->api()->pairing().code();
        QVERIFY(box.codeLabel()->text().contains(code));
        QVERIFY(!box.qrLabel()->pixmap().isNull());

        // A device pairs: the shown code is replaced; forgetting revokes it.
        QVERIFY(!box.forgetButton()->isEnabled());
        QByteArray token;
        QCOMPARE(server->api()->pairing().pair(code.toLatin1(), &token), RemotePairing::Result::Paired);
        emit server->api()->pairingChanged();
        QVERIFY(!box.codeLabel()->text().contains(code));
        QVERIFY(box.forgetButton()->isEnabled());
        QTest::mouseClick(box.forgetButton(), Qt::LeftButton);
        QVERIFY(!server->api()->pairing().isValid(token));

        box.serveCheck()->setChecked(false);
        QVERIFY(!server->isRunning());
        QVERIFY(box.statusLabel()->text().contains(QStringLiteral("off")));
    }
};

QTEST_MAIN(TestRemoteWindow)
#include "tst_remote_window.moc"
