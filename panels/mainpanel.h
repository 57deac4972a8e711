#pragma once

#include <QFrame>
#include <QPointer>

class MainWindow;
class TitleBar;

// The central panel of the main window: the menu bar on top and every editing
// panel at its fixed place on the 1250 x 750 design canvas. After each load
// of the unit's parameters it selects the unit's device family and checks
// whether this program serves the unit's model.
class MainPanel : public QFrame
{
    Q_OBJECT
public:
    // The places of the editing panels, in creation (stacking) order.
    enum PanelPlace { CarSpeakerPlace, AllChannelsPlace, EqSettingPlace, ColorSelectPlace, EqConfigPlace,
                      EqGraphPlace, EqTitlePlace, PlaceCount };

    explicit MainPanel(QWidget *parent = nullptr);
    ~MainPanel() override;

    static MainPanel *instance();

    TitleBar *menuBar() const { return titleBar; }
    // Puts an editing panel into its place; the panel becomes a child of this one.
    void setPanel(PanelPlace place, QWidget *panel);
    QWidget *panelAt(PanelPlace place) const { return panels[place]; }
    static QPoint designPosition(PanelPlace place);

    MainWindow *mainWindow = nullptr;

    // "Lock Output" disables the response graph, the channel strips and the
    // band panel until it is released.
    bool isOutputLocked() const { return outputLocked; }
    static bool isLockable(PanelPlace place);

private slots:
    void resizeContents();
    void syncDisplay();
    void lockOutput(bool enabled);
    void updateVersion();

private:
    TitleBar *titleBar = nullptr;
    QPointer<QWidget> panels[PlaceCount];
    bool outputLocked = false;
    bool matched = true;
};
