/*
 * Builds the row of EQ band strips after the dB ruler. Each edit on a strip is written to the
 * model as a change to that band, and the band is then selected in FilterSelManager. Model signals
 * come back through syncDisplay, which copies the selected channel's band values into the strips,
 * and through applyEditStates, which enables or disables editing according to bypass and EQ type.
 * resizeContents rescales the panel when the window ratio changes and each time the panel is
 * shown. paintEvent draws a dark strip with two white lines behind the bands.
 */
#include "panels/eqconfigpanel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <algorithm>

#include "app/sysmanager.h"
#include "model/datamanager.h"
#include "unitdata/dspconfig.h"
#include "unitdata/paramlimits.h"
#include "model/outputchannel.h"
#include "panels/filterselmanager.h"
#include "widgets/doublespinbox.h"
#include "widgets/eqdbrule.h"
#include "widgets/eqslider.h"
#include "widgets/slider.h"

namespace {
constexpr int kBandCount = DataManager::kBandCount;
const QColor kStripColor(30, 30, 30);

// The band limits of the parameter model, or the unit's while there is none.
EqBandRange bandRange()
{
    const DataManager *model = DataManager::instance();
    if (!model)
        return {ParamLimits::kGainMin, ParamLimits::kGainMax, ParamLimits::kFreqMin,
                ParamLimits::kFreqMax, ParamLimits::kQMin, ParamLimits::kQMax};
    return {model->gainMinimum(), model->gainMaximum(), model->freqMinimum(),
            model->freqMaximum(), model->qMinimum(), model->qMaximum()};
}
}

EQConfigPanel::EQConfigPanel(QWidget *parent)
    : QFrame(parent)
{
    ruler = new EQdBRule(this);
    row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(ruler);
    // Bands past the end of the standard frequency list keep the frequency their EQSlider starts
    // with.
    const QVector<int> &standard = eqFrequencies();
    const EqBandRange range = bandRange();
    for (int i = 0; i < kBandCount; ++i) {
        auto *b = new EQSlider(i, range, this);
        if (i < standard.size())
            b->setFrequency(standard.at(i));
        // Names are numbered from 1 while band indices start at 0. Every control of a strip gets
        // its own accessible name, so the strips can be told apart.
        const QString name = QStringLiteral("Band %1").arg(i + 1);
        b->setAccessibleName(name);
        b->button()->setAccessibleName(name + QStringLiteral(" off"));
        b->frequencyBox()->setAccessibleName(name + QStringLiteral(" frequency"));
        b->qBox()->setAccessibleName(name + QStringLiteral(" Q"));
        b->gainBox()->setAccessibleName(name + QStringLiteral(" gain"));
        b->slider()->setAccessibleName(name + QStringLiteral(" gain slider"));
        connect(b, &EQSlider::gainValueChanged, this, &EQConfigPanel::doGainValueChanged);
        connect(b, &EQSlider::frequencyChanged, this, &EQConfigPanel::doFrequencyChanged);
        connect(b, &EQSlider::qValueChanged, this, &EQConfigPanel::doQValueChanged);
        connect(b, &EQSlider::enableChanged, this, &EQConfigPanel::doEnableChanged);
        row->addWidget(b);
        bands.append(b);
    }
    // Without a model the panel is still built, but no model signal keeps it in step.
    if (DataManager *m = DataManager::instance()) {
        connect(m, &DataManager::eqChannelChanged, this, &EQConfigPanel::syncDisplay);
        connect(m, &DataManager::eqParamChanged, this, &EQConfigPanel::syncDisplay);
        connect(m, &DataManager::eqTypeChanged, this, &EQConfigPanel::doEQTypeChanged);
        connect(m, &DataManager::eqByPassChanged, this, &EQConfigPanel::doEqByPassChanged);
    }
    if (SysManager *manager = SysManager::instance())
        connect(manager, &SysManager::windowRatioChanged, this, &EQConfigPanel::resizeContents);
    // Edit states and sizes are set here. The fields keep their initial values until a model
    // signal calls syncDisplay.
    doEQTypeChanged();
    resizeContents();
}

int EQConfigPanel::senderBand() const
{
    // Only a signal from an EQSlider carries a band. Any other sender, or a direct call, yields
    // -1, and the edit slots then do nothing.
    const auto *b = qobject_cast<const EQSlider *>(sender());
    return b ? b->band() : -1;
}

void EQConfigPanel::doGainValueChanged(qreal gain)
{
    const int b = senderBand();
    DataManager *m = DataManager::instance();
    if (b < 0 || !m)
        return;
    m->setBandGain(b, gain);
    // Every gain, frequency or Q edit also makes its band the selected filter.
    FilterSelManager::instance()->select(b);
}

void EQConfigPanel::doFrequencyChanged(int frequency)
{
    const int b = senderBand();
    DataManager *m = DataManager::instance();
    if (b < 0 || !m)
        return;
    m->setBandFreq(b, frequency);
    FilterSelManager::instance()->select(b);
}

void EQConfigPanel::doQValueChanged(qreal q)
{
    const int b = senderBand();
    DataManager *m = DataManager::instance();
    if (b < 0 || !m)
        return;
    m->setBandQ(b, q);
    FilterSelManager::instance()->select(b);
    // Q below the model's limit is not taken; show what the band holds.
    syncDisplay();
}

void EQConfigPanel::doEnableChanged(bool on)
{
    const int b = senderBand();
    // The model stores the enable as a number: 1.0 for on, 0.0 for off.
    if (DataManager *m = DataManager::instance(); m && b >= 0)
        m->setBandEnable(b, on ? 1.0 : 0.0);
}

void EQConfigPanel::syncDisplay()
{
    const DataManager *m = DataManager::instance();
    const OutputChannel *selected = m ? m->selectedChannel() : nullptr;
    if (!selected)
        return;
    const int ch = selected->index();
    // One record per strip. New records are default-constructed with synced false, so they never
    // match and are filled on the first pass.
    shown.resize(bands.size());
    // Adds to the model values in s what the strip's fields show, so a record notes both the model
    // side and the field side.
    auto fields = [](Shown s, const EQSlider *b) {
        s.freqBox = b->frequencyBox()->value();
        s.qBox = b->qBox()->value();
        s.gainBox = b->gainBox()->value();
        s.slider = b->slider()->value();
        s.off = b->button()->isChecked();
        return s;
    };
    for (int k = 0; k < bands.size(); ++k) {
        EQSlider *b = bands.at(k);
        const int i = b->band();
        Shown now;
        now.synced = true;
        now.freq = m->bandFreq(ch, i);
        now.q = m->bandQ(ch, i);
        now.gain = m->bandGain(ch, i);
        now.enable = m->bandEnable(ch, i);
        // A strip is skipped only when the model values and every field match the record. A field
        // edited by hand therefore forces a reset to the model's value. For example, a Q typed
        // below the limit differs from the recorded qBox, so the next sync writes the band's Q
        // back.
        if (fields(now, b) == shown.at(k))
            continue;
        b->setFrequency(int(now.freq));
        b->setQ(now.q);
        b->setGain(now.gain);
        b->setBandEnabled(now.enable != 0.0);
        shown[k] = fields(now, b);
    }
    // Edit states are reapplied on every sync, even when no strip changed.
    applyEditStates(m->eqBypass(ch));
}

void EQConfigPanel::doEQTypeChanged()
{
    const DataManager *m = DataManager::instance();
    const OutputChannel *selected = m ? m->selectedChannel() : nullptr;
    // With no selected channel, the panel is treated as not bypassed.
    applyEditStates(selected && m->eqBypass(selected->index()));
}

void EQConfigPanel::doEqByPassChanged(bool bypass)
{
    applyEditStates(bypass);
}

void EQConfigPanel::applyEditStates(bool bypass)
{
    const DataManager *m = DataManager::instance();
    // Under bypass or in graphic mode the frequency and Q boxes are disabled. Otherwise their
    // state is whatever setEditsEnabled leaves.
    const bool graphic = m && m->eqType() == DataManager::Graphic;
    for (EQSlider *b : std::as_const(bands)) {
        b->setEditsEnabled(!bypass);
        if (graphic || bypass) {
            b->frequencyBox()->setEnabled(false);
            b->qBox()->setEnabled(false);
        }
    }
}

void EQConfigPanel::resizeContents()
{
    // The design size is 1000 × 200, scaled by SysManager to the current window ratio.
    setFixedSize(SysManager::scaledWidth(1000), SysManager::scaledHeight(200));
    row->setSpacing(SysManager::scaledWidth(4));
    QFont rulerFont = SysManager::baseFont();
    // Pixel sizes are kept at least 1, because QFont takes only positive pixel sizes.
    rulerFont.setPixelSize(std::max(1, SysManager::scaledFont(12)));
    ruler->setFont(rulerFont);
    QFont bandFont(QStringLiteral("Microsoft YaHei"));
    bandFont.setPixelSize(std::max(1, SysManager::scaledFont(10)));
    for (EQSlider *b : std::as_const(bands))
        b->setControlFont(bandFont);
    update();
}

void EQConfigPanel::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    // Reapplies the scaled sizes each time the panel is shown.
    resizeContents();
}

void EQConfigPanel::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    if (bands.isEmpty())
        return;
    // The strip runs from the first band's left edge to the last band's right edge. It starts
    // scaledHeight(20) below the bands' top and is as tall as a band, with white lines across it
    // at 36 and 54 scaled units below that top.
    const QRect first = bands.first()->geometry();
    const QRect last = bands.last()->geometry();
    const int left = first.left();
    const int right = last.right();
    const int top = first.top();
    QPainter p(this);
    p.setPen(Qt::black);
    p.fillRect(QRect(left, top + SysManager::scaledHeight(20), right - left + 1, first.height()), kStripColor);
    p.setPen(Qt::white);
    for (int y : {SysManager::scaledHeight(36), SysManager::scaledHeight(54)})
        p.drawLine(left, top + y, right, top + y);
}
