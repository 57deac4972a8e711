/*
 * Builds the dialogs and the two flows that read and write filter text files. importFilters reads
 * the chosen file and shows a notice if the read fails; otherwise it opens a FilterImportBox. Each
 * change in that box runs replan, which asks FilterImport::plan for a plan, rebuilds the crossover
 * boxes, rewrites the report and enables Import only for a plan that is ok. When the dialog
 * returns 0, the box's plan goes to DataManager::applyFilterImport. exportFilters takes a channel
 * and format from a FilterExportBox, then a path, and writes the REW or APO text built by
 * FilterExport.
 */
#include "panels/filterfileflow.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include "link/dspdevice.h"
#include "model/configmanger.h"
#include "model/datamanager.h"
#include "model/devmanager.h"
#include "model/filterexport.h"
#include "model/outputchannel.h"
#include "model/scenechooser.h"
#include "widgets/dialog.h"
#include "widgets/look.h"
#include "widgets/msgbox.h"

namespace {
// Sizes that the two boxes report from designSize; every control of both boxes is styled at the
// font pixel size below.
constexpr int kImportWidth = 560;
constexpr int kImportHeight = 380;
constexpr int kExportWidth = 380;
constexpr int kExportHeight = 170;
constexpr int kFlowFontPixels = 12;

// Item text for a 0-based channel: ch 2 named "Sub" reads "CH3 · Sub".
QString namedChannelText(const DataManager &m, int ch)
{
    return QStringLiteral("CH%1 \u00b7 %2").arg(ch + 1).arg(m.channelName(ch));
}

// The selected channel's index, or 0 with no selection; callers use it as a combo index, which
// matches because channels are added from 0 upward.
int selectedIndex(const DataManager &m)
{
    return m.selectedChannel() ? m.selectedChannel()->index() : 0;
}

// Centres the two buttons with a scaled gap of 30 between them.
QHBoxLayout *buttonRow(QPushButton *ok, QPushButton *cancel)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addSpacing(Look::scaledWidth(30));
    row->addWidget(cancel);
    row->addStretch();
    return row;
}

// Null when there is no config manager or it has no chooser; both flows stop at once then.
SceneChooser *chooser()
{
    ConfigManger *c = ConfigManger::instance();
    return c ? c->sceneChooser() : nullptr;
}
} // namespace

FilterImportBox::FilterImportBox(const FilterFile::Contents &file, const QString &fileName, QWidget *parent)
    : DialogContent(parent)
    , contents(file)
{
    const DataManager *m = DataManager::instance();
    auto *name = new QLabel(tr("File: %1").arg(QFileInfo(fileName).fileName()), this);
    Look::styleLightText(name, kFlowFontPixels);
    channels = new QComboBox(this);
    channels->setAccessibleName(tr("Channel to import into"));
    // With no device manager, the list offers 12 outputs.
    const int outputs = DevManager::instance() ? DevManager::instance()->outputCount() : 12;
    // Without a data manager the loop adds nothing and the combo stays empty.
    for (int ch = 0; ch < outputs && m; ++ch)
        channels->addItem(namedChannelText(*m, ch), ch);
    // "All channels" is offered only when at least one block of the file names channels.
    bool blocks = false;
    for (const FilterFile::Block &b : contents.blocks)
        blocks = blocks || !b.channels.isEmpty();
    if (blocks)
        channels->addItem(tr("All channels (by the file's Channel: lines)"), FilterImport::kAllChannels);
    // Preselects the selected channel; the "All channels" entry, added last, is never preselected.
    channels->setCurrentIndex(m ? selectedIndex(*m) : 0);
    Look::styleLightText(channels, kFlowFontPixels);

    // A file with "Channel:" blocks: one row per block, pre-filled as
    // dsplink places them (a number, or the one channel whose speaker type
    // fits), "Not imported" otherwise.
    auto *blockGrid = new QGridLayout;
    // With no data manager, fileBlocks stays empty and only the single channel combo is shown.
    if (m)
        fileBlocks = FilterImport::blockNames(contents, *m);
    for (int i = 0; i < fileBlocks.size(); ++i) {
        const FilterImport::BlockName &b = fileBlocks.at(i);
        auto *label = new QLabel(tr("Channel: %1 (line %2)").arg(b.name).arg(b.line), this);
        Look::styleLightText(label, kFlowFontPixels);
        auto *choice = new QComboBox(this);
        choice->setAccessibleName(tr("Channel for the file's block %1").arg(b.name));
        choice->setToolTip(tr("Where the file's Channel: %1 block goes").arg(b.name));
        choice->addItem(tr("Not imported"), -1);
        for (int ch = 0; ch < outputs && m; ++ch)
            choice->addItem(namedChannelText(*m, ch), ch);
        // Index 0 is "Not imported" with data -1, so the index is the channel plus one: a block
        // placed on channel 2 selects index 3, and a block with channel -1 selects "Not imported".
        choice->setCurrentIndex(b.channel + 1);
        Look::styleLightText(choice, kFlowFontPixels);
        connect(choice, &QComboBox::currentIndexChanged, this, &FilterImportBox::replan);
        blockGrid->addWidget(label, i, 0);
        blockGrid->addWidget(choice, i, 1);
        blockChoices << choice;
    }
    // With blocks, the per-block rows replace the single combo, and replan ignores its value.
    channels->setVisible(fileBlocks.isEmpty());

    bool hasPreamp = false;
    for (const FilterFile::Block &b : contents.blocks)
        hasPreamp = hasPreamp || b.hasPreamp;
    preamp = new QCheckBox(tr("The file's preamp into the channel's volume"), this);
    preamp->setAccessibleName(preamp->text());
    // Disabled when no block has a preamp; it stays unchecked then, so options.preamp is false.
    preamp->setEnabled(hasPreamp);
    Look::styleLightText(preamp, kFlowFontPixels);

    report = new QPlainTextEdit(this);
    report->setReadOnly(true);
    report->setAccessibleName(tr("Import report"));
    Look::styleLightText(report, kFlowFontPixels);

    importButton = new QPushButton(tr("Import"), this);
    cancelButton = new QPushButton(tr("Cancel"), this);
    for (QPushButton *b : {importButton, cancelButton}) {
        Look::styleLightText(b, kFlowFontPixels);
        b->setAccessibleName(b->text());
        b->setFixedSize(Look::scaledWidth(90), Look::scaledHeight(25));
    }

    auto *column = new QVBoxLayout(this);
    column->addWidget(name);
    column->addWidget(channels);
    column->addLayout(blockGrid);
    column->addWidget(preamp);
    // Filled by syncCrossoverBoxes on each replan; it sits between the preamp box and the report.
    crossoverColumn = new QVBoxLayout;
    column->addLayout(crossoverColumn);
    column->addWidget(report, 1);
    column->addLayout(buttonRow(importButton, cancelButton));

    connect(channels, &QComboBox::currentIndexChanged, this, &FilterImportBox::replan);
    connect(preamp, &QCheckBox::toggled, this, &FilterImportBox::replan);
    // Import closes with 0 and Cancel with 1; importFilters applies the plan only on 0.
    connect(importButton, &QPushButton::clicked, this, [this] { emit closeRequest(0); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { emit closeRequest(1); });
    // Plans once so the report and the Import button match the default choices before the box is
    // shown.
    replan();
}

QSize FilterImportBox::designSize() const
{
    return QSize(kImportWidth, kImportHeight);
}

void FilterImportBox::replan()
{
    const DataManager *m = DataManager::instance();
    if (!m)
        return;
    FilterImport::Options options;
    // The plan is built differently for a graphic EQ than for other EQ types.
    options.graphic = m->eqType() == DataManager::Graphic;
    options.preamp = preamp->isChecked();
    // Carries the user's earlier crossover ticks, keyed by crossoverKey, so a new plan keeps them.
    options.crossoverChoice = crossoverChoice;
    int channel = channels->currentData().toInt();
    // With blocks, the import targets all channels and each block name, upper-cased, maps to its
    // chosen channel: a block "left" set to CH1 maps "LEFT" to 0, and "Not imported" maps it to
    // -1.
    if (!fileBlocks.isEmpty()) {
        channel = FilterImport::kAllChannels;
        for (int i = 0; i < fileBlocks.size(); ++i)
            options.map.insert(fileBlocks.at(i).name.toUpper(), blockChoices.at(i)->currentData().toInt());
    }
    currentPlan = FilterImport::plan(contents, *m, channel, options);
    syncCrossoverBoxes();
    report->setPlainText(planLines(tr("Will import:")).join(QLatin1Char('\n')));
    // Import stays disabled while the current plan is not ok.
    importButton->setEnabled(currentPlan.ok);
}

// A failed plan gives its error, then a blank line and the report if there is one. An ok plan
// gives the heading and summary, then a blank line, "Limited or skipped:" and the report if there
// is one.
QStringList FilterImportBox::planLines(const QString &heading) const
{
    QStringList lines;
    if (!currentPlan.ok) {
        lines << currentPlan.error;
        if (!currentPlan.report.isEmpty())
            lines << QString() << currentPlan.report;
    } else {
        lines << heading << currentPlan.summary;
        if (!currentPlan.report.isEmpty())
            lines << QString() << tr("Limited or skipped:") << currentPlan.report;
    }
    return lines;
}

QString FilterImportBox::doneText() const
{
    // Uses the same lines as the preview under "Imported:", so the notice after the import matches
    // what the box showed.
    return planLines(tr("Imported:")).join(QLatin1Char('\n'));
}

// The boxes follow the plan's crossovers; one the user ticked or cleared
// keeps that choice while the channel choice changes.
void FilterImportBox::syncCrossoverBoxes()
{
    QStringList want;
    for (const FilterImport::CrossoverChange &c : std::as_const(currentPlan.crossovers))
        want << c.text();
    QStringList have;
    for (QCheckBox *b : std::as_const(crossoverChecks))
        have << b->text();
    // Same boxes in the same order: only their ticks are updated. The signal blocker stops
    // setChecked from firing toggled, which would call replan again from inside replan.
    if (want == have) {
        for (int i = 0; i < crossoverChecks.size(); ++i) {
            const QSignalBlocker quiet(crossoverChecks.at(i));
            crossoverChecks.at(i)->setChecked(currentPlan.crossovers.at(i).taken);
        }
        return;
    }
    // Otherwise the boxes are rebuilt. deleteLater is used because this can run inside the toggled
    // handler of one of these boxes, and deleting the sender at once would destroy it while its
    // signal is still running.
    for (QCheckBox *b : std::as_const(crossoverChecks)) {
        crossoverColumn->removeWidget(b);
        b->hide();
        b->deleteLater();
    }
    crossoverChecks.clear();
    for (const FilterImport::CrossoverChange &c : std::as_const(currentPlan.crossovers)) {
        auto *box = new QCheckBox(c.text(), this);
        box->setAccessibleName(c.text());
        box->setToolTip(tr("Replace the channel's crossover with the file's"));
        box->setChecked(c.taken);
        Look::styleLightText(box, kFlowFontPixels);
        // The key is one channel's high- or low-pass, so a stored tick still applies to a rebuilt
        // box for the same crossover.
        const int key = FilterImport::crossoverKey(c.channel, c.highPass);
        connect(box, &QCheckBox::toggled, this, [this, key](bool on) {
            crossoverChoice.insert(key, on);
            replan();
        });
        crossoverColumn->addWidget(box);
        crossoverChecks << box;
    }
}

FilterExportBox::FilterExportBox(QWidget *parent)
    : DialogContent(parent)
{
    const DataManager *m = DataManager::instance();
    channels = new QComboBox(this);
    channels->setAccessibleName(tr("Channel to export"));
    // With no device manager, the list offers 12 outputs.
    const int outputs = DevManager::instance() ? DevManager::instance()->outputCount() : 12;
    for (int ch = 0; ch < outputs && m; ++ch)
        channels->addItem(namedChannelText(*m, ch), ch);
    // "All channels" is always the last entry, after the channels.
    channels->addItem(tr("All channels"), FilterImport::kAllChannels);
    channels->setCurrentIndex(m ? selectedIndex(*m) : 0);
    formats = new QComboBox(this);
    formats->setAccessibleName(tr("File format"));
    formats->addItem(tr("Equalizer APO"));
    formats->addItem(tr("REW filter settings"));
    auto *ok = new QPushButton(tr("Export"), this);
    auto *cancel = new QPushButton(tr("Cancel"), this);
    for (QWidget *w : std::initializer_list<QWidget *>{channels, formats, ok, cancel})
        Look::styleLightText(w, kFlowFontPixels);
    for (QPushButton *b : {ok, cancel}) {
        b->setAccessibleName(b->text());
        b->setFixedSize(Look::scaledWidth(90), Look::scaledHeight(25));
    }
    auto *column = new QVBoxLayout(this);
    column->addWidget(channels);
    column->addWidget(formats);
    column->addStretch();
    column->addLayout(buttonRow(ok, cancel));
    connect(channels, &QComboBox::currentIndexChanged, this, &FilterExportBox::syncFormats);
    connect(ok, &QPushButton::clicked, this, [this] { emit closeRequest(0); });
    connect(cancel, &QPushButton::clicked, this, [this] { emit closeRequest(1); });
    syncFormats();
}

QSize FilterExportBox::designSize() const
{
    return QSize(kExportWidth, kExportHeight);
}

int FilterExportBox::channel() const
{
    return channels->currentData().toInt();
}

bool FilterExportBox::rew() const
{
    // Index 1 is "REW filter settings" and index 0 is "Equalizer APO", in the order they were
    // added.
    return formats->currentIndex() == 1;
}

void FilterExportBox::syncFormats()
{
    // REW's filter settings hold one channel.
    if (channel() == FilterImport::kAllChannels)
        formats->setCurrentIndex(0);
    formats->setEnabled(channel() != FilterImport::kAllChannels);
}

namespace FilterFileFlow {

void importFilters()
{
    DataManager *m = DataManager::instance();
    SceneChooser *c = chooser();
    if (!m || !c)
        return;
    const QString path = c->chooseFilterFile(FilterImportBox::tr("Import Filters"), false);
    if (path.isEmpty())
        return;
    const FilterFile::ReadResult read = FilterFile::readFile(path);
    // A failed read opens no dialog; the notice lists the error and then a description of every
    // line the file held.
    if (!read.ok) {
        // Every line not used, as the import's report lists them.
        QStringList lines{read.error};
        const QStringList unused = FilterFile::describeAll(read.contents);
        if (!unused.isEmpty())
            lines << QString() << unused;
        showNotice(lines.join(QLatin1Char('\n')), QString(), true);
        return;
    }
    auto *box = new FilterImportBox(read.contents, path);
    Dialog dialog(box, FilterImportBox::tr("Import Filters"));
    // The dialog lives on the stack and the box is read after exec, so it must not delete itself
    // on close.
    dialog.setAttribute(Qt::WA_DeleteOnClose, false);
    if (dialog.exec() != 0)
        return;
    // The success notice appears only when the model reports that the plan was applied.
    if (m->applyFilterImport(box->plan()))
        showNotice(box->doneText(), FilterImportBox::tr("Import Filters"), true);
}

void exportFilters()
{
    DataManager *m = DataManager::instance();
    SceneChooser *c = chooser();
    if (!m || !c)
        return;
    auto *box = new FilterExportBox;
    Dialog dialog(box, FilterExportBox::tr("Export Filters"));
    dialog.setAttribute(Qt::WA_DeleteOnClose, false);
    if (dialog.exec() != 0)
        return;
    // Both choices are read before the path is asked for; cancelling the file chooser writes
    // nothing.
    const int channel = box->channel();
    const bool rew = box->rew();
    const QString path = c->chooseFilterFile(FilterExportBox::tr("Export Filters"), true);
    if (path.isEmpty())
        return;
    DSPDevice *device = DSPDevice::instance();
    // With no device, the model name is looked up for id 0.
    const QString model = DevManager::modelName(device ? device->modelId() : 0);
    QList<int> channels;
    const int outputs = DevManager::instance() ? DevManager::instance()->outputCount() : 12;
    // Every output for "All channels", otherwise just the chosen one.
    for (int ch = 0; ch < outputs; ++ch)
        if (channel == FilterImport::kAllChannels || ch == channel)
            channels << ch;
    // REW text takes the single channel, which syncFormats guarantees; APO text takes the list.
    const QByteArray text = rew ? FilterExport::rewText(*m, channel, model, QDateTime::currentDateTime())
                                : FilterExport::apoText(*m, channels, model, QDateTime::currentDateTime());
    QString why;
    // A failed write shows the reason that writeText returned.
    if (!FilterExport::writeText(path, text, &why))
        showNotice(FilterExportBox::tr("The filters could not be written: %1").arg(why), QString(), true);
}

} // namespace FilterFileFlow
