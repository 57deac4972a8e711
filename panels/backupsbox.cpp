/*
 * Shows the backups from a BackupStore in a list and lets the user restore or export the chosen
 * one. fill() reads every entry into `entries` and adds one row per entry, so a row's index in the
 * tree is its index into `entries`, which chosen() relies on; a damaged row is shown but cannot be
 * selected. Each selection change runs syncChoice(), which enables the buttons and fills the
 * difference list by comparing the unit's live configuration with the backup's stored block.
 * restore() asks before overwriting, keeps the replaced state through the device's guard step,
 * writes the accepted scenes and then the live block, and waits for the unit's write queue to
 * drain before judging success.
 */
#include "panels/backupsbox.h"

#include <QBoxLayout>
#include <QEventLoop>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

#include "link/dspdevice.h"
#include "link/sessionui.h"
#include "model/configmanger.h"
#include "model/datamanager.h"
#include "model/devmanager.h"
#include "model/scenechooser.h"
#include "model/tunediff.h"
#include "unitdata/dspconfig.h"
#include "unitdata/scenefile.h"
#include "widgets/dialog.h"
#include "widgets/look.h"

namespace {
// The box's design size before scaling, returned by designSize().
constexpr int kBackupsWidth = 760;
constexpr int kBackupsHeight = 460;
constexpr int kBackupsFontPixels = 12;

// Every notice in this file goes through the current session UI with the same empty second
// argument and true as the third.
void notice(const QString &text)
{
    SessionUi::current()->showNotice(text, QString(), true);
}

// Formats the backup time in local time as year-month-day and hours:minutes:seconds, so the list
// and the restore question show the same text.
QString timeText(const BackupEntry &e)
{
    return e.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}
} // namespace

// Builds the list, the difference list and three buttons and styles them alike; fill() runs last,
// so its syncChoice() finds the buttons already built.
BackupsBox::BackupsBox(const BackupStore &store, QWidget *parent)
    : DialogContent(parent)
    , store(store)
{
    list = new QTreeWidget(this);
    list->setAccessibleName(tr("Backups"));
    list->setHeaderLabels({tr("Time"), tr("Reason"), tr("Model"), tr("Holds")});
    list->setRootIsDecorated(false);
    // One backup at a time: chosen() reads only the first selected item.
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    differencesTitle = new QLabel(tr("What a restore changes (the unit -> the backup):"), this);
    differences = new QListWidget(this);
    differences->setAccessibleName(tr("Differences from the unit"));
    restoreButton = new QPushButton(tr("Restore"), this);
    exportButton = new QPushButton(tr("Export…"), this);
    closeButton = new QPushButton(tr("Close"), this);
    for (QWidget *w : std::initializer_list<QWidget *>{list, differencesTitle, differences, restoreButton, exportButton,
                                                       closeButton})
        Look::styleLightText(w, kBackupsFontPixels);
    for (QPushButton *b : {restoreButton, exportButton, closeButton}) {
        b->setAccessibleName(b->text());
        b->setFixedSize(Look::scaledWidth(90), Look::scaledHeight(25));
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(restoreButton);
    buttons->addSpacing(Look::scaledWidth(20));
    buttons->addWidget(exportButton);
    buttons->addSpacing(Look::scaledWidth(20));
    buttons->addWidget(closeButton);
    buttons->addStretch();
    auto *column = new QVBoxLayout(this);
    // The list takes three parts of the spare height for every one part the differences take.
    column->addWidget(list, 3);
    column->addWidget(differencesTitle);
    column->addWidget(differences, 1);
    column->addLayout(buttons);

    connect(list, &QTreeWidget::itemSelectionChanged, this, &BackupsBox::syncChoice);
    connect(restoreButton, &QPushButton::clicked, this, &BackupsBox::restoreChosen);
    connect(exportButton, &QPushButton::clicked, this, &BackupsBox::exportChosen);
    // Asks the owning dialog to close with result code 1.
    connect(closeButton, &QPushButton::clicked, this, [this] { emit closeRequest(1); });
    fill();
}

QSize BackupsBox::designSize() const
{
    return QSize(kBackupsWidth, kBackupsHeight);
}

// Rebuilds the rows from the store; it runs at construction and after a successful restore, to
// reread the store.
void BackupsBox::fill()
{
    // Cleared first, so that row indices match `entries` one to one.
    list->clear();
    entries = store.listAll();
    for (const BackupEntry &e : std::as_const(entries)) {
        auto *item = new QTreeWidgetItem(list);
        item->setText(0, timeText(e));
        // A damaged entry shows only its problem and its id; the model column stays blank.
        if (e.damaged) {
            item->setText(1, tr("damaged: %1").arg(e.problem));
            item->setText(3, e.id);
            // What it is is not known: it cannot be chosen.
            item->setFlags(Qt::ItemIsEnabled);
            item->setForeground(1, QColor(0xE0, 0x80, 0x40));
        } else {
            item->setText(1, e.reason());
            item->setText(2, DevManager::modelName(e.modelId));
            item->setText(3, e.holds());
        }
    }
    // Column widths follow the new texts.
    for (int c = 0; c < list->columnCount(); ++c)
        list->resizeColumnToContents(c);
    // The selection went with the cleared rows, so this disables both buttons and empties the
    // differences.
    syncChoice();
}

// Maps the first selected item back to `entries` by its top-level row; a default entry with an
// empty id stands for no selection, an out-of-range row or a damaged entry.
BackupEntry BackupsBox::chosen() const
{
    const QList<QTreeWidgetItem *> picked = list->selectedItems();
    if (picked.isEmpty())
        return BackupEntry();
    const int row = list->indexOfTopLevelItem(picked.first());
    if (row < 0 || row >= entries.size() || entries.at(row).damaged)
        return BackupEntry();
    return entries.at(row);
}

// Each caller tests the empty id, which chosen() returns when nothing usable is chosen.
void BackupsBox::syncChoice()
{
    const BackupEntry entry = chosen();
    restoreButton->setEnabled(!entry.id.isEmpty());
    exportButton->setEnabled(!entry.id.isEmpty());
    differences->clear();
    if (!entry.id.isEmpty())
        differences->addItems(differencesFromUnit(entry));
}

void BackupsBox::restoreChosen()
{
    if (restore(chosen()))
        fill();
}

void BackupsBox::exportChosen()
{
    exportTo(chosen());
}

// The cases are checked in order: no connected unit, a damaged entry (no lines), a scenes-only
// backup, then the live block file.
QStringList BackupsBox::differencesFromUnit(const BackupEntry &entry)
{
    const DSPDevice *device = DSPDevice::instance();
    if (!device || !device->isConnected())
        return {tr("No unit is connected to compare with.")};
    if (entry.damaged)
        return {};
    if (!entry.live)
        return {tr("This backup holds scenes only; the unit's scenes are compared when they are restored.")};
    QFile file(entry.liveBlockFile());
    if (!file.open(QIODevice::ReadOnly))
        return {tr("The backup's live settings cannot be read.")};
    // Reads one byte more than the block size, so a longer file fails the size check as a shorter
    // one does; a file of kConfigSize + 1 bytes gives that size and is refused.
    const QByteArray block = file.read(DspLayout::kConfigSize + 1);
    if (block.size() != DspLayout::kConfigSize)
        return {tr("The backup's live settings cannot be read.")};
    // From the unit to the backup: what a restore would change.
    const DevManager *family = DevManager::instance();
    const QStringList lines = TuneDiff::lines(TuneDiff::compare(device->config(), DspConfig::fromBytes(block),
                                                                family->outputCount(), family->inputCount()));
    // An empty diff means the backup matches the unit, so one explaining line is returned instead
    // of an empty list.
    return lines.isEmpty() ? QStringList{tr("The unit holds these settings now.")} : lines;
}

// Returns true only when every chosen part reached the unit. Refusals before the questions (no
// device or model, empty id, damaged entry) return false without a notice; later failures show
// one.
bool BackupsBox::restore(const BackupEntry &entry)
{
    DSPDevice *device = DSPDevice::instance();
    DataManager *model = DataManager::instance();
    if (!device || !model || entry.id.isEmpty() || entry.damaged)
        return false;
    if (!device->isConnected()) {
        notice(tr("No unit is connected. Connect the unit and try again."));
        return false;
    }
    // As a scene file of another model is refused.
    if (entry.modelId != device->modelId()) {
        notice(tr("This backup was made of %1; the unit is %2. It is not restored.")
                   .arg(DevManager::modelName(entry.modelId), DevManager::modelName(device->modelId())));
        return false;
    }
    // Builds the list for the single confirmation: the live settings and each scene slot, shown
    // one-based (slot 0 as scene 1).
    QStringList overwritten;
    if (entry.live)
        overwritten << tr("the unit's live settings");
    for (int slot : entry.scenes)
        overwritten << tr("scene %1 in the unit's memory").arg(slot + 1);
    SessionUi *ui = SessionUi::current();
    if (!ui->askQuestion(tr("Restoring the backup of %1 (%2) overwrites:\n%3\nGo on?")
                             .arg(timeText(entry), entry.reason(), overwritten.join(QLatin1Char('\n')))))
        return false;

    const DevManager *registry = DevManager::instance();
    // Falls back to fixed input and output counts when there is no registry, so the scene files
    // can still be checked.
    const SceneFileCounts counts{registry ? registry->inputCount() : 8, registry ? registry->outputCount() : 12};
    QMap<int, UCharBuffer> scenes;
    // One refused scene file stops the restore before anything is written; a slot the user
    // declines is only left out of `scenes`.
    for (int slot : entry.scenes) {
        const SceneImport file = checkSceneImport(entry.slotFile(slot), counts);
        if (!file.accepted()) {
            notice(ConfigManger::refusalText(entry.slotFile(slot), file.refusal));
            return false;
        }
        if (ui->askQuestion(tr("Write the backup's scene %1 into slot %1? What the slot holds now is replaced.")
                                .arg(slot + 1)))
            scenes.insert(slot, file.data);
    }
    // What the restore replaces is kept first, so it can be put back in turn.
    if (!device->guardStep({ReplacingStep::RestoreBackup, scenes.keys(), false, entry.live}))
        return false;
    // Holds one-based numbers of slots whose write failed; the other slots and the live block are
    // still written.
    QList<int> failed;
    for (auto it = scenes.cbegin(); it != scenes.cend(); ++it) {
        if (!model->writeScene(it.value(), it.key()))
            failed << it.key() + 1;
    }
    // The live block is read again in full here and checked with DspConfig's own size rule, not
    // the exact-size test used for the differences.
    if (entry.live) {
        QFile file(entry.liveBlockFile());
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        if (!DspConfig::isValidSize(bytes.size())) {
            notice(tr("The backup's live settings could not be read."));
            return false;
        }
        // Goes through the model as one undo step named "Restore backup".
        model->restoreBlock(DspConfig::fromBytes(bytes), tr("Restore backup"));
        // Restored is what the unit acknowledged: wait for its answers.
        if (device->queuedWrites() > 0) {
            // A local event loop runs until the queue drains or the connection state changes, so a
            // dropped link also ends the wait.
            QEventLoop wait;
            connect(device, &DSPDevice::writeQueueDrained, &wait, &QEventLoop::quit);
            connect(device, &DSPDevice::connectStateChanged, &wait, &QEventLoop::quit);
            wait.exec();
        }
        // qMax(…, 1) keeps the count at least one, so a lost connection with no marked changes
        // still reports one change that did not arrive.
        if (!device->isConnected() || device->notOnUnitCount() > 0) {
            notice(tr("Restore finished; %n change(s) did not reach the device and are marked as not on it.", nullptr,
                      qMax(device->notOnUnitCount(), 1)));
            return false;
        }
    }
    // Scene failures are reported only after the live block has gone through.
    if (!failed.isEmpty()) {
        QStringList numbers;
        for (int n : std::as_const(failed))
            numbers << QString::number(n);
        notice(tr("Restore finished; writing scene %1 failed.").arg(numbers.join(QStringLiteral(", "))));
        return false;
    }
    notice(tr("The backup was restored."));
    return true;
}

// Needs the scene chooser for the folder dialog; a cancelled folder choice returns false without a
// notice.
bool BackupsBox::exportTo(const BackupEntry &entry)
{
    ConfigManger *config = ConfigManger::instance();
    SceneChooser *chooser = config ? config->sceneChooser() : nullptr;
    if (entry.id.isEmpty() || entry.damaged || !chooser)
        return false;
    const QString folder = chooser->chooseFolder(tr("Select a folder for the backup ..."));
    if (folder.isEmpty())
        return false;
    QString why;
    // `why` receives the store's reason when the copy fails.
    if (!BackupStore::exportEntry(entry, folder, &why)) {
        notice(tr("The backup could not be copied: %1").arg(why));
        return false;
    }
    notice(tr("The backup was copied to %1.").arg(folder));
    return true;
}

// Opens modally on a default BackupStore; WA_DeleteOnClose is turned off because the dialog lives
// on the stack.
void BackupsBox::show()
{
    auto *box = new BackupsBox(BackupStore());
    Dialog dialog(box, tr("Backups"));
    dialog.setAttribute(Qt::WA_DeleteOnClose, false);
    dialog.exec();
}
