#pragma once

#include <QList>
#include <QMenu>

// The copy menu of a channel strip (its context menu): copies the channel's
// EQ bands, crossovers, delay and polarity to the channel of its mirrored
// speaker type or to another channel, through the parameter model, as one
// step of the undo history.
class ChannelCopyMenu : public QMenu
{
    Q_OBJECT
public:
    explicit ChannelCopyMenu(int channel, QWidget *parent = nullptr);

    // Disabled when no channel has the mirrored speaker type.
    QAction *mirrorAction() const { return mirror; }
    // One per other channel of the unit, in channel order.
    const QList<QAction *> &channelActions() const { return targets; }

private:
    void copyTo(int target);

    int from;
    QAction *mirror = nullptr;
    QList<QAction *> targets;
};
