#pragma once

#include <QComboBox>
#include <QPointer>

class ChnTypeCfgMenu;
#include "model/outputchannel.h"

// A combo box whose items take style sheets. Bound to an output channel it
// shows the channel's speaker type and opens the speaker-type menu instead of
// its own list; unbound it is an ordinary combo box.
class ComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit ComboBox(QWidget *parent = nullptr);
    ~ComboBox() override;

    void setChannel(OutputChannel *channel);
    OutputChannel *boundChannel() const { return channel; }
    ChnTypeCfgMenu *openTypeMenu() const { return typeMenu; }

    void showPopup() override;
    void hidePopup() override;

private slots:
    void doMenuClosed(QObject *menu);

private:
    QPointer<OutputChannel> channel;
    ChnTypeCfgMenu *typeMenu = nullptr;
};
