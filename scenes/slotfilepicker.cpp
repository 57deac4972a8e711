/*
 * Builds one row per SceneFile slot and fills each row's path from files the user picks. A file
 * needs checkSceneImport() to accept it, and for other input/output counts
 * ConfigManger::agreeToCounts() as well. doSelBtnClicked() places several files by the slot each
 * one names, while doLookupBtnClicked() puts one file into the row whose button was pressed; both
 * go through takeFile(), which stores the path and whether counts were agreed. chosenScenes()
 * checks every filled path again and returns the data of those still accepted. askForFiles() uses
 * the injected chooser when one is set.
 */
#include "scenes/slotfilepicker.h"

#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/sysmanager.h"
#include "link/sessionui.h"
#include "model/configmanger.h"
#include "model/devmanager.h"
#include "unitdata/scenefile.h"

namespace {
constexpr int kPickerDesignWidth = 600;
constexpr int kAllSlotsHeight = 500;
constexpr int kOneSlotHeight = 160;
constexpr int kPickerGridSideMargin = 12;
constexpr int kPickerGridTopMargin = 20;
constexpr int kGridBottomMargin = 9;

const char *const kPickerFileFilter = "*.dspcfg";

SceneFileCounts unitCounts()
{
    const DevManager *registry = DevManager::instance();
    // With no DevManager, the counts are 8 inputs and 12 outputs.
    return registry ? SceneFileCounts{registry->inputCount(), registry->outputCount()} : SceneFileCounts{8, 12};
}

QString shortName(const QString &path)
{
    return QFileInfo(path).fileName();
}
}

SceneFileSelctor::SceneFileSelctor(int onlySlot, QWidget *parent)
    : DialogContent(parent)
    , slot(onlySlot >= 0 && onlySlot < SceneFile::slotCount ? onlySlot : kAllSlots)
{
    selectFilesButton = new QPushButton(this);
    okButton = new QPushButton(this);
    cancelButton = new QPushButton(this);

    // The grid has no parent here; adding it to the column below gives it one.
    auto *grid = new QGridLayout;
    grid->setContentsMargins(SysManager::scaledWidth(kPickerGridSideMargin), SysManager::scaledHeight(kPickerGridTopMargin),
                             SysManager::scaledWidth(kPickerGridSideMargin), SysManager::scaledHeight(kGridBottomMargin));
    for (int n = 0; n < SceneFile::slotCount; ++n) {
        Row row;
        row.label = new QLabel(this);
        row.path = new QLineEdit(this);
        // The path cannot be typed in; it changes only through takeFile().
        row.path->setEnabled(false);
        row.lookUp = new QPushButton(this);
        grid->addWidget(row.label, n, 1);
        grid->addWidget(row.path, n, 2);
        grid->addWidget(row.lookUp, n, 3);
        // All look-up buttons share one slot, which finds its row from sender().
        connect(row.lookUp, &QPushButton::clicked, this, &SceneFileSelctor::doLookupBtnClicked);
        // Hidden rows still exist, so a row's index stays its slot number for every lookup.
        const bool shown = slot == kAllSlots || slot == n;
        row.label->setVisible(shown);
        row.path->setVisible(shown);
        row.lookUp->setVisible(shown);
        rows.append(row);
    }
    selectFilesButton->setVisible(slot == kAllSlots);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    buttons->addStretch(1);

    auto *column = new QVBoxLayout(this);
    column->addWidget(selectFilesButton);
    column->addLayout(grid);
    column->addLayout(buttons);

    retranslate();

    connect(selectFilesButton, &QPushButton::clicked, this, &SceneFileSelctor::doSelBtnClicked);
    connect(okButton, &QPushButton::clicked, this, &SceneFileSelctor::doOkBtnClicked);
    connect(cancelButton, &QPushButton::clicked, this, &SceneFileSelctor::doCancelBtnClicked);
}

QSize SceneFileSelctor::designSize() const
{
    return QSize(kPickerDesignWidth, slot == kAllSlots ? kAllSlotsHeight : kOneSlotHeight);
}

QString SceneFileSelctor::rowPath(int n) const
{
    // An out-of-range index gives an empty path, and the accessors below give null.
    return n >= 0 && n < rows.size() ? rows[n].path->text() : QString();
}

QLineEdit *SceneFileSelctor::pathEdit(int n) const
{
    return n >= 0 && n < rows.size() ? rows[n].path : nullptr;
}

QPushButton *SceneFileSelctor::lookUpButton(int n) const
{
    return n >= 0 && n < rows.size() ? rows[n].lookUp : nullptr;
}

QList<QPair<int, UCharBuffer>> SceneFileSelctor::chosenScenes() const
{
    QList<QPair<int, UCharBuffer>> scenes;
    for (int n = 0; n < rows.size(); ++n) {
        const QString path = rows[n].path->text();
        if (path.isEmpty())
            continue;
        // Checked again now: the file may have changed since it was picked.
        const SceneImport scene = checkSceneImport(path, unitCounts());
        // A file with a count question counts only if the row recorded agreement. A file that had
        // no question when picked but has one now is left out.
        if (scene.accepted() && (scene.countQuestion.isEmpty() || rows[n].countsAgreed))
            scenes.append(qMakePair(n, scene.data));
    }
    return scenes;
}

QStringList SceneFileSelctor::askForFiles(const QString &caption, bool several) const
{
    // When a chooser is set, no file dialog is opened.
    if (fileChooser)
        return fileChooser(caption, several);
    const QString filter = QString::fromLatin1(kPickerFileFilter);
    if (several)
        return QFileDialog::getOpenFileNames(nullptr, caption, QString(), filter);
    const QString path = QFileDialog::getOpenFileName(nullptr, caption, QString(), filter);
    // A cancelled single-file dialog returns an empty string, which becomes an empty list.
    return path.isEmpty() ? QStringList() : QStringList{path};
}

bool SceneFileSelctor::takeFile(int n, const QString &path, const SceneImport &scene)
{
    // Refusing the counts leaves the row as it was.
    if (!scene.countQuestion.isEmpty() && !ConfigManger::agreeToCounts(path, scene.countQuestion))
        return false;
    rows[n].path->setText(path);
    // True only when a question was asked and agreed to; a file without a question clears an
    // earlier agreement.
    rows[n].countsAgreed = !scene.countQuestion.isEmpty();
    return true;
}

void SceneFileSelctor::doSelBtnClicked()
{
    const QStringList paths = askForFiles(tr("Select scene files ..."), true);
    QStringList dropped;
    // Tracks only the files placed during this click; a path left from an earlier click is
    // replaced without being listed.
    QVector<QString> placed(rows.size());
    for (const QString &path : paths) {
        const SceneImport scene = checkSceneImport(path, unitCounts());
        if (!scene.accepted()) {
            dropped << tr("%1: %2").arg(shortName(path), scene.refusal);
            continue;
        }
        // A file whose counts were refused does not enter placed, so it cannot be reported as
        // replaced.
        if (!takeFile(scene.slot, path, scene)) {
            dropped << tr("%1: not imported into a unit with other input/output counts").arg(shortName(path));
            continue;
        }
        // A later file for a slot replaces an earlier one.
        if (!placed[scene.slot].isEmpty())
            dropped << tr("%1: replaced by %2 for slot %3").arg(shortName(placed[scene.slot]), shortName(path))
                           .arg(scene.slot + 1);
        placed[scene.slot] = path;
    }
    // The notice appears only when at least one file was left out.
    if (!dropped.isEmpty())
        SessionUi::current()->showNotice(tr("These files were left out:") + QLatin1Char('\n')
                                             + dropped.join(QLatin1Char('\n')),
                                         QString(), true);
}

void SceneFileSelctor::doLookupBtnClicked()
{
    int n = 0;
    // n ends at rows.size() when the sender is not a row's button, and then nothing happens.
    while (n < rows.size() && rows[n].lookUp != sender())
        ++n;
    if (n == rows.size())
        return;
    const QStringList paths = askForFiles(tr("Select scene file ..."), false);
    if (paths.isEmpty() || paths.first().isEmpty())
        return;
    // The row decides the slot; the file's own slot word only has to be valid.
    const SceneImport scene = checkSceneImport(paths.first(), unitCounts());
    // When the counts are refused, takeFile() leaves the row unchanged and no notice is shown.
    if (scene.accepted())
        takeFile(n, paths.first(), scene);
    else
        SessionUi::current()->showNotice(tr("%1 is refused: %2").arg(shortName(paths.first()), scene.refusal),
                                         QString(), true);
}

void SceneFileSelctor::doOkBtnClicked()
{
    emit closeRequest(0);
}

void SceneFileSelctor::doCancelBtnClicked()
{
    emit closeRequest(1);
}

void SceneFileSelctor::retranslate()
{
    selectFilesButton->setText(tr("Select scene files ..."));
    selectFilesButton->setAccessibleName(tr("Select scene files"));
    okButton->setText(tr("OK"));
    cancelButton->setText(tr("Cancel"));
    for (int n = 0; n < rows.size(); ++n) {
        // Row labels count from 1 while row indices count from 0.
        rows[n].label->setText(tr("POS%1").arg(n + 1));
        rows[n].lookUp->setText(tr("Look up ..."));
        rows[n].path->setAccessibleName(tr("Scene file slot %1").arg(n + 1));
        rows[n].lookUp->setAccessibleName(tr("Look up scene file for slot %1").arg(n + 1));
    }
}

void SceneFileSelctor::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    DialogContent::changeEvent(event);
}
