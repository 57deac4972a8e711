/*
 * Provides numbered speaker buttons that select an output channel, and SpeakerGroup, a picture
 * widget that holds some of those buttons and lays them out beside or beneath itself. Each Speaker
 * records its group in ownGroup and each group lists its members; append and remove keep both
 * sides in agreement and move a speaker out of its old group first. A group is visible only while
 * it has members. layoutSpeakers works from the group's current geometry, so place has to run
 * before it.
 */
#include "panels/speaker.h"

#include <QPainter>
#include <algorithm>

#include "app/sysmanager.h"
#include "model/datamanager.h"
#include "model/outputchannel.h"

namespace {
constexpr int kSmallPicture = 20;
constexpr int kBigPicture = 30;
constexpr int kSpeakerButtonWidth = 10;
constexpr int kSpeakerButtonHeight = 12;
constexpr int kSpeakerGap = 5;
constexpr int kBelowGap = 3;

QString picturePath(SpeakerGroup::PictureKind kind)
{
    // Small uses the small picture; every other kind uses the big one.
    return kind == SpeakerGroup::Small ? QStringLiteral(":/Resource/PNG/subSmall.png")
                                       : QStringLiteral(":/Resource/PNG/subBig.png");
}
}

Speaker::Speaker(OutputChannel *channel, QWidget *parent)
    : QPushButton(parent)
    , outputChannel(channel)
{
    // The button numbers channels from 1; a null channel shows 0.
    const int number = channel ? channel->index() + 1 : 0;
    setText(QString::number(number));
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // With no focus, clicking a speaker leaves keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QStringLiteral("Speaker CH%1").arg(number));
    connect(this, &QPushButton::clicked, this, &Speaker::doBtnClicked);
}

void Speaker::doBtnClicked()
{
    if (DataManager *model = DataManager::instance())
        model->selectChannel(outputChannel);
}

SpeakerGroup::SpeakerGroup(int position, Side side, PictureKind kind, QWidget *parent)
    : QWidget(parent)
    , pos(position)
    , speakerSide(side)
    , kind(kind)
    , picture(picturePath(kind))
{
    hide();
}

SpeakerGroup::~SpeakerGroup()
{
    // Clears each member's back pointer so a speaker that outlives its group does not point at it.
    for (Speaker *speaker : qAsConst(members))
        speaker->ownGroup = nullptr;
}

void SpeakerGroup::append(Speaker *speaker)
{
    // Appending a speaker already in this group does nothing, so members never holds duplicates.
    if (speaker->ownGroup == this)
        return;
    // The speaker leaves its old group first, which hides that group if it becomes empty.
    if (speaker->ownGroup)
        speaker->ownGroup->remove(speaker);
    members.append(speaker);
    speaker->ownGroup = this;
    show();
}

void SpeakerGroup::remove(Speaker *speaker)
{
    if (speaker->ownGroup != this)
        return;
    members.removeAll(speaker);
    speaker->ownGroup = nullptr;
    setVisible(!members.isEmpty());
}

void SpeakerGroup::place(const QPoint &topLeft)
{
    // The picture is square: its scaled width serves as both sides.
    const int side = SysManager::scaledWidth(kind == Small ? kSmallPicture : kBigPicture);
    setGeometry(QRect(topLeft, QSize(side, side)));
}

void SpeakerGroup::layoutSpeakers()
{
    const int w = SysManager::scaledWidth(kSpeakerButtonWidth);
    const int h = SysManager::scaledHeight(kSpeakerButtonHeight);
    const int gap = SysManager::scaledWidth(kSpeakerGap);
    const QRect r = geometry();
    const int n = int(members.size());
    // The symbols stand close to the locator's edges: numbers that would
    // leave it start a new row under the first one instead of being cut off.
    const int room = speakerSide == Left ? r.left() - gap
                                         : (parentWidget() ? parentWidget()->width() : r.right() + gap + n * w)
                                               - (r.right() + gap);
    // Worked: a right-side group ending at x 200 in a 260-wide parent, with a gap of 5 and
    // 10-pixel buttons, has room 55, so five numbers fit in a row and the sixth starts a second
    // row.
    const int perRow = std::max(1, room / std::max(1, w));
    for (int i = 0; i < n; ++i) {
        QPoint at;
        const int column = i % perRow;
        const int row = i / perRow;
        switch (speakerSide) {
        case Left:
            // Left groups fill leftward, so column 0 sits nearest the picture.
            at = QPoint(r.left() - gap - w - column * w, r.top() + row * h);
            break;
        case Right:
            at = QPoint(r.right() + gap + column * w, r.top() + row * h);
            break;
        case Below:
            // Below places all members in one line centred under the picture, one button height
            // plus a gap below its top.
            at = QPoint(r.left() + (r.right() - r.left()) / 2 - w * n / 2 + i * w,
                        r.top() + h + SysManager::scaledHeight(kBelowGap));
            break;
        }
        members.at(i)->setGeometry(QRect(at, QSize(w, h)));
        // raise keeps the buttons above the picture and other siblings where they overlap.
        members.at(i)->raise();
    }
    setVisible(n > 0);
}

void SpeakerGroup::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPixmap &shown = picture.at(size(), devicePixelRatioF());
    // A null pixmap draws nothing, leaving the widget blank.
    if (!shown.isNull())
        painter.drawPixmap(rect(), shown);
}
