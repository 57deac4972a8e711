/*
 * Shows the start window: a fixed picture with a dark 30-pixel strip on top that drags the window,
 * a close button in that strip, and an enter control over the picture's round button. Clicking the
 * enter area, pressing Return or Enter, or clicking the enter button emits enterMainWindow and
 * schedules the panel's deletion. The close button quits the application. A loaded parameter set
 * from the device closes the panel, which then deletes itself. A notice label stays visible while
 * no unit is connected, and its text is rebuilt on each language change.
 */
#include "panels/loginpanel.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QGuiApplication>
#include <QScreen>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include "link/dspdevice.h"

namespace {
// Set by each constructed panel and cleared only by the destructor of the panel it still points
// to, so instance() may return null.
LoginPanel *g_loginPanel = nullptr;

constexpr int kStripHeight = 30;
// The corner points are inclusive, so the area is 59 x 59 pixels (451 - 393 + 1). The 29-pixel
// radius of the focus ring therefore draws a circle on the button.
const QRect kEnterArea(QPoint(393, 470), QPoint(451, 528));
const QColor kStripColour(15, 15, 15);
// Between the red rule under the name and the curve of the picture.
const QRect kNoticeArea(40, 240, 760, 52);
constexpr int kNoticePixels = 14;
}

LoginPanel::LoginPanel(QWidget *parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)
{
    g_loginPanel = this;
    closeButton = new QPushButton(this);
    closeButton->setCursor(Qt::PointingHandCursor);
    closeButton->setStyleSheet(QStringLiteral(
        "QPushButton{background-color: rgb(15, 15, 15);border-image: url(:/Resource/PNG/window-closeWhite.png);}"
        "QPushButton:hover{background-color: rgb(175, 10, 10);}"));
    closeButton->setAccessibleName(QStringLiteral("Close"));
    // Connected to pressed rather than clicked, so the program quits as soon as the button goes
    // down.
    connect(closeButton, &QPushButton::pressed, this, &LoginPanel::doCloseBtnClicked);

    // The round button of the picture, as a control the keyboard and a screen
    // reader reach: the picture shows it, the button only marks its focus.
    enterButton = new QPushButton(this);
    enterButton->setObjectName(QStringLiteral("enterButton"));
    enterButton->setFlat(true);
    enterButton->setCursor(Qt::PointingHandCursor);
    enterButton->setFocusPolicy(Qt::StrongFocus);
    enterButton->setAccessibleName(QStringLiteral("Enter"));
    enterButton->setStyleSheet(QStringLiteral(
        "QPushButton{background: transparent; border: none;}"
        "QPushButton:focus{border: 2px solid rgb(255, 190, 140); border-radius: 29px;}"));
    enterButton->setGeometry(kEnterArea);
    connect(enterButton, &QPushButton::clicked, this, &LoginPanel::enter);
    // Focus given to the panel lands on the enter button, so a Return pressed right after start
    // reaches keyPressEvent with no click.
    setFocusProxy(enterButton);
    enterButton->setFocus();

    noticeLabel = new QLabel(this);
    noticeLabel->setObjectName(QStringLiteral("unitNotice"));
    noticeLabel->setAlignment(Qt::AlignCenter);
    noticeLabel->setWordWrap(true);
    noticeLabel->setStyleSheet(QStringLiteral("QLabel{color: rgb(230, 230, 230); background: transparent;}"));
    QFont noticeFont = noticeLabel->font();
    noticeFont.setPixelSize(kNoticePixels);
    noticeLabel->setFont(noticeFont);
    noticeLabel->setGeometry(kNoticeArea);
    retranslate();
    // Without a device object the panel never closes itself on a load, and updateUnitNotice keeps
    // the notice shown.
    if (DSPDevice *device = DSPDevice::instance()) {
        connect(device, &DSPDevice::dspParaLoaded, this, &QWidget::close);
        connect(device, &DSPDevice::connectStateChanged, this, &LoginPanel::updateUnitNotice);
    }
    updateUnitNotice();
    // Closed when the parameters arrive, or by the window manager: either way it is done.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(kWidth, kHeight);
    // Window managers differ in where they put a new frameless window; the
    // start panel belongs in the middle of the screen.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        // The clamp keeps the top-left corner on screen when the panel is larger than the screen:
        // an 800 x 600 area centred at (400, 300) gives x = 400 - 420 = -20, which becomes 0.
        move(qMax(0, frame.x()), qMax(0, frame.y()));
    }
    setMouseTracking(true);
    setWindowTitle(QStringLiteral("Corvinta DSP Link"));
    // The picture is drawn at (0, 0) without scaling, so it should match kWidth x kHeight.
    picture = QImage(QStringLiteral(":/Resource/PNG/login.png"));
}

LoginPanel::~LoginPanel()
{
    if (g_loginPanel == this)
        g_loginPanel = nullptr;
}

LoginPanel *LoginPanel::instance() { return g_loginPanel; }

void LoginPanel::resizeEvent(QResizeEvent *event)
{
    // The strip covers every column and rows 0 to 29. It is rebuilt on each resize so that it
    // follows the width, and the close button sits 50 pixels from the right edge inside it.
    titleRect = QRect(QPoint(0, 0), QPoint(width() - 1, kStripHeight - 1));
    enterRect = kEnterArea;
    closeButton->setGeometry(width() - 50, 6, 25, 18);
    QWidget::resizeEvent(event);
}

void LoginPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::SmoothPixmapTransform | QPainter::Antialiasing);
    painter.drawImage(QPoint(0, 0), picture);
    painter.fillRect(titleRect, kStripColour);
}

void LoginPanel::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    if (enterRect.contains(at)) {
        enter();
        return;
    }
    if (titleRect.contains(at)) {
        dragging = true;
        // The offset from the cursor to the frame's corner stays fixed during the drag. With the
        // frame at (100, 100) and a press at (150, 110) the offset is (-50, -10); when the cursor
        // reaches (300, 200), the window moves to (250, 190).
        dragOffset = frameGeometry().topLeft() - event->globalPosition().toPoint();
    }
}

void LoginPanel::mouseMoveEvent(QMouseEvent *event)
{
    // Mouse tracking makes this run on every move, not only while a button is held, so the cursor
    // shape follows the enter area.
    setCursor(enterRect.contains(event->position().toPoint()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (dragging)
        move(event->globalPosition().toPoint() + dragOffset);
}

void LoginPanel::mouseReleaseEvent(QMouseEvent *)
{
    dragging = false;
}

void LoginPanel::enter()
{
    emit enterMainWindow();
    // Deletion waits for the event loop, so slots connected to enterMainWindow can still use the
    // panel.
    deleteLater();
}

void LoginPanel::keyPressEvent(QKeyEvent *event)
{
    // Push buttons outside dialogs take only Space; Enter acts on the focused one too.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Return or Enter quits only when the close button has focus; in every other case it
        // enters.
        if (closeButton->hasFocus())
            doCloseBtnClicked();
        else
            enter();
        return;
    }
    QWidget::keyPressEvent(event);
}

void LoginPanel::updateUnitNotice()
{
    const DSPDevice *device = DSPDevice::instance();
    // The notice shows both when there is no device object and when the device reports no
    // connection.
    noticeLabel->setVisible(!device || !device->isConnected());
}

void LoginPanel::retranslate()
{
    noticeLabel->setText(tr("No unit is connected.") + QLatin1Char('\n')
                         + tr("Plug the unit into a USB port: it is found and read automatically. "
                              "Enter to work without it."));
}

void LoginPanel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void LoginPanel::doCloseBtnClicked()
{
    // Goes through the global pointer rather than this, then ends the event loop.
    if (g_loginPanel)
        g_loginPanel->deleteLater();
    QApplication::quit();
}
