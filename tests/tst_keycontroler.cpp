/*
 * KeyControler is checked while it exists: it catches Page Up and Page Down, keeps them from
 * reaching the focused widget, and moves the focus to the nearest eligible control below or above.
 * Eligible controls are visible sliders, plain push buttons and tool buttons; push-button
 * subclasses, line edits and hidden controls are skipped. The search reaches other open windows
 * and wraps around when nothing lies in the key's direction. A fresh window and a fresh controller
 * are made for each test, and the controller is destroyed after the window. Other keys, and Page
 * keys in an editable spin box, pass through.
 */
#include <QTest>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>

#include "app/keycontroler.h"

namespace {

// A push button under another class name: not one of the eligible classes.
class RoundButton : public QPushButton
{
    Q_OBJECT
public:
    using QPushButton::QPushButton;
};

// Counts the key presses that reach the object it watches.
class KeyCounter : public QObject
{
public:
    // Returns false, so the event still reaches the widget; the counter only observes.
    int presses = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress)
            ++presses;
        return false;
    }
};

constexpr int kSide = 21;   // odd, so the centre is exactly (10, 10)

} // namespace

// Controls are placed by their centres in one window; each case focuses one,
// presses a key and names the control that must hold the focus afterwards.
class TestKeyControler : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void focusMoves_data();
    void focusMoves();
    void otherWindowsAndClosedDialogs();
    void withoutFocusStartsAtTheWindow();
    void otherKeysPassThrough();
    void valueFieldKeepsPageKeys();

private:
    QWidget *addControl(const QString &kind, const QPoint &centre, QWidget *parent);

    QScopedPointer<QWidget> m_window;
    QScopedPointer<KeyControler> m_keys;
};

void TestKeyControler::init()
{
    // The controller is given no window or widget, yet it acts on windows built later, including a
    // second top-level window.
    m_keys.reset(new KeyControler);
    m_window.reset(new QWidget);
    m_window->setGeometry(50, 50, 800, 600);
}

void TestKeyControler::cleanup()
{
    // The window goes first, so the controller outlives the controls it may hold.
    m_window.reset();
    m_keys.reset();
}

// "knob" and "slider" both make a QSlider, "button" and "hidden" both make a QPushButton (the
// latter left invisible), and any kind not named makes a QLineEdit. Every control gets strong
// focus and a kSide square centred on the given point.
QWidget *TestKeyControler::addControl(const QString &kind, const QPoint &centre, QWidget *parent)
{
    QWidget *w = nullptr;
    if (kind == QLatin1String("knob") || kind == QLatin1String("slider"))
        w = new QSlider(parent);
    else if (kind == QLatin1String("button") || kind == QLatin1String("hidden"))
        w = new QPushButton(parent);
    else if (kind == QLatin1String("tool"))
        w = new QToolButton(parent);
    else if (kind == QLatin1String("round"))
        w = new RoundButton(parent);
    else
        w = new QLineEdit(parent);
    w->setFocusPolicy(Qt::StrongFocus);
    w->setGeometry(centre.x() - kSide / 2, centre.y() - kSide / 2, kSide, kSide);
    w->setVisible(kind != QLatin1String("hidden"));
    return w;
}

// Focus and expected are indices into the row's kinds. In the first row, the button at (500, 140)
// lies only 40 px lower but 200 px across, so the one straight below at (300, 160) wins. In the
// second row, the two buttons are each 60 px away counting across plus down, and the one 50 px
// lower wins over the one 60 px lower. When nothing lies in the key's direction, Page Down wraps
// to the leftmost control of the top row, or to the only control above.
void TestKeyControler::focusMoves_data()
{
    QTest::addColumn<QStringList>("kinds");
    QTest::addColumn<QList<QPoint>>("centres");
    QTest::addColumn<int>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expected");

    QTest::newRow("nearest below wins over the next row")
        << QStringList{"knob", "button", "button"}
        << QList<QPoint>{{300, 100}, {500, 140}, {300, 160}} << 0 << int(Qt::Key_PageDown) << 2;
    QTest::newRow("equal distance: the nearer row")
        << QStringList{"knob", "button", "button"}
        << QList<QPoint>{{300, 100}, {300, 160}, {290, 150}} << 0 << int(Qt::Key_PageDown) << 2;
    QTest::newRow("up picks the nearest above")
        << QStringList{"knob", "tool", "slider", "button"}
        << QList<QPoint>{{300, 300}, {340, 200}, {310, 250}, {300, 350}} << 0 << int(Qt::Key_PageUp) << 2;
    QTest::newRow("nothing below: leftmost of the first row")
        << QStringList{"knob", "button", "button"}
        << QList<QPoint>{{300, 300}, {200, 50}, {100, 50}} << 0 << int(Qt::Key_PageDown) << 2;
    QTest::newRow("hidden control skipped")
        << QStringList{"knob", "hidden", "button"}
        << QList<QPoint>{{300, 100}, {300, 120}, {300, 300}} << 0 << int(Qt::Key_PageDown) << 2;
    QTest::newRow("push button subclass skipped")
        << QStringList{"knob", "round", "button"}
        << QList<QPoint>{{300, 100}, {300, 120}, {300, 300}} << 0 << int(Qt::Key_PageDown) << 2;
    QTest::newRow("line edit skipped")
        << QStringList{"knob", "edit", "button"}
        << QList<QPoint>{{300, 300}, {300, 280}, {300, 100}} << 0 << int(Qt::Key_PageUp) << 2;
    QTest::newRow("from an ineligible control")
        << QStringList{"edit", "button", "button"}
        << QList<QPoint>{{300, 100}, {100, 400}, {320, 130}} << 0 << int(Qt::Key_PageDown) << 2;
    QTest::newRow("only candidate above, key down")
        << QStringList{"knob", "button"}
        << QList<QPoint>{{300, 300}, {300, 100}} << 0 << int(Qt::Key_PageDown) << 1;
    QTest::newRow("no candidate: focus stays")
        << QStringList{"knob", "round", "hidden"}
        << QList<QPoint>{{300, 300}, {300, 350}, {300, 400}} << 0 << int(Qt::Key_PageDown) << 0;
}

void TestKeyControler::focusMoves()
{
    QFETCH(QStringList, kinds);
    QFETCH(QList<QPoint>, centres);
    QFETCH(int, focus);
    QFETCH(int, key);
    QFETCH(int, expected);

    QList<QWidget *> controls;
    for (int i = 0; i < kinds.size(); ++i)
        controls << addControl(kinds.at(i), centres.at(i), m_window.data());
    m_window->show();
    // The window is activated and its activation awaited, so that setFocus makes the control the
    // application's focus widget.
    QApplication::setActiveWindow(m_window.data());
    QVERIFY(QTest::qWaitForWindowActive(m_window.data()));
    controls.at(focus)->setFocus();
    QCOMPARE(QApplication::focusWidget(), controls.at(focus));

    KeyCounter counter;
    // The counter is installed on the focused control, so zero presses shows that the controller
    // consumed the Page key before it arrived.
    controls.at(focus)->installEventFilter(&counter);
    QTest::keyClick(controls.at(focus), Qt::Key(key));

    QCOMPARE(counter.presses, 0);
    QCOMPARE(QApplication::focusWidget(), controls.at(expected));
}

// The dialog's button sits just below the knob on screen but the dialog is closed, so it is
// skipped. The other window's tool button, about 650 px lower, is taken instead.
void TestKeyControler::otherWindowsAndClosedDialogs()
{
    QWidget *knob = addControl(QStringLiteral("knob"), {300, 100}, m_window.data());

    QDialog closed(m_window.data());
    closed.setGeometry(60, 60, 300, 300);
    addControl(QStringLiteral("button"), {100, 100}, &closed);
    closed.show();
    closed.close();

    QWidget other;
    other.setGeometry(50, 700, 300, 200);
    QWidget *far = addControl(QStringLiteral("tool"), {100, 100}, &other);
    other.show();

    m_window->show();
    QApplication::setActiveWindow(m_window.data());
    QVERIFY(QTest::qWaitForWindowActive(m_window.data()));
    knob->setFocus();

    QTest::keyClick(knob, Qt::Key_PageDown);
    // The control in the other window took the focus within its window.
    QCOMPARE(other.focusWidget(), far);
}

void TestKeyControler::withoutFocusStartsAtTheWindow()
{
    // Seen from the window's top-left corner, the right control is in the
    // nearer row but the lower-left one is closer; the corner window's control
    // lies above and to the left, so it would win only from another origin.
    QWidget corner;
    corner.setGeometry(0, 0, 40, 40);
    // Every control here has no focus policy, so nothing holds the focus after showing; the
    // controller still gives the focus to lowerLeft.
    addControl(QStringLiteral("button"), {20, 20}, &corner)->setFocusPolicy(Qt::NoFocus);
    corner.show();
    QWidget *right = addControl(QStringLiteral("button"), {400, 20}, m_window.data());
    QWidget *lowerLeft = addControl(QStringLiteral("button"), {20, 300}, m_window.data());
    right->setFocusPolicy(Qt::NoFocus);
    lowerLeft->setFocusPolicy(Qt::NoFocus);
    m_window->show();
    QApplication::setActiveWindow(m_window.data());
    QVERIFY(QTest::qWaitForWindowActive(m_window.data()));
    // From the window's corner at (50, 50), right lies 400 px across and 20 px down, while
    // lowerLeft lies 20 px across and 300 px down.
    QCOMPARE(QApplication::focusWidget(), nullptr);

    QTest::keyClick(m_window.data(), Qt::Key_PageDown);
    QCOMPARE(m_window->focusWidget(), lowerLeft);
}

void TestKeyControler::otherKeysPassThrough()
{
    QWidget *knob = addControl(QStringLiteral("knob"), {300, 100}, m_window.data());
    QWidget *below = addControl(QStringLiteral("button"), {300, 200}, m_window.data());
    Q_UNUSED(below);
    m_window->show();
    QApplication::setActiveWindow(m_window.data());
    QVERIFY(QTest::qWaitForWindowActive(m_window.data()));
    knob->setFocus();

    KeyCounter counter;
    knob->installEventFilter(&counter);
    QTest::keyClick(knob, Qt::Key_Down);
    QTest::keyClick(knob, Qt::Key_A);
    // Down and A both reach the knob's filter, and the focus stays put.
    QCOMPARE(counter.presses, 2);
    QCOMPARE(QApplication::focusWidget(), knob);

    // Without the filter, Page Down is the control's own again.
    m_keys.reset();
    QTest::keyClick(knob, Qt::Key_PageDown);
    QCOMPARE(counter.presses, 3);
}

// The spin box is created directly, so it is not one of addControl's kinds; while editable it
// keeps the Page keys for stepping.
void TestKeyControler::valueFieldKeepsPageKeys()
{
    // A focused value field steps its value; a read-only one passes the keys on.
    auto *field = new QDoubleSpinBox(m_window.data());
    field->setRange(0, 100);
    field->setValue(50);
    field->setGeometry(280, 80, 60, 40);
    QWidget *below = addControl(QStringLiteral("button"), {300, 300}, m_window.data());
    m_window->show();
    QApplication::setActiveWindow(m_window.data());
    QVERIFY(QTest::qWaitForWindowActive(m_window.data()));
    field->setFocus();

    QTest::keyClick(field, Qt::Key_PageUp);
    QCOMPARE(QApplication::focusWidget(), field);
    QVERIFY(field->value() > 50);
    QTest::keyClick(field, Qt::Key_PageDown);
    QCOMPARE(field->value(), 50.0);

    // Once read-only, the field no longer steps its value, and Page Down moves the focus to the
    // button below.
    field->setReadOnly(true);
    QTest::keyClick(field, Qt::Key_PageDown);
    QCOMPARE(QApplication::focusWidget(), below);
    QCOMPARE(field->value(), 50.0);
}

QTEST_MAIN(TestKeyControler)
#include "tst_keycontroler.moc"
