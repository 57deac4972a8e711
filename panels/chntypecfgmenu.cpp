/*
 * Builds a one-shot speaker-type menu for an output channel: one action per kEntries row, each
 * mapped to its type number in actionTypes. A chosen action writes that type, with aux 0, through
 * ChoiceWriter for the channel's index and then closes; every hide deletes the menu. maker()
 * returns a factory that holds the channel in a QPointer, so a menu is made only while the channel
 * still exists.
 */
#include "panels/chntypecfgmenu.h"

#include <QEvent>
#include <QtGlobal>
#include <algorithm>
#include <iterator>

#include "widgets/look.h"
#include "model/outputchannel.h"
#include "panels/choicewriter.h"

namespace {
// One menu row: the untranslated text passed to tr() and the type number that is written.
struct TypeEntry
{
    const char *name;
    int type;
};

// Menu order groups the speakers by place; "F CENTER HIGH" comes before
// "F CENTER FULL" although its number is higher.
constexpr TypeEntry kEntries[] = {
    {QT_TRANSLATE_NOOP("ChnTypeCfgMenu", "NOTUSED"), 0},
    {QT_TRANSLATE_NOOP("ChnTypeCfgMenu", "FL FULL"), 1},
    {QT_TRANSLATE_NOOP("ChnTypeCfgMenu", "FR FULL"), 2},
    {QT_TRANSLATE_NOOP("ChnTypeCfgMenu", "FL TW"), 3},
    {QT_TRANSLATE_NOOP("ChnTypeCfgMenu", "FR TW"), 4},
    {QT_TRANSLATE_NOOP("ChnTypeCfgMenu", "FL MR"), 5},
    {QT_TRANSLATE_NOOP("ChnTypeCfgMenu", "FR MR"), 6},
    {QT_TRANSLATE_NOOP("ChnTypeCfgMenu", "FL WF"), 7},
    {QT_TRANSLATE_NOOP("ChnTypeCfgMenu", "FR WF"), 8},
    {QT_TRANSLATE_NOOP("ChnTypeCfgMenu", "F CENTER HIGH"), 10},
    {QT_TRANSLATE_NOOP("ChnTypeCfgMenu", "F CENTER FULL"), 9},
    {QT_TRANSLATE_NOOP("ChnTypeCfgMenu", "RL TW"), 11},
    {QT_TRANSLATE_NOOP("ChnTypeCfgMenu", "RR TW"), 12},
    {QT_TRANSLATE_NOOP("ChnTypeCfgMenu", "RL MR"), 13},
    {QT_TRANSLATE_NOOP("ChnTypeCfgMenu", "RR MR"), 14},
    {QT_TRANSLATE_NOOP("ChnTypeCfgMenu", "RL WF"), 15},
    {QT_TRANSLATE_NOOP("ChnTypeCfgMenu", "RR WF"), 16},
    {QT_TRANSLATE_NOOP("ChnTypeCfgMenu", "SUB1"), 17},
    {QT_TRANSLATE_NOOP("ChnTypeCfgMenu", "SUB2"), 18},
};
// Type used when the sender is not found in actionTypes.
constexpr int kNotUsed = 0;
constexpr int kNoAux = 0;
constexpr int kTypeFontPixels = 12;
}

ChnTypeCfgMenu::ChnTypeCfgMenu(OutputChannel *channel, QWidget *parent)
    : QMenu(parent)
    , channel(channel)
{
    setAttribute(Qt::WA_DeleteOnClose);
    QFont font = Look::baseFont();
    font.setPixelSize(std::max(1, Look::scaledFont(kTypeFontPixels)));
    setFont(font);
    for (const TypeEntry &entry : kEntries) {
        QAction *action = addAction(tr(entry.name));
        connect(action, &QAction::triggered, this, &ChnTypeCfgMenu::doActionTriggered);
        actionTypes.insert(action, entry.type);
    }
}

// The QPointer becomes null once the channel is destroyed, and the factory then returns nullptr.
std::function<QMenu *()> ChnTypeCfgMenu::maker(OutputChannel *channel)
{
    const QPointer<OutputChannel> bound(channel);
    return [bound]() -> QMenu * { return bound ? new ChnTypeCfgMenu(bound) : nullptr; };
}

void ChnTypeCfgMenu::retranslate()
{
    const QList<QAction *> entries = actions();
    // Relies on actions() being in kEntries order, which the constructor gives by adding them in
    // that order; the loop stops at the shorter of the two.
    for (int i = 0; i < entries.size() && i < int(std::size(kEntries)); ++i)
        entries.at(i)->setText(tr(kEntries[i].name));
}

void ChnTypeCfgMenu::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QMenu::changeEvent(event);
}

void ChnTypeCfgMenu::hideEvent(QHideEvent *event)
{
    QMenu::hideEvent(event);
    // However the menu goes away (a choice, a click elsewhere, Escape), it
    // is done: the combo box opens a fresh one next time.
    deleteLater();
}

void ChnTypeCfgMenu::doActionTriggered()
{
    // sender() is the triggered action; an unknown one falls back to NOTUSED.
    const int type = actionTypes.value(qobject_cast<QAction *>(sender()), kNotUsed);
    // The channel may be gone since the menu opened; then nothing is written, but the menu still
    // closes.
    if (channel)
        ChoiceWriter::current()->setSpeakerType(channel->index(), type, kNoAux);
    close();
}
