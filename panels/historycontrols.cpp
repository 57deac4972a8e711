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
    : QObject(mainWindow), window(mainWindow), history(history)
{
    // Not the stack's own actions: undo and redo go through the history,
    // which holds back a step that would change a locked part.
    undo = new QAction(window);
    redo = new QAction(window);
    connect(undo, &QAction::triggered, history, &EditHistory::undo);
    connect(redo, &QAction::triggered, history, &EditHistory::redo);
    connect(history, &EditHistory::stateChanged, this, &HistoryControls::updateActions);
    undo->setObjectName(QStringLiteral("UndoAction"));
    redo->setObjectName(QStringLiteral("RedoAction"));
    undo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Z)});
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    for (QAction *action : {undo, redo}) {
        action->setShortcutContext(Qt::WindowShortcut);
        window->addAction(action);
    }
    qApp->installEventFilter(this);
    updateActions();
}

void HistoryControls::updateActions()
{
    // "Undo CH3 volume"; the step's own words are translated where it is named.
    const auto show = [](QAction *action, const QString &text, bool possible, const QString &locked) {
        action->setText(text);
        action->setEnabled(possible && locked.isEmpty());
        // A disabled button says why, when a lock is the reason.
        action->setToolTip(possible && !locked.isEmpty() ? locked : text);
    };
    const QString undoStep = history->undoText();
    const QString redoStep = history->redoText();
    show(undo, undoStep.isEmpty() ? tr("Undo") : tr("Undo %1").arg(undoStep), history->canUndo(),
         history->undoLockedReason());
    show(redo, redoStep.isEmpty() ? tr("Redo") : tr("Redo %1").arg(redoStep), history->canRedo(),
         history->redoLockedReason());
}

HistoryControls::~HistoryControls()
{
    qApp->removeEventFilter(this);
}

bool HistoryControls::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window && event->type() == QEvent::LanguageChange)
        history->retranslate();
    // Text editors claim the undo keys for their text; in this window every
    // value is applied as it is typed, so the keys undo parameter edits.
    if (event->type() == QEvent::ShortcutOverride && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->window() == window && isHistoryKey(static_cast<QKeyEvent *>(event))) {
        event->ignore();
        return true;
    }
    return false;
}
