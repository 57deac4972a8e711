#include "cli/valuepath.h"

#include "cli/commandline.h"

namespace Cli {

namespace {

const QStringList kUnitKeys = {"mainVolume", "mainMute", "source"};
const QStringList kChannelKeys = {"channel", "name", "volume", "mute", "delay", "phase", "speaker", "inputs", "eqBypass",
                                  "highPass", "lowPass"};
const QStringList kFilterKeys = {"frequency", "slope", "type"};
const QStringList kBandKeys = {"band", "enabled", "frequency", "gain", "q"};

// The key as the JSON spells it; empty when it is none of `keys`.
QString keyIn(const QStringList &keys, const QString &word)
{
    for (const QString &key : keys) {
        if (key.compare(word, Qt::CaseInsensitive) == 0)
            return key;
    }
    return QString();
}

// "ch3" or "band12": the number after the prefix within 1 ... max, else 0.
int numbered(const QString &word, const QString &prefix, int max)
{
    if (!word.startsWith(prefix, Qt::CaseInsensitive))
        return 0;
    bool ok = false;
    const int n = word.mid(prefix.size()).toInt(&ok);
    return ok && n >= 1 && n <= max ? n : 0;
}

} // namespace

bool readValuePath(const QString &text, QStringList *steps, QString *problem)
{
    const QStringList words = text.split(QLatin1Char('.'));
    const auto unknown = [&] {
        *problem = QStringLiteral("unknown name \"%1\" (dsplink help get lists them)").arg(text);
        return false;
    };
    steps->clear();
    const QString top = keyIn(kUnitKeys, words.first());
    if (!top.isEmpty()) {
        *steps << top;
        return words.size() == 1 || unknown();
    }
    const int ch = numbered(words.first(), QStringLiteral("ch"), kMaxChannels);
    if (ch == 0) {
        if (words.first().startsWith(QLatin1String("ch"), Qt::CaseInsensitive) && words.first().size() > 2) {
            *problem = QStringLiteral("channel %1 is out of range 1\u2026%2").arg(words.first().mid(2)).arg(kMaxChannels);
            return false;
        }
        return unknown();
    }
    *steps << QStringLiteral("ch%1").arg(ch);
    if (words.size() == 1)
        return true;
    const int band = numbered(words.at(1), QStringLiteral("band"), kBandCount);
    QStringList leafKeys;
    if (band > 0) {
        *steps << QStringLiteral("band%1").arg(band);
        leafKeys = kBandKeys;
    } else {
        const QString key = keyIn(kChannelKeys, words.at(1));
        if (key.isEmpty())
            return unknown();
        *steps << key;
        if (key == QLatin1String("highPass") || key == QLatin1String("lowPass"))
            leafKeys = kFilterKeys;
    }
    if (words.size() == 2)
        return true;
    // "freq" as the option --freq says it.
    const QString leaf = words.at(2).compare(QLatin1String("freq"), Qt::CaseInsensitive) == 0
                             ? QStringLiteral("frequency")
                             : keyIn(leafKeys, words.at(2));
    if (words.size() > 3 || leaf.isEmpty() || leafKeys.isEmpty())
        return unknown();
    *steps << leaf;
    return true;
}

int valuePathChannel(const QStringList &steps)
{
    if (steps.isEmpty() || !steps.first().startsWith(QLatin1String("ch")))
        return -1;
    return steps.first().mid(2).toInt() - 1;
}

} // namespace Cli
