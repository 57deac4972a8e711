/*
 * Turns a channel's stored bands and crossover slots into filter lines, and lays them out as
 * apoText for several channels or rewText for one, both built from channelLines. writeText then
 * sends the bytes to standard output or replaces a file through QSaveFile. The lines differ
 * between the two layouts only in how a first-order crossover section is written: as coefficients
 * when apo is true, as an HP1/LP1 line otherwise.
 */
#include "model/filterexport.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <cstdio>

#include "model/datamanager.h"
#include "model/filterfile.h"
#include "model/response.h"

namespace FilterExport {

namespace {

const char *const kProgram = "Corvinta DSP Link";

QString num(double v)
{
    return QString::number(v, 'g', 6);
}

// Section frequencies of Bessel filters are not whole: two decimals keep
// them within the reader's tolerance.
QString hz(double v)
{
    return QString::number(v, 'f', 2);
}

struct Line
{
    QString type;   // PK, HPQ, LPQ, HP1, LP1, IIR
    QString values; // what follows the type
    bool on = true;
};

// Peaking lines come first in band order, then the high-pass slot's sections, then the low-pass
// slot's; each Line carries its own on flag, so switched-off bands are still written.
QList<Line> channelLines(const DataManager &model, int ch, bool apo)
{
    QList<Line> out;
    // Every band that shapes the sound; the bands before the last of them
    // too (0 dB, or switched off), so that an import puts each back into
    // its own band number.
    int last = -1;
    // A band counts as shaping only when it is enabled and its gain is not zero; with none, last
    // stays -1 and no PK line is written. Example: enabled gains 0, +2, 0, -3 in bands 0 … 3 give
    // last = 3 and four PK lines.
    for (int band = 0; band < DataManager::kBandCount; ++band)
        if (model.bandEnable(ch, band) != 0.0 && model.bandGain(ch, band) != 0.0)
            last = band;
    for (int band = 0; band <= last; ++band) {
        // The frequency goes through arg's default double formatting, not num(); a disabled band
        // is written with on set to false.
        out.append({QStringLiteral("PK"),
                    QStringLiteral("Fc %1 Hz Gain %2 dB Q %3")
                        .arg(model.bandFreq(ch, band))
                        .arg(num(model.bandGain(ch, band)), num(model.bandQ(ch, band))),
                    model.bandEnable(ch, band) != 0.0});
    }
    for (int slot : {DataManager::kHighPassBand, DataManager::kLowPassBand}) {
        const bool high = slot == DataManager::kHighPassBand;
        // The slot's enable word is read as the crossover order and its Q word as the display
        // type; together they pick the list of sections.
        const int order = Response::crossoverOrder(model.bandEnable(ch, slot));
        const int type = Response::crossoverDisplayType(model.bandQ(ch, slot));
        const double corner = model.bandFreq(ch, slot);
        for (const Response::Section &s : Response::crossoverSections(type, order)) {
            // Each section's corner is the slot's corner divided by the section's scale for a
            // high-pass and multiplied by it for a low-pass. Example: with a scale of 1.2 and a
            // 100 Hz corner, the low-pass section is written at 120 Hz and the high-pass at 83.33
            // Hz.
            const double f = high ? corner / s.scale : corner * s.scale;
            // A second-order section carries its own Q with six decimals; a first-order one has no
            // Q.
            if (s.order == 2) {
                out.append({high ? QStringLiteral("HPQ") : QStringLiteral("LPQ"),
                            QStringLiteral("Fc %1 Hz Q %2").arg(hz(f), QString::number(s.q, 'f', 6))});
            } else if (apo) {
                // Coefficients are printed with 12 significant digits, finer than the 1e-6 that
                // FilterFile's reader allows when it matches them back to a corner.
                const FilterFile::FirstOrder c = FilterFile::firstOrderSection(high, f);
                out.append({QStringLiteral("IIR"), QStringLiteral("Order 1 Coefficients %1 %2 %3 %4")
                                                        .arg(QString::number(c.b0, 'g', 12), QString::number(c.b1, 'g', 12),
                                                             QString::number(c.a0, 'g', 12), QString::number(c.a1, 'g', 12))});
            } else {
                out.append({high ? QStringLiteral("HP1") : QStringLiteral("LP1"), QStringLiteral("Fc %1 Hz").arg(hz(f))});
            }
        }
    }
    return out;
}

QString stamp(const QDateTime &when)
{
    return when.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

} // namespace

QByteArray apoText(const DataManager &model, const QList<int> &channels, const QString &modelName, const QDateTime &when)
{
    QString text;
    // The header is a # comment, which FilterFile's line reader passes over.
    text += QStringLiteral("# %1, %2, %3\n").arg(QLatin1String(kProgram), modelName, stamp(when));
    for (int ch : channels) {
        // Channels are written 1-based: index 0 becomes "CH1" and "Channel: 1".
        text += QStringLiteral("\n# CH%1 %2\nChannel: %1\n").arg(ch + 1).arg(model.channelName(ch));
        for (const Line &l : channelLines(model, ch, true))
            text += QStringLiteral("Filter: %1 %2 %3\n").arg(l.on ? QStringLiteral("ON") : QStringLiteral("OFF"), l.type, l.values);
    }
    return text.toUtf8();
}

QByteArray rewText(const DataManager &model, int channel, const QString &modelName, const QDateTime &when)
{
    QString text;
    // These leading lines are ones FilterFile's looksLikeRew recognises, so the file reads back in
    // that layout; the notes line gives the model and the 1-based channel, and the channel's name
    // follows on its own line.
    text += QStringLiteral("Filter Settings file\n\n%1\nDated: %2\n\nNotes: %3, CH%4\n\nEqualiser: Generic\n%5\n")
                .arg(QLatin1String(kProgram), stamp(when), modelName)
                .arg(channel + 1)
                .arg(model.channelName(channel));
    int n = 0;
    // Numbers start at 1 and are right-aligned in two places, the on word is padded to three
    // letters and the type to four, so the columns line up: "Filter  1: ON  PK   Fc …".
    for (const Line &l : channelLines(model, channel, false))
        text += QStringLiteral("Filter %1: %2 %3 %4\n")
                    .arg(++n, 2)
                    .arg(l.on ? QStringLiteral("ON ") : QStringLiteral("OFF"), l.type.leftJustified(4), l.values);
    return text.toUtf8();
}

bool writeText(const QString &path, const QByteArray &text, QString *error)
{
    // Success needs every byte written and the flush to succeed; error is filled only when a
    // pointer is given.
    if (path == QLatin1String("-")) {
        const bool ok = std::fwrite(text.constData(), 1, size_t(text.size()), stdout) == size_t(text.size())
                        && std::fflush(stdout) == 0;
        if (!ok && error)
            *error = QCoreApplication::translate("FilterExport", "Standard output cannot be written.");
        return ok;
    }
    // Never in place: a full disk or a crash leaves the old file, not half a new one.
    QSaveFile file(path);
    // Without the direct-write fallback, a target that cannot be replaced through a temporary file
    // makes open fail rather than write in place.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // A short write and a failed commit both leave the old file as it was; the error text is taken
    // before cancelWriting, so it describes the failure itself.
    if (file.write(text) != text.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

} // namespace FilterExport
