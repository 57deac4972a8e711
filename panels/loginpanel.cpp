#include "panels/loginpanel.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include "link/dspdevice.h"

namespace {
LoginPanel *g_loginPanel = nullptr;

constexpr int kStripHeight = 30;
const QRect kEnterArea(QPoint(393, 470), QPoint(451, 528));
const QColor kStripColour(15, 15, 15);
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
    connect(closeButton, &QPushButton::pressed, this, &LoginPanel::doCloseBtnClicked);
    if (DSPDevice *device = DSPDevice::instance())
        connect(device, &DSPDevice::dspParaLoaded, this, &QWidget::close);
    // Closed when the parameters arrive, or by the window manager: either way it is done.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(kWidth, kHeight);
    // Window managers differ in where they put a new frameless window; the
    // start panel belongs in the middle of the screen.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(qMax(0, frame.x()), qMax(0, frame.y()));
    }
    setMouseTracking(true);
    setWindowTitle(QStringLiteral("Corvinta DSP Link"));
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
        emit enterMainWindow();
        deleteLater();
        return;
    }
    if (titleRect.contains(at)) {
        dragging = true;
        dragOffset = frameGeometry().topLeft() - event->globalPosition().toPoint();
    }
}

void LoginPanel::mouseMoveEvent(QMouseEvent *event)
{
    setCursor(enterRect.contains(event->position().toPoint()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (dragging)
        move(event->globalPosition().toPoint() + dragOffset);
}

void LoginPanel::mouseReleaseEvent(QMouseEvent *)
{
    dragging = false;
}

void LoginPanel::doCloseBtnClicked()
{
    if (g_loginPanel)
        g_loginPanel->deleteLater();
    QApplication::quit();
}
