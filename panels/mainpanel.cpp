/*
 * Lays out the main window's content: the menu bar at the origin and seven editing panels, each
 * moved to its design point scaled by the SysManager window ratios. The panels are held in a
 * QPointer array indexed by place. Each panel's enabled state combines two flags: matched, which
 * is set when the unit's model is served or debug mode is on, and the output lock. The lock
 * affects only the graph, the channel strips and the band panel. A window ratio change moves every
 * panel again. A parameter load first adopts the unit family and then rechecks the model, as does
 * a debug mode change.
 */
#include "panels/mainpanel.h"

#include "app/edithistory.h"
#include "app/sysmanager.h"
#include "link/dspdevice.h"
#include "model/configmanger.h"
#include "model/datamanager.h"
#include "model/devmanager.h"
#include "panels/allchsettingwidget.h"
#include "panels/carspeakerwidget.h"
#include "panels/colorselectwidget.h"
#include "panels/eqconfigpanel.h"
#include "panels/eqsettingwidget.h"
#include "panels/eqtitle.h"
#include "panels/eqwin.h"
#include "panels/rtaoverlay.h"
#include "panels/titlebar.h"
#include "widgets/msgbox.h"

namespace {
// Set by the constructor, cleared only by the matching destructor, and read by instance() and
// showMainWindow.
MainPanel *g_mainPanel = nullptr;

// Unscaled points on the design canvas, indexed by PanelPlace, so the order must follow the enum.
const QPoint kPanelPositions[MainPanel::PlaceCount] = {
    {0, 30},    // car speakers
    {250, 30},  // channel strips
    {0, 480},   // EQ settings
    {250, 310}, // channel colours
    {250, 510}, // EQ configuration: below the graph, whose labels would cover its band buttons
    {280, 310}, // response graph
    {0, 447},   // the EQ panel's title: which channel it edits, under the car
};
}

MainPanel::MainPanel(QWidget *parent)
    : QFrame(parent)
{
    g_mainPanel = this;
    titleBar = new TitleBar(this);
    // While the constructor runs no later place is filled yet, so each new child lands on top and
    // the stacking follows creation order.
    setPanel(CarSpeakerPlace, new CarSpeakerWidget);
    setPanel(AllChannelsPlace, new AllCHSettingWidget);

    // The lower half: crossover and function buttons, the channel colours,
    // the EQ bands and the response graph.
    auto *eqSetting = new EqSettingWidget;
    auto *colours = new ColorSelectWidget;
    auto *graph = new eqwin;
    setPanel(EqSettingPlace, eqSetting);
    setPanel(ColorSelectPlace, colours);
    setPanel(EqConfigPlace, new EQConfigPanel);
    setPanel(EqGraphPlace, graph);
    new RtaOverlay(graph);
    setPanel(EqTitlePlace, new EqTitle);
    connect(eqSetting, &EqSettingWidget::lockOutput, this, &MainPanel::lockOutput);
    connect(colours, &ColorSelectWidget::btnCLicked, graph, &eqwin::setChnVisable);

    // Starts with the first channel selected so that the EQ panels have a channel to show.
    if (DataManager *model = DataManager::instance())
        model->selectChannel(model->channel(0));

    // Lays out once with the current ratios before later ratio changes are connected.
    resizeContents();
    if (SysManager *manager = SysManager::instance())
        connect(manager, &SysManager::windowRatioChanged, this, &MainPanel::resizeContents);
    if (DSPDevice *device = DSPDevice::instance()) {
        connect(device, &DSPDevice::dspParaLoaded, this, &MainPanel::syncDisplay);
        // Connected after syncDisplay, so each load adopts the unit family before the model is
        // checked.
        connect(device, &DSPDevice::dspParaLoaded, this, &MainPanel::updateVersion);
    }
    if (ConfigManger *config = ConfigManger::instance())
        connect(config, &ConfigManger::debugModeChanged, this, &MainPanel::updateVersion);
    updateVersion();
}

MainPanel::~MainPanel()
{
    if (g_mainPanel == this)
        g_mainPanel = nullptr;
}

MainPanel *MainPanel::instance() { return g_mainPanel; }

QPoint MainPanel::designPosition(PanelPlace place) { return kPanelPositions[place]; }

void MainPanel::setPanel(PanelPlace place, QWidget *panel)
{
    // Stored even when null, which empties the place.
    panels[place] = panel;
    if (!panel)
        return;
    panel->setParent(this);
    // Later places lie on top where they overlap.
    for (int p = place + 1; p < PlaceCount; ++p) {
        if (panels[p]) {
            panel->stackUnder(panels[p]);
            break;
        }
    }
    panel->move(SysManager::scaledWidth(kPanelPositions[place].x()),
                SysManager::scaledHeight(kPanelPositions[place].y()));
    // Matches the rule in updateVersion and lockOutput: with the lock on and the model matched,
    // the graph is disabled while the EQ settings stay enabled.
    panel->setEnabled(matched && !(outputLocked && isLockable(place)));
    panel->show();
}

void MainPanel::resizeContents()
{
    titleBar->move(0, 0);
    for (int p = 0; p < PlaceCount; ++p) {
        if (panels[p])
            panels[p]->move(SysManager::scaledWidth(kPanelPositions[p].x()),
                            SysManager::scaledHeight(kPanelPositions[p].y()));
    }
    titleBar->resizeContents();
    // qobject_cast yields null when the place is empty, was deleted or holds another type, and the
    // call is then skipped.
    if (auto *carSpeakers = qobject_cast<CarSpeakerWidget *>(panels[CarSpeakerPlace].data()))
        carSpeakers->resizeContents();
    if (auto *strips = qobject_cast<AllCHSettingWidget *>(panels[AllChannelsPlace].data()))
        strips->resizeContents();
}

void MainPanel::syncDisplay()
{
    if (DataManager *model = DataManager::instance())
        model->adoptUnitFamily();
}

bool MainPanel::isLockable(PanelPlace place)
{
    return place == EqGraphPlace || place == AllChannelsPlace || place == EqConfigPlace;
}

void MainPanel::lockOutput(bool enabled)
{
    // The argument means "enabled", so false locks the output.
    outputLocked = !enabled;
    // Undo and redo steps that would change a locked part are held back while this lock is set.
    if (EditHistory *history = EditHistory::instance())
        history->setLocked(EditHistory::OutputLock, outputLocked);
    for (int p = 0; p < PlaceCount; ++p) {
        if (panels[p] && isLockable(PanelPlace(p)))
            panels[p]->setEnabled(enabled && matched);
    }
}

void MainPanel::updateVersion()
{
    DSPDevice *device = DSPDevice::instance();
    ConfigManger *config = ConfigManger::instance();
    // Without a device, model 0 is checked.
    matched = (config && config->isDebugMode()) || DevManager::isServedModel(device ? device->modelId() : 0);
    // A locked output stays locked through parameter loads.
    for (int p = 0; p < PlaceCount; ++p) {
        if (panels[p])
            panels[p]->setEnabled(matched && !(outputLocked && isLockable(PanelPlace(p))));
    }
    // Shown on each load and each debug mode change that leaves the unit unmatched.
    if (!matched)
        showNotice(tr("The device is not matched"), tr("Tips"), true, false);
    titleBar->updateForDevice();
}
