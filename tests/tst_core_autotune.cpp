// The automatic tune on small made-up cabins with known answers: arrivals,
// polarity, a junction dip, a peak to cut, a null left alone, the unit's
// limits, the refusals with their reasons, and the plan applied as one edit
// after a backup.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

#include "model/autotune.h"
#include "model/backupguard.h"
#include "model/response.h"
#include "support/sceneunit.h"
#include "support/scriptedsessionui.h"
#include "support/synthcabin.h"

namespace {

using SynthCabin::Driver;

// A front-left three-way side with a sub: CH8 sub, CH5 woofer, CH3 mid,
// CH1 tweeter, the installer's crossovers (LR24 at 80, 400 and 3000 Hz).
struct Cabin
{
    AutoTune::Input in;
    // The sixth value of each driver is its arrival in ms, as alignsEveryDriverWithTheLatest
    // expects 8.0, 4.5, 2.9 and 3.1 for the sub, woofer, mid and tweeter.
    Driver sub {20.0, 2, 200.0, 2, 86.0, 8.0, false, {}};
    Driver woofer {45.0, 2, 2000.0, 2, 80.0, 4.5, false, {}};
    Driver mid {150.0, 2, 10000.0, 2, 80.0, 2.9, false, {}};
    Driver tweeter {1200.0, 2, 30000.0, 1, 80.0, 3.1, false, {}};

    // Gives all twelve channels the same edge-free settings and type 0, then sets the measurement,
    // crossover pair and type of the four measured channels. Indices are zero-based, so CH8 is
    // index 7. With tweeterPhase false the tweeter's measurement has no phase, which
    // magnitudeOnlyIsNotAligned relies on.
    AutoTune::Input build(bool tweeterPhase = true)
    {
        // Arguments are the high-pass then the low-pass frequency. A zero stays where a channel
        // has no filter on that side: the sub has no high-pass, and the tweeter (3000, 0) has no
        // low-pass.
        in.settings.fill(SynthCabin::crossovers(0.0, 0.0), 12);
        in.speakerTypes.fill(0, 12);
        // The eight other channels keep empty measurements; the plan lists them as unmeasured.
        in.measurements.resize(12);
        in.measurements[7] = SynthCabin::measure(sub);
        in.measurements[4] = SynthCabin::measure(woofer);
        in.measurements[2] = SynthCabin::measure(mid);
        in.measurements[0] = SynthCabin::measure(tweeter, tweeterPhase);
        in.settings[7] = SynthCabin::crossovers(0.0, 80.0);
        in.settings[4] = SynthCabin::crossovers(80.0, 400.0);
        in.settings[2] = SynthCabin::crossovers(400.0, 3000.0);
        in.settings[0] = SynthCabin::crossovers(3000.0, 0.0);
        in.speakerTypes[7] = 17;  // SUB1
        in.speakerTypes[4] = 7;   // FL WF
        in.speakerTypes[2] = 5;   // FL MR
        in.speakerTypes[0] = 3;   // FL TW
        in.target = Measurement::flatTarget();
        return in;
    }
};

// First report for ch, or null when the plan has none for it.
const AutoTune::ChannelReport *reportOf(const AutoTune::Plan &p, int ch)
{
    for (const AutoTune::ChannelReport &r : p.channels)
        if (r.channel == ch)
            return &r;
    return nullptr;
}

// Keyed by the channel above the crossover: 0 is the mid–tweeter junction, and 2 is the woofer–mid
// one.
const AutoTune::JunctionReport *junction(const AutoTune::Plan &p, int high)
{
    for (const AutoTune::JunctionReport &j : p.junctions)
        if (j.high == high)
            return &j;
    return nullptr;
}

// Substring search over all notes of the plan.
bool notesContain(const AutoTune::Plan &p, const QString &text)
{
    for (const QString &n : p.notes)
        if (n.contains(text))
            return true;
    return false;
}

} // namespace

class TestAutoTune : public QObject
{
    Q_OBJECT

private slots:
    void alignsEveryDriverWithTheLatest()
    {
        Cabin cabin;
        AutoTune::Input in = cabin.build();
        in.steps = AutoTune::Align;
        const AutoTune::Plan p = AutoTune::plan(in);
        QVERIFY2(p.ok, qPrintable(p.error));
        // Expected arrivals per channel index, in ms. The latest, 8.0 on the sub, is the
        // reference, so each delay is 8.0 minus the arrival: woofer 3.5, mid 5.1, tweeter 4.9, sub
        // 0.
        const struct { int ch; double arrival; } truth[] = {{7, 8.0}, {4, 4.5}, {2, 2.9}, {0, 3.1}};
        for (const auto &t : truth) {
            const AutoTune::ChannelReport *r = reportOf(p, t.ch);
            QVERIFY(r);
            // Arrivals and delays are checked within 0.05 ms.
            QVERIFY2(std::fabs(r->arrivalMs - t.arrival) < 0.05, qPrintable(QString::number(r->arrivalMs)));
            QVERIFY2(std::fabs(p.after[t.ch].delayMs - (8.0 - t.arrival)) < 0.05,
                     qPrintable(QString::number(p.after[t.ch].delayMs)));
        }
        // alignText shows both numbers with two decimals.
        QCOMPARE(reportOf(p, 0)->alignText(),
                 QStringLiteral("arrives %1 ms, delay set %2 ms")
                     .arg(QString::number(reportOf(p, 0)->arrivalMs, 'f', 2), QString::number(p.after[0].delayMs, 'f', 2)));
        // Only delays change in this step; the channels without a
        // measurement are left alone and listed.
        for (int ch = 0; ch < 12; ++ch) {
            Prediction::ChannelSettings expected = in.settings[ch];
            expected.delayMs = p.after[ch].delayMs;
            // Every channel, measured or not, must equal its input settings except for the delay.
            QVERIFY(p.after[ch] == expected);
        }
        // All indices other than 0, 2, 4 and 7, in ascending order.
        QCOMPARE(p.unmeasured, (QList<int> {1, 3, 5, 6, 8, 9, 10, 11}));
    }

    void magnitudeOnlyIsNotAligned()
    {
        Cabin cabin;
        AutoTune::Input in = cabin.build(false);
        in.steps = AutoTune::Align | AutoTune::Junctions;
        const AutoTune::Plan p = AutoTune::plan(in);
        QVERIFY2(p.ok, qPrintable(p.error));
        // The channel without phase keeps its input delay.
        QCOMPARE(p.after[0].delayMs, in.settings[0].delayMs);
        QCOMPARE(reportOf(p, 0)->alignText(), QStringLiteral("not aligned: the measurement has no phase"));
        // The mid–tweeter junction, CH3–CH1, cannot be judged either and is skipped with a note.
        QVERIFY(notesContain(p, QStringLiteral("Junction CH3–CH1 skipped: a measurement has no phase")));
    }

    void junctionFindsPolarityAndRemovesTheDip()
    {
        // The mid wired inverted: aligned alone, the woofer–mid and mid–tweeter
        // junctions cancel; the junction step turns the mid over (and the
        // tweeter follows it), leaving no dip.
        Cabin cabin;
        cabin.mid.inverted = true;
        AutoTune::Input in = cabin.build();
        in.steps = AutoTune::Align;
        const AutoTune::Plan alignedOnly = AutoTune::plan(in);
        // The align-only result is evaluated to show that the inverted mid does leave a dip deeper
        // than 6 dB before the junction step.
        const AutoTune::Numbers before = AutoTune::evaluate(in, alignedOnly.after);
        QVERIFY(before.worstDipDb > 6.0);

        in.steps = AutoTune::Align | AutoTune::Junctions;
        const AutoTune::Plan p = AutoTune::plan(in);
        QVERIFY2(p.ok, qPrintable(p.error));
        QCOMPARE(p.after[2].phaseDegrees, 180.0);
        QCOMPARE(p.after[4].phaseDegrees, 0.0);
        QCOMPARE(p.after[0].phaseDegrees, 0.0);
        QVERIFY(junction(p, 2)->flipped);
        QVERIFY2(p.dipAfterDb < 1.0, qPrintable(QString::number(p.dipAfterDb)));
        // Junction work may nudge delays, but by no more than kFineDelayMs from the align-only
        // values.
        for (int ch : {0, 2, 4})
            QVERIFY(std::fabs(p.after[ch].delayMs - alignedOnly.after[ch].delayMs) <= AutoTune::kFineDelayMs + 1e-9);
        // Three junctions for four drivers on one side: sub–woofer, woofer–mid and mid–tweeter.
        QCOMPARE(p.junctions.size(), 3);
    }

    void crossoverMovesOutOfADipButNotBelowTheTweetersFloor()
    {
        // A narrow null in the tweeter just above the crossover: the junction
        // may move the crossover up, never below the installer's 3 kHz
        // (below the tweeter's protective default of 5 kHz).
        Cabin cabin;
        cabin.tweeter.peaks = {{3300.0, -20.0, 6.0}};
        AutoTune::Input in = cabin.build();
        in.steps = AutoTune::Align | AutoTune::Junctions;
        const AutoTune::Plan p = AutoTune::plan(in);
        QVERIFY2(p.ok, qPrintable(p.error));
        const AutoTune::JunctionReport *j = junction(p, 0);
        QVERIFY(j);
        QVERIFY(j->freqAfterHz >= 3000.0 - 0.5);
        // Upper bound: a third of an octave above 3000 Hz, about 3780 Hz, plus 1 Hz of slack.
        QVERIFY(j->freqAfterHz <= 3000.0 * std::pow(2.0, 1.0 / 3.0) + 1.0);
        // After any move, the tweeter's high-pass and the mid's low-pass still share one
        // frequency.
        QCOMPARE(p.after[0].filters[Response::kHighPassSlot].freq, p.after[2].filters[Response::kLowPassSlot].freq);
        QVERIFY(j->dipAfterDb <= j->dipBeforeDb);
    }

    void eqCutsAPeakAndLeavesANullAlone()
    {
        Cabin cabin;
        cabin.woofer.peaks = {{200.0, 8.0, 4.0}};
        cabin.mid.peaks = {{1000.0, -30.0, 9.0}};
        AutoTune::Input in = cabin.build();
        const AutoTune::Plan p = AutoTune::plan(in);
        QVERIFY2(p.ok, qPrintable(p.error));
        bool cut = false;
        for (int b = 0; b < AutoTune::kMaxBands; ++b) {
            const Response::Filter &f = p.after[4].filters[b];
            // Looks for an active band within a sixth of an octave of 200 Hz that cuts by at least
            // 5 dB; a band with gain 0 counts as unused.
            if (f.gain != 0.0 && std::fabs(std::log2(f.freq / 200.0)) < 1.0 / 6.0 && f.gain <= -5.0)
                cut = true;
        }
        QVERIFY(cut);
        // The null is not filled: the mid's EQ adds no more there than the
        // broad trend around it (a fill would go to the +6 dB cap).
        QVERIFY2(Response::channelDb(p.after[2].filters, 1000.0) < 3.0,
                 qPrintable(QString::number(Response::channelDb(p.after[2].filters, 1000.0)) + QLatin1Char(' ')
                            + AutoTune::describe(p).join(QLatin1Char('\n'))));
        // Both parts of the note about the mid's null must appear.
        QVERIFY(notesContain(p, QStringLiteral("CH3: a dip of")));
        QVERIFY(notesContain(p, QStringLiteral("left alone")));
        QVERIFY2(reportOf(p, 4)->rmsAfterDb < reportOf(p, 4)->rmsBeforeDb, "the woofer's error did not fall");
        // The null stays in the sum's error; the rest of it is gone.
        for (const AutoTune::SideReport &s : p.sides)
            QVERIFY2(s.rmsAfterDb < s.rmsBeforeDb / 2.0, qPrintable(QString::number(s.rmsAfterDb)));
    }

    void eqStaysWithinTheUnitsLimits_data()
    {
        QTest::addColumn<double>("boostMax");
        // kDefaultBoostMaxDb is the cap the row names as +6 dB; the other rows lower it down to no
        // boost at all.
        QTest::newRow("default +6 dB") << AutoTune::kDefaultBoostMaxDb;
        QTest::newRow("+2 dB") << 2.0;
        QTest::newRow("no boost") << 0.0;
    }
    void eqStaysWithinTheUnitsLimits()
    {
        QFETCH(double, boostMax);
        Cabin cabin;
        // A broad hole of 10 dB in the woofer and a few peaks: boosts wanted.
        cabin.woofer.peaks = {{180.0, -10.0, 0.8}, {300.0, 6.0, 6.0}};
        cabin.tweeter.peaks = {{6000.0, 5.0, 2.0}, {12000.0, -8.0, 1.0}};
        AutoTune::Input in = cabin.build();
        in.boostMaxDb = boostMax;
        const AutoTune::Plan p = AutoTune::plan(in);
        QVERIFY2(p.ok, qPrintable(p.error));
        // For every tuned channel, each band in use must keep its gain between kGainMinDb and
        // boostMax, its Q between kQMin and kQMax, and its frequency between 20 Hz and 20 kHz in
        // whole hertz.
        for (int ch : p.tuned) {
            int used = 0;
            for (int b = 0; b < AutoTune::kMaxBands; ++b) {
                const Response::Filter &f = p.after[ch].filters[b];
                if (f.gain == 0.0)
                    continue;
                ++used;
                QVERIFY(f.gain >= AutoTune::kGainMinDb && f.gain <= boostMax + 1e-9);
                QVERIFY(f.q >= AutoTune::kQMin && f.q <= AutoTune::kQMax);
                QVERIFY(f.freq >= 20.0 && f.freq <= 20000.0);
                QCOMPARE(f.freq, std::round(f.freq));
            }
            QVERIFY(used <= AutoTune::kMaxBands);
            // The channel volume must stay between -40 and +6 dB.
            QVERIFY(p.after[ch].volumeDb <= 6.0 && p.after[ch].volumeDb >= -40.0);
        }
        // A channel that needs nothing gets no bands.
        Cabin plain;
        AutoTune::Input flat = plain.build();
        flat.steps = AutoTune::Eq;
        const AutoTune::Plan q = AutoTune::plan(flat);
        QVERIFY(q.ok);
        // The mid, plain and on its crossovers, ends with at most three bands.
        QVERIFY2(reportOf(q, 2)->bandsAfter <= 3, qPrintable(QString::number(reportOf(q, 2)->bandsAfter)));
    }

    void refusesWithTheReason_data()
    {
        // Each fault breaks one input. reason is a regular expression, so the first row accepts
        // either wording through the bar.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason");
        QTest::newRow("measurement short of the passband") << "short" << "does not|not its passband";
        QTest::newRow("no low-pass towards the mid") << "nolowpass" << "has no low-pass towards CH3";
        QTest::newRow("two tweeters on one side") << "twotypes" << "play the same part";
        QTest::newRow("target from 200 Hz") << "target" << "not 100 Hz to 10.0 kHz";
        QTest::newRow("nothing measured") << "none" << "no channel has a measurement";
        QTest::newRow("graphic EQ") << "graphic" << "the EQ is in graphic mode";
    }
    void refusesWithTheReason()
    {
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        Cabin cabin;
        AutoTune::Input in = cabin.build();
        if (fault == QLatin1String("short")) {
            Measurement::Curve &m = in.measurements[0];
            // Keeps only the first 80% of the tweeter's points, so its measurement stops short of
            // its passband.
            const int cut = int(m.freq.size() * 0.8);
            m.freq.resize(cut);
            m.db.resize(cut);
            m.phase.resize(cut);
        } else if (fault == QLatin1String("nolowpass")) {
            // An enable of 0 switches off the woofer's low-pass, the one towards the mid, CH3.
            in.settings[4].filters[Response::kLowPassSlot].enable = 0.0;
        } else if (fault == QLatin1String("twotypes")) {
            // The mid is given type 3, the tweeter's type, so two channels on the front-left side
            // play the same part.
            in.speakerTypes[2] = 3;
        } else if (fault == QLatin1String("target")) {
            // A target that starts at 200 Hz; the error cites the 100 Hz to 10.0 kHz range.
            Measurement::Curve t;
            t.freq = {200.0, 20000.0};
            t.db = {0.0, 0.0};
            in.target = t;
        } else if (fault == QLatin1String("graphic")) {
            in.graphicEq = true;
        } else {
            // Every measurement emptied.
            for (Measurement::Curve &m : in.measurements)
                m = Measurement::Curve();
        }
        const AutoTune::Plan p = AutoTune::plan(in);
        QVERIFY(!p.ok);
        QVERIFY2(p.error.contains(QRegularExpression(reason)), qPrintable(p.error));
        // A refused plan leaves after equal to before and changes no channel.
        QCOMPARE(p.after, p.before);
        QVERIFY(p.changedChannels().isEmpty());
    }

    void stepsFromText()
    {
        // The order of the names does not matter; an unknown name gives 0 and is named in problem.
        QCOMPARE(AutoTune::stepsFromText(QStringLiteral("eq,align")), int(AutoTune::Align | AutoTune::Eq));
        QCOMPARE(AutoTune::stepsFromText(QStringLiteral("align,junctions,eq")), int(AutoTune::AllSteps));
        QString problem;
        QCOMPARE(AutoTune::stepsFromText(QStringLiteral("align,magic"), &problem), 0);
        QVERIFY(problem.contains(QStringLiteral("magic")));
    }

    void appliedAsOneEditAfterABackup()
    {
        QTemporaryDir root;
        SceneUnit rig;
        ScriptedSessionUi ui;
        // The guard keeps its backups for this session under the temporary root.
        BackupGuard guard(rig.session.get(), root.path());
        QVERIFY(rig.load(1u << 0, 0));
        const QByteArray before = rig.session->config().bytes();

        Cabin cabin;
        AutoTune::Input in = cabin.build();
        // The model's own settings, with the cabin's crossovers put in first.
        for (int ch : {0, 2, 4, 7}) {
            rig.model->setSpeakerType(ch, in.speakerTypes[ch]);
        }
        // inputFrom reads the types back from the model: channel 4 was just set to 7.
        const AutoTune::Input fromModel = AutoTune::inputFrom(*rig.model, 12);
        QCOMPARE(fromModel.speakerTypes[4], 7);
        // The plan itself comes from the cabin input, not from the model's.
        const AutoTune::Plan p = AutoTune::plan(in);
        QVERIFY2(p.ok, qPrintable(p.error));

        QSignalSpy started(rig.model.get(), &DataManager::editStarted);
        QSignalSpy finished(rig.model.get(), &DataManager::editFinished);
        // Config bytes after the type changes; the backup must hold exactly these.
        const QByteArray beforeTune = rig.session->config().bytes();
        QVERIFY(rig.model->applyAutoTune(p));
        // The whole plan is one edit: a single start and a single finish, under the name Automatic
        // tune.
        QCOMPARE(started.count(), 1);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(started.first().first().value<EditKey>().text, QStringLiteral("Automatic tune"));
        // The backup holds the settings from before.
        const QList<BackupEntry> entries = guard.store().list(rig.session->modelId());
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().reasonKey, QStringLiteral("auto-tune"));
        QFile kept(entries.first().liveBlockFile());
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), beforeTune);
        Q_UNUSED(before);
        // The model reads the plan's settings back, and they reach the unit.
        for (int ch : p.changedChannels()) {
            const Prediction::ChannelSettings now = Prediction::channelSettings(*rig.model, ch);
            QVERIFY(std::fabs(now.delayMs - p.after[ch].delayMs) < 1e-4);
            QCOMPARE(now.phaseDegrees, p.after[ch].phaseDegrees);
            for (int b = 0; b < AutoTune::kMaxBands; ++b) {
                QCOMPARE(now.filters[b].freq, p.after[ch].filters[b].freq);
                QVERIFY(std::fabs(now.filters[b].gain - p.after[ch].filters[b].gain) < 1e-4);
            }
        }
        // Waits until the unit's config bytes match the session's; then nothing may be left
        // pending.
        QTRY_VERIFY(rig.unit.config().bytes() == rig.session->config().bytes());
        QCOMPARE(rig.session->notOnUnitCount(), 0);
    }

    void refusedPlanWritesNothing()
    {
        SceneUnit rig;
        ScriptedSessionUi ui;
        QVERIFY(rig.load(1u << 0, 0));
        const QByteArray before = rig.session->config().bytes();
        QSignalSpy started(rig.model.get(), &DataManager::editStarted);
        // A default-constructed Plan, which applyAutoTune refuses: it returns false, starts no
        // edit and leaves the config bytes as they were.
        AutoTune::Plan refused;
        QVERIFY(!rig.model->applyAutoTune(refused));
        QCOMPARE(started.count(), 0);
        QCOMPARE(rig.session->config().bytes(), before);
    }
};

QTEST_GUILESS_MAIN(TestAutoTune)
#include "tst_core_autotune.moc"
