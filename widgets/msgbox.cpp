/*
 * Builds and manages the process's single message box. g_sharedBox points at the box from its
 * construction until it is destroyed or its dialog finishes, and the free functions reach the box
 * only through it, doing nothing when it is null. showNotice reuses an open box and rewrites its
 * title, text and buttons. OK/YES requests close with 0; NO, the close timer and dismissNotice
 * request it with 1.
 */
#include "widgets/msgbox.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "widgets/look.h"
#include "widgets/dialog.h"

namespace {
MsgBox *g_sharedBox = nullptr;

constexpr int kMsgDesignWidth = 360;
constexpr int kMsgDesignHeight = 190;
constexpr int kMsgTextFontPixels = 12;
constexpr int kMsgButtonFontPixels = 13;
constexpr int kMsgButtonWidth = 90;
constexpr int kMsgButtonHeight = 25;
constexpr int kMsgSideMargin = 9;
constexpr int kBottomMargin = 16;
constexpr int kMsgButtonSpacing = 30;

QFont scaledFont(int designPixels)
{
    QFont font = Look::baseFont();
    font.setPixelSize(qMax(1, Look::scaledFont(designPixels)));
    return font;
}
}

MsgBox::MsgBox()
{
    // A new box replaces whatever box the pointer held before.
    g_sharedBox = this;

    closeTimer = new QTimer(this);
    closeTimer->setSingleShot(true);
    connect(closeTimer, &QTimer::timeout, this, &MsgBox::closeBox);

    textLabel = new QLabel(this);
    textLabel->setAlignment(Qt::AlignCenter);
    textLabel->setWordWrap(true);
    textLabel->setFont(scaledFont(kMsgTextFontPixels));
    QPalette palette = textLabel->palette();
    palette.setColor(QPalette::All, QPalette::WindowText, Qt::white);
    textLabel->setPalette(palette);

    okButton = new QPushButton(tr("OK"), this);
    noButton = new QPushButton(tr("NO"), this);
    for (QPushButton *button : {okButton, noButton}) {
        button->setFont(scaledFont(kMsgButtonFontPixels));
        button->setFixedSize(Look::scaledWidth(kMsgButtonWidth), Look::scaledHeight(kMsgButtonHeight));
    }

    // Centred, as in every other box.
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(Look::scaledWidth(kMsgButtonSpacing));
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(noButton);
    buttons->addStretch();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Look::scaledWidth(kMsgSideMargin), 0, Look::scaledWidth(kMsgSideMargin),
                               Look::scaledHeight(kBottomMargin));
    column->addWidget(textLabel, 1);
    column->addLayout(buttons);

    connect(okButton, &QPushButton::clicked, this, &MsgBox::comfirm);
    connect(noButton, &QPushButton::clicked, this, &MsgBox::closeBox);
}

MsgBox::~MsgBox()
{
    // Cleared only when it still names this box, because a newer box may have taken its place
    // after this one's dialog finished.
    if (g_sharedBox == this)
        g_sharedBox = nullptr;
}

MsgBox *MsgBox::shared()
{
    return g_sharedBox;
}

bool MsgBox::canClose() const
{
    // Whether the button shows once the box is on screen: a box shown for
    // the first time has its close button like every later one.
    return okButton->isVisibleTo(this);
}

QSize MsgBox::designSize() const
{
    return QSize(kMsgDesignWidth, kMsgDesignHeight);
}

QString MsgBox::text() const
{
    return textLabel->text();
}

bool MsgBox::isClosePending() const
{
    return closeTimer->isActive();
}

void MsgBox::closeBox()
{
    emit closeRequest(1);
}

void MsgBox::comfirm()
{
    emit closeRequest(0);
}

void MsgBox::setButtons(bool withButton)
{
    // NO shows only for questions; OK reads YES in ask mode and is shown only when withButton is
    // set.
    noButton->setVisible(askMode);
    okButton->setText(askMode ? tr("YES") : tr("OK"));
    okButton->setVisible(withButton);
    emit stateChanged();
}

void MsgBox::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        noButton->setText(tr("NO"));
        // The OK text depends on askMode, so it is chosen again from the current mode.
        okButton->setText(askMode ? tr("YES") : tr("OK"));
    }
    DialogContent::changeEvent(event);
}

void showNotice(const QString &text, const QString &title, bool withButton, bool askMode)
{
    MsgBox *box = MsgBox::shared();
    if (!box) {
        box = new MsgBox;
        // Built with an empty title; showNotice sets the real one below each time.
        box->dialog = new Dialog(box, QString());
        // A closed box is only deleted later; the next notice needs a new one.
        QObject::connect(box->dialog, &QDialog::finished, box, [box] {
            if (g_sharedBox == box)
                g_sharedBox = nullptr;
        });
    }
    box->askMode = askMode;
    // An empty title falls back to the translated "Notice".
    box->dialog->setTitle(title.isEmpty() ? MsgBox::tr("Notice") : title);
    box->textLabel->setText(text);
    box->setButtons(withButton);
    // A close scheduled for the previous text is cancelled, so an earlier closeNoticeLater cannot
    // close the new notice.
    box->closeTimer->stop();
    box->dialog->show();
}

void dismissNotice()
{
    if (MsgBox *box = MsgBox::shared())
        emit box->closeRequest(1);
}

void closeNoticeLater(int milliseconds)
{
    // Restarting the single-shot timer replaces any close already scheduled.
    if (MsgBox *box = MsgBox::shared())
        box->closeTimer->start(milliseconds);
}

Dialog *messageDialog()
{
    MsgBox *box = MsgBox::shared();
    return box ? box->dialogWidget() : nullptr;
}
