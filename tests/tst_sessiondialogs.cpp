// The device session's notices reaching the real message box through the
// dialog implementation of its UI seam.
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "link/dspdevice.h"
#include "sim/virtualunit.h"
#include "widgets/dialog.h"
#include "app/dialogsessionui.h"
#include "widgets/msgbox.h"

class TestSessionDialogs : public QObject
{
    Q_OBJECT
private slots:
    void loadProgressClosesAndDisconnectionIsShown()
    {
        DialogSessionUi dialogs;
        SessionUi::setCurrent(&dialogs);
        VirtualUnit unit;
        unit.attach();
        DSPDevice device;
        QSignalSpy loaded(&device, &DSPDevice::dspParaLoaded);
        QVERIFY(loaded.wait(10000));

        // The last progress text is on screen and goes a second later.
        QPointer<MsgBox> box = MsgBox::shared();
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("Loading ... 100%"));
        QCOMPARE(messageDialog()->title(), QStringLiteral("Notice"));
        QVERIFY(box->isClosePending());
        QTRY_VERIFY_WITH_TIMEOUT(box.isNull(), 3000);

        unit.pullOut();
        QTRY_VERIFY(MsgBox::shared());
        QCOMPARE(MsgBox::shared()->text(), QStringLiteral("Device disconnected, waiting connect ..."));
        QVERIFY(MsgBox::shared()->okButtonWidget()->isVisible());

        // The unit coming back takes the notice away and loads again.
        unit.plugIn();
        QVERIFY(loaded.wait(10000));
        QCOMPARE(MsgBox::shared()->text(), QStringLiteral("Loading ... 100%"));
        QTRY_VERIFY_WITH_TIMEOUT(!MsgBox::shared(), 3000);
        SessionUi::setCurrent(nullptr);
    }
};

QTEST_MAIN(TestSessionDialogs)
#include "tst_sessiondialogs.moc"
