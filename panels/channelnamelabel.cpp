/*
 * Shows a channel name elided to the label's width and edits it in a hidden child line edit laid
 * over the label. startEditing() shows the editor with the full name; the event filter on the
 * editor ends editing on Enter (keep), Escape (discard) or focus loss (keep), and finishEditing()
 * emits renamed only for a changed text.
 */
#include "panels/channelnamelabel.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>

#include "model/channelnames.h"

ChannelNameLabel::ChannelNameLabel(QWidget *parent)
    : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    setObjectName(QStringLiteral("ChannelName"));
    edit = new QLineEdit(this);
    // The editor limits the name's length to ChannelNames::kMaxLength.
    edit->setMaxLength(ChannelNames::kMaxLength);
    edit->setAlignment(Qt::AlignCenter);
    edit->hide();
    edit->installEventFilter(this);
    // The focus comes back here from the editor (a hidden editor would pass
    // it on to the next control).
    setFocusPolicy(Qt::ClickFocus);
}

void ChannelNameLabel::setName(const QString &name)
{
    fullName = name;
    setToolTip(name);
    showElided();
}

void ChannelNameLabel::showElided()
{
    // qMax(1, …) keeps the width positive while the label is not yet laid out.
    setText(fontMetrics().elidedText(fullName, Qt::ElideRight, qMax(1, contentsRect().width())));
}

void ChannelNameLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    // Keeps the editor covering the whole label.
    edit->setGeometry(rect());
    showElided();
}

void ChannelNameLabel::startEditing()
{
    edit->setFont(font());
    edit->setGeometry(rect());
    edit->setText(fullName);
    edit->selectAll();
    edit->show();
    edit->setFocus(Qt::OtherFocusReason);
}

void ChannelNameLabel::finishEditing(bool keep)
{
    // Returns early when the editor is already hidden, so the FocusOut caused by hiding after
    // Enter or Escape does not finish a second time.
    if (edit->isHidden())
        return;
    edit->hide();
    // Compares the simplified text, so a name changed only by extra spaces emits nothing; the
    // unsimplified text is what is sent.
    if (keep && edit->text().simplified() != fullName)
        emit renamed(edit->text());
}

void ChannelNameLabel::mouseDoubleClickEvent(QMouseEvent *event)
{
    startEditing();
    event->accept();
}

void ChannelNameLabel::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F2) {
        startEditing();
        event->accept();
        return;
    }
    QLabel::keyPressEvent(event);
}

void ChannelNameLabel::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    menu.addAction(tr("Rename…"), this, &ChannelNameLabel::startEditing);
    menu.exec(event->globalPos());
}

bool ChannelNameLabel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edit) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
                finishEditing(key != Qt::Key_Escape);
                // The hidden editor passed the focus on; it stays with the name.
                setFocus(Qt::OtherFocusReason);
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // Clicking elsewhere keeps what was typed, as file managers do.
            finishEditing(true);
        }
    }
    return QLabel::eventFilter(watched, event);
}
