/*
 * Builds a channel's copy menu: a mirror action for the model's mirror channel and a submenu
 * holding every other output channel, each labelled with its number and translated speaker-type
 * name. Every action calls copyTo(), which hands the source and one target to
 * DataManager::copyChannel with CopyAll.
 */
#include "panels/channelcopymenu.h"

#include <QCoreApplication>

#include "model/datamanager.h"
#include "model/devmanager.h"
#include "model/speakertypes.h"

namespace {
// Labels a channel one-based with its translated speaker type, e.g. channel 0 as "CH1" plus its
// type name; with no model, type 0 is used.
QString channelText(const DataManager *model, int ch)
{
    const char *type = SpeakerTypes::name(model ? model->speakerType(ch) : 0);
    return QStringLiteral("CH%1 %2").arg(ch + 1).arg(QCoreApplication::translate("CHSettingWidget", type));
}
}

ChannelCopyMenu::ChannelCopyMenu(int channel, QWidget *parent)
    : QMenu(parent), from(channel)
{
    setAccessibleName(QStringLiteral("CH%1 copy").arg(channel + 1));
    const DataManager *model = DataManager::instance();
    // A negative mirror channel leaves the mirror action disabled.
    const int other = model ? model->mirrorChannel(channel) : -1;
    mirror = addAction(other >= 0 ? tr("Copy to mirror %1").arg(channelText(model, other)) : tr("Copy to mirror (none)"));
    mirror->setEnabled(other >= 0);
    connect(mirror, &QAction::triggered, this, [this, other] { copyTo(other); });

    QMenu *to = addMenu(tr("Copy CH%1 to").arg(channel + 1));
    const DevManager *registry = DevManager::instance();
    const int outputs = registry ? registry->outputCount() : 0;
    for (int ch = 0; ch < outputs; ++ch) {
        if (ch == channel)
            continue;
        QAction *action = to->addAction(channelText(model, ch));
        connect(action, &QAction::triggered, this, [this, ch] { copyTo(ch); });
        targets.append(action);
    }
    setToolTipsVisible(true);
    setToolTip(tr("Copies the EQ, crossovers, delay and polarity"));
}

void ChannelCopyMenu::copyTo(int target)
{
    if (DataManager *model = DataManager::instance())
        model->copyChannel(from, {target}, DataManager::CopyAll);
}
