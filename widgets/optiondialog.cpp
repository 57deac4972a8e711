/*
 * Implements the question box: a wrapped white question above two centred, fixed-size buttons, all
 * sized from design values through Look. OK requests close with 0 and Cancel with 1, and
 * askQuestion runs the box modally and turns that code into a bool.
 */
#include "widgets/optiondialog.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPushButton>

#include "widgets/look.h"
#include "widgets/dialog.h"

namespace {
constexpr int kChoiceDesignWidth = 360;
constexpr int kChoiceDesignHeight = 190;
constexpr int kChoiceTextFontPixels = 12;
constexpr int kChoiceButtonFontPixels = 13;
constexpr int kChoiceButtonWidth = 90;
constexpr int kChoiceButtonHeight = 25;
constexpr int kChoiceButtonSpacing = 30;
}

OptionDialog::OptionDialog(const QString &questionText, QWidget *parent)
    : DialogContent(parent)
    , text(questionText)
{
    textLabel = new QLabel(text, this);
    textLabel->setAlignment(Qt::AlignCenter);
    textLabel->setWordWrap(true);
    QFont textFont = Look::baseFont();
    textFont.setPixelSize(qMax(1, Look::scaledFont(kChoiceTextFontPixels)));
    textLabel->setFont(textFont);
    QPalette palette = textLabel->palette();
    palette.setColor(QPalette::All, QPalette::WindowText, Qt::white);
    textLabel->setPalette(palette);

    okButton = new QPushButton(this);
    cancelButton = new QPushButton(this);
    QFont buttonFont = Look::baseFont();
    buttonFont.setPixelSize(qMax(1, Look::scaledFont(kChoiceButtonFontPixels)));
    for (QPushButton *button : {okButton, cancelButton}) {
        button->setFont(buttonFont);
        button->setFixedSize(Look::scaledWidth(kChoiceButtonWidth), Look::scaledHeight(kChoiceButtonHeight));
    }
    // Gives the buttons their default texts now; setButtonTexts may replace them later.
    retranslate();

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addSpacing(Look::scaledWidth(kChoiceButtonSpacing));
    buttons->addWidget(cancelButton);
    buttons->addStretch();

    auto *column = new QVBoxLayout(this);
    column->addWidget(textLabel, 1);
    column->addLayout(buttons);

    connect(okButton, &QPushButton::clicked, this, &OptionDialog::doOkBtnClicked);
    connect(cancelButton, &QPushButton::clicked, this, &OptionDialog::doCancelBtnClicked);
}

QSize OptionDialog::designSize() const
{
    return QSize(kChoiceDesignWidth, kChoiceDesignHeight);
}

void OptionDialog::doOkBtnClicked()
{
    emit closeRequest(0);
}

void OptionDialog::doCancelBtnClicked()
{
    emit closeRequest(1);
}

void OptionDialog::setButtonTexts(const QString &confirm, const QString &decline)
{
    confirmText = confirm;
    declineText = decline;
    // Applied at once, because construction has already written the default texts.
    retranslate();
}

void OptionDialog::retranslate()
{
    // An empty custom text falls back to the translated default, so only default texts follow a
    // language change.
    okButton->setText(confirmText.isEmpty() ? tr("OK") : confirmText);
    cancelButton->setText(declineText.isEmpty() ? tr("Cancel") : declineText);
}

void OptionDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    DialogContent::changeEvent(event);
}

bool askQuestion(const QString &text)
{
    // Empty texts select the default OK and Cancel.
    return askQuestion(text, QString(), QString());
}

bool askQuestion(const QString &text, const QString &confirmText, const QString &declineText)
{
    auto *content = new OptionDialog(text);
    content->setButtonTexts(confirmText, declineText);
    Dialog dialog(content, OptionDialog::tr("Notice"));
    // The dialog lives on this stack frame, so it must not delete itself when closed.
    dialog.setAttribute(Qt::WA_DeleteOnClose, false);
    // True only when exec returns 0, the code the confirm button requests.
    return dialog.exec() == 0;
}
