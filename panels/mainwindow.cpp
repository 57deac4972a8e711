/*
 * Builds the top-level frameless frame, with the caption bar above the main panel in a margin-free
 * vertical layout, and adds undo and redo buttons to the menu bar when a history exists. Every
 * resize turns the window size into horizontal, vertical and font ratios against the 1250 x 750
 * design size and hands them to SysManager, which the panels scale by. Typed letters collect,
 * lowercased, in a 128-character buffer that turns debug mode on when the access word appears and
 * off on "q". showMainWindow creates the panel and window on first use and sizes, centres and
 * shows a hidden window.
 */
#include "panels/mainwindow.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QVBoxLayout>

#include "app/edithistory.h"
#include "app/sysmanager.h"
#include "model/configmanger.h"
#include "panels/historycontrols.h"
#include "panels/mainpanel.h"
#include "panels/titlebar.h"
#include "panels/wndtitlebar.h"

namespace {
// The design canvas: each ratio is the actual size divided by this size.
constexpr double kWindowDesignWidth = 1250.0;
constexpr double kWindowDesignHeight = 750.0;
}

MainWindow::MainWindow(MainPanel *panel)
    : QFrame(nullptr, Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)
    , mainPanel(panel)
    , background(QStringLiteral(":/Resource/PNG/background.png"))
{
    keyBuffer.reserve(kKeyBufferSize);
    titleBar = new WndTitleBar(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(titleBar, 0);
    // Stretch 1 gives the panel all the height below the caption bar.
    layout->addWidget(mainPanel, 1);
    setFocusPolicy(Qt::StrongFocus);
    setWindowTitle(QStringLiteral("Corvinta DSP Link"));
    if (EditHistory *history = EditHistory::instance()) {
        // Parented to this window, so it lives as long as the window does.
        auto *controls = new HistoryControls(history, this);
        if (TitleBar *bar = mainPanel->menuBar())
            bar->addHistoryButtons(controls->undoAction(), controls->redoAction());
    }
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    const double horizontal = event->size().width() / kWindowDesignWidth;
    const double vertical = event->size().height() / kWindowDesignHeight;
    // The font follows the smaller ratio: at 1198 x 750, the horizontal ratio is 0.958, the
    // vertical is 1.0, and the font ratio is 0.958.
    const double font = vertical <= horizontal ? vertical : horizontal;
    if (SysManager *manager = SysManager::instance())
        manager->setWindowRatio(horizontal, vertical, font);
    QFrame::resizeEvent(event);
}

void MainWindow::paintEvent(QPaintEvent *event)
{
    {
        // The scope ends this painter before the base class paints the frame with its own.
        QPainter painter(this);
        background.paint(painter, rect());
    }
    QFrame::paintEvent(event);
}

void MainWindow::keyPressEvent(QKeyEvent *event)
{
    // clear() leaves a null string, which drops the reserved capacity, so it is reserved again.
    if (keyBuffer.capacity() < kKeyBufferSize)
        keyBuffer.reserve(kKeyBufferSize);
    const int key = event->key();
    // Qt gives letter keys as uppercase codes, and adding 32 lowercases them: 'K' (75) becomes 'k'
    // (107).
    if (key >= 'A' && key <= 'Z')
        keyBuffer.append(QChar(key + 32));
    else if (key >= 'a' && key <= 'z')
        keyBuffer.append(QChar(key));

    ConfigManger *config = ConfigManger::instance();
    const QString accessWord = config ? config->debugAccessWord() : QString();
    // An empty access word never enables debug mode. The word may appear anywhere in the buffer.
    if (!accessWord.isEmpty() && keyBuffer.contains(accessWord)) {
        config->setDebugMode(true);
        titleBar->showDebugMark(true);
        keyBuffer.clear();
    } else if (keyBuffer.contains(QLatin1Char('q'))) {
        if (config)
            config->setDebugMode(false);
        titleBar->showDebugMark(false);
        keyBuffer.clear();
    }
    // A full buffer is dropped entirely, together with any half-typed word.
    if (keyBuffer.size() >= kKeyBufferSize)
        keyBuffer.clear();
    QFrame::keyPressEvent(event);
}

MainWindow *showMainWindow()
{
    MainPanel *panel = MainPanel::instance();
    // The MainPanel constructor sets the global pointer, so every later call reuses this pair.
    if (!panel) {
        panel = new MainPanel();
        panel->mainWindow = new MainWindow(panel);
    }
    MainWindow *window = panel->mainWindow;
    // Every parameter load asks for the window; one the user already has in
    // front of him stays where he put it.
    if (window->isVisible())
        return window;
    if (!window->isMaximized()) {
        // Fixing the size triggers resizeEvent, which publishes new ratios.
        window->setFixedSize(MainWindow::kNormalWidth, MainWindow::kNormalHeight);
        QRect area;
        if (QWidget *parent = window->parentWidget())
            area = parent->frameGeometry();
        else if (QScreen *screen = QGuiApplication::primaryScreen())
            area = screen->availableGeometry();
        QRect frame(QPoint(), window->size());
        frame.moveCenter(area.center());
        // The clamp keeps the window's top-left corner on screen when the window is larger than
        // the area it is centred on.
        window->move(qMax(0, frame.x()), qMax(0, frame.y()));
    }
    window->show();
    return window;
}
