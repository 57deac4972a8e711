/*
 * Shows which channel the model has selected, as a bold white label over the EQ panel. Any of five
 * DataManager signals, or a language change, makes syncDisplay read the selected channel again.
 * syncDisplay takes the channel's name, adds its translated speaker type when the user gave the
 * channel its own name, builds the text with titleText, and elides it to the label's width.
 * resizeContents sets the fixed size, indent and font from SysManager's scaling, and runs again
 * whenever the window ratio changes.
 */
#include "panels/eqtitle.h"

#include <QCoreApplication>
#include <QEvent>
#include <algorithm>

#include "app/sysmanager.h"
#include "model/datamanager.h"
#include "model/outputchannel.h"
#include "model/speakertypes.h"

namespace {
// Design-size pixel values; resizeContents scales each one through SysManager before use.
constexpr int kEqTitleFontPixels = 14;
constexpr int kEqTitleWidth = 240;
constexpr int kEqTitleHeight = 28;
constexpr int kIndent = 10;
}

EqTitle::EqTitle(QWidget *parent)
    : QLabel(parent)
{
    setObjectName(QStringLiteral("EqTitle"));
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette palette = this->palette();
    palette.setColor(QPalette::All, QPalette::WindowText, Qt::white);
    setPalette(palette);
    // Without a model nothing is connected, and syncDisplay then leaves the label empty.
    if (DataManager *m = DataManager::instance()) {
        connect(m, &DataManager::selectedChannelChanged, this, &EqTitle::syncDisplay);
        connect(m, &DataManager::speakerTypeChanged, this, &EqTitle::syncDisplay);
        connect(m, &DataManager::dspParamLoaded, this, &EqTitle::syncDisplay);
        connect(m, &DataManager::eqChannelChanged, this, &EqTitle::syncDisplay);
        connect(m, &DataManager::channelNamesChanged, this, &EqTitle::syncDisplay);
    }
    if (SysManager *manager = SysManager::instance())
        connect(manager, &SysManager::windowRatioChanged, this, &EqTitle::resizeContents);
    // Size and font come first because syncDisplay elides the text against width() and
    // fontMetrics().
    resizeContents();
    syncDisplay();
}

QString EqTitle::titleText(int channel, const QString &name)
{
    // The channel is 0-based: channel 4 gives "CH5", and with the name "Door" it gives "CH5 ·
    // Door".
    const QString number = QStringLiteral("CH%1").arg(channel + 1);
    return name.isEmpty() ? number : number + QStringLiteral(" \u00b7 ") + name;
}

QString EqTitle::speakerTypeName(int channel)
{
    const DataManager *m = DataManager::instance();
    // Without a model there is no type to name, so the result is an empty string.
    if (!m)
        return QString();
    // In the strips' context, so that the title reads as the strip's type box does.
    return QCoreApplication::translate("CHSettingWidget", SpeakerTypes::name(m->speakerType(channel)));
}

void EqTitle::syncDisplay()
{
    const DataManager *m = DataManager::instance();
    const OutputChannel *selected = m ? m->selectedChannel() : nullptr;
    // With no model or no selected channel the label is emptied, so it never shows a stale
    // channel.
    if (!selected) {
        clear();
        return;
    }
    // The channel's name; its speaker type too, when the user named it.
    const int ch = selected->index();
    QString name = m->channelName(ch);
    if (m->hasOwnChannelName(ch))
        name += QStringLiteral(" (%1)").arg(speakerTypeName(ch));
    const QString text = titleText(ch, name);
    // The text gets the label's width less its indent. The max keeps the elide width at least 1
    // pixel when the label is narrower than its indent. The tooltip and accessible name keep the
    // full, unelided text.
    setText(fontMetrics().elidedText(text, Qt::ElideRight, std::max(1, width() - indent())));
    setToolTip(text);
    setAccessibleName(text);
}

void EqTitle::resizeContents()
{
    setFixedSize(SysManager::scaledWidth(kEqTitleWidth), SysManager::scaledHeight(kEqTitleHeight));
    setIndent(SysManager::scaledWidth(kIndent));
    QFont f = SysManager::baseFont();
    // The max keeps the pixel size at 1 or more when scaling rounds a small size down to 0.
    f.setPixelSize(std::max(1, SysManager::scaledFont(kEqTitleFontPixels)));
    f.setBold(true);
    setFont(f);
}

void EqTitle::changeEvent(QEvent *event)
{
    // Rebuilt so the speaker type's name shows in the new language.
    if (event->type() == QEvent::LanguageChange)
        syncDisplay();
    QLabel::changeEvent(event);
}
