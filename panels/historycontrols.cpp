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
    // Own actions rather than the stack's: those keep the prefix they were
    // made with, and the buttons must follow a change of language.
    stack = history->stack();
    undo = new QAction(window);
    redo = new QAction(window);
    undo->setEnabled(stack->canUndo());
    redo->setEnabled(stack->canRedo());
    connect(undo, &QAction::triggered, stack, &QUndoStack::undo);
    connect(redo, &QAction::triggered, stack, &QUndoStack::redo);
    connect(stack, &QUndoStack::canUndoChanged, undo, &QAction::setEnabled);
    connect(stack, &QUndoStack::canRedoChanged, redo, &QAction::setEnabled);
    connect(stack, &QUndoStack::undoTextChanged, this, &HistoryControls::retranslate);
    connect(stack, &QUndoStack::redoTextChanged, this, &HistoryControls::retranslate);
    retranslate();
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

void HistoryControls::retranslate()
{
    // "Undo CH3 volume"; the step's own words are translated where it is named.
    const QString undoStep = stack ? stack->undoText() : QString();
    const QString redoStep = stack ? stack->redoText() : QString();
    undo->setText(undoStep.isEmpty() ? tr("Undo") : tr("Undo %1").arg(undoStep));
    redo->setText(redoStep.isEmpty() ? tr("Redo") : tr("Redo %1").arg(redoStep));
}

bool HistoryControls::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window && event->type() == QEvent::LanguageChange)
        retranslate();
    // Text editors claim the undo keys for their text; in this window every
    // value is applied as it is typed, so the keys undo parameter edits.
    if (event->type() == QEvent::ShortcutOverride && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->window() == window && isHistoryKey(static_cast<QKeyEvent *>(event))) {
        event->ignore();
        return true;
    }
    return false;
}
