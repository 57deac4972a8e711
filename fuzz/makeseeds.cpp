// Writes the seed corpora of the fuzz targets from the program's own
// writers: a scene file written by writeSceneFile from the virtual unit's
// block, that block itself, typical command lines, and reply scripts for the
// common request patterns. Run from the repository root after a change of a
// format: fuzz_makeseeds fuzz/corpus
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <cstdio>

#include "unitdata/dspconfig.h"
#include "unitdata/scenefile.h"
#include "sim/virtualunit.h"

namespace {

bool put(const QString &folder, const QString &name, const QByteArray &bytes)
{
    QDir().mkpath(folder);
    QFile file(QDir(folder).filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
        return false;
    }
    return true;
}

QByteArray arguments(const QStringList &args)
{
    return args.join(QChar(0)).toUtf8();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString root = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("fuzz/corpus");
    bool ok = true;

    // The virtual unit's block, as a unit reports it.
    VirtualUnit unit;
    DspConfig block = unit.config();
    const QString blocks = root + QStringLiteral("/fuzz_paramblock");
    ok &= put(blocks, QStringLiteral("virtual-unit.bin"), block.bytes());
    DspConfig edited = block;
    edited.setEqBypass(1, 1.0f);
    edited.setSpeakerType(2, 7);
    edited.setBand(2, DspLayout::kBandHighPass, { 4.0f, 60.0f, -3.0f, float(crossoverQ(2)), 3.0f });
    edited.setBand(3, 4, { 1.0f, 63.0f, 6.0f, 2.0f, 0.0f });
    edited.setDelay(4, 3.5f);
    edited.setSource(2);
    edited.setSceneMask(0x11);
    edited.setCurrentScene(4);
    ok &= put(blocks, QStringLiteral("edited.bin"), edited.bytes());

    // Scene files from the program's own writer.
    const QString scenes = root + QStringLiteral("/fuzz_scenefile");
    const QByteArray sceneData = block.sceneData();
    const UCharBuffer data(sceneData.cbegin(), sceneData.cend());
    ok &= writeSceneFile(QDir(scenes).filePath(QStringLiteral("scene-1.dspcfg")), data, 0, 8, 12);
    const QByteArray editedData = edited.sceneData();
    ok &= writeSceneFile(QDir(scenes).filePath(QStringLiteral("scene-5.dspcfg")),
                         UCharBuffer(editedData.cbegin(), editedData.cend()), 4, 4, 6);

    // Command lines.
    const QString lines = root + QStringLiteral("/fuzz_cmdline");
    const QList<QStringList> commands = {
        {"info"},
        {"show", "--json"},
        {"--simulate", "dump", "unit.bin"},
        {"set", "volume", "3", "-6.5"},
        {"set", "band", "1", "12", "--gain", "3", "--q", "2"},
        {"set", "highpass", "2", "--freq", "80", "--slope", "24", "--type", "linkwitz"},
        {"set", "route", "ch2", "1,3"},
        {"set", "speaker", "4", "FL", "TW"},
        {"response", "2", "--points", "50", "--from", "30", "--to=16000"},
        {"scene", "export", "all", "backup/"},
        {"scene", "import", "x.dspcfg", "current"},
        {"--simulate=8CEDAB01", "--sim-drop", "3,5", "--sim-loader-fault", "pulled-out", "upgrade", "a.bin", "--remote", "--yes"},
        {"--wait", "0.5", "--trace", "link.txt", "set", "main-volume", "-12"},
    };
    for (int i = 0; i < commands.size(); ++i)
        ok &= put(lines, QStringLiteral("line-%1").arg(i + 1, 2, 10, QLatin1Char('0')), arguments(commands.at(i)));

    // Reply scripts: operations, then the unit's steps (0 is the right answer).
    const QString replies = root + QStringLiteral("/fuzz_replies");
    auto script = [](QByteArray ops, int answers, QByteArray tail = QByteArray()) {
        ops.append(QByteArray(answers, '\0'));
        return ops + tail;
    };
    // The parameter block read in chunks: 301 good answers.
    ok &= put(replies, QStringLiteral("block-read"), script(QByteArray("\x00\x01\x08", 3), 301));
    // A write, a read and a chunked write pending together.
    ok &= put(replies, QStringLiteral("mixed"), script(QByteArray("\x02\x02\x0c\x00\x05\x03\x13", 7), 12));
    // A waited read and a waited write, with a bad answer and a silent one in between.
    ok &= put(replies, QStringLiteral("waited"),
              script(QByteArray("\x01\x04\x03\x05\x04", 5), 1, QByteArray("\x03\x20\x01\x06\x00\x00\x04\x3f\x00", 9)));
    // Replies with odd word counts and offsets for a chunked read.
    ok &= put(replies, QStringLiteral("odd-chunks"),
              QByteArray("\x00\x01\x03\x01\x00\x01\x05\x02\x0a\x00\x07\x08\x00\x00\x00\x00", 16));
    // The unit pulled out in the middle of a read.
    ok &= put(replies, QStringLiteral("pulled-out"), QByteArray("\x01\x01\x08\x00\x00\x09\x09\x09", 8));
    return ok ? 0 : 1;
}
