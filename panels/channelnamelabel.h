#pragma once

#include <QLabel>

class QLineEdit;

// A channel's name on its strip. A double-click, or "Rename…" from its
// context menu, edits it in place: Enter or leaving the field keeps the new
// name, Escape the old one; an emptied name asks for the speaker
// type's name back. A name too long for the strip is cut with "…" and shown
// whole in the tooltip. The editor hands the keyboard focus back to the
// name when Enter or Escape ends it; Enter or F2 on the name edits it again.
class ChannelNameLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ChannelNameLabel(QWidget *parent = nullptr);

    void setName(const QString &name);
    QString name() const { return fullName; }
    // Opens the in-place editor with the whole name selected.
    void startEditing();
    QLineEdit *editor() const { return edit; }

signals:
    void renamed(const QString &name);

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showElided();
    void finishEditing(bool keep);

    QString fullName;
    QLineEdit *edit = nullptr;
};
