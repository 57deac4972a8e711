#pragma once

#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include "widgets/scaledpicture.h"

class OutputChannel;
class SpeakerGroup;

// A numbered button beside a speaker symbol of the car picture; clicking it
// selects its output channel for editing.
class Speaker : public QPushButton
{
    Q_OBJECT
public:
    Speaker(OutputChannel *channel, QWidget *parent);

    OutputChannel *channel() const { return outputChannel; }
    SpeakerGroup *group() const { return ownGroup; }

private slots:
    void doBtnClicked();

private:
    friend class SpeakerGroup;
    OutputChannel *outputChannel = nullptr;
    SpeakerGroup *ownGroup = nullptr;
};

// One mounting position of the car picture: the speaker symbol, and the
// numbered buttons of the channels whose speaker type is mounted there,
// standing to its left, right or below. Hidden while no channel is there.
class SpeakerGroup : public QWidget
{
public:
    enum Side { Left, Right, Below };
    enum PictureKind { Small, Big };

    SpeakerGroup(int position, Side side, PictureKind kind, QWidget *parent);
    ~SpeakerGroup() override;

    int position() const { return pos; }
    Side side() const { return speakerSide; }
    PictureKind pictureKind() const { return kind; }
    const QList<Speaker *> &speakers() const { return members; }

    // Joins at the end of the list, leaving its former group.
    void append(Speaker *speaker);
    void remove(Speaker *speaker);
    // Places the symbol with its top-left at the given point; its size comes
    // from the kind of picture.
    void place(const QPoint &topLeft);
    // Puts the numbered buttons beside the symbol, in the order they joined.
    void layoutSpeakers();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const int pos;
    const Side speakerSide;
    const PictureKind kind;
    QList<Speaker *> members;
    ScaledPicture picture;
};
