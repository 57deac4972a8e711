/*
 * Keeps backups on disk: one folder per model, named by its id in eight hex digits, and inside it
 * one folder per backup, named by its UTC time. save writes the scene files, the live block and a
 * JSON description into a hidden folder and renames that folder into place. It skips the write
 * when the newest readable backup already holds the same data, then prunes. readEntry checks a
 * folder against its description and every file that description names. list, listAll and find
 * build on readEntry, and toDelete chooses the readable backups that prune removes.
 */
#include "model/backupstore.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>
#include <algorithm>

#include "unitdata/dspconfig.h"
#include "unitdata/scenefile.h"

namespace {

const char kMetaFile[] = "backup.json";
const char kLiveFolder[] = "live";
const char kLiveScene[] = "settings.dspcfg";
const char kLiveBlock[] = "settings.bin";
const char kPartialSuffix[] = ".partial";

struct ReasonName
{
    const char *key;
    const char *text;
};

// These keys are the ones BackupGuard::reasonKey writes. reasonText finds a key by scanning this
// table in order.
const ReasonName kReasons[] = {
    {"factory-reset", QT_TRANSLATE_NOOP("BackupStore", "before factory reset")},
    {"firmware-upgrade", QT_TRANSLATE_NOOP("BackupStore", "before firmware upgrade")},
    {"remote-upgrade", QT_TRANSLATE_NOOP("BackupStore", "before remote firmware upgrade")},
    {"scene-import", QT_TRANSLATE_NOOP("BackupStore", "before scene import")},
    {"preset-import", QT_TRANSLATE_NOOP("BackupStore", "before importing all scenes")},
    {"scene-delete", QT_TRANSLATE_NOOP("BackupStore", "before scene delete")},
    {"reset-all", QT_TRANSLATE_NOOP("BackupStore", "before Reset ALL")},
    {"reset-all-eq", QT_TRANSLATE_NOOP("BackupStore", "before Reset All EQ")},
    {"send-offline-edits", QT_TRANSLATE_NOOP("BackupStore", "before sending offline edits")},
    {"load-unit-settings", QT_TRANSLATE_NOOP("BackupStore", "before loading the unit's settings")},
    {"filter-import", QT_TRANSLATE_NOOP("BackupStore", "before filter import")},
    {"restore-backup", QT_TRANSLATE_NOOP("BackupStore", "before restoring a backup")},
    {"restore-file", QT_TRANSLATE_NOOP("BackupStore", "before restoring a file")},
    {"scene-recall", QT_TRANSLATE_NOOP("BackupStore", "before recalling a memory")},
};

// For example, 0x1A2B gives "00001A2B". listAll accepts only folder names of exactly eight hex
// characters, so this width is part of the folder layout.
QString modelText(quint32 modelId)
{
    return QStringLiteral("%1").arg(modelId, 8, 16, QLatin1Char('0')).toUpper();
}

bool writeBytes(const QString &fileName, const QByteArray &bytes, QString *error)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any earlier file whole.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *error = QStringLiteral("%1: %2").arg(fileName, file.errorString());
        return false;
    }
    return true;
}

QByteArray readAll(const QString &fileName)
{
    QFile file(fileName);
    // A missing or unreadable file gives empty bytes, which compare unequal to any full-size
    // block.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

UCharBuffer sceneDataOf(const QString &fileName)
{
    return readSceneFile(fileName).second;
}

// Two backups with the same time are ordered by id, descending. A suffixed id such as "…-zzz-2"
// compares greater than the plain stamp, so it sorts first.
bool newerFirst(const BackupEntry &a, const BackupEntry &b)
{
    if (a.time != b.time)
        return a.time > b.time;
    return a.id > b.id;
}

} // namespace

// ---------------------------------------------------------------- entry

QString BackupEntry::reason() const
{
    return BackupStore::reasonText(reasonKey);
}

// Slots are stored zero-based and shown one-based: a backup with live settings and slots 0 and 2
// reads "live settings, scenes 1, 3".
QString BackupEntry::holds() const
{
    QStringList parts;
    if (live)
        parts << QCoreApplication::translate("BackupStore", "live settings");
    if (!scenes.isEmpty()) {
        QStringList numbers;
        for (int slot : scenes)
            numbers << QString::number(slot + 1);
        parts << QCoreApplication::translate("BackupStore", "scenes %1").arg(numbers.join(QStringLiteral(", ")));
    }
    return parts.join(QStringLiteral(", "));
}

QString BackupEntry::liveSceneFile() const
{
    return QDir(path).filePath(QStringLiteral("%1/%2").arg(QLatin1String(kLiveFolder), QLatin1String(kLiveScene)));
}

QString BackupEntry::liveBlockFile() const
{
    return QDir(path).filePath(QStringLiteral("%1/%2").arg(QLatin1String(kLiveFolder), QLatin1String(kLiveBlock)));
}

QString BackupEntry::slotFile(int slot) const
{
    return QDir(path).filePath(SceneFile::exportFileName(slot));
}

// ---------------------------------------------------------------- store

BackupStore::BackupStore(const QString &root)
    : m_root(root.isEmpty() ? defaultRoot() : root)
{
}

QString BackupStore::defaultRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/corvinta/backups");
}

QString BackupStore::modelFolder(quint32 modelId) const
{
    return QDir(m_root).filePath(modelText(modelId));
}

QString BackupStore::reasonText(const QString &reasonKey)
{
    for (const ReasonName &r : kReasons) {
        if (reasonKey == QLatin1String(r.key))
            return QCoreApplication::translate("BackupStore", r.text);
    }
    return reasonKey;
}

bool BackupStore::save(const BackupContent &content, BackupEntry *written, QString *error)
{
    QString why;
    const QString folder = modelFolder(content.modelId);
    if (!QDir().mkpath(folder)) {
        *error = QCoreApplication::translate("BackupStore", "%1 cannot be created").arg(folder);
        return false;
    }

    const QList<BackupEntry> existing = list(content.modelId);
    // Only the newest readable backup is compared. If it holds the same data, it is returned as
    // the written one and nothing is written. A match with an older backup still produces a new
    // one.
    for (const BackupEntry &entry : existing) {
        if (entry.damaged)
            continue;
        if (sameData(entry, content)) {
            if (written)
                *written = entry;
            return true;
        }
        break; // only the newest readable one counts as the one before
    }

    // The id is the UTC time to the millisecond. While a folder of that name exists, the suffixes
    // -2, -3 and so on are tried on the same stamp.
    const QDateTime time = (content.time.isValid() ? content.time : QDateTime::currentDateTimeUtc()).toUTC();
    QString id = time.toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    for (int n = 2; QFileInfo::exists(QDir(folder).filePath(id)); ++n)
        id = time.toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")) + QStringLiteral("-%1").arg(n);

    // Everything goes into a hidden folder first that becomes the backup in
    // one rename: a crash leaves no backup that looks whole and is not.
    const QString partial = QDir(folder).filePath(QLatin1Char('.') + id + QLatin1String(kPartialSuffix));
    // Clears a hidden folder with this id left by an earlier interrupted save.
    QDir(partial).removeRecursively();
    // Every failure after this point removes the hidden folder, so a failed save leaves no trace
    // in the model folder.
    const auto fail = [&](const QString &reason) {
        QDir(partial).removeRecursively();
        *error = reason;
        return false;
    };
    if (!QDir().mkpath(partial))
        return fail(QCoreApplication::translate("BackupStore", "%1 cannot be created").arg(partial));

    BackupEntry entry;
    entry.id = id;
    entry.path = partial;
    QJsonArray slotList;
    for (auto it = content.scenes.cbegin(); it != content.scenes.cend(); ++it) {
        if (!writeSceneFile(entry.slotFile(it.key()), it.value(), it.key(), content.inputs, content.outputs, &why))
            return fail(why);
        slotList.append(it.key());
    }
    // A live block counts only at the full configuration size; any other size is saved as no live
    // settings. Its first kSceneDataSize bytes are also written as a scene file numbered with the
    // block's current scene, next to the raw block.
    const bool live = content.liveBlock.size() == DspLayout::kConfigSize;
    if (live) {
        if (!QDir(partial).mkdir(QLatin1String(kLiveFolder)))
            return fail(QCoreApplication::translate("BackupStore", "%1 cannot be created").arg(partial));
        const DspConfig block = DspConfig::fromBytes(content.liveBlock);
        UCharBuffer sceneData(DspLayout::kSceneDataSize);
        std::copy_n(reinterpret_cast<const unsigned char *>(content.liveBlock.constData()), DspLayout::kSceneDataSize,
                    sceneData.begin());
        if (!writeSceneFile(entry.liveSceneFile(), sceneData, int(block.currentScene()), content.inputs,
                            content.outputs, &why)
            || !writeBytes(entry.liveBlockFile(), content.liveBlock, &why))
            return fail(why);
    }
    // The description records the model and version as hex text and the time with milliseconds. It
    // lists the slots in the order the scenes were iterated, and readEntry sorts them back.
    QJsonObject meta;
    meta.insert(QStringLiteral("format"), kFormat);
    meta.insert(QStringLiteral("model"), modelText(content.modelId));
    meta.insert(QStringLiteral("version"), modelText(content.version));
    meta.insert(QStringLiteral("time"), time.toString(Qt::ISODateWithMs));
    meta.insert(QStringLiteral("reason"), content.reasonKey);
    meta.insert(QStringLiteral("inputs"), content.inputs);
    meta.insert(QStringLiteral("outputs"), content.outputs);
    meta.insert(QStringLiteral("live"), live);
    meta.insert(QStringLiteral("slots"), slotList);
    if (!writeBytes(QDir(partial).filePath(QLatin1String(kMetaFile)), QJsonDocument(meta).toJson(), &why))
        return fail(why);
    const QString final = QDir(folder).filePath(id);
    if (!QDir().rename(partial, final))
        return fail(QCoreApplication::translate("BackupStore", "%1 cannot be renamed to %2").arg(partial, final));

    // Pruning runs after the rename, so the new backup is among those counted. The entry is then
    // read back from disk, so `written` matches what list would report.
    prune(content.modelId, QDateTime::currentDateTimeUtc());
    if (written)
        *written = readEntry(final, content.modelId);
    return true;
}

// Equal only when the same parts are present and every file's contents match. The entry's sorted
// slot list must equal the content's slot keys, element by element.
bool BackupStore::sameData(const BackupEntry &entry, const BackupContent &content) const
{
    const bool live = content.liveBlock.size() == DspLayout::kConfigSize;
    if (entry.live != live || entry.scenes != content.scenes.keys())
        return false;
    if (live && readAll(entry.liveBlockFile()) != content.liveBlock)
        return false;
    for (auto it = content.scenes.cbegin(); it != content.scenes.cend(); ++it) {
        if (sceneDataOf(entry.slotFile(it.key())) != it.value())
            return false;
    }
    return true;
}

// The time starts as the folder's modification time, so an entry found damaged early still sorts.
// The damaged path clears live and scenes, so such an entry never counts as holding anything.
BackupEntry BackupStore::readEntry(const QString &path, quint32 modelId) const
{
    const QFileInfo info(path);
    BackupEntry entry;
    entry.id = info.fileName();
    entry.path = path;
    entry.modelId = modelId;
    entry.time = info.lastModified().toUTC();
    const auto damaged = [&](const QString &problem) {
        entry.damaged = true;
        entry.problem = problem;
        entry.live = false;
        entry.scenes.clear();
        return entry;
    };
    if (!info.isDir())
        return damaged(QCoreApplication::translate("BackupStore", "not a backup"));

    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(readAll(QDir(path).filePath(QLatin1String(kMetaFile))), &parseError);
    const QJsonObject meta = doc.object();
    // Checks run in order (description, format, model, time, slots, files), and the first one that
    // fails names the problem.
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()
        || meta.value(QStringLiteral("format")).toInt() != kFormat)
        return damaged(QCoreApplication::translate("BackupStore", "its description is missing or unreadable"));
    bool ok = false;
    const quint32 model = meta.value(QStringLiteral("model")).toString().toUInt(&ok, 16);
    if (!ok || model != modelId)
        return damaged(QCoreApplication::translate("BackupStore", "it names another model"));
    const QDateTime time = QDateTime::fromString(meta.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs);
    if (!time.isValid())
        return damaged(QCoreApplication::translate("BackupStore", "its time is unreadable"));
    entry.time = time.toUTC();
    entry.version = meta.value(QStringLiteral("version")).toString().toUInt(nullptr, 16);
    entry.reasonKey = meta.value(QStringLiteral("reason")).toString();
    entry.live = meta.value(QStringLiteral("live")).toBool();
    const QJsonArray slotList = meta.value(QStringLiteral("slots")).toArray();
    for (const QJsonValue &v : slotList) {
        const int slot = v.toInt(-1);
        // A slot that cannot be imported, or one listed twice, marks the whole backup as damaged.
        if (!isImportableSceneSlot(slot) || entry.scenes.contains(slot))
            return damaged(QCoreApplication::translate("BackupStore", "it names a slot that does not exist"));
        entry.scenes.append(slot);
    }
    std::sort(entry.scenes.begin(), entry.scenes.end());
    // Every file it names must read as what it is.
    QString reason;
    for (int slot : std::as_const(entry.scenes)) {
        if (readSceneFile(entry.slotFile(slot), &reason).first < 0)
            return damaged(QStringLiteral("%1: %2").arg(SceneFile::exportFileName(slot), reason));
    }
    if (entry.live) {
        if (readSceneFile(entry.liveSceneFile(), &reason).first < 0)
            return damaged(QStringLiteral("%1: %2").arg(QLatin1String(kLiveScene), reason));
        // The raw block must be exactly kConfigSize bytes, the same size save requires before
        // writing it.
        if (QFileInfo(entry.liveBlockFile()).size() != DspLayout::kConfigSize)
            return damaged(QCoreApplication::translate("BackupStore", "%1 is not a whole parameter block")
                               .arg(QLatin1String(kLiveBlock)));
    }
    if (!entry.live && entry.scenes.isEmpty())
        return damaged(QCoreApplication::translate("BackupStore", "it holds nothing"));
    return entry;
}

QList<BackupEntry> BackupStore::list(quint32 modelId) const
{
    QList<BackupEntry> entries;
    // Hidden names are backups being written (or left half-written by a crash).
    const QFileInfoList found = QDir(modelFolder(modelId)).entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo &info : found)
        entries.append(readEntry(info.filePath(), modelId));
    std::sort(entries.begin(), entries.end(), newerFirst);
    return entries;
}

QList<BackupEntry> BackupStore::listAll() const
{
    QList<BackupEntry> entries;
    const QFileInfoList models = QDir(m_root).entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo &info : models) {
        bool ok = false;
        const quint32 modelId = info.fileName().toUInt(&ok, 16);
        // Anything at the top level that is not a folder named with exactly eight hex digits is
        // listed as a damaged entry. prune only reads model folders, so such an entry is never
        // removed.
        if (info.isDir() && ok && info.fileName().size() == 8) {
            entries.append(list(modelId));
        } else {
            BackupEntry foreign;
            foreign.id = info.fileName();
            foreign.path = info.filePath();
            foreign.time = info.lastModified().toUTC();
            foreign.damaged = true;
            foreign.problem = QCoreApplication::translate("BackupStore", "not a backup");
            entries.append(foreign);
        }
    }
    std::sort(entries.begin(), entries.end(), newerFirst);
    return entries;
}

BackupEntry BackupStore::find(const QString &id) const
{
    // Ids are matched across all models. An empty id, or one not found, gives a default entry
    // whose id is empty.
    if (!id.isEmpty()) {
        const QList<BackupEntry> entries = listAll();
        for (const BackupEntry &entry : entries) {
            if (entry.id == id)
                return entry;
        }
    }
    return BackupEntry();
}

// Given newest-first backups A (live, slot 0), B (live, slots 0 and 1) and C (live), all older
// than kKeepDays and past the first kKeepCount readable ones: B is kept because it holds the
// newest copy of slot 1, and C is marked for deletion.
QStringList BackupStore::toDelete(const QList<BackupEntry> &newestFirst, const QDateTime &now)
{
    const QDateTime youngest = now.addDays(-kKeepDays);
    QStringList doomed;
    bool liveSeen = false;
    QList<int> slotsSeen;
    int readable = 0;
    for (const BackupEntry &entry : newestFirst) {
        if (entry.damaged)
            continue;
        // lastCopy is true when this entry holds the newest copy of the live settings or of any
        // slot.
        bool lastCopy = entry.live && !liveSeen;
        liveSeen = liveSeen || entry.live;
        for (int slot : entry.scenes) {
            if (!slotsSeen.contains(slot)) {
                lastCopy = true;
                slotsSeen.append(slot);
            }
        }
        // Damaged entries were skipped above. They do not count toward kKeepCount and are never
        // marked for deletion here.
        const bool kept = readable < kKeepCount || entry.time >= youngest || lastCopy;
        ++readable;
        if (!kept)
            doomed.append(entry.id);
    }
    return doomed;
}

void BackupStore::prune(quint32 modelId, const QDateTime &now) const
{
    const QStringList doomed = toDelete(list(modelId), now);
    const QDir folder(modelFolder(modelId));
    for (const QString &id : doomed)
        QDir(folder.filePath(id)).removeRecursively();
}

bool BackupStore::exportEntry(const BackupEntry &entry, const QString &folder, QString *error)
{
    QStringList files;
    // Files are gathered relative to the backup folder, including those under the live folder, so
    // the copy keeps the same layout.
    QDirIterator it(entry.path, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(entry.path).relativeFilePath(it.next());
    const QDir target(folder);
    // Every file is looked at before one is written: nothing is overwritten.
    for (const QString &file : std::as_const(files)) {
        if (QFileInfo::exists(target.filePath(file))) {
            *error = QCoreApplication::translate("BackupStore", "%1 exists already; nothing was copied")
                         .arg(target.filePath(file));
            return false;
        }
    }
    for (const QString &file : std::as_const(files)) {
        const QString to = target.filePath(file);
        if (!QDir().mkpath(QFileInfo(to).path()) || !QFile::copy(QDir(entry.path).filePath(file), to)) {
            *error = QCoreApplication::translate("BackupStore", "%1 could not be written").arg(to);
            return false;
        }
    }
    return true;
}
