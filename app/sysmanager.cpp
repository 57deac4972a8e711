#include "app/sysmanager.h"
#include "model/solomutes.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QMetaType>
#include <QTranslator>

#include "app/edithistory.h"
#include "app/unitaccess.h"
#include "link/offlineedits.h"
#include "link/dspdevice.h"
#include "link/quitwatch.h"
#include "unitdata/uchar_buffer.h"
#include "model/configmanger.h"
#include "model/backupguard.h"
#include "model/datamanager.h"
#include "model/devmanager.h"
#include "panels/mainpanel.h"
#include "panels/mainwindow.h"
#include "scenes/dialogscenechooser.h"
#include "widgets/dialog.h"
#include "app/dialogsessionui.h"
#include "panels/loginpanel.h"
#include "widgets/look.h"
#include "widgets/msgbox.h"
#include "app/keycontroler.h"

namespace {
SysManager *g_sysManager = nullptr;

const char *const kBaseFontFamily = "微软雅黑";
constexpr int kBaseFontPixels = 14;

// The device session reaches its notices and questions through this.
DialogSessionUi g_dialogUi;
// The File menu's scene operations ask for slots and files through this.
DialogSceneChooser g_sceneChooser;
}

SysManager::SysManager(QObject *parent)
    : QObject(parent)
{
    Look::setBaseFont(QFont());
    g_sysManager = this;
    connect(Look::instance(), &Look::windowRatioChanged, this, &SysManager::windowRatioChanged);

    // The program-wide objects, in the order they depend on each other.
    // (Each later part of the program adds its creator here.)
    if (!ConfigManger::instance())
        new ConfigManger(this);
    if (!DevManager::instance())
        new DevManager(this);
    // The session's notices and questions appear in the program's dialogs.
    SessionUi::setCurrent(&g_dialogUi);
    // A dialog that the exit cuts short tells the session's waits, and none
    // opens once one was.
    Dialog::setExitWatch({&QuitWatch::isQuitting, &QuitWatch::noteCutShort});
    if (!DSPDevice::instance())
        new DSPDevice(this);
    if (!DataManager::instance()) {
        DataManager *model = new DataManager(DSPDevice::instance(), this);
        ConfigManger::instance()->setEqTypeReceiver([model](int type) { model->setEqType(type); });
        ConfigManger::instance()->setFactoryResetHandler([model] { return model->factoryReset(); });
        // Every step that replaces settings keeps a backup first.
        m_backupGuard = std::make_unique<BackupGuard>(DSPDevice::instance());
    }
    if (!ConfigManger::instance()->sceneChooser())
        ConfigManger::instance()->setSceneChooser(&g_sceneChooser);
    // Undo and redo of the model's edits, and edits made without a unit kept
    // for the next unit; both before the window that offers them.
    if (!EditHistory::instance()) {
        auto *history = new EditHistory(DataManager::instance(), DSPDevice::instance(), this);
        auto *offline = new OfflineEdits(DSPDevice::instance(), this);
        connect(offline, &OfflineEdits::editsSent, history, &EditHistory::keepOverNextLoad);
    }

    if (!LoginPanel::instance())
        (new LoginPanel())->show();
    // The main window exists from the start but stays hidden behind the start panel.
    showMainWindow()->hide();

    // Keyboard control comes after every window it moves the focus between.
    if (!KeyControler::instance())
        new KeyControler(this);

    qRegisterMetaType<UCharBuffer>("UCharBuffer");
    loadStyleSheets();
    registerFontSubstitutes();
    QFont font(QString::fromUtf8(kBaseFontFamily));
    font.setPixelSize(kBaseFontPixels);
    Look::setBaseFont(font);
    loadTranslator();

    if (LoginPanel *panel = LoginPanel::instance())
        connect(panel, &LoginPanel::enterMainWindow, this, &SysManager::doQuestEnterWindow);
    connect(DSPDevice::instance(), &DSPDevice::dspParaLoaded, this, &SysManager::doQuestEnterWindow);
    // Outputs a measurement left muted (the program ended, or the unit went
    // away, before it could switch them back on) play again.
    connect(DSPDevice::instance(), &DSPDevice::dspParaLoaded, this, [] {
        if (DataManager::instance() && DSPDevice::instance()->isConnected())
            SoloMutes::restorePending(DataManager::instance(), DSPDevice::instance()->modelId());
    });

    // Without the udev rule a plugged-in unit only fails to open; say why, once.
    auto *access = new UnitAccess({}, this);
    connect(access, &UnitAccess::accessDenied, this, [] { showNotice(UnitAccess::noticeText(), QString(), true); });
    connect(access, &UnitAccess::unitInUse, this, [] { showNotice(UnitAccess::inUseText(), QString(), true); });
    access->watch([] { return DSPDevice::instance() && DSPDevice::instance()->isConnected(); });
}

SysManager::~SysManager()
{
    // Top-level windows have no parent; they go before the objects they show.
    delete LoginPanel::instance();
    if (MainPanel *panel = MainPanel::instance())
        delete panel->mainWindow;
    if (MsgBox *box = MsgBox::shared())
        delete box->dialogWidget();
    SessionUi::setCurrent(nullptr);
    if (g_sysManager == this)
        g_sysManager = nullptr;
}

SysManager *SysManager::instance() { return g_sysManager; }
double SysManager::horizontalRatio() { return Look::horizontalRatio(); }
double SysManager::verticalRatio() { return Look::verticalRatio(); }
double SysManager::fontRatio() { return Look::fontRatio(); }
QFont SysManager::baseFont() { return Look::baseFont(); }

void SysManager::setWindowRatio(double horizontal, double vertical, double font)
{
    Look::instance()->setWindowRatio(horizontal, vertical, font);
}

void SysManager::loadStyleSheets()
{
    QString sheet;
    for (const char *path : {":/Resource/Qss/common.qss", ":/Resource/Qss/panels.qss"}) {
        QFile file(QString::fromLatin1(path));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QByteArray bytes = file.readAll();
        const int zero = bytes.indexOf('\0');
        if (zero >= 0)
            bytes.truncate(zero);
        sheet += QString::fromLatin1(bytes);
    }
    qApp->setStyleSheet(sheet);
}

void SysManager::registerFontSubstitutes()
{
    // The design font is a Windows system font; elsewhere, let Chinese text
    // fall back on a CJK font that is actually installed.
    const QString family = QString::fromUtf8(kBaseFontFamily);
    if (QFontDatabase::families().contains(family))
        return;
    QFont::insertSubstitutions(family, {QStringLiteral("WenQuanYi Micro Hei"),
                                        QStringLiteral("Noto Sans CJK SC"),
                                        QStringLiteral("Source Han Sans SC"),
                                        QStringLiteral("Droid Sans Fallback"),
                                        QStringLiteral("DejaVu Sans")});
}

void SysManager::setLanguage(int language)
{
    if (ConfigManger *config = ConfigManger::instance())
        config->setLanguage(language);
    loadTranslator();
}

void SysManager::loadTranslator()
{
    if (!translator)
        translator = new QTranslator(this);
    const ConfigManger *config = ConfigManger::instance();
    const int language = config ? config->language() : ConfigManger::kLanguageEnglish;
    QString catalogue;
    if (language == 1)
        catalogue = QStringLiteral(":/en2ch.qm");
    else if (language == 0)
        catalogue = QStringLiteral(":/ch2en.qm");
    else {
        QCoreApplication::removeTranslator(translator);
        return;
    }
    if (!translator->load(catalogue))
        qDebug("loadTranslator(): cannot load %s", qPrintable(catalogue));
    QCoreApplication::installTranslator(translator);
}

void SysManager::doQuestEnterWindow()
{
    showMainWindow();
}

void SysManager::raiseShownWindow()
{
    QWidget *window = nullptr;
    if (MainPanel *panel = MainPanel::instance()) {
        if (panel->mainWindow && panel->mainWindow->isVisible())
            window = panel->mainWindow;
    }
    if (!window && LoginPanel::instance() && LoginPanel::instance()->isVisible())
        window = LoginPanel::instance();
    if (!window)
        window = showMainWindow();
    if (window->isMinimized())
        window->showNormal();
    window->raise();
    window->activateWindow();
}
