/*
 * An application-wide event filter turns Page Up and Page Down into vertical focus moves among
 * visible widgets whose exact class is in a fixed list. Enabled, editable spin boxes keep these
 * keys for themselves. moveFocus measures each eligible widget's centre against the focused
 * widget's centre, or against the main window's position when nothing has focus. It sorts the
 * widgets by direction and row, then focuses the nearest one ahead. Focus reached by Tab also
 * scrolls the control into view.
 */
#include "app/keycontroler.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QScrollArea>
#include <QWidget>
#include <cstdlib>
#include <utility>

namespace {
// Only the first instance registers itself here; later ones are not returned by instance().
KeyControler *g_keyControler = nullptr;

// The main window is found by its class name so that this filter does not
// depend on the panels.
const char *const kMainWindowClass = "MainWindow";

QPoint globalCentre(const QWidget *widget)
{
    // Subtracting 1 before halving picks the left or upper middle pixel: a width of 101 gives x
    // 50.
    return widget->mapToGlobal(QPoint((widget->width() - 1) / 2, (widget->height() - 1) / 2));
}

// The origin is the top-left of the widget of class MainWindow, else of the active window, else
// (0, 0).
QPoint originWithoutFocus()
{
    const QWidgetList tops = QApplication::topLevelWidgets();
    for (const QWidget *top : tops) {
        if (qstrcmp(top->metaObject()->className(), kMainWindowClass) == 0)
            return top->pos();
    }
    if (const QWidget *active = QApplication::activeWindow())
        return active->pos();
    return QPoint();
}

struct Candidate
{
    QWidget *widget;
    int dx;
    int dy;
    // This is the Manhattan distance, used to pick among the candidates ahead.
    int distance() const { return std::abs(dx) + std::abs(dy); }
};

// Whether `i` must come before `e`: candidates in the wanted direction first,
// nearest row first, leftmost first within a row.
bool comesFirst(const Candidate &i, const Candidate &e, bool down)
{
    // Going down, a candidate below comes before one that is farther below and before any
    // candidate level with or above the origin. On equal rows, the one further left comes first.
    // Going up mirrors this.
    if (down) {
        return (i.dy > 0 && i.dy < e.dy) || (i.dy > 0 && e.dy <= 0) || (i.dy == e.dy && i.dx < e.dx);
    }
    return (i.dy < 0 && i.dy > e.dy) || (i.dy < 0 && e.dy >= 0) || (i.dy == e.dy && i.dx < e.dx);
}

bool inDirection(const Candidate &c, bool down)
{
    return down ? c.dy > 0 : c.dy < 0;
}

// A value field steps its own value with Page Up and Page Down.
bool isValueField(const QWidget *widget)
{
    const auto *box = qobject_cast<const QAbstractSpinBox *>(widget);
    return box && box->isEnabled() && !box->isReadOnly();
}
}

KeyControler::KeyControler(QObject *parent)
    : QObject(parent)
    , classNames{QStringLiteral("QPushButton"), QStringLiteral("Slider"), QStringLiteral("ComboBox"),
                 QStringLiteral("OutputConfigBox"), QStringLiteral("QSlider"), QStringLiteral("CheckBox"),
                 QStringLiteral("QToolButton")}
{
    if (!g_keyControler)
        g_keyControler = this;
    // Installed on the application object, the filter sees the events of every object.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

KeyControler::~KeyControler()
{
    if (g_keyControler == this)
        g_keyControler = nullptr;
}

KeyControler *KeyControler::instance() { return g_keyControler; }

bool KeyControler::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn && watched->isWidgetType()) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
            reveal(static_cast<QWidget *>(watched));
        // Focus events are never consumed.
        return false;
    }
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    const int key = static_cast<QKeyEvent *>(event)->key();
    // A value field keeps Page Up and Page Down for stepping its own value.
    if ((key == Qt::Key_PageUp || key == Qt::Key_PageDown) && isValueField(QApplication::focusWidget()))
        return false;
    // Returning true consumes the key, so the focused widget never sees it.
    if (key == Qt::Key_PageUp)
        return moveFocus(Qt::Key_Up);
    if (key == Qt::Key_PageDown)
        return moveFocus(Qt::Key_Down);
    return false;
}

bool KeyControler::isEligible(const QWidget *widget) const
{
    // The comparison is on the exact class name, so a subclass of a listed class does not qualify
    // unless its own name is listed.
    return widget->isVisible() && classNames.contains(QLatin1String(widget->metaObject()->className()));
}

bool KeyControler::moveFocus(int key)
{
    if (key != Qt::Key_Up && key != Qt::Key_Down)
        return true;
    const bool down = key == Qt::Key_Down;

    QWidget *focused = QApplication::focusWidget();
    const QPoint origin = focused ? globalCentre(focused) : originWithoutFocus();

    QVector<Candidate> candidates;
    const QWidgetList all = QApplication::allWidgets();
    for (QWidget *widget : all) {
        if (widget == focused || !isEligible(widget))
            continue;
        const QPoint d = globalCentre(widget) - origin;
        candidates.append({widget, d.x(), d.y()});
    }
    if (candidates.isEmpty())
        return true;

    // This is an exchange sort in quadratic time. Afterwards all candidates in the wanted
    // direction lead, nearest row first.
    for (int e = 0; e + 1 < candidates.size(); ++e) {
        for (int i = e + 1; i < candidates.size(); ++i) {
            if (comesFirst(candidates.at(i), candidates.at(e), down))
                std::swap(candidates[i], candidates[e]);
        }
    }

    // Only the leading run of candidates in the direction competes, and the smallest distance
    // wins, with ties going to the earlier one. From a centre at dy 0, a widget at dy 20 and dx
    // 200 (distance 220) sorts first, but one at dy 40 and dx 0 (distance 40) is chosen. If
    // nothing lies in the direction, the first sorted candidate still gets the focus.
    const Candidate *best = &candidates.first();
    for (const Candidate &c : std::as_const(candidates)) {
        if (!inDirection(c, down))
            break;
        if (c.distance() < best->distance())
            best = &c;
    }
    best->widget->setFocus(Qt::OtherFocusReason);
    reveal(best->widget);
    return true;
}

void KeyControler::reveal(QWidget *widget)
{
    // Scroll every area the control lies in, innermost first, so that the
    // focus is never on a control scrolled out of sight.
    for (QWidget *p = widget ? widget->parentWidget() : nullptr; p; p = p->parentWidget()) {
        auto *area = qobject_cast<QScrollArea *>(p);
        // Only areas whose content widget contains the control scroll, and they use no margin.
        if (area && area->widget() && area->widget()->isAncestorOf(widget))
            area->ensureWidgetVisible(widget, 0, 0);
    }
}
