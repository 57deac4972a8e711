// The speaker-type combo box and menu, and the crossover type and slope
// lists: which write each choice makes, and that it reaches the parameter
// model.
#include <QAbstractItemView>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QTranslator>

#include "link/dspdevice.h"
#include "model/datamanager.h"
#include "model/devmanager.h"
#include "model/outputchannel.h"
#include "panels/choicewriter.h"
#include "panels/chntypecfgmenu.h"
#include "widgets/combobox.h"
#include "panels/menu.h"

namespace {
// One call made to the installed writer: which operation, its target, the value and the extra
// argument, kept in call order.
struct Write
{
    QString operation;
    int target; // channel for a speaker type, band otherwise
    double value;
    // Third argument of setSpeakerType; zero for the band writes.
    int aux;
};

// Writer installed in init: each call it receives is appended to writes, so a test can check how
// many writes a choice made and with what.
class Recorder : public ChoiceWriter
{
public:
    QList<Write> writes;
    void setSpeakerType(int channel, int type, int aux) override
    {
        writes.append({QStringLiteral("type"), channel, double(type), aux});
    }
    // Band Q writes carry no third argument, so aux is recorded as 0.
    void setBandQ(int band, double q) override { writes.append({QStringLiteral("q"), band, q, 0}); }
    void setBandEnable(int band, double value) override
    {
        writes.append({QStringLiteral("enable"), band, value, 0});
    }
};

constexpr int kChannel = 2;
// Band numbers that the high-pass and low-pass choices write to, as the recorded targets in
// filterLists show.
constexpr int kHighPass = 31;
constexpr int kLowPass = 32;
constexpr int kStartType = 3; // "FL TW"

// Collects the speaker-type menus that are still top-level widgets. A closed menu leaves this list
// only after its deferred delete runs, so callers flush deletes first.
QList<ChnTypeCfgMenu *> openMenus()
{
    QList<ChnTypeCfgMenu *> menus;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *menu = qobject_cast<ChnTypeCfgMenu *>(w))
            menus << menu;
    return menus;
}

// The speaker-type menu a bound combo box has open, if any.
ChnTypeCfgMenu *typeMenuOf(const ComboBox *box)
{
    return qobject_cast<ChnTypeCfgMenu *>(box->openMenu());
}

void flushDeletes()
{
    // Runs pending deleteLater calls now. Menus with WA_DeleteOnClose are deleted this way, which
    // would otherwise happen only when control returns to the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Returns the first action whose displayed text matches, or null. The match depends on the current
// language.
QAction *actionNamed(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

void clickRow(Menu *menu, int row)
{
    // Clicks the centre of the row's rectangle in viewport coordinates, because the list takes its
    // mouse events there.
    const QRect rect = menu->visualItemRect(menu->item(row));
    QTest::mouseClick(menu->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
}
}

class TestChoiceControls : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void typeMenuOrder();
    void typeMenuWrites_data();
    void typeMenuWrites();
    void typeMenuFollowsLanguage();
    void secondPopupDoesNothing();
    void plainComboBoxOpensItsList();

    void filterLists_data();
    void filterLists();
    void listSizesAndEntries_data();
    void listSizesAndEntries();
    void focusLossHidesWithoutChoice();
    void keysPickTheHighlightedEntry_data();
    void keysPickTheHighlightedEntry();
    void noModelStillClosesAndLabels();
    void choicesReachTheModel();

private:
    Recorder recorder;
    DevManager *registry = nullptr;
    DSPDevice *session = nullptr;
    DataManager *model = nullptr;
};

void TestChoiceControls::init()
{
    // Fresh registry, session and model for each test function and data row, with channel 2
    // selected and the recorder emptied and installed.
    registry = new DevManager;
    session = new DSPDevice;
    model = new DataManager(session);
    model->selectChannel(model->channel(kChannel));
    recorder.writes.clear();
    ChoiceWriter::install(&recorder);
}

void TestChoiceControls::cleanup()
{
    // The writer is uninstalled before anything is deleted. Menus a test left open are deleted
    // directly rather than by a flush.
    ChoiceWriter::install(nullptr);
    for (ChnTypeCfgMenu *menu : openMenus())
        delete menu;
    delete model;
    delete session;
    delete registry;
    // Deleting a null model does nothing, which covers noModelStillClosesAndLabels deleting the
    // model itself.
    model = nullptr;
}

void TestChoiceControls::typeMenuOrder()
{
    // Built on the stack and never shown, so its delete-on-close never fires.
    ChnTypeCfgMenu menu(model->channel(kChannel));
    QStringList names;
    QList<int> types;
    for (QAction *action : menu.actions()) {
        names << action->text();
        types << menu.typeOf(action);
    }
    QCOMPARE(names, QStringList({"NOTUSED", "FL FULL", "FR FULL", "FL TW", "FR TW", "FL MR", "FR MR", "FL WF",
                                 "FR WF", "F CENTER HIGH", "F CENTER FULL", "RL TW", "RR TW", "RL MR", "RR MR",
                                 "RL WF", "RR WF", "SUB1", "SUB2"}));
    // Types follow the display order except the two centre entries: F CENTER HIGH at position 9
    // carries type 10, and F CENTER FULL at position 10 carries 9. Every other entry's type equals
    // its position.
    QCOMPARE(types, QList<int>({0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 9, 11, 12, 13, 14, 15, 16, 17, 18}));
    // A closed menu deletes itself, which is why later tests check openMenus and typeMenuOf only
    // after flushing deletes.
    QVERIFY(menu.testAttribute(Qt::WA_DeleteOnClose));
}

void TestChoiceControls::typeMenuWrites_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("type");

    // The rows cover both swapped centre entries, the first entry with type 0, the last with type
    // 18, and one from the middle.
    QTest::newRow("F CENTER HIGH is 10") << QStringLiteral("F CENTER HIGH") << 10;
    QTest::newRow("F CENTER FULL is 9") << QStringLiteral("F CENTER FULL") << 9;
    QTest::newRow("NOTUSED") << QStringLiteral("NOTUSED") << 0;
    QTest::newRow("FL WF") << QStringLiteral("FL WF") << 7;
    QTest::newRow("SUB2, the last") << QStringLiteral("SUB2") << 18;
}

void TestChoiceControls::typeMenuWrites()
{
    QFETCH(QString, entry);
    QFETCH(int, type);

    QWidget strip;
    auto *box = new ComboBox(&strip);
    box->addItem(QStringLiteral("FL TW"));
    // With a menu maker set, showPopup opens a speaker-type menu instead of the box's own list, as
    // the next checks show.
    box->setMenuMaker(ChnTypeCfgMenu::maker(model->channel(kChannel)));
    strip.resize(120, 40);
    strip.show();
    QVERIFY(QTest::qWaitForWindowExposed(&strip));

    box->showPopup();
    ChnTypeCfgMenu *menu = typeMenuOf(box);
    QVERIFY(menu);
    QVERIFY(!box->view()->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    // The menu opens one pixel below the box's lower edge, in global coordinates: for a box of
    // height h, at its global origin plus (0, h + 1).
    QCOMPARE(menu->pos(), box->mapToGlobal(QPoint(0, box->height() + 1)));
    QAction *action = actionNamed(menu, entry);
    QVERIFY(action);
    // Clicks the centre of the entry's geometry, in menu coordinates.
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());

    // Exactly one write: the chosen entry's type number for channel 2, with aux zero.
    QCOMPARE(recorder.writes.size(), 1);
    const Write write = recorder.writes.first();
    QCOMPARE(write.operation, QStringLiteral("type"));
    QCOMPARE(write.target, kChannel);
    QCOMPARE(write.value, double(type));
    QCOMPARE(write.aux, 0);
    // The menu deleted itself on close; after the flush no type menu remains and the box reports
    // none.
    flushDeletes();
    QVERIFY(openMenus().isEmpty());
    QCOMPARE(typeMenuOf(box), nullptr);
    // The strip changes the box's item when the model reports the type.
    QCOMPARE(box->count(), 1);
}

void TestChoiceControls::typeMenuFollowsLanguage()
{
    QTranslator chinese;
    QVERIFY(chinese.load(QStringLiteral(":/en2ch.qm")));
    ChnTypeCfgMenu menu(model->channel(kChannel));
    QCoreApplication::installTranslator(&chinese);
    // The translator change arrives as a posted event; sending posted events now makes the menu
    // retranslate before the checks.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(menu.actions().at(0)->text(), QString::fromUtf8("空"));
    // Position 10 is F CENTER FULL in English.
    QCOMPARE(menu.actions().at(10)->text(), QString::fromUtf8("中置全频"));
    QCoreApplication::removeTranslator(&chinese);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(menu.actions().at(0)->text(), QStringLiteral("NOTUSED"));
    // The entry keeps its number whatever it reads.
    QCOMPARE(menu.typeOf(menu.actions().at(10)), 9);
}

void TestChoiceControls::secondPopupDoesNothing()
{
    ComboBox box;
    box.setMenuMaker(ChnTypeCfgMenu::maker(model->channel(kChannel)));
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.showPopup();
    ChnTypeCfgMenu *first = typeMenuOf(&box);
    QVERIFY(first);
    // A second showPopup while the menu is open keeps the same menu and opens no other.
    box.showPopup();
    QCOMPARE(typeMenuOf(&box), first);
    QCOMPARE(openMenus().size(), 1);

    // Closed without a choice, the menu goes and the next click opens anew.
    QTest::keyClick(first, Qt::Key_Escape);
    flushDeletes();
    QVERIFY(openMenus().isEmpty());
    QCOMPARE(typeMenuOf(&box), nullptr);
    QVERIFY(recorder.writes.isEmpty());
    // After the close, the next showPopup builds a new menu.
    box.showPopup();
    QVERIFY(typeMenuOf(&box));
    QCOMPARE(openMenus().size(), 1);
}

void TestChoiceControls::plainComboBoxOpensItsList()
{
    ComboBox box;
    box.addItems({QStringLiteral("M1"), QStringLiteral("M2"), QStringLiteral("M3")});
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // Without a menu maker, showPopup shows the combo box's ordinary list, opens no type menu and
    // writes nothing.
    box.showPopup();
    QVERIFY(box.view()->isVisible());
    QVERIFY(openMenus().isEmpty());
    box.hidePopup();
    QVERIFY(!box.view()->isVisible());
    QVERIFY(recorder.writes.isEmpty());
}

void TestChoiceControls::filterLists_data()
{
    // kind selects the list (0 low-pass type, 1 high-pass type, 2 low-pass slope, 3 high-pass
    // slope, as the row names show); row is the clicked entry and text its label, followed by the
    // expected operation, band and value.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("band");
    QTest::addColumn<double>("value");

    // Filter types travel as Q values in single precision.
    QTest::newRow("high-pass LINKWITZ") << 1 << 2 << QStringLiteral("LINKWITZ") << QStringLiteral("q") << kHighPass << double(0.7331068f);
    QTest::newRow("high-pass BESSEL") << 1 << 1 << QStringLiteral("BESSEL") << QStringLiteral("q") << kHighPass << double(0.7201068f);
    QTest::newRow("low-pass BUTTER_W") << 0 << 0 << QStringLiteral("BUTTER_W") << QStringLiteral("q") << kLowPass << double(0.70710677f);
    QTest::newRow("low-pass LINKWITZ") << 0 << 2 << QStringLiteral("LINKWITZ") << QStringLiteral("q") << kLowPass << double(0.7331068f);
    // Slope entries write their row number as the enable value: row 4, 24dB, writes 4.0; row 0,
    // OFF, writes 0.0; row 8, 48dB, writes 8.0.
    QTest::newRow("low-pass 24dB") << 2 << 4 << QStringLiteral("24dB") << QStringLiteral("enable") << kLowPass << 4.0;
    QTest::newRow("low-pass OFF") << 2 << 0 << QStringLiteral("OFF") << QStringLiteral("enable") << kLowPass << 0.0;
    QTest::newRow("high-pass 6dB") << 3 << 1 << QStringLiteral("6dB") << QStringLiteral("enable") << kHighPass << 1.0;
    QTest::newRow("high-pass 48dB") << 3 << 8 << QStringLiteral("48dB") << QStringLiteral("enable") << kHighPass << 8.0;
}

void TestChoiceControls::filterLists()
{
    QFETCH(int, kind);
    QFETCH(int, row);
    QFETCH(QString, text);
    QFETCH(QString, operation);
    QFETCH(int, band);
    QFETCH(double, value);

    QToolButton button;
    // The text is set beforehand so the click can be seen to replace it with the entry's label.
    button.setText(QStringLiteral("before"));
    // The button passed here is the one whose text the choice updates, as checked at the end.
    Menu menu(kind, &button);
    // A new list starts hidden and appears only on show().
    QVERIFY(menu.isHidden());
    menu.show();
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    QCOMPARE(menu.item(row)->text(), text);
    clickRow(&menu, row);

    QCOMPARE(recorder.writes.size(), 1);
    const Write write = recorder.writes.first();
    QCOMPARE(write.operation, operation);
    QCOMPARE(write.target, band);
    // Compared in single precision, because the list's Q values are floats.
    QCOMPARE(float(write.value), float(value));
    // The click both writes and hides the list.
    QVERIFY(menu.isHidden());
    QCOMPARE(button.text(), text);
}

void TestChoiceControls::listSizesAndEntries_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("entries");

    // Type lists are wide and short, slope lists narrow and tall. An unknown kind gets the slope
    // size with no entries.
    QTest::newRow("low-pass type") << 0 << QSize(100, 60) << 3;
    QTest::newRow("high-pass type") << 1 << QSize(100, 60) << 3;
    QTest::newRow("low-pass slope") << 2 << QSize(60, 120) << 9;
    QTest::newRow("high-pass slope") << 3 << QSize(60, 120) << 9;
    QTest::newRow("unknown kind") << 7 << QSize(60, 120) << 0;
}

void TestChoiceControls::listSizesAndEntries()
{
    QFETCH(int, kind);
    QFETCH(QSize, size);
    QFETCH(int, entries);

    Menu menu(kind, nullptr);
    QCOMPARE(menu.size(), size);
    QCOMPARE(menu.minimumSize(), size);
    QCOMPARE(menu.count(), entries);
    QVERIFY(menu.windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(menu.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(menu.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // The size is fixed: a resize to 300 by 300 leaves the expected size in place.
    menu.resize(300, 300);
    QCOMPARE(menu.size(), size);

    // The scroll bars are off, so every entry must be whole in view.
    menu.show();
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    for (int row = 0; row < menu.count(); ++row) {
        const QRect rect = menu.visualItemRect(menu.item(row));
        // The row's text names the failing entry in the message.
        QVERIFY2(menu.viewport()->rect().contains(rect), qPrintable(menu.item(row)->text()));
    }
}

void TestChoiceControls::focusLossHidesWithoutChoice()
{
    QToolButton button;
    button.setText(QStringLiteral("12dB"));
    Menu menu(Menu::LowPassSlope, &button);
    QWidget elsewhere;
    elsewhere.setFocusPolicy(Qt::StrongFocus);
    elsewhere.resize(50, 50);
    elsewhere.show();
    QVERIFY(QTest::qWaitForWindowExposed(&elsewhere));

    menu.show();
    // Waits until the list is the active window, so it holds focus before focus moves away.
    QVERIFY(QTest::qWaitForWindowActive(&menu));
    QVERIFY(menu.hasFocus());
    // Activating another window takes focus from the list, which then hides itself; this happens
    // asynchronously, hence QTRY_VERIFY.
    elsewhere.activateWindow();
    elsewhere.setFocus();
    QTRY_VERIFY(menu.isHidden());
    // Hiding this way picks nothing: no write, and the button keeps 12dB.
    QVERIFY(recorder.writes.isEmpty());
    QCOMPARE(button.text(), QStringLiteral("12dB"));
}

void TestChoiceControls::keysPickTheHighlightedEntry_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("picked"); // -1: nothing
    // picked is both the expected row and the enable value written: Enter alone picks row 4, Down
    // then Return picks row 5, Up twice then Enter picks row 2.
    QTest::newRow("Enter on the entry under the mouse") << QList<int>{Qt::Key_Enter} << 4;
    QTest::newRow("down from it, Return") << QList<int>{Qt::Key_Down, Qt::Key_Return} << 5;
    QTest::newRow("up twice, Enter") << QList<int>{Qt::Key_Up, Qt::Key_Up, Qt::Key_Enter} << 2;
    QTest::newRow("Escape") << QList<int>{Qt::Key_Escape} << -1;
}

void TestChoiceControls::keysPickTheHighlightedEntry()
{
    // The mouse highlights an entry; the arrow keys move on from there and
    // Enter picks what is highlighted, as in a menu.
    QFETCH(QList<int>, keys);
    QFETCH(int, picked);
    QToolButton button;
    button.setText(QStringLiteral("before"));
    Menu menu(Menu::LowPassSlope, &button);
    menu.show();
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    // Two moves, so the last one is a move even where the pointer already
    // rests over entry 4.
    QTest::mouseMove(menu.viewport(), menu.visualItemRect(menu.item(0)).center());
    QTest::mouseMove(menu.viewport(), menu.visualItemRect(menu.item(4)).center());
    // Hovering makes the row current and selected; this waits until the hover has been handled.
    QTRY_COMPARE(menu.currentRow(), 4);
    QVERIFY(menu.item(4)->isSelected());
    // Qt::Key(key) turns the stored int back into a key for keyClick.
    for (int key : keys)
        QTest::keyClick(&menu, Qt::Key(key));

    // Every row ends with the list hidden, whether it picked an entry or escaped.
    QVERIFY(menu.isHidden());
    if (picked < 0) {
        QVERIFY(recorder.writes.isEmpty());
        QCOMPARE(button.text(), QStringLiteral("before"));
        return;
    }
    QCOMPARE(recorder.writes.size(), 1);
    QCOMPARE(recorder.writes.first().operation, QStringLiteral("enable"));
    QCOMPARE(recorder.writes.first().target, kLowPass);
    QCOMPARE(recorder.writes.first().value, double(picked));
    // The button takes the label of the entry that was picked.
    QCOMPARE(button.text(), menu.item(picked)->text());
}

void TestChoiceControls::noModelStillClosesAndLabels()
{
    // Removes the writer and the model, so the controls run with DataManager::instance() null.
    ChoiceWriter::install(nullptr);
    delete model;
    model = nullptr;
    // Deleting the model clears the shared instance, which this check relies on.
    QVERIFY(!DataManager::instance());

    QToolButton button;
    Menu menu(Menu::HighPassSlope, &button);
    menu.show();
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    // Row 3 of the high-pass slopes is 18dB; without a model the list still hides and labels the
    // button.
    clickRow(&menu, 3);
    QVERIFY(menu.isHidden());
    QCOMPARE(button.text(), QStringLiteral("18dB"));

    // A channel made without a model behind it, for a type menu that has none.
    OutputChannel loose(kChannel, nullptr);
    ChnTypeCfgMenu typeMenu(&loose);
    // Triggers position 9, F CENTER HIGH; the test passes if this returns, as nothing is checked
    // after it.
    typeMenu.actions().at(9)->trigger();
}

void TestChoiceControls::choicesReachTheModel()
{
    // No writer is installed, and the checks below expect each choice to show up in the model
    // itself.
    ChoiceWriter::install(nullptr);
    model->setSpeakerType(kChannel, kStartType, 0);
    // Reads the type back: if the session did not keep the write, the later checks could not pass,
    // so the test is skipped.
    if (model->speakerType(kChannel) != kStartType)
        QSKIP("the session does not store parameter writes in this build");
    // A Q of 0.75 is set first, so a later 0.7331068 can only come from the click.
    model->setBandQ(kHighPass, 0.75);

    ComboBox box;
    box.setMenuMaker(ChnTypeCfgMenu::maker(model->channel(kChannel)));
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.showPopup();
    ChnTypeCfgMenu *typeMenu = typeMenuOf(&box);
    QVERIFY(typeMenu && QTest::qWaitForWindowExposed(typeMenu));
    QAction *centreHigh = actionNamed(typeMenu, QStringLiteral("F CENTER HIGH"));
    QTest::mouseClick(typeMenu, Qt::LeftButton, Qt::NoModifier, typeMenu->actionGeometry(centreHigh).center());
    // F CENTER HIGH is type 10.
    QCOMPARE(model->speakerType(kChannel), 10);

    Menu types(Menu::HighPassType, nullptr);
    types.show();
    QVERIFY(QTest::qWaitForWindowExposed(&types));
    clickRow(&types, 2);
    // Row 2 of the high-pass types is LINKWITZ; its Q is read back for channel 2 and compared as a
    // float.
    QCOMPARE(float(model->bandQ(kChannel, kHighPass)), 0.7331068f);

    Menu slopes(Menu::LowPassSlope, nullptr);
    slopes.show();
    QVERIFY(QTest::qWaitForWindowExposed(&slopes));
    clickRow(&slopes, 4);
    // Row 4 of the low-pass slopes writes enable value 4.
    QCOMPARE(model->bandEnable(kChannel, kLowPass), 4.0);
}

QTEST_MAIN(TestChoiceControls)
#include "tst_choicecontrols.moc"
