// Naming a channel in the window: in place on its strip, shown on the strip,
// the EQ panel's title and the curve buttons, in both languages, and kept
// for the next run. A session without a unit (model id 0) stands in.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTranslator>
#include <QTest>

#include "link/dspdevice.h"
#include "model/channelnames.h"
#include "model/datamanager.h"
#include "model/devmanager.h"
#include "model/outputchannel.h"
#include "panels/allchsettingwidget.h"
#include "panels/channelnamelabel.h"
#include "panels/chsettingwidget.h"
#include "panels/colorselectwidget.h"
#include "panels/eqsettingwidget.h"
#include "panels/eqtitle.h"

namespace {
constexpr int kTwelveOutEightIn = 5;
constexpr int kFlTw = 3;
}

class TestChannelNamesWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void renameOnTheStrip_data();
    void renameOnTheStrip();
    void escapeKeepsTheOldName();
    void defaultNameIsTranslated();

private:
    // Name label on strip ch of the all-channel panel; ch is a zero-based index, so nameOf(2) is
    // the strip shown as CH3.
    ChannelNameLabel *nameOf(int ch) const { return strips->strip(ch)->nameField(); }
    QString eqTitle() const;

    // Directory handed to QSettings as the user-scope path in initTestCase; it is removed when the
    // test object is destroyed.
    QTemporaryDir store;
    DevManager *registry = nullptr;
    DSPDevice *session = nullptr;
    DataManager *model = nullptr;
    QWidget *window = nullptr;
    AllCHSettingWidget *strips = nullptr;
    EqSettingWidget *eqPanel = nullptr;
    EqTitle *eqTitleLabel = nullptr;
    ColorSelectWidget *curves = nullptr;
};

void TestChannelNamesWindow::initTestCase()
{
    QVERIFY(store.isValid());
    // Set before any QSettings object is made, because QSettings applies a changed path only to
    // objects created after the call.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, store.path());
    // Registered so OutputChannel pointers can travel through QVariant and queued signals.
    qRegisterMetaType<OutputChannel *>();
    registry = new DevManager;
    registry->setFamily(kTwelveOutEightIn);
    session = new DSPDevice;
    model = new DataManager(session);
    // Channel index 2 is selected before the panels exist; the EQ title checked later reads CH3,
    // so titles count channels from one.
    model->selectChannel(model->channel(2));
    window = new QWidget;
    strips = new AllCHSettingWidget(window);
    eqPanel = new EqSettingWidget(window);
    eqTitleLabel = new EqTitle(window);
    eqPanel->move(0, 300);
    curves = new ColorSelectWidget(window);
    curves->move(300, 300);
    window->resize(1250, 750);
    window->show();
    // Waits for the window to be mapped, so the double clicks and key presses below reach visible
    // widgets.
    QVERIFY(QTest::qWaitForWindowExposed(window));
}

void TestChannelNamesWindow::cleanupTestCase()
{
    // Deleted in the reverse order of creation: the window with all its child panels, then the
    // model, the session it was built on, and the registry.
    delete window;
    delete model;
    delete session;
    delete registry;
}

// Runs before each test function and each data row: clears the own name of all twelve channels and
// puts channel 2 back to type FL TW, so every test starts with channel 2 showing FL TW.
void TestChannelNamesWindow::init()
{
    for (int ch = 0; ch < 12; ++ch)
        model->setChannelName(ch, QString());
    model->setSpeakerType(2, kFlTw);
}

QString TestChannelNamesWindow::eqTitle() const
{
    // The EQ title is read from the label's tooltip, which the tests expect to hold the full text,
    // such as CH3 · Door left (FL TW).
    return eqTitleLabel->toolTip();
}

void TestChannelNamesWindow::renameOnTheStrip_data()
{
    // Columns: the text typed over the selection, the name the channel then shows, and the EQ
    // title expected. A given name is followed by its type in brackets; an emptied name falls back
    // to the type name with no brackets.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    QTest::newRow("a name") << QStringLiteral("Door left") << QStringLiteral("Door left")
                            << QStringLiteral("CH3 \u00b7 Door left (FL TW)");
    QTest::newRow("emptied") << QString() << QStringLiteral("FL TW") << QStringLiteral("CH3 \u00b7 FL TW");
}

void TestChannelNamesWindow::renameOnTheStrip()
{
    QFETCH(QString, typed);
    QFETCH(QString, name);
    QFETCH(QString, title);
    // A known own name first, so the editor opens with Old selected and the typed text replaces
    // all of it.
    model->setChannelName(2, QStringLiteral("Old"));
    ChannelNameLabel *label = nameOf(2);
    QCOMPARE(label->name(), QStringLiteral("Old"));
    QTest::mouseDClick(label, Qt::LeftButton);
    QLineEdit *edit = label->editor();
    QVERIFY(edit->isVisible());
    QCOMPARE(edit->selectedText(), QStringLiteral("Old"));
    // For the emptied row, one Backspace deletes the selected Old and leaves the field empty.
    if (typed.isEmpty())
        QTest::keyClick(edit, Qt::Key_Backspace);
    else
        QTest::keyClicks(edit, typed);
    // Return commits the edit and hides the editor.
    QTest::keyClick(edit, Qt::Key_Return);
    QVERIFY(!edit->isVisible());
    // The keyboard stays on the name, not on whatever control comes next.
    QCOMPARE(label->window()->focusWidget(), label);

    QCOMPARE(model->channelName(2), name);
    QCOMPARE(label->name(), name);
    QCOMPARE(label->toolTip(), name);
    QCOMPARE(eqTitle(), title);
    // The curve button's tooltip is CH3, a space and the name, without the type.
    QCOMPARE(curves->button(2)->toolTip(), QStringLiteral("CH3 ") + name);
    // Kept for the next run (model id 0 until a unit is read).
    QCOMPARE(ChannelNames::stored(0, 2), typed);
    // Other channels keep theirs.
    QCOMPARE(nameOf(3)->name(), QStringLiteral("NOTUSED"));
}

void TestChannelNamesWindow::escapeKeepsTheOldName()
{
    ChannelNameLabel *label = nameOf(2);
    // Opened by a direct call rather than a double click.
    label->startEditing();
    QTest::keyClicks(label->editor(), QStringLiteral("Tweeter"));
    // Escape discards the typed Tweeter.
    QTest::keyClick(label->editor(), Qt::Key_Escape);
    QVERIFY(!label->editor()->isVisible());
    QCOMPARE(model->channelName(2), QStringLiteral("FL TW"));
    // Besides showing FL TW, the channel must have no own name, so the default was not saved as a
    // name either.
    QVERIFY(!model->hasOwnChannelName(2));
}

void TestChannelNamesWindow::defaultNameIsTranslated()
{
    // A channel without a name of its own carries its type's name in the
    // language shown; a given name stays as it was typed.
    model->setChannelName(4, QStringLiteral("Sub box"));
    QTranslator chinese;
    // Loaded from the application's resources; the test fails here if that file is not built in.
    QVERIFY(chinese.load(QStringLiteral(":/en2ch.qm")));
    // Installing a translator posts a LanguageChange event, so widgets retranslate only once the
    // event loop runs, hence the QTRY_COMPARE checks.
    QCoreApplication::installTranslator(&chinese);
    QTRY_COMPARE(nameOf(2)->name(), QString::fromUtf8("左前高音"));
    QCOMPARE(nameOf(4)->name(), QStringLiteral("Sub box"));
    // The label has already updated by the previous check, so the EQ title is compared once.
    QCOMPARE(eqTitle(), QString::fromUtf8("CH3 · 左前高音"));
    QTRY_COMPARE(curves->button(2)->toolTip(), QString::fromUtf8("CH3 左前高音"));
    // Removing the translator posts another change, and the default name goes back to FL TW.
    QCoreApplication::removeTranslator(&chinese);
    QTRY_COMPARE(nameOf(2)->name(), QStringLiteral("FL TW"));
}

QTEST_MAIN(TestChannelNamesWindow)
#include "tst_channelnames_window.moc"
