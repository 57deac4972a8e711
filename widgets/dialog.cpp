/*
 * Builds the shared dialog frame around one DialogContent: a title row above the content, sized
 * from the content's design size, with the close button shown only while the content may close.
 * Every way of closing (the button, Esc, the window close or closeRequest) goes through
 * closeDialog, which asks canClose first. exec adds an exit check that is kept in one file-wide
 * ExitWatch, which the application sets once.
 */
#include "widgets/dialog.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

#include "widgets/look.h"
#include "widgets/dialogcontent.h"

namespace {
constexpr int kDialogTitleHeight = 32;
constexpr int kTitleFontPixels = 14;
constexpr int kDialogCloseWidth = 23;
constexpr int kDialogCloseHeight = 17;
constexpr int kTitleSideMargin = 10;
constexpr int kDialogRowSpacing = 2;
const QColor kFrameColour(43, 43, 43); // the contents' colour

// Shared by every Dialog; empty function pointers mean that exec checks nothing.
Dialog::ExitWatch g_exitWatch;
}

void Dialog::setExitWatch(const ExitWatch &watch)
{
    g_exitWatch = watch;
}

Dialog::Dialog(DialogContent *dialogContent, const QString &title, QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::SubWindow)
    , content(dialogContent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);

    titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("DialogTitle"));
    titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    titleLabel->setFixedHeight(Look::scaledHeight(kDialogTitleHeight));
    QFont font = Look::baseFont();
    font.setPixelSize(qMax(1, Look::scaledFont(kTitleFontPixels)));
    titleLabel->setFont(font);
    QPalette palette = titleLabel->palette();
    palette.setColor(QPalette::All, QPalette::WindowText, Qt::white);
    titleLabel->setPalette(palette);

    closeButton = new QPushButton(this);
    closeButton->setObjectName(QStringLiteral("DialogClose"));
    closeButton->setObjectName(QStringLiteral("dialogCloseBtn"));
    closeButton->setFixedSize(Look::scaledWidth(kDialogCloseWidth), Look::scaledHeight(kDialogCloseHeight));
    // Named after the box it closes, as screen readers and keyboard users find it.
    closeButton->setAccessibleName(tr("Close %1").arg(title));

    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(Look::scaledWidth(kTitleSideMargin), 0,
                                 Look::scaledWidth(kTitleSideMargin), 0);
    titleRow->addWidget(titleLabel, 1);
    titleRow->addWidget(closeButton, 0);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kDialogRowSpacing);
    column->addLayout(titleRow);
    // Reparented here, the content is deleted together with the frame.
    content->setParent(this);
    column->addWidget(content, 1);

    closeButton->setVisible(content->canClose());
    const QSize design = content->designSize();
    // The frame takes the content's scaled design size, so the title strip lies inside that size
    // rather than adding to it.
    setFixedSize(Look::scaledWidth(design.width()), Look::scaledHeight(design.height()));

    connect(closeButton, &QPushButton::clicked, this, [this] { closeDialog(); });
    connect(content, &DialogContent::closeRequest, this, &Dialog::closeDialog);
    connect(content, &DialogContent::stateChanged, this, &Dialog::syncState);
}

QString Dialog::title() const
{
    return titleLabel->text();
}

void Dialog::setTitle(const QString &title)
{
    titleLabel->setText(title);
}

void Dialog::closeDialog(int r)
{
    // When canClose is false the request is dropped, so the dialog stays open.
    if (content->canClose())
        done(r);
}

void Dialog::reject()
{
    closeDialog(1);
}

int Dialog::exec()
{
    if (g_exitWatch.isQuitting && g_exitWatch.isQuitting())
        return 1;
    // A dialog that deletes itself on closing is gone when exec() returns.
    bool answered = false;
    const QMetaObject::Connection watch =
        connect(this, &QDialog::finished, this, [&answered] { answered = true; });
    const QPointer<Dialog> self(this);
    const int r = QDialog::exec();
    // A deleted dialog's connection is not touched; its connections went away with it.
    if (self)
        disconnect(watch);
    if (answered)
        return r;
    // With no finished signal the run ended some other way; this is noted only while the dialog
    // still exists.
    if (self && g_exitWatch.noteCutShort)
        g_exitWatch.noteCutShort();
    return 1;
}

void Dialog::syncState()
{
    closeButton->setVisible(content->canClose());
}

void Dialog::mousePressEvent(QMouseEvent *event)
{
    // The position inside the dialog where the button went down; a drag keeps this point under the
    // cursor.
    pressOffset = event->position().toPoint();
    QDialog::mousePressEvent(event);
}

void Dialog::mouseReleaseEvent(QMouseEvent *event)
{
    pressOffset = QPoint();
    QDialog::mouseReleaseEvent(event);
}

void Dialog::mouseMoveEvent(QMouseEvent *event)
{
    // Only a drag that started on the title strip moves the window.
    if (pressOffset.isNull() || !titleLabel->geometry().contains(pressOffset))
        return;
    // Pressed at (40, 10) with the cursor at (500, 300) on screen, the dialog moves to (460, 290).
    move(event->globalPosition().toPoint() - pressOffset);
}

void Dialog::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    const QRect strip = titleLabel->geometry();
    // The gradient runs from the top to the bottom of the title strip only, so its stops follow
    // the strip's height.
    QLinearGradient gradient(0, strip.top(), 0, strip.bottom());
    gradient.setColorAt(0, QColor(69, 69, 69));
    gradient.setColorAt(0.62, QColor(43, 42, 42));
    gradient.setColorAt(0.67, QColor(33, 33, 33));
    gradient.setColorAt(1, QColor(0, 0, 0));
    QPainter painter(this);
    // The whole frame is dark: the row spacing between title strip and
    // content would otherwise show the light window colour as a line.
    painter.fillRect(rect(), kFrameColour);
    painter.fillRect(QRect(0, strip.top(), width(), strip.height()), gradient);
}
