/*
 * Lays numbered channel buttons around a car picture, one group per mounting position, with every
 * size and place scaled through SysManager. The constructor makes one hidden Speaker per output
 * channel in an exclusive button group, and one SpeakerGroup per row of kPositions.
 * updateSpeakerState then moves each Speaker into the group its channel's speaker type maps to, or
 * hides it. resizeContents and every resize recompute sizes and places. The checked button follows
 * the model's selected channel, and the last locator constructed is reachable through instance()
 * until it is destroyed.
 */
#include "panels/speakerlocator.h"

#include <QButtonGroup>
#include <QLabel>
#include <QPixmap>
#include <algorithm>

#include "app/sysmanager.h"
#include "model/datamanager.h"
#include "model/devmanager.h"
#include "model/outputchannel.h"
#include "panels/speaker.h"

namespace {
// Set by each constructor, so instance() returns the newest locator; a destructor clears it only
// while it still points at that locator.
SpeakerLocator *g_locator = nullptr;

constexpr int kLocatorWidth = 218;
constexpr int kLocatorHeight = 310;
constexpr int kCarWidth = 120;
constexpr int kCarHeight = 260;
constexpr int kSpeakerFontPixels = 9;
constexpr int kSmallSquare = 20; // E
constexpr int kBigSquare = 30;   // F

// How a position's top-left is found: x = X(designX) - square / 2 (or with
// no centring), y = Y(designY) + rows * F.
struct PositionRow
{
    int designX;
    // When false, the scaled designX is used unchanged as the left edge.
    bool centred;
    int designY;
    // Counts big squares added below designY, so rows stack by F whatever their own square size.
    int rows;
    // Only chooses the square used for centring x; the row offset always uses the big square.
    bool smallSquare;
    SpeakerGroup::Side side;
    SpeakerGroup::PictureKind picture;
};

// Indexed by position number. Example for position 1, if scaled sizes equal the design ones: x =
// 30 - 30 / 2 = 15, y = 50 + 1 * 30 = 80.
constexpr PositionRow kPositions[SpeakerLocator::kPositionCount] = {
    {30, true, 50, 0, true, SpeakerGroup::Left, SpeakerGroup::Small},
    {30, true, 50, 1, false, SpeakerGroup::Left, SpeakerGroup::Big},
    {30, true, 50, 2, false, SpeakerGroup::Left, SpeakerGroup::Big},
    {175, true, 50, 0, true, SpeakerGroup::Right, SpeakerGroup::Small},
    {175, true, 50, 1, false, SpeakerGroup::Right, SpeakerGroup::Big},
    {175, true, 50, 2, false, SpeakerGroup::Right, SpeakerGroup::Big},
    {30, true, 150, 0, true, SpeakerGroup::Left, SpeakerGroup::Big},
    {30, true, 150, 1, false, SpeakerGroup::Left, SpeakerGroup::Big},
    {30, true, 150, 2, false, SpeakerGroup::Left, SpeakerGroup::Big},
    {175, true, 150, 0, true, SpeakerGroup::Right, SpeakerGroup::Big},
    {175, true, 150, 1, false, SpeakerGroup::Right, SpeakerGroup::Big},
    {175, true, 150, 2, false, SpeakerGroup::Right, SpeakerGroup::Big},
    {78, true, 280, 0, true, SpeakerGroup::Left, SpeakerGroup::Big},
    {0, false, 280, 0, false, SpeakerGroup::Below, SpeakerGroup::Big},  // x computed apart
    {108, false, 280, 0, false, SpeakerGroup::Right, SpeakerGroup::Big},
    {90, true, 0, 0, true, SpeakerGroup::Right, SpeakerGroup::Small},   // y = 0
    {90, true, 0, 2, false, SpeakerGroup::Right, SpeakerGroup::Small},  // y = 2F
    {90, true, 0, 1, false, SpeakerGroup::Right, SpeakerGroup::Small},  // y = F
};

// Speaker type -> mounting position (index = type code).
constexpr int kTypePositions[] = {-1, 1, 4, 0, 3, 1, 4, 2, 5, 17, 15, 6, 9, 7, 10, 8, 11, 12, 14};
// 19 entries, so positionOfType accepts type codes 1 to 18; type 9, for example, stands at
// position 17.
constexpr int kTypeCount = int(sizeof(kTypePositions) / sizeof(kTypePositions[0]));
// Row 13's designX is ignored: its x is kBelowOffset times the horizontal ratio plus the scaled 78
// of position 12, with no centring.
constexpr int kBelowPosition = 13;
constexpr int kBelowOffset = 40;

// position must lie in 0 to kPositionCount - 1; nothing checks it here.
QPoint topLeftOf(int position)
{
    const PositionRow &row = kPositions[position];
    const int e = SysManager::scaledHeight(kSmallSquare);
    const int f = SysManager::scaledHeight(kBigSquare);
    const int square = row.smallSquare ? e : f;
    int x = SysManager::scaledWidth(row.designX);
    if (position == kBelowPosition)
        x = int(kBelowOffset * SysManager::horizontalRatio() + SysManager::scaledWidth(78));
    else if (row.centred)
        x -= square / 2;
    // A designY of 0 skips scaling, so rows 15 to 17 start at the top edge and their rows 0, 2 and
    // 1 give y = 0, 2F and F.
    const int y = (row.designY ? SysManager::scaledHeight(row.designY) : 0) + row.rows * f;
    return QPoint(x, y);
}
}

SpeakerLocator::SpeakerLocator(QWidget *parent)
    : QFrame(parent)
{
    g_locator = this;
    carLabel = new QLabel(this);
    carLabel->setAccessibleName(QStringLiteral("Car picture"));

    speakerButtons = new QButtonGroup(this);
    speakerButtons->setExclusive(true);
    const DevManager *registry = DevManager::instance();
    // Without a DevManager 12 buttons are made; each button's id in speakerButtons is its channel
    // number.
    const int count = registry ? registry->outputCount() : 12;
    DataManager *model = DataManager::instance();
    for (int ch = 0; ch < count; ++ch) {
        // With no DataManager the channel is null, which updateSpeakerState treats as type 0 and
        // so keeps hidden.
        auto *speaker = new Speaker(model ? model->channel(ch) : nullptr, this);
        speaker->hide();
        speakerButtons->addButton(speaker, ch);
        speakers.append(speaker);
    }
    for (int p = 0; p < kPositionCount; ++p)
        groups.append(new SpeakerGroup(p, kPositions[p].side, kPositions[p].picture, this));

    // resizeContents ends with placeGroups and updateSpeakerState, so the buttons are already
    // grouped and placed when the first check state is applied.
    resizeContents();
    doSelectedChnChanged();
    if (model) {
        connect(model, &DataManager::selectedChannelChanged, this, &SpeakerLocator::doSelectedChnChanged);
        connect(model, &DataManager::dspParamLoaded, this, &SpeakerLocator::updateSpeakerState);
        // Queued, so the regrouping runs from the event loop after the emitting code has returned,
        // not inside it.
        connect(model, &DataManager::speakerTypeChanged, this, &SpeakerLocator::updateSpeakerState,
                Qt::QueuedConnection);
    }
}

SpeakerLocator::~SpeakerLocator()
{
    if (g_locator == this)
        g_locator = nullptr;
}

SpeakerLocator *SpeakerLocator::instance() { return g_locator; }

int SpeakerLocator::positionOfType(int speakerType)
{
    // Type 0, negative codes and codes past the table all give -1.
    return speakerType > 0 && speakerType < kTypeCount ? kTypePositions[speakerType] : -1;
}

void SpeakerLocator::resizeContents()
{
    setFixedSize(SysManager::scaledWidth(kLocatorWidth), SysManager::scaledHeight(kLocatorHeight));
    QFont font = SysManager::baseFont();
    // Clamped to at least one pixel, since a small ratio could scale 9 down to 0.
    font.setPixelSize(std::max(1, SysManager::scaledFont(kSpeakerFontPixels)));
    for (Speaker *speaker : qAsConst(speakers))
        speaker->setFont(font);
    carLabel->setFixedSize(SysManager::scaledWidth(kCarWidth), SysManager::scaledHeight(kCarHeight));
    // Centred in the frame, then moved 5 pixels to the left.
    carLabel->move((width() - carLabel->width()) / 2 - 5, (height() - carLabel->height()) / 2);
    const QPixmap car(QStringLiteral(":/Resource/PNG/car.png"));
    // A resource that fails to load leaves the label without a picture.
    if (!car.isNull())
        carLabel->setPixmap(car.scaled(carLabel->size(), Qt::KeepAspectRatio, Qt::FastTransformation));
    // Kept beneath its sibling groups and buttons so they paint over the car.
    carLabel->lower();
    placeGroups();
    updateSpeakerState();
}

void SpeakerLocator::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // Groups are re-placed from the current scale factors; the frame's fixed size itself changes
    // only in resizeContents.
    placeGroups();
    updateSpeakerState();
}

void SpeakerLocator::placeGroups()
{
    for (SpeakerGroup *group : qAsConst(groups)) {
        group->place(topLeftOf(group->position()));
        group->layoutSpeakers();
    }
}

void SpeakerLocator::updateSpeakerState()
{
    const DataManager *model = DataManager::instance();
    for (Speaker *speaker : qAsConst(speakers)) {
        const int type = model && speaker->channel() ? model->speakerType(speaker->channel()->index()) : 0;
        const int position = positionOfType(type);
        // With no position, the speaker leaves its group and is hidden, so that group may become
        // empty.
        if (position < 0) {
            if (speaker->group())
                speaker->group()->remove(speaker);
            speaker->hide();
            continue;
        }
        // Appending takes the speaker out of any former group, so a type change moves it in one
        // step.
        groups.at(position)->append(speaker);
        speaker->setVisible(type != 0);
    }
    const DevManager *registry = DevManager::instance();
    const int outputs = registry ? registry->outputCount() : int(speakers.size());
    for (SpeakerGroup *group : qAsConst(groups)) {
        // When a group holds more speakers than the output count, only its front speaker is
        // dropped, one per group per call. Without a registry the limit is the number of buttons.
        if (group->speakers().size() > outputs) {
            Speaker *first = group->speakers().first();
            group->remove(first);
            first->hide();
        }
        // Every group is laid out again, including those that only lost members.
        group->layoutSpeakers();
    }
}

void SpeakerLocator::doSelectedChnChanged()
{
    const DataManager *model = DataManager::instance();
    const OutputChannel *selected = model ? model->selectedChannel() : nullptr;
    // An exclusive group refuses to uncheck its checked button.
    speakerButtons->setExclusive(false);
    for (Speaker *speaker : qAsConst(speakers)) {
        // Blocks the button's own signals, such as toggled, while its check is set from the model.
        const QSignalBlocker blocker(speaker);
        // With no model or no selected channel, every button ends unchecked.
        speaker->setChecked(selected && speaker->channel() == selected);
    }
    // Exclusivity comes back only after every check matches the model.
    speakerButtons->setExclusive(true);
}
