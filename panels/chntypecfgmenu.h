#pragma once

#include <QMap>
#include <QMenu>
#include <QPointer>
#include <functional>

#include "model/outputchannel.h"

// The pop-up list of speaker types for one output channel. Choosing an entry
// writes the type into the parameter model (which also sets up the channel's
// crossovers for it); the menu then closes and deletes itself.
class ChnTypeCfgMenu : public QMenu
{
    Q_OBJECT
public:
    explicit ChnTypeCfgMenu(OutputChannel *channel, QWidget *parent = nullptr);

    // What a combo box opens in place of its list for the channel: a fresh
    // menu each time, none once the channel is gone.
    static std::function<QMenu *()> maker(OutputChannel *channel);

    // The type number an entry stands for, or -1 for a foreign action.
    int typeOf(QAction *action) const { return actionTypes.value(action, -1); }

protected:
    void changeEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private slots:
    void doActionTriggered();

private:
    void retranslate();

    QPointer<OutputChannel> channel;
    QMap<QAction *, int> actionTypes;
};
