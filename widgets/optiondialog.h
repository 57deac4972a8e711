#pragma once

#include "widgets/dialogcontent.h"

class QLabel;
class QPushButton;

// The content of the blocking OK/Cancel question.
class OptionDialog : public DialogContent
{
    Q_OBJECT
public:
    explicit OptionDialog(const QString &text, QWidget *parent = nullptr);

    QSize designSize() const override;

    QPushButton *okButtonWidget() const { return okButton; }
    QPushButton *cancelButtonWidget() const { return cancelButton; }
    // Names the two answers instead of "OK" and "Cancel".
    void setButtonTexts(const QString &confirmText, const QString &declineText);

protected:
    void changeEvent(QEvent *event) override;

private slots:
    void doOkBtnClicked();
    void doCancelBtnClicked();

private:
    void retranslate();

    QString text;
    QString confirmText;
    QString declineText;
    QLabel *textLabel = nullptr;
    QPushButton *okButton = nullptr;
    QPushButton *cancelButton = nullptr;
};

// Asks the question in a modal dialog titled "Notice"; true when the user
// pressed OK, false for Cancel or the close button.
bool askQuestion(const QString &text);
// The same with the two buttons named by the caller.
bool askQuestion(const QString &text, const QString &confirmText, const QString &declineText);
