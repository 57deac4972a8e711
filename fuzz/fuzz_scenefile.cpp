// Scene files of arbitrary bytes: read by readSceneFile and imported as the
// "File" menu does without a unit (the file's check, then its scene data
// into the live parameters). A file is accepted exactly when its first 11932
// bytes hold the format mark and the data length; an accepted file's scene
// data must arrive in the live block byte for byte, with nothing after the
// scene data touched; a refused one must leave the block alone and say so.
#include <cstdint>
#include <cstring>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QtEndian>

#include "fuzz/fuzzapp.h"
#include "fuzz/unitlessmodel.h"
#include "link/cmdcode.h"
#include "link/datatransfer.h"
#include "link/dspdevice.h"
#include "link/sessionui.h"
#include "link/waitscale.h"
#include "model/configmanger.h"
#include "model/datamanager.h"
#include "model/devmanager.h"
#include "unitdata/dspconfig.h"
#include "unitdata/paramlimits.h"
#include "model/scenechooser.h"
#include "unitdata/scenefile.h"

using Fuzz::check;
using Fuzz::NoUnit;

namespace {

// The person at the keyboard picks the fuzzed file and reads the notices.
class Chooser : public SceneChooser
{
public:
    QString file;
    int chooseSlot(const QString &, bool) override { return -1; }
    QList<QPair<int, UCharBuffer>> chooseSceneFiles(const QString &, int) override { return {}; }
    QString chooseSaveFile(const QString &) override { return QString(); }
    QString chooseFolder(const QString &) override { return QString(); }
    QString chooseOpenFile(const QString &) override { return file; }
};

class Notices : public SessionUi
{
public:
    QString last;
    void showNotice(const QString &text, const QString &, bool, bool) override { last = text; }
    void dismissNotice() override {}
    void closeNoticeLater(int) override {}
    bool askQuestion(const QString &) override { return false; }
    QString chooseOpenFile(const QString &) override { return QString(); }
};

struct Rig
{
    NoUnit backend;
    Notices notices;
    Chooser chooser;
    DevManager *registry = nullptr;
    DSPDevice *session = nullptr;
    DataManager *model = nullptr;
    ConfigManger *settings = nullptr;
    QByteArray defaults;
    QString file;

    Rig()
    {
        HidBackend::setOverride(&backend);
        SessionUi::setCurrent(&notices);
        // The import's pauses for the unit and the reader shrink to a millisecond.
        WaitScale::setFactor(1e-6);
        registry = new DevManager;
        session = new DSPDevice;
        model = new DataManager(session);
        settings = new ConfigManger;
        settings->setSceneChooser(&chooser);
        DspConfig block;
        makeDefaultConfig(block, 12, 8);
        // Something after the scene data that an import must not touch.
        block.setMainVolume(-7.0f);
        block.setSource(3);
        block.setSceneMask(0x205);
        block.setModelId(0x8CEDAB01u);
        defaults = block.bytes();
        const QString folder = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        file = QDir(folder).filePath(QStringLiteral("fuzz_scenefile-%1.dspcfg").arg(QCoreApplication::applicationPid()));
        chooser.file = file;
    }
};

Rig &rig()
{
    static Rig *instance = new Rig;
    return *instance;
}

quint32 wordAt(const uint8_t *data, int offset)
{
    return qFromLittleEndian<quint32>(data + offset);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::ensureApplication();
    rig();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Rig &r = rig();
    {
        QFile out(r.file);
        check(out.open(QIODevice::WriteOnly | QIODevice::Truncate), "cannot write the scene file");
        check(out.write(reinterpret_cast<const char *>(data), qint64(size)) == qint64(size), "cannot write the scene file");
    }
    emit r.session->dataTransfer()->dataRecieved(CMD_READ_CONFIG, UCharBuffer(r.defaults.cbegin(), r.defaults.cend()));

    const bool whole = size >= size_t(SceneFile::fileSize);
    const bool accepted = whole && wordAt(data, SceneFile::markOffset) == SceneFile::formatMark
                          && wordAt(data, SceneFile::dataLengthOffset) == quint32(SceneFile::sceneDataSize);
    QString reason;
    const QPair<int, UCharBuffer> scene = readSceneFile(r.file, &reason);
    const uint8_t *sceneBytes = data + SceneFile::headerSize;
    if (accepted) {
        check(scene.first == int(wordAt(data, SceneFile::slotOffset)), "the slot word read wrongly");
        check(scene.second.size() == SceneFile::sceneDataSize
                  && std::memcmp(scene.second.constData(), sceneBytes, size_t(SceneFile::sceneDataSize)) == 0,
              "the scene data read wrongly");
        // Written back by the program's own writer, the file is the same up to the counts.
        const QByteArray again = sceneFileBytes(scene.second, scene.first, 8, 12);
        check(again.size() == SceneFile::fileSize && std::memcmp(again.constData() + SceneFile::headerSize, sceneBytes,
                                                                 size_t(SceneFile::sceneDataSize)) == 0,
              "the scene data written back differs");
    } else {
        check(scene.first == -1 && scene.second.isEmpty(), "a refused file yields a scene");
        check(!reason.isEmpty(), "a refused file without a reason");
    }

    bool valuesAccepted = false;
    if (accepted) {
        DspConfig block;
        block.setSceneData(QByteArray(reinterpret_cast<const char *>(sceneBytes), SceneFile::sceneDataSize));
        valuesAccepted = ParamLimits::problems(block, 8, 12).isEmpty();
    }
    const bool sameCounts = accepted && wordAt(data, SceneFile::inputCountOffset) == 8
                            && wordAt(data, SceneFile::outputCountOffset) == 12;
    const bool importable = accepted && isImportableSceneSlot(scene.first) && sameCounts && valuesAccepted;
    const bool imported = r.settings->importScene();
    check(imported == importable, "the import took a file it should refuse, or refused one it should take");
    const QByteArray &live = r.session->config().bytes();
    if (importable) {
        check(std::memcmp(live.constData(), sceneBytes, size_t(SceneFile::sceneDataSize)) == 0,
              "the imported scene data is not what the file holds");
        check(live.mid(SceneFile::sceneDataSize) == r.defaults.mid(SceneFile::sceneDataSize),
              "the import changed more than the scene data");
        check(r.notices.last == ConfigManger::tr("Scene file imported successfully!"), "an import without its success notice");
    } else {
        check(live == r.defaults, "a refused import changed the live parameters");
        // A file declined at the count question may end without a notice.
        const bool declined = accepted && isImportableSceneSlot(scene.first) && !sameCounts;
        check(declined || r.notices.last.startsWith(ConfigManger::tr("The selected file is invalid!")),
              "a refused import without its notice");
    }
    return 0;
}
