/*
 * Builds the "Measurements…" dialog: a grid with one row of controls per output, an options row
 * for the graph, and the microphone measurement that runs from those rows. Every control writes
 * its choice straight into the shared MeasurementSet, usually saves it, then calls sync, the one
 * place that copies the set's state back into the widgets. A microphone measurement runs as
 * startMic, then micTick once per timer interval, then finishMic. startMic mutes the other outputs
 * through SoloMutes, feeds the device's spectrum readings into the averager and starts the
 * analyser; each tick loads the running average as the channel's measurement; finishMic undoes the
 * connections, the analyser and the mutes, then keeps the result or puts the previous measurement
 * back. The field measuring, -1 when idle, gates all three steps and drives the buttons' texts and
 * enabled states.
 */
#include "panels/measurementsdialog.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "link/dspdevice.h"
#include "link/waitscale.h"
#include "model/configmanger.h"
#include "model/datamanager.h"
#include "model/devmanager.h"
#include "model/measurementset.h"
#include "model/scenechooser.h"
#include "model/solomutes.h"
#include "panels/autotunedialog.h"
#include "panels/measurementoverlay.h"
#include "widgets/dialog.h"
#include "widgets/look.h"
#include "widgets/msgbox.h"

namespace {
constexpr int kMeasurementsWidth = 1180;
constexpr int kMeasurementsRowHeight = 27;
constexpr int kMeasurementsFontPixels = 12;
// The order must match the target combobox items added in the constructor, because chooseTarget
// and sync use these values directly as combobox indexes.
enum TargetItem { NoTarget, FlatTarget, CarTarget, FileTarget };

// Number of channel rows: the device's output count, capped at MeasurementSet::kChannels, or
// kChannels when there is no DevManager. The constructor re-evaluates it on every loop pass, and
// designSize and startMic use it too.
int outputs()
{
    return DevManager::instance() ? std::min(DevManager::instance()->outputCount(), int(MeasurementSet::kChannels))
                                  : int(MeasurementSet::kChannels);
}

// Returns an empty string when there is no ConfigManger or scene chooser, and callers treat that
// the same as a cancelled file choice.
QString chooseFile(const QString &caption)
{
    ConfigManger *c = ConfigManger::instance();
    SceneChooser *chooser = c ? c->sceneChooser() : nullptr;
    return chooser ? chooser->chooseFilterFile(caption, false) : QString();
}
} // namespace

MeasurementsBox::MeasurementsBox(MeasurementSet &set, QWidget *parent)
    : DialogContent(parent)
    , set(set)
{
    const DataManager *m = DataManager::instance();
    auto *grid = new QGridLayout;
    // Each lambda below captures ch by value, so every row's controls act only on their own
    // channel's entries in the set.
    for (int ch = 0; ch < outputs(); ++ch) {
        auto *name = new QLabel(QStringLiteral("CH%1 \u00b7 %2").arg(ch + 1).arg(m ? m->channelName(ch) : QString()), this);
        auto *file = new QLabel(this);
        auto *load = new QPushButton(tr("Load…"), this);
        load->setAccessibleName(tr("Load measurement of CH%1").arg(ch + 1));
        load->setToolTip(tr("Load or replace CH%1's measurement: REW's text export, or frequency, dB and phase as text or CSV").arg(ch + 1));
        auto *remove = new QPushButton(tr("Remove"), this);
        remove->setAccessibleName(tr("Remove measurement of CH%1").arg(ch + 1));
        remove->setToolTip(remove->accessibleName());
        auto *target = new QComboBox(this);
        target->addItems({tr("No target"), tr("Flat target"), tr("Car target"), tr("Target file…")});
        target->setAccessibleName(tr("Target of CH%1").arg(ch + 1));
        target->setToolTip(tr("Flat: 0 dB. Car: +6 dB below 40 Hz down to 0 dB at 120 Hz, then -1 dB per octave above 1 kHz"));
        auto *sum = new QCheckBox(tr("In sum"), this);
        sum->setAccessibleName(tr("CH%1 in the sum").arg(ch + 1));
        sum->setToolTip(tr("Add CH%1's predicted response to the Sum curve").arg(ch + 1));
        auto *measure = new QPushButton(tr("Measure with the unit's microphone"), this);
        measure->setAccessibleName(tr("Measure CH%1 with the unit's microphone").arg(ch + 1));
        measure->setToolTip(tr("Measure CH%1 alone with the unit's microphone for %2 s: the other outputs are muted "
                               "for the while and switched back on afterwards; the average becomes CH%1's measurement")
                                .arg(ch + 1)
                                .arg(kMicSeconds));
        auto *taken = new QComboBox(this);
        taken->addItems({tr("the unit was flat"), tr("the channel's settings now"), tr("the settings at the time")});
        taken->setAccessibleName(tr("What CH%1 played through while measured").arg(ch + 1));
        taken->setToolTip(tr("What the unit did to CH%1 while it was measured, divided out of the prediction: "
                             "nothing (the unit was flat), the channel's settings as they are now (a tweeter "
                             "measured with its protective high-pass on), or, measured with the unit's "
                             "microphone, the settings at the time")
                              .arg(ch + 1));
        for (QWidget *w : std::initializer_list<QWidget *>{name, file, load, remove, target, sum, measure, taken})
            Look::styleLightText(w, kMeasurementsFontPixels);
        grid->addWidget(name, ch, 0);
        grid->addWidget(file, ch, 1);
        grid->addWidget(load, ch, 2);
        grid->addWidget(remove, ch, 3);
        grid->addWidget(target, ch, 4);
        grid->addWidget(sum, ch, 5);
        // The "taken with" combobox goes in column 6, before the measure button, even though it is
        // created after it.
        grid->addWidget(taken, ch, 6);
        grid->addWidget(measure, ch, 7);
        measureButtons << measure;
        takenWith << taken;
        // Index 0 clears what was divided out, and index 1 snapshots the channel's current
        // settings. Index 2 changes nothing here, and the sync that follows resets the combobox to
        // what the set actually holds, for example back to 0 when no settings are stored.
        connect(taken, &QComboBox::activated, this, [this, ch](int index) {
            if (index == 0)
                this->set.clearTakenWith(ch);
            else if (index == 1 && DataManager::instance())
                this->set.setTakenWith(ch, Prediction::channelSettings(*DataManager::instance(), ch));
            sync();
        });
        // The same button starts and cancels a measurement. startMic itself refuses when another
        // channel is already being measured.
        connect(measure, &QPushButton::clicked, this, [this, ch] {
            if (measuring == ch)
                finishMic(false, tr("cancelled"));
            else
                startMic(ch);
        });
        fileLabels << file;
        removeButtons << remove;
        targets << target;
        inSum << sum;
        connect(load, &QPushButton::clicked, this, [this, ch] { loadMeasurement(ch); });
        connect(remove, &QPushButton::clicked, this, [this, ch] {
            this->set.removeMeasurement(ch);
            this->set.save();
            sync();
        });
        connect(target, &QComboBox::activated, this, [this, ch](int index) { chooseTarget(ch, index); });
        // removeAll runs first so the channel appears at most once in the sum list; when switched
        // on, it is appended at the end. sync sets these boxes under a QSignalBlocker, so this
        // handler only runs for user clicks.
        connect(sum, &QCheckBox::toggled, this, [this, ch](bool on) {
            QList<int> chosen = this->set.sumChannels();
            chosen.removeAll(ch);
            if (on)
                chosen.append(ch);
            this->set.setSumChannels(chosen);
            this->set.save();
        });
    }
    grid->setColumnStretch(1, 1);

    auto *options = new QHBoxLayout;
    // Each toggle writes through a pointer into a bool field of the set, so the set must outlive
    // this box. These handlers call only touch, not save, unlike the view and smoothing handlers
    // below.
    auto addToggle = [&](const QString &text, const QString &tip, bool *flag) {
        auto *box = new QCheckBox(text, this);
        box->setChecked(*flag);
        box->setAccessibleName(text);
        box->setToolTip(tip);
        Look::styleLightText(box, kMeasurementsFontPixels);
        connect(box, &QCheckBox::toggled, this, [this, flag](bool on) {
            *flag = on;
            this->set.touch();
        });
        options->addWidget(box);
    };
    addToggle(tr("Measured"), tr("Draw each measurement as measured (thin)"), &set.showMeasured);
    addToggle(tr("Predicted"), tr("Draw each channel's predicted response with the unit's settings (bold)"), &set.showPredicted);
    addToggle(tr("Target"), tr("Draw each channel's target (dashed)"), &set.showTarget);
    addToggle(tr("Sum"), tr("Draw the sum of the chosen channels, with phase"), &set.showSum);

    auto *view = new QComboBox(this);
    view->addItems({tr("Level"), tr("Phase"), tr("Group delay of the sum")});
    // The view index is cast to MeasurementSet::View and back, so the combobox order must follow
    // the enum's order.
    view->setCurrentIndex(int(set.view));
    view->setAccessibleName(tr("Graph view"));
    view->setToolTip(tr("Level in dB, phase in degrees (wrapped to ±180), or the sum's group delay in ms"));
    auto *smoothing = new QComboBox(this);
    smoothing->addItems({tr("No smoothing"), tr("1/12 octave"), tr("1/6 octave"), tr("1/3 octave")});
    // Maps the stored smoothing to a combobox index. The kChoices table in the handler below maps
    // it back, so both must keep the same order.
    smoothing->setCurrentIndex(set.smoothing == Prediction::Smoothing::Twelfth ? 1
                               : set.smoothing == Prediction::Smoothing::Sixth ? 2
                               : set.smoothing == Prediction::Smoothing::Third ? 3
                                                                                : 0);
    smoothing->setAccessibleName(tr("Display smoothing"));
    smoothing->setToolTip(tr("Power smoothing of the drawn levels (the phase is not smoothed); the prediction itself is not smoothed"));
    for (QWidget *w : std::initializer_list<QWidget *>{view, smoothing})
        Look::styleLightText(w, kMeasurementsFontPixels);
    options->addStretch();
    options->addWidget(view);
    options->addWidget(smoothing);
    connect(view, &QComboBox::activated, this, [this](int index) {
        this->set.view = MeasurementSet::View(index);
        this->set.save();
        this->set.touch();
    });
    connect(smoothing, &QComboBox::activated, this, [this](int index) {
        static const Prediction::Smoothing kChoices[] = {Prediction::Smoothing::None, Prediction::Smoothing::Twelfth,
                                                          Prediction::Smoothing::Sixth, Prediction::Smoothing::Third};
        this->set.smoothing = kChoices[index];
        this->set.save();
        this->set.touch();
    });

    auto *close = new QPushButton(tr("Close"), this);
    close->setAccessibleName(close->text());
    Look::styleLightText(close, kMeasurementsFontPixels);
    close->setFixedSize(Look::scaledWidth(90), Look::scaledHeight(25));
    connect(close, &QPushButton::clicked, this, [this] { emit closeRequest(0); });

    micStatus = new QLabel(this);
    micStatus->setAccessibleName(tr("Microphone measurement"));
    Look::styleLightText(micStatus, kMeasurementsFontPixels);
    // A precise timer keeps the countdown ticks close to the interval requested in startMic.
    micTimer.setTimerType(Qt::PreciseTimer);
    connect(&micTimer, &QTimer::timeout, this, &MeasurementsBox::micTick);
    auto *autoTune = new QPushButton(tr("Auto tune…"), this);
    autoTune->setAccessibleName(tr("Auto tune"));
    autoTune->setToolTip(tr("Delays, polarity, crossovers and EQ of the measured channels, worked out from their "
                            "measurements; previewed before anything is written"));
    Look::styleLightText(autoTune, kMeasurementsFontPixels);
    autoTune->setFixedSize(Look::scaledWidth(110), Look::scaledHeight(25));
    connect(autoTune, &QPushButton::clicked, this, [this] { AutoTuneBox::open(this->set); });

    auto *column = new QVBoxLayout(this);
    column->addLayout(grid);
    column->addWidget(micStatus);
    column->addLayout(options);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(autoTune);
    row->addWidget(close);
    row->addStretch();
    column->addLayout(row);
    // Fills every control from the set's current state before the dialog is shown.
    sync();
}

MeasurementsBox::~MeasurementsBox()
{
    // A running measurement ends with keep false, so finishMic restores the mutes and the
    // channel's previous measurement.
    if (measuring >= 0)
        finishMic(false);
}

QSize MeasurementsBox::designSize() const
{
    // One row per output plus four for the status, options and button rows; for example, 8 outputs
    // give 12 × 27 + 20 = 344 pixels.
    return QSize(kMeasurementsWidth, (outputs() + 4) * kMeasurementsRowHeight + 20);
}

// Creates the folder on every call. The name ends in "-microphone.txt", which sync checks to tell
// microphone measurements from loaded files; channel 0 gives CH1-microphone.txt.
QString MeasurementsBox::micFile(int ch) const
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                           + QStringLiteral("/measurements");
    QDir().mkpath(folder);
    return folder + QStringLiteral("/CH%1-microphone.txt").arg(ch + 1);
}

void MeasurementsBox::startMic(int ch)
{
    DSPDevice *session = DSPDevice::instance();
    DataManager *model = DataManager::instance();
    if (measuring >= 0 || !model || !session)
        return;
    if (!session->isConnected()) {
        showNotice(tr("Measuring with the unit's microphone needs the unit: it is not connected."), QString(), true);
        return;
    }
    // A solo left over from an earlier measurement still waits for the unit.
    if (solo && solo->holding())
        return;
    // The old SoloMutes is replaced only after the check above confirms it no longer holds its
    // mutes.
    delete solo;
    solo = new SoloMutes(model, session, this);
    // Only the measured channel is passed in. If begin fails, measuring is still -1, so there is
    // nothing to undo.
    if (!solo->begin({ch}, outputs())) {
        showNotice(tr("CH%1 cannot be measured alone.").arg(ch + 1), QString(), true);
        return;
    }
    measuring = ch;
    // previousPath lets finishMic reload the earlier measurement when the new one is not kept.
    // micSettings snapshots what the channel plays through during the measurement.
    previousPath = set.measurementPath(ch);
    micSettings = Prediction::channelSettings(*model, ch);
    // Clears readings from any earlier measurement so they are not mixed into this average.
    averager.reset();
    // Every spectrum update from the device adds one reading. Both connections are kept so
    // finishMic can remove them.
    micReading = connect(session, &DSPDevice::micSpectrumChanged, this,
                         [this, session] { averager.add(session->micLevels(), 0.0); });
    // Losing the unit ends the measurement without keeping it.
    micUnplug = connect(session, &DSPDevice::connectStateChanged, this, [this, session] {
        if (measuring >= 0 && !session->isConnected())
            finishMic(false, tr("the unit was disconnected; the muted outputs are switched back on when it returns"));
    });
    // Remembered so that finishMic stops the analyser only if this measurement started it.
    analyserWasRunning = session->isAnalyserRunning();
    session->startAnalyser();
    // secondsLeft counts timer ticks, not wall time. With kMicSeconds at 5, the fifth tick brings
    // it to 0 and calls finishMic(true).
    secondsLeft = kMicSeconds;
    micTimer.start(WaitScale::scaled(1000));
    sync();
}

// Returns at once once finishMic has reset measuring, in case a tick is still pending.
void MeasurementsBox::micTick()
{
    if (measuring < 0)
        return;
    --secondsLeft;
    // The average so far is the channel's measurement, drawn as it grows.
    if (!averager.isEmpty()) {
        // The live file is plainly overwritten on every tick and reloaded into the set, so the
        // graph shows the average as it grows. The settings snapshot is attached again after each
        // load.
        QFile file(micFile(measuring));
        if (file.open(QIODevice::WriteOnly))
            file.write(SoloMutes::measurementText({measuring}, averager.levels(), averager.readingCount()).toUtf8());
        file.close();
        set.loadMeasurement(measuring, file.fileName());
        set.setTakenWith(measuring, micSettings);
    }
    if (secondsLeft <= 0)
        finishMic(true);
    else
        sync();
}

// measuring is set to -1 before anything else, so any second call made while ending returns at the
// guard above.
void MeasurementsBox::finishMic(bool keep, const QString &why)
{
    if (measuring < 0)
        return;
    const int ch = measuring;
    measuring = -1;
    micTimer.stop();
    disconnect(micReading);
    disconnect(micUnplug);
    DSPDevice *session = DSPDevice::instance();
    // The analyser is stopped only if it was off before the measurement and the unit is still
    // connected.
    if (session && !analyserWasRunning && session->isConnected())
        session->stopAnalyser();
    if (solo)
        solo->restore();
    QString text;
    // QSaveFile replaces the file only on commit. If opening, writing, committing or loading
    // fails, keep turns false and the branch below restores the previous measurement.
    if (keep && !averager.isEmpty()) {
        QSaveFile file(micFile(ch));
        QString problem;
        if (!file.open(QIODevice::WriteOnly)
            || file.write(SoloMutes::measurementText({ch}, averager.levels(), averager.readingCount()).toUtf8()) < 0
            || !file.commit() || !set.loadMeasurement(ch, file.fileName(), &problem))
            keep = false;
        else
            text = tr("CH%1 measured with the unit's microphone: %2 readings averaged.").arg(ch + 1).arg(averager.readingCount());
        // What the channel played through while measured is divided out of
        // every prediction.
        if (keep)
            set.setTakenWith(ch, micSettings);
    }
    // Also reached when no reading arrived. An empty previousPath means the channel had no
    // measurement, so it is removed; otherwise the old file is reloaded. The default reason is "no
    // reading came".
    if (!keep || averager.isEmpty()) {
        if (previousPath.isEmpty())
            set.removeMeasurement(ch);
        else
            set.loadMeasurement(ch, previousPath);
        text = tr("CH%1 was not measured: %2.").arg(ch + 1).arg(why.isEmpty() ? tr("no reading came") : why);
    }
    // Saved in both outcomes; the final status text is set before sync, which leaves it alone once
    // measuring is -1.
    set.save();
    micStatus->setText(text);
    sync();
}

void MeasurementsBox::loadMeasurement(int ch)
{
    const QString path = chooseFile(tr("Load Measurement"));
    if (path.isEmpty())
        return;
    QString why;
    // A failed load is reported, but the set is still saved and synced afterwards.
    if (!set.loadMeasurement(ch, path, &why))
        showNotice(tr("%1 was not loaded: %2").arg(QFileInfo(path).fileName(), why), QString(), true);
    set.save();
    sync();
}

// The built-in targets are stored under the special paths kFlatTarget and kCarTarget, which sync
// compares against to choose the combobox index. Cancelling the file choice leaves the target as
// it was, and sync then puts the combobox back to match it.
void MeasurementsBox::chooseTarget(int ch, int index)
{
    QString why;
    bool ok = true;
    if (index == NoTarget) {
        set.removeTarget(ch);
    } else if (index == FlatTarget) {
        ok = set.loadTarget(ch, QLatin1String(MeasurementSet::kFlatTarget), &why);
    } else if (index == CarTarget) {
        ok = set.loadTarget(ch, QLatin1String(MeasurementSet::kCarTarget), &why);
    } else {
        const QString path = chooseFile(tr("Load Target"));
        if (!path.isEmpty() && !set.loadTarget(ch, path, &why))
            showNotice(tr("%1 was not loaded: %2").arg(QFileInfo(path).fileName(), why), QString(), true);
    }
    if (!ok)
        showNotice(why, QString(), true);
    set.save();
    sync();
}

// Loops over the rows the constructor built (fileLabels.size()), not over outputs() again.
void MeasurementsBox::sync()
{
    for (int ch = 0; ch < fileLabels.size(); ++ch) {
        const QString path = set.measurementPath(ch);
        fileLabels[ch]->setText(path.isEmpty() ? tr("no measurement") : QFileInfo(path).fileName());
        fileLabels[ch]->setToolTip(path);
        removeButtons[ch]->setEnabled(!path.isEmpty());
        const QString t = set.targetPath(ch);
        targets[ch]->setCurrentIndex(t.isEmpty() ? NoTarget
                                     : t == QLatin1String(MeasurementSet::kFlatTarget) ? FlatTarget
                                     : t == QLatin1String(MeasurementSet::kCarTarget)  ? CarTarget
                                                                                       : FileTarget);
        // The blocker stops setChecked from firing the toggled handler, which would rewrite and
        // save the sum list.
        const QSignalBlocker block(inSum[ch]);
        inSum[ch]->setChecked(set.sumChannels().contains(ch));
        inSum[ch]->setEnabled(!path.isEmpty());
        {
            const QSignalBlocker quiet(takenWith[ch]);
            const bool fromMicrophone = path.endsWith(QStringLiteral("-microphone.txt"));
            // 0 when nothing is divided out; otherwise 2 for a microphone file and 1 for a loaded
            // file. This is edited only for a channel that has a measurement and is not being
            // measured.
            takenWith[ch]->setCurrentIndex(!set.takenWith(ch) ? 0 : fromMicrophone ? 2 : 1);
            takenWith[ch]->setEnabled(!path.isEmpty() && measuring != ch);
        }
        measureButtons[ch]->setText(measuring == ch ? tr("Cancel the measurement")
                                                    : tr("Measure with the unit's microphone"));
        // While a channel is being measured, only its own button stays enabled, and it now reads
        // "Cancel the measurement".
        measureButtons[ch]->setEnabled(measuring < 0 || measuring == ch);
    }
    if (measuring >= 0)
        micStatus->setText(tr("Measuring CH%1 with the unit's microphone, the other outputs muted: %2 s left, "
                              "%3 readings averaged (the graph shows the average)")
                               .arg(measuring + 1)
                               .arg(secondsLeft)
                               .arg(averager.readingCount()));
}

// Does nothing without the graph's overlay. The dialog lives on the stack and runs modally, so
// delete-on-close is switched off.
void MeasurementsBox::open()
{
    MeasurementOverlay *overlay = MeasurementOverlay::instance();
    if (!overlay)
        return;
    auto *box = new MeasurementsBox(overlay->set());
    Dialog dialog(box, tr("Measurements"));
    dialog.setAttribute(Qt::WA_DeleteOnClose, false);
    dialog.exec();
}
