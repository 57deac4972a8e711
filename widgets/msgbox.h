#pragma once

#include "widgets/dialogcontent.h"

class Dialog;
class QLabel;
class QPushButton;
class QTimer;

// The one message box of the process: notices, progress texts and YES/NO
// questions, reused while it stays open, with an automatic close timer.
// Reached through the free functions below; it deletes itself when closed.
class MsgBox : public DialogContent
{
    Q_OBJECT
public:
    MsgBox();
    ~MsgBox() override;

    // The open box, or null.
    static MsgBox *shared();

    // Follows whether OK is actually on screen: a progress text shown without
    // its button cannot be closed until a later text brings the button back.
    bool canClose() const override;
    QSize designSize() const override;

    Dialog *dialogWidget() const { return dialog; }
    QString text() const;
    QPushButton *okButtonWidget() const { return okButton; }
    QPushButton *noButtonWidget() const { return noButton; }
    bool isClosePending() const;

public slots:
    void closeBox();
    void comfirm();

protected:
    void changeEvent(QEvent *event) override;

private:
    friend void showNotice(const QString &, const QString &, bool, bool);
    friend void closeNoticeLater(int);

    void setButtons(bool withButton);

    Dialog *dialog = nullptr;
    QTimer *closeTimer = nullptr;
    QLabel *textLabel = nullptr;
    QPushButton *okButton = nullptr;
    QPushButton *noButton = nullptr;
    bool askMode = false;
};

// Shows the shared box (building it when none is open) with the text, the
// title ("Notice" when empty), the OK button or not, and YES/NO in askMode.
// Never blocks; a question's answer comes from running messageDialog() modally.
void showNotice(const QString &text, const QString &title, bool withButton, bool askMode = false);
// Closes the shared box (result 1) if it is open and may close.
void dismissNotice();
// Closes the shared box after the given time if it is open and may close then.
void closeNoticeLater(int milliseconds);
// The shared box's frame, or null when no box is open.
Dialog *messageDialog();
