#pragma once

#include <QObject>

class EditHistory;
class QAction;
class QUndoStack;
class QWidget;

// The window's side of the undo history: the "Undo ..." and "Redo ..."
// actions with their keys (Ctrl+Z; Ctrl+Shift+Z and Ctrl+Y), which work
// wherever the focus is in the window, also in a value editor that would
// otherwise keep the keys for its own text.
class HistoryControls : public QObject
{
    Q_OBJECT
public:
    // The actions are added to `window` (window-wide shortcuts).
    HistoryControls(EditHistory *history, QWidget *window);
    ~HistoryControls() override;

    QAction *undoAction() const { return undo; }
    QAction *redoAction() const { return redo; }

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void retranslate();

    QUndoStack *stack = nullptr;
    QWidget *window = nullptr;
    QAction *undo = nullptr;
    QAction *redo = nullptr;
};
