#pragma once

// The automatic backups: what the unit held before a step replaced it, kept
// under the user's data folder, one folder per unit model and one folder per
// backup. A backup's scenes are scene files named as a whole-preset export
// names them, so `scene import all` and the window's import read them; the
// live block is a scene file and a raw block dump in its "live" folder.

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include "unitdata/uchar_buffer.h"

// What a new backup holds.
struct BackupContent
{
    QString reasonKey;          // "factory-reset", ...; shown through BackupStore::reasonText
    quint32 modelId = 0;
    quint32 version = 0;        // the block's firmware version word
    int inputs = 0;
    int outputs = 0;
    QByteArray liveBlock;       // the 12004-byte block; empty when not kept
    QMap<int, UCharBuffer> scenes;  // 0-based slot -> 11908 bytes of scene data
    QDateTime time;             // null: now
};

// One backup as the folder shows it.
struct BackupEntry
{
    QString id;                 // the backup's folder name, unique per model
    QString path;               // its folder (or the foreign file)
    quint32 modelId = 0;
    quint32 version = 0;
    QDateTime time;             // UTC
    QString reasonKey;
    bool live = false;
    QList<int> scenes;           // 0-based
    bool damaged = false;
    QString problem;            // why it is damaged

    QString reason() const;
    // "live settings, scenes 1, 3" (scenes count from 1 as on screen).
    QString holds() const;
    QString liveSceneFile() const;
    QString liveBlockFile() const;
    QString slotFile(int slot) const;
};

class BackupStore
{
public:
    static constexpr int kKeepCount = 100;
    static constexpr int kKeepDays = 30;
    static constexpr int kFormat = 1;

    // `root` holds one folder per model; empty: defaultRoot().
    explicit BackupStore(const QString &root = QString());

    // $XDG_DATA_HOME/corvinta/backups (the generic data location).
    static QString defaultRoot();
    QString root() const { return m_root; }
    QString modelFolder(quint32 modelId) const;

    // Writes a backup crash-safely (a half-written one never looks whole)
    // and then applies the keeping rule to its model. A backup identical
    // to the model's newest one is not written again: `written` is then
    // that one. False with the reason in `error` when it could not be written.
    bool save(const BackupContent &content, BackupEntry *written, QString *error);

    // Newest first; damaged entries are listed too (never read as backups).
    QList<BackupEntry> list(quint32 modelId) const;
    // Every model's backups, newest first.
    QList<BackupEntry> listAll() const;
    // The backup with this id, of any model; a null id when none.
    BackupEntry find(const QString &id) const;

    // The keeping rule over one model's backups (newest first): the ids to
    // delete. Kept: the newest kKeepCount, everything younger than kKeepDays,
    // and the newest backup of each slot and of the live block, since it
    // may be the only copy of what that slot last held. Damaged entries are
    // never deleted: what they are is not known.
    static QStringList toDelete(const QList<BackupEntry> &newestFirst, const QDateTime &now);
    void prune(quint32 modelId, const QDateTime &now) const;

    // Copies a backup's files into `folder` (made when missing), keeping
    // their names; refuses, copying nothing, when one of them is there already.
    static bool exportEntry(const BackupEntry &entry, const QString &folder, QString *error);

    // The shown text of a reason key ("before factory reset").
    static QString reasonText(const QString &reasonKey);

private:
    BackupEntry readEntry(const QString &path, quint32 modelId) const;
    bool sameData(const BackupEntry &entry, const BackupContent &content) const;

    QString m_root;
};
