#pragma once

#include <QFrame>
#include <QVector>

class QButtonGroup;
class QLabel;
class Speaker;
class SpeakerGroup;

// The car picture with a speaker symbol at every mounting position in use
// and, beside each, the numbers of the output channels mounted there. The
// number of the selected channel is checked; clicking a number selects its
// channel.
class SpeakerLocator : public QFrame
{
    Q_OBJECT
public:
    static constexpr int kPositionCount = 18;

    explicit SpeakerLocator(QWidget *parent = nullptr);
    ~SpeakerLocator() override;

    static SpeakerLocator *instance();

    // Re-applies the ratio-scaled sizes.
    void resizeContents();

    // The mounting position a speaker type stands at, -1 for none.
    static int positionOfType(int speakerType);

    const QVector<Speaker *> &allSpeakers() const { return speakers; }
    SpeakerGroup *group(int position) const { return groups.value(position); }

protected:
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void doSelectedChnChanged();
    void updateSpeakerState();

private:
    void placeGroups();

    QButtonGroup *speakerButtons = nullptr;
    QVector<Speaker *> speakers;
    QVector<SpeakerGroup *> groups;
    QLabel *carLabel = nullptr;
};
