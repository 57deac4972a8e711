// The main window laid out at the sizes an installer's laptop gives it, from
// 1024 x 700 up: no key area may cover another (the response graph once lay
// over the band on/off buttons, so a click on "Band 12" did nothing), and
// none may be cut off by the window's edge.

#include <QAbstractButton>
#include <QPushButton>
#include <QScrollBar>
#include <QScrollArea>
#include <QTest>

#include "model/datamanager.h"
#include "model/outputchannel.h"
#include "panels/carspeakerwidget.h"
#include "panels/eqtitle.h"
#include "panels/speaker.h"
#include "panels/speakerlocator.h"
#include "widgets/doublespinbox.h"
#include "link/dspdevice.h"
#include "panels/allchsettingwidget.h"
#include "panels/chsettingwidget.h"
#include "panels/eqconfigpanel.h"
#include "panels/mainpanel.h"
#include "panels/mainwindow.h"
#include "panels/sourselwidget.h"
#include "panels/titlebar.h"
#include "widgets/eqslider.h"
#include "widgets/knob.h"
#include "widgets/slider.h"
#include "support/window/windowrig.h"

namespace {
// What of a widget can be seen in the window: its rectangle cut by every
// ancestor's (a strip scrolled out of its row shows nothing).
QRect visibleRect(const QWidget *w, const QWidget *top)
{
    if (!w || w->isHidden())
        return {};
    // The widget's own rectangle in window coordinates is cut by each ancestor below top in turn.
    // A strip lying at x 1200 to 1300 inside a scroll viewport that ends at x 900 comes out empty,
    // as the header comment says.
    QRect r(w->mapTo(top, QPoint(0, 0)), w->size());
    for (const QWidget *p = w->parentWidget(); p && p != top; p = p->parentWidget())
        r &= QRect(p->mapTo(top, QPoint(0, 0)), p->size());
    // The last cut by the window catches any part past the window's right or bottom edge that no
    // ancestor clipped.
    return r & top->rect();
}

// The uncut rectangle. Where it differs from visibleRect, some ancestor or the window edge has cut
// the widget off.
QRect fullRect(const QWidget *w, const QWidget *top)
{
    return QRect(w->mapTo(top, QPoint(0, 0)), w->size());
}

// rect is what can be seen and full is where the area lies uncut. Only an area that is wholly in
// view has the two equal.
struct Area
{
    QString name;
    QRect rect;
    QRect full;
};

// Failure text showing the seen rectangle, for example "menu bar (0,0 1024x32)".
QString describe(const Area &a)
{
    return QStringLiteral("%1 (%2,%3 %4x%5)")
        .arg(a.name).arg(a.rect.x()).arg(a.rect.y()).arg(a.rect.width()).arg(a.rect.height());
}
}

class TestLayout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void keyAreasAreDisjoint_data();
    void keyAreasAreDisjoint();
    void speakerOnTheCarBringsItsStripAndTitle();
    void keyboardFocusIsNeverScrolledAway();
    void pageKeysStepAValueField();

private:
    QList<Area> keyAreas(MainWindow *window) const;

    // Started once in initTestCase and stopped in cleanupTestCase, so every test shares one rig
    // and the main window that showMainWindow returns.
    WindowRig rig;
};

void TestLayout::initTestCase()
{
    // The remaining tests rely on the rig having started and on MainPanel::instance() existing, so
    // a failure here stops the run.
    QVERIFY(rig.start(WindowRig::Unit::PulledOut));
    QVERIFY(MainPanel::instance());
}

void TestLayout::cleanupTestCase()
{
    rig.stop();
}

// Six areas come from the main panel's places. Four more come from the strip panel and three from
// band unions, making the 13 that keyAreasAreDisjoint expects. If either cast fails, only six are
// returned and that count fails.
QList<Area> TestLayout::keyAreas(MainWindow *window) const
{
    MainPanel *panel = MainPanel::instance();
    QList<Area> areas;
    const auto add = [&](const QString &name, const QWidget *w) {
        areas.append({name, visibleRect(w, window), fullRect(w, window)});
    };
    // QRect's |= ignores an empty operand, so a hidden or scrolled-away widget adds nothing to
    // seen but still widens full. A union that has lost any part then shows as cut off.
    const auto addUnion = [&](const QString &name, const QList<const QWidget *> &widgets) {
        QRect seen;
        QRect full;
        for (const QWidget *w : widgets) {
            seen |= visibleRect(w, window);
            full |= fullRect(w, window);
        }
        areas.append({name, seen, full});
    };

    add(QStringLiteral("menu bar"), panel->menuBar());
    add(QStringLiteral("car speakers"), panel->panelAt(MainPanel::CarSpeakerPlace));
    add(QStringLiteral("EQ title"), panel->panelAt(MainPanel::EqTitlePlace));
    add(QStringLiteral("crossover panel"), panel->panelAt(MainPanel::EqSettingPlace));
    add(QStringLiteral("channel colours"), panel->panelAt(MainPanel::ColorSelectPlace));
    add(QStringLiteral("response graph"), panel->panelAt(MainPanel::EqGraphPlace));

    auto *strips = qobject_cast<AllCHSettingWidget *>(panel->panelAt(MainPanel::AllChannelsPlace));
    auto *bandPanel = qobject_cast<EQConfigPanel *>(panel->panelAt(MainPanel::EqConfigPlace));
    if (!strips || !bandPanel)
        return areas;
    add(QStringLiteral("strip row"), strips->scrollArea());
    add(QStringLiteral("main volume"), strips->mainVolumeKnob());
    // Placed by the first strip's rows, which a new size moves.
    add(QStringLiteral("strip lock"), strips->mainLockButton());
    add(QStringLiteral("source selector"), strips->sourceSelector());

    QList<const QWidget *> buttons, edits, sliders;
    // Each band adds one button, three edits and one slider, so each union covers every band.
    for (int b = 0; b < DataManager::kBandCount; ++b) {
        const EQSlider *band = bandPanel->band(b);
        buttons.append(band->button());
        edits << band->frequencyBox() << band->qBox() << band->gainBox();
        sliders.append(band->slider());
    }
    addUnion(QStringLiteral("band buttons row"), buttons);
    addUnion(QStringLiteral("band edits"), edits);
    addUnion(QStringLiteral("band sliders"), sliders);
    return areas;
}

void TestLayout::keyAreasAreDisjoint_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("1024 x 700") << QSize(1024, 700);
    QTest::newRow("normal 1198 x 750") << QSize(1198, 750);
    QTest::newRow("1280 x 800") << QSize(1280, 800);
    QTest::newRow("1600 x 1000") << QSize(1600, 1000);
    QTest::newRow("1920 x 1080") << QSize(1920, 1080);
}

void TestLayout::keyAreasAreDisjoint()
{
    QFETCH(QSize, size);
    MainWindow *window = showMainWindow();
    // The limits are lifted so that the window's own minimum or maximum cannot keep the resize
    // from reaching the row's exact size.
    window->setMinimumSize(0, 0);
    window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    window->resize(size);
    // The new size is waited for and pending events are handled so that the layouts have placed
    // their children before any rectangle is read.
    QTRY_COMPARE(window->size(), size);
    QCoreApplication::processEvents();

    const QList<Area> areas = keyAreas(window);
    // 6 panel places + 4 strip-panel widgets + 3 band unions.
    QCOMPARE(areas.size(), 13);
    for (const Area &a : areas) {
        QVERIFY2(!a.rect.isEmpty(), qPrintable(describe(a) + QStringLiteral(" is not seen")));
        // Wholly in the window: nothing cut off at its right or bottom edge.
        QVERIFY2(a.rect == a.full, qPrintable(describe(a) + QStringLiteral(" is cut off")));
    }
    // Each pair is tested once. Empty rectangles never intersect, but they have already failed the
    // check above.
    for (int i = 0; i < areas.size(); ++i) {
        for (int j = i + 1; j < areas.size(); ++j) {
            QVERIFY2(!areas[i].rect.intersects(areas[j].rect),
                     qPrintable(describe(areas[i]) + QStringLiteral(" overlaps ") + describe(areas[j])));
        }
    }

    // The strips shown in the row, and the menu bar's own buttons, lie side by side.
    MainPanel *panel = MainPanel::instance();
    auto *strips = qobject_cast<AllCHSettingWidget *>(panel->panelAt(MainPanel::AllChannelsPlace));
    QVERIFY(strips);
    QList<QRect> seen;
    // Strips scrolled wholly out of the row are skipped. The ones that can be seen must not
    // overlap each other, and at least one must be seen.
    for (const CHSettingWidget *strip : strips->strips()) {
        const QRect r = visibleRect(strip, window);
        for (const QRect &other : std::as_const(seen))
            QVERIFY(!r.intersects(other));
        if (!r.isEmpty())
            seen.append(r);
    }
    QVERIFY(!seen.isEmpty());
    QList<QRect> menuButtons;
    // findChildren also finds buttons nested deeper in the menu bar. Hidden ones are skipped, and
    // at least four must be shown, whole and apart.
    for (const QAbstractButton *b : panel->menuBar()->findChildren<QAbstractButton *>()) {
        if (b->isHidden())
            continue;
        const QRect r = visibleRect(b, window);
        QVERIFY2(r == fullRect(b, window), qPrintable(b->text() + QStringLiteral(" is cut off")));
        for (const QRect &other : std::as_const(menuButtons))
            QVERIFY2(!r.intersects(other), qPrintable(b->text() + QStringLiteral(" overlaps another button")));
        menuButtons.append(r);
    }
    QVERIFY(menuButtons.size() >= 4);
    window->hide();
}

namespace {
AllCHSettingWidget *stripPanel()
{
    return qobject_cast<AllCHSettingWidget *>(MainPanel::instance()->panelAt(MainPanel::AllChannelsPlace));
}

MainWindow *normalWindow()
{
    MainWindow *window = showMainWindow();
    window->setMinimumSize(0, 0);
    window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // The callers do their own waiting for the window to be exposed or active after this resize.
    window->resize(MainWindow::kNormalWidth, MainWindow::kNormalHeight);
    return window;
}
}

void TestLayout::speakerOnTheCarBringsItsStripAndTitle()
{
    MainWindow *window = normalWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    DataManager *model = DataManager::instance();
    // Channel 0 is selected first, so the click on speaker 9 later on has to change the selection.
    model->selectChannel(model->channel(0));
    // The test later expects the title to read "RR TW" for this type.
    model->setSpeakerType(9, 12, 0); // "RR TW"
    AllCHSettingWidget *strips = stripPanel();
    QScrollArea *row = strips->scrollArea();
    // Scrolling the row back to its start leaves strip 9 out of view, so seeing it whole after the
    // click shows that the click scrolled it in.
    row->horizontalScrollBar()->setValue(0);
    QVERIFY(visibleRect(strips->strip(9), window).isEmpty());

    // The car places its speakers once the type change has been handled.
    const auto speakerOf = [](int channel) -> Speaker * {
        // Returns the first visible speaker bound to the channel, or null while the car has not
        // yet placed it. QTRY_VERIFY polls until it appears.
        for (Speaker *s : SpeakerLocator::instance()->allSpeakers()) {
            if (s->channel() && s->channel()->index() == channel && s->isVisible())
                return s;
        }
        return nullptr;
    };
    QTRY_VERIFY(speakerOf(9));
    Speaker *speaker = speakerOf(9);
    QTest::mouseClick(speaker, Qt::LeftButton);
    // Channel indices count from 0 while titles count from 1, so index 9 shows as CH10.
    QCOMPARE(model->selectedChannel(), model->channel(9));
    // The whole strip is in view, and the EQ panel says whose EQ it shows.
    QCOMPARE(visibleRect(strips->strip(9), window), fullRect(strips->strip(9), window));
    auto *title = qobject_cast<EqTitle *>(MainPanel::instance()->panelAt(MainPanel::EqTitlePlace));
    QVERIFY(title);
    QCOMPARE(title->text(), QStringLiteral("CH10 \u00b7 RR TW"));
    // Checks the static title format on its own, without the model.
    QCOMPARE(EqTitle::titleText(9, QStringLiteral("Door left")), QStringLiteral("CH10 \u00b7 Door left"));

    // A change of the selected channel's speaker type reaches the title too.
    model->setSpeakerType(9, 17, 0);
    // Channel 9 is still selected, so the type change must reach the title with no new selection.
    QCOMPARE(title->text(), QStringLiteral("CH10 \u00b7 SUB1"));
    model->selectChannel(model->channel(0));
    // Selecting channel 0 again makes the title follow it.
    QVERIFY(title->text().startsWith(QStringLiteral("CH1 ")));
    window->hide();
}

void TestLayout::keyboardFocusIsNeverScrolledAway()
{
    MainWindow *window = normalWindow();
    // The window must be active so that focus and key clicks reach its widgets.
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    AllCHSettingWidget *strips = stripPanel();
    strips->scrollArea()->horizontalScrollBar()->setValue(0);
    QPushButton *far = strips->strip(11)->channelButton();
    // With the row at its start, strip 11's button lies beyond the viewport.
    QVERIFY(visibleRect(far, window).isEmpty());

    // Reached by Tab ...
    far->setFocus(Qt::TabFocusReason);
    // Focus given for Tab must scroll the row until the button is whole.
    QCOMPARE(visibleRect(far, window), fullRect(far, window));

    // ... and by Page Down, from a control above it.
    strips->scrollArea()->horizontalScrollBar()->setValue(0);
    QWidget *above = strips->strip(0)->channelButton();
    // Focus from a mouse reason on strip 0's button must not scroll the row, which the next check
    // confirms.
    above->setFocus(Qt::MouseFocusReason);
    QVERIFY(visibleRect(far, window).isEmpty());
    // At most 40 presses. The loop ends early once Page Down has brought focus to the far button.
    for (int i = 0; i < 40 && QApplication::focusWidget() != far; ++i) {
        QWidget *focused = QApplication::focusWidget();
        QVERIFY(focused);
        QTest::keyClick(focused, Qt::Key_PageDown);
        focused = QApplication::focusWidget();
        // Wherever Page Down leads, the focused control can be seen.
        QVERIFY2(!visibleRect(focused, focused->window()).isEmpty(),
                 qPrintable(focused->accessibleName() + QStringLiteral(" has the focus out of sight")));

    }
    window->hide();
}

void TestLayout::pageKeysStepAValueField()
{
    MainWindow *window = normalWindow();
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    auto *bandPanel = qobject_cast<EQConfigPanel *>(MainPanel::instance()->panelAt(MainPanel::EqConfigPlace));
    // The gain field of band 11, which is the last band when kBandCount is 12.
    DoubleSpinBox *gain = bandPanel->band(11)->gainBox();
    const double before = gain->value();
    gain->setFocus(Qt::TabFocusReason);
    // Page Up must change the value by kPageSteps single steps and keep the focus, rather than
    // moving focus on as it does in the strip row.
    QTest::keyClick(gain, Qt::Key_PageUp);
    QCOMPARE(QApplication::focusWidget(), gain);
    QCOMPARE(gain->value(), before + DoubleSpinBox::kPageSteps * gain->singleStep());
    QTest::keyClick(gain, Qt::Key_PageDown);
    QCOMPARE(QApplication::focusWidget(), gain);
    // Page Down undoes Page Up exactly, returning the value to where it started.
    QCOMPARE(gain->value(), before);
    window->hide();
}

// QTEST_MAIN supplies main and runs each private slot. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
