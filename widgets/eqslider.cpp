/*
 * Builds one EQ band column: an enable button, frequency, Q and gain edits and a gain slider,
 * stacked at fixed scaled offsets. The setters write values with signals blocked, so only user
 * edits emit signals. Gain edits and slider moves keep each other in step through setGain before
 * gainValueChanged is emitted. The button is checked while the band is off.
 */
#include "widgets/eqslider.h"

#include <QPushButton>
#include <QSignalBlocker>
#include <cmath>

#include "widgets/look.h"
#include "widgets/doublespinbox.h"
#include "widgets/slider.h"

namespace {
// A frequency step is a fixed fraction of the band's frequency, so that the
// arrow keys move through the audible range in even steps on a log scale.
const double kFrequencyStepFactor = std::log2(19880.0) / 200.0;

// Decimals come before the range, since a QDoubleSpinBox rounds its limits to its current
// decimals.
void setUpEdit(DoubleSpinBox *edit, double minimum, double maximum, double step, int decimals)
{
    edit->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    edit->setDecimals(decimals);
    edit->setRange(minimum, maximum);
    edit->setSingleStep(step);
}
}

EQSlider::EQSlider(int bandIndex, const EqBandRange &range, QWidget *parent)
    : QFrame(parent)
    , bandIndex(bandIndex)
{
    // Labelled from 1: band index 0 shows "1".
    enableButton = new QPushButton(QString::number(bandIndex + 1), this);
    enableButton->setCheckable(true);
    frequencyEdit = new DoubleSpinBox(this);
    qEdit = new DoubleSpinBox(this);
    gainEdit = new DoubleSpinBox(this);
    gainSlider = new Slider(this);

    // The model's limits, cut to whole numbers: so the Q edit accepts 0 … 9.
    const double gainMin = std::trunc(range.gainMin);
    const double gainMax = std::trunc(range.gainMax);
    const double freqMin = std::trunc(range.freqMin);
    const double freqMax = std::trunc(range.freqMax);
    const double qMin = std::trunc(range.qMin);
    const double qMax = std::trunc(range.qMax);
    // The slider and the gain edit share one range and a step of 0.1.
    gainSlider->setRange(gainMin, gainMax);
    gainSlider->setSingleStep(0.1);
    setUpEdit(gainEdit, gainMin, gainMax, 0.1, 1);
    setUpEdit(frequencyEdit, freqMin, freqMax, 1.0, 0);
    setUpEdit(qEdit, qMin, qMax, 0.1, 1);
    // Only the frequency takes the kilo form; "2k5" is no gain or Q and is refused.
    gainEdit->setKiloFormat(false);
    qEdit->setKiloFormat(false);
    frequencyEdit->setTypedUnit(QStringLiteral("Hz"), true);
    gainEdit->setTypedUnit(QStringLiteral("dB"));
    gainSlider->setToolTip(gainEdit->rangeTip());
    gainSlider->setTrackPixmap(QPixmap(QStringLiteral(":/Resource/PNG/track.png")));

    connect(gainSlider, &Slider::valueChanged, this, &EQSlider::doSliderValueChanged);
    // valueChanged fires when editing ends, not on each keystroke, because DoubleSpinBox turns
    // keyboard tracking off.
    connect(frequencyEdit, &QDoubleSpinBox::valueChanged, this, &EQSlider::doEditVlaueChanged);
    connect(qEdit, &QDoubleSpinBox::valueChanged, this, &EQSlider::doEditVlaueChanged);
    connect(gainEdit, &QDoubleSpinBox::valueChanged, this, &EQSlider::doEditVlaueChanged);
    connect(enableButton, &QPushButton::clicked, this, &EQSlider::doBtnClicked);
}

void EQSlider::setFrequency(int frequency)
{
    const QSignalBlocker blocker(frequencyEdit);
    frequencyEdit->setValue(frequency);
    // The step grows with the frequency, at about 0.0714 of it: 71 Hz at 1000 Hz, and 7 Hz at 100
    // Hz.
    frequencyEdit->setSingleStep(frequency * kFrequencyStepFactor);
}

void EQSlider::setQ(double q)
{
    const QSignalBlocker blocker(qEdit);
    qEdit->setValue(q);
}

void EQSlider::setGain(double gain)
{
    const QSignalBlocker editBlocker(gainEdit);
    // Both are blocked, so this paired update neither loops between them nor emits.
    const QSignalBlocker sliderBlocker(gainSlider);
    gainEdit->setValue(gain);
    gainSlider->setValue(gain);
}

void EQSlider::setBandEnabled(bool enabled)
{
    const QSignalBlocker blocker(enableButton);
    // A checked button means the band is off; doBtnClicked inverts it back.
    enableButton->setChecked(!enabled);
}

void EQSlider::setEditsEnabled(bool enabled)
{
    frequencyEdit->setEnabled(enabled);
    qEdit->setEnabled(enabled);
    gainEdit->setEnabled(enabled);
}

void EQSlider::setGraphicMode(bool graphic)
{
    // Gain stays editable; only frequency and Q are locked in graphic mode.
    frequencyEdit->setEnabled(!graphic);
    qEdit->setEnabled(!graphic);
}

void EQSlider::setControlFont(const QFont &font)
{
    frequencyEdit->setEditFont(font);
    qEdit->setEditFont(font);
    gainEdit->setEditFont(font);
    enableButton->setFont(font);
    layoutChildren();
}

void EQSlider::doSliderValueChanged(qreal value)
{
    // Mirrors the slider into the gain edit before telling listeners.
    setGain(value);
    emit gainValueChanged(value);
}

void EQSlider::doEditVlaueChanged()
{
    const auto *edit = qobject_cast<DoubleSpinBox *>(sender());
    if (!edit)
        return;
    const double a = edit->value();
    if (edit == gainEdit) {
        setGain(a);
        emit gainValueChanged(a);
    } else if (edit == frequencyEdit) {
        // The frequency edit has no decimals, so the cast drops nothing.
        emit frequencyChanged(int(a));
    } else if (edit == qEdit) {
        emit qValueChanged(a);
    }
}

void EQSlider::doBtnClicked(bool checked)
{
    if (sender() == enableButton)
        emit enableChanged(!checked);
}

void EQSlider::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    layoutChildren();
}

void EQSlider::layoutChildren()
{
    // The width is scaled from 28 and set only when it differs, so a resize does not trigger a
    // needless new fixed width.
    const int w = Look::scaledWidth(28);
    // A fixed width also holds inside a layout; the height stays the owner's.
    if (minimumWidth() != w || maximumWidth() != w)
        setFixedWidth(w);
    const int h = height();
    const int g = Look::scaledHeight(16);
    const int s = Look::scaledHeight(4);
    enableButton->setGeometry(0, 0, w, g);
    frequencyEdit->setGeometry(0, g + s - 1, w, g);
    qEdit->setGeometry(0, 2 * g + 2 * s - 2, w, g);
    gainEdit->setGeometry(0, 3 * g + 3 * s - 3, w, g);
    // The slider fills the rest below the gain edit: 85 px short of the full height when the rows
    // are 16 and 4.
    gainSlider->setGeometry(0, 4 * g + 6 * s - 4, w, h - 4 * g - 6 * s + 3);
}
