#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include "model/filterfile.h"
#include "model/filterimport.h"
#include "widgets/dialogcontent.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QVBoxLayout;
class QPushButton;

// The window's way to filter texts of REW and Equalizer APO: "Import
// Filters…" reads a file, lets the user pick the channel (the selected one
// first, or all of them for a file with channel blocks) and shows what the
// import takes, limits and skips before anything changes; "Export Filters…"
// writes one channel or all of them. The rules are the model's.
namespace FilterFileFlow {
void importFilters();
void exportFilters();
}

// The import's choice of channel and its report, in one box.
class FilterImportBox : public DialogContent
{
    Q_OBJECT
public:
    FilterImportBox(const FilterFile::Contents &contents, const QString &fileName, QWidget *parent = nullptr);

    QSize designSize() const override;
    const FilterImport::Plan &plan() const { return currentPlan; }
    QComboBox *channelBox() const { return channels; }
    QPushButton *importButtonWidget() const { return importButton; }
    QPlainTextEdit *reportWidget() const { return report; }
    // One box per crossover the file sets, named "CH2 high-pass: LR24 3.5 kHz → BW12 55 Hz".
    QList<QCheckBox *> crossoverBoxes() const { return crossoverChecks; }
    // One choice of channel per "Channel:" block of the file, in file order.
    QList<QComboBox *> blockBoxes() const { return blockChoices; }
    // What the import did, for after it: "Imported:" and the same lines.
    QString doneText() const;

private slots:
    void replan();

private:
    QStringList planLines(const QString &heading) const;
    void syncCrossoverBoxes();

    FilterFile::Contents contents;
    FilterImport::Plan currentPlan;
    QMap<int, bool> crossoverChoice;
    QComboBox *channels = nullptr;
    QCheckBox *preamp = nullptr;
    QVBoxLayout *crossoverColumn = nullptr;
    QList<QCheckBox *> crossoverChecks;
    QVector<FilterImport::BlockName> fileBlocks;
    QList<QComboBox *> blockChoices;
    QPlainTextEdit *report = nullptr;
    QPushButton *importButton = nullptr;
    QPushButton *cancelButton = nullptr;
};

// The export's choice of channel and format.
class FilterExportBox : public DialogContent
{
    Q_OBJECT
public:
    explicit FilterExportBox(QWidget *parent = nullptr);

    QSize designSize() const override;
    int channel() const;   // 0-based, or FilterImport::kAllChannels
    bool rew() const;

private slots:
    void syncFormats();

private:
    QComboBox *channels = nullptr;
    QComboBox *formats = nullptr;
};
