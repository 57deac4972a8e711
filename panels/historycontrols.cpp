#include "panels/historycontrols.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QUndoStack>
#include <QWidget>

#include "app/edithistory.h"

namespace {
bool isHistoryKey(const QKeyEvent *event)
{
    const QKeyCombination combination = event->keyCombination();
    const QKeySequence pressed(combination);
    return pressed == QKeySequence(Qt::CTRL | Qt::Key_Z) || pressed == QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)
        || pressed == QKeySequence(Qt::CTRL | Qt::Key_Y);
}
}

HistoryControls::HistoryControls(EditHistory *history, QWidget *mainWindow)
    : QObject(mainWindow), window(mainWindow)
{
    undo = history->stack()->createUndoAction(window, tr("Undo"));
    redo = history->stack()->createRedoAction(window, tr("Redo"));
    undo->setObjectName(QStringLiteral("UndoAction"));
    redo->setObjectName(QStringLiteral("RedoAction"));
    undo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Z)});
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    for (QAction *action : {undo, redo}) {
        action->setShortcutContext(Qt::WindowShortcut);
        window->addAction(action);
    }
    qApp->installEventFilter(this);
}

HistoryControls::~HistoryControls()
{
    qApp->removeEventFilter(this);
}

bool HistoryControls::eventFilter(QObject *watched, QEvent *event)
{
    // Text editors claim the undo keys for their text; in this window every
    // value is applied as it is typed, so the keys undo parameter edits.
    if (event->type() == QEvent::ShortcutOverride && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->window() == window && isHistoryKey(static_cast<QKeyEvent *>(event))) {
        event->ignore();
        return true;
    }
    return false;
}
