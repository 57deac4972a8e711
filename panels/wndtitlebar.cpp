/*
 * Builds the frameless main window's caption bar and lets it move, minimise, maximise and close
 * that window. The constructor lays out the logo, title, debug mark and three buttons.
 * resizeContents sizes all of them from SysManager's horizontal ratio, once at start and again on
 * each windowRatioChanged. Dragging takes pressOffset from a press, uses it in moves and clears it
 * on release. maximizeWindow switches between maximised and a remembered fixed normal size, and is
 * reached both from the button and from a double click.
 */
#include "panels/wndtitlebar.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

#include "app/sysmanager.h"

namespace {
const char *const kLogoPicture = ":/Resource/PNG/Application.png";
constexpr int kLogoSpacing = 15;
}

WndTitleBar::WndTitleBar(QWidget *parent)
    : QFrame(parent)
    , background(QStringLiteral(":/Resource/PNG/backgroundTop.png"))
{
    logoLabel = new QLabel(this);
    titleLabel = new QLabel(QStringLiteral("Corvinta DSP Link"), this);
    debugLabel = new QLabel(this);
    // The debug mark is drawn black whatever colour the style gives labels.
    QPalette palette = debugLabel->palette();
    palette.setColor(QPalette::All, QPalette::WindowText, Qt::black);
    debugLabel->setPalette(palette);

    minimizeButton = new QPushButton(this);
    minimizeButton->setObjectName(QStringLiteral("MinimizeButton"));
    minimizeButton->setAccessibleName(QStringLiteral("Minimize window"));
    maximizeButton = new QPushButton(this);
    maximizeButton->setObjectName(QStringLiteral("MaximizeButton"));
    maximizeButton->setAccessibleName(QStringLiteral("Maximize window"));
    maximizeButton->setCheckable(true);
    closeButton = new QPushButton(this);
    closeButton->setObjectName(QStringLiteral("CloseButton"));
    closeButton->setAccessibleName(QStringLiteral("Close window"));
    // None of the caption buttons takes focus, so clicking them leaves keyboard focus where it
    // was.
    for (QPushButton *button : {minimizeButton, maximizeButton, closeButton}) {
        button->setCursor(Qt::PointingHandCursor);
        button->setFocusPolicy(Qt::NoFocus);
    }

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(logoLabel);
    layout->addSpacing(kLogoSpacing);
    layout->addWidget(titleLabel);
    // The stretch pushes the debug mark and the buttons to the right edge; resizeContents later
    // sets spacing to zero, so only the fixed logo spacing and this stretch separate items.
    layout->addStretch(1);
    layout->addWidget(debugLabel);
    layout->addWidget(minimizeButton);
    layout->addWidget(maximizeButton);
    layout->addWidget(closeButton);

    connect(minimizeButton, &QPushButton::clicked, this, &WndTitleBar::minimizeWindow);
    connect(maximizeButton, &QPushButton::clicked, this, &WndTitleBar::maximizeWindow);
    connect(closeButton, &QPushButton::clicked, this, &WndTitleBar::closeWindow);
    // Without a SysManager instance the bar keeps the sizes of this first resizeContents call.
    if (SysManager *manager = SysManager::instance())
        connect(manager, &SysManager::windowRatioChanged, this, &WndTitleBar::resizeContents);
    resizeContents();
}

void WndTitleBar::showDebugMark(bool on)
{
    debugLabel->setText(on ? tr("Debug") : QString());
}

void WndTitleBar::changeEvent(QEvent *event)
{
    // A non-empty mark is the on state; setting it again runs tr() in the new language.
    if (event->type() == QEvent::LanguageChange)
        showDebugMark(!debugLabel->text().isEmpty());
    QFrame::changeEvent(event);
}

QString WndTitleBar::debugMark() const
{
    return debugLabel->text();
}

void WndTitleBar::resizeContents()
{
    const double h = SysManager::horizontalRatio();
    setFixedHeight(SysManager::scaledHeight(30));
    // With a ratio of 1.5 the logo is 37 pixels square, the font 22 pixels and each button 48 by
    // 30.
    const int logoSide = int(25 * h);
    logoLabel->setFixedSize(logoSide, logoSide);
    // Read at the label's size: the 512-pixel picture is not kept.
    QImageReader reader(QString::fromLatin1(kLogoPicture));
    reader.setScaledSize(logoLabel->size());
    const QImage logo = reader.read();
    if (!logo.isNull())
        logoLabel->setPixmap(QPixmap::fromImage(logo));
    QFont font = SysManager::baseFont();
    // qMax keeps the pixel size at least 1, since a ratio below 1/15 would otherwise give 0.
    font.setPixelSize(qMax(1, int(15 * h)));
    titleLabel->setFont(font);
    debugLabel->setFont(font);
    for (QPushButton *button : {minimizeButton, maximizeButton, closeButton})
        button->setFixedSize(int(32 * h), int(20 * h));
    // The cast holds because the constructor installed a QHBoxLayout on this frame.
    auto *box = static_cast<QHBoxLayout *>(layout());
    box->setContentsMargins(int(10 * h), 0, int(10 * h), 0);
    box->setSpacing(0);
    debugLabel->setContentsMargins(0, 0, int(10 * h), 0);
}

void WndTitleBar::paintEvent(QPaintEvent *event)
{
    {
        // The painter is scoped so it has ended before QFrame paints its frame with a painter of
        // its own on the same widget.
        QPainter painter(this);
        background.paint(painter, rect());
    }
    QFrame::paintEvent(event);
}

void WndTitleBar::mousePressEvent(QMouseEvent *event)
{
    // The press point in the parent's coordinates; a null pressOffset stands for no drag in
    // progress.
    pressOffset = mapToParent(event->position().toPoint());
    QFrame::mousePressEvent(event);
}

void WndTitleBar::mouseReleaseEvent(QMouseEvent *event)
{
    pressOffset = QPoint();
    QFrame::mouseReleaseEvent(event);
}

void WndTitleBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    maximizeWindow();
    QFrame::mouseDoubleClickEvent(event);
}

void WndTitleBar::mouseMoveEvent(QMouseEvent *event)
{
    QWidget *frame = window();
    // A maximised window is not dragged, and moves without a press on this bar move nothing.
    if (frame->isMaximized() || pressOffset.isNull())
        return;
    // The new position is the cursor's global position less the press offset, so the pressed point
    // stays under the cursor.
    frame->move(event->globalPosition().toPoint() - pressOffset);
}

void WndTitleBar::closeWindow()
{
    // Closing quits the whole application rather than only hiding the window.
    QApplication::quit();
}

void WndTitleBar::maximizeWindow()
{
    QWidget *frame = window();
    if (frame->isMaximized()) {
        frame->showNormal();
        // The normal window has a fixed size; give it back.
        frame->setFixedSize(normalSize.isValid() ? normalSize : frame->size());
        maximizeButton->setChecked(false);
    } else {
        // A window of fixed size cannot grow, so the limits go while maximised.
        normalSize = frame->size();
        frame->setMinimumSize(0, 0);
        frame->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        frame->showMaximized();
        maximizeButton->setChecked(true);
    }
}

void WndTitleBar::minimizeWindow()
{
    window()->showMinimized();
}
