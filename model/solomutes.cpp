/*
 * Mutes every playing output outside a kept set, gives them back, and records the mutes in the
 * program's settings. begin writes the record before the first mute. giveBack switches the
 * channels back on and strikes them from the record, and restorePending clears what an earlier run
 * left. When restore comes while the unit is away, waiting is set and the dspParaLoaded handler
 * finishes the job. The record is keyed by the unit's model id.
 */
#include "model/solomutes.h"

#include <QCoreApplication>
#include <QScopedPointer>
#include <QSettings>
#include <QStringList>
#include <algorithm>

#include "link/dspdevice.h"
#include "model/datamanager.h"
#include "unitdata/dspconfig.h"
#include "unitdata/micbands.h"

namespace {

QString soloKey(quint32 modelId)
{
    // The whole key is upper-cased, prefix included, so model id 0x1a2b gives
    // "SOLOMUTES/00001A2B".
    return QStringLiteral("SoloMutes/%1").arg(modelId, 8, 16, QLatin1Char('0')).toUpper();
}

// The program's own settings store (the one channel names live in).
QSettings *soloStore()
{
    // Returns a new object; each caller owns it and holds it in a QScopedPointer.
    return new QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("corvinta"),
                         QStringLiteral("ixel"));
}

void soloRemember(quint32 modelId, const QList<int> &channels)
{
    QScopedPointer<QSettings> s(soloStore());
    if (channels.isEmpty()) {
        s->remove(soloKey(modelId));
    } else {
        QStringList list;
        for (int ch : channels)
            list << QString::number(ch + 1);
        // Stored as 1-based numbers joined by commas, as "3,5" for channels 2 and 4; an empty list
        // removes the key instead.
        s->setValue(soloKey(modelId), list.join(QLatin1Char(',')));
    }
    // Written at once, so a program that is killed still leaves the record behind.
    s->sync();
}

QList<int> soloRemembered(quint32 modelId)
{
    QScopedPointer<QSettings> s(soloStore());
    QList<int> out;
    const QStringList list = s->value(soloKey(modelId)).toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &item : list) {
        bool ok = false;
        const int ch = item.trimmed().toInt(&ok) - 1;
        // Entries that do not read as a number of at least 1 are skipped, and repeats are kept
        // once.
        if (ok && ch >= 0 && !out.contains(ch))
            out << ch;
    }
    return out;
}

} // namespace

SoloMutes::SoloMutes(DataManager *model, DSPDevice *session, QObject *parent)
    : QObject(parent)
    , model(model)
    , session(session)
{
    // The unit is back and its settings read: what waited goes back now.
    connect(session, &DSPDevice::dspParaLoaded, this, [this] {
        // Only a restore that waited acts here; any other settings load leaves held mutes in
        // place.
        if (waiting && this->session->isConnected())
            giveBack();
    });
}

SoloMutes::~SoloMutes()
{
    // With the unit away nothing is written, and the record stays for restorePending.
    if (!mutedChannels.isEmpty() && session->isConnected())
        giveBack();
}

bool SoloMutes::begin(const QList<int> &keep, int outputCount)
{
    if (holding() || !session->isConnected() || keep.isEmpty())
        return false;
    outputs = std::clamp(outputCount, 0, int(DspLayout::kChannelCount));
    for (int ch : keep)
        if (ch < 0 || ch >= outputs)
            return false;
    modelId = session->modelId();
    QList<int> muting;
    // Only outputs that play are muted, so giving them back never switches on a channel that was
    // off; if none plays, true is still returned with nothing held.
    for (int ch = 0; ch < outputs; ++ch)
        if (!keep.contains(ch) && model->channelOn(ch))
            muting << ch;
    // Remembered before the first write: whatever happens next, the next
    // program finds what to give back.
    QList<int> remembered = soloRemembered(modelId);
    // Merged with what earlier runs left, so their unreturned channels stay recorded.
    for (int ch : muting)
        if (!remembered.contains(ch))
            remembered << ch;
    soloRemember(modelId, remembered);
    mutedChannels = muting;
    for (int ch : muting)
        model->setChannelVolume(ch, model->channelVolume(ch), false);
    return true;
}

void SoloMutes::restore()
{
    if (mutedChannels.isEmpty())
        return;
    if (!session->isConnected()) {
        waiting = true;
        return;
    }
    giveBack();
}

void SoloMutes::giveBack()
{
    // A channel switched on in the meantime is left as it is.
    for (int ch : qAsConst(mutedChannels))
        if (!model->channelOn(ch))
            model->setChannelVolume(ch, model->channelVolume(ch), true);
    QList<int> remembered = soloRemembered(modelId);
    // Only this solo's channels leave the record; those of earlier runs stay.
    for (int ch : qAsConst(mutedChannels))
        remembered.removeAll(ch);
    soloRemember(modelId, remembered);
    mutedChannels.clear();
    waiting = false;
    emit restored();
}

QList<int> SoloMutes::restorePending(DataManager *model, quint32 modelId)
{
    const QList<int> pending = soloRemembered(modelId);
    QList<int> switched;
    for (int ch : pending)
        if (ch < DspLayout::kChannelCount && !model->channelOn(ch)) {
            model->setChannelVolume(ch, model->channelVolume(ch), true);
            switched << ch;
        }
    soloRemember(modelId, {});
    return switched;
}

QString SoloMutes::measurementName(const QList<int> &channels)
{
    QStringList names;
    for (int ch : channels)
        names << QStringLiteral("CH%1").arg(ch + 1);
    return QCoreApplication::translate("SoloMutes", "%1 (the unit's microphone)").arg(names.join(QLatin1Char('+')));
}

QString SoloMutes::measurementText(const QList<int> &channels, const QVector<double> &levels, int readings)
{
    QString text = QStringLiteral("* Measurement: %1\n").arg(measurementName(channels));
    text += QStringLiteral("* %1 readings averaged; dB SPL as the unit's level bytes give them "
                           "(2.5 per dB, 0 at 20 dB SPL); no phase\n")
                .arg(readings);
    text += QStringLiteral("* Freq(Hz) SPL(dB)\n");
    for (int k = 0; k < MicBands::kLevelCount; ++k) {
        const int point = MicBands::pointOfLevel(k);
        // Stops at the first level whose point lies past the given levels, so a short vector gives
        // a short file.
        if (point >= levels.size())
            break;
        text += QStringLiteral("%1 %2\n").arg(QString::number(MicBands::frequency(point), 'f', 3),
                                             QString::number(MicBands::splOfLevel(levels.at(point)), 'f', 2));
    }
    return text;
}
