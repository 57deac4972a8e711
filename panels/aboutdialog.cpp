/*
 * Builds the about box: a logo, the program version, the build stamp, a company line and the
 * attached unit's version, laid out on a grid scaled by Look's ratios. retranslate fills the fixed
 * texts and updateVersion fills the unit line. The unit line is refreshed when the connection
 * changes, when parameters load and when the language changes. OK closes the box by emitting
 * closeRequest(0).
 */
#include "panels/aboutdialog.h"

#include <QDate>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLocale>
#include <QPixmap>
#include <QPushButton>

#include "widgets/look.h"
#include "link/dspdevice.h"
#include "model/devmanager.h"

namespace {
// The most recently built box, returned by instance(); its destructor clears it.
AboutDialog *g_aboutDialog = nullptr;

// The build stamp shown to users is fixed so that every build of one
// version reads the same.
const char *const kBuildDate = "May 26 2022";
const char *const kBuildTime = "22:02:07";
}

AboutDialog::AboutDialog(QWidget *parent)
    : DialogContent(parent)
{
    // A later box replaces an earlier one here.
    g_aboutDialog = this;
    const double h = Look::horizontalRatio();
    const double v = Look::verticalRatio();

    logoLabel = new QLabel(this);
    versionLabel = new QLabel(this);
    pcVersionLabel = new QLabel(this);
    buildLabel = new QLabel(this);
    companyLabel = new QLabel(this);
    okButton = new QPushButton(this);
    // The texts are set before the fonts and the layout.
    retranslate();

    QFont labelFont = Look::baseFont();
    labelFont.setPixelSize(qMax(1, Look::scaledFont(12)));
    // The logo label is left out, since it shows a picture.
    for (QLabel *label : {versionLabel, pcVersionLabel, buildLabel, companyLabel})
        label->setFont(labelFont);
    QFont buttonFont = Look::baseFont();
    buttonFont.setPixelSize(qMax(1, Look::scaledFont(13)));
    okButton->setFont(buttonFont);

    logoLabel->setFixedSize(int(150 * h), int(26 * h));
    // Read at the label's size, so the full picture is not kept.
    QImageReader reader(QStringLiteral(":/Resource/PNG/logo.png"));
    reader.setScaledSize(logoLabel->size());
    const QImage logo = reader.read();
    if (!logo.isNull())
        logoLabel->setPixmap(QPixmap::fromImage(logo));
    okButton->setFixedSize(int(90 * h), int(25 * v));

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(int(9 * h), 0, int(9 * h), int(16 * v));
    grid->addWidget(logoLabel, 1, 0, 3, 1);
    grid->addWidget(versionLabel, 0, 1);
    grid->addWidget(pcVersionLabel, 1, 1);
    grid->addWidget(buildLabel, 2, 1);
    grid->addWidget(companyLabel, 3, 1);
    auto *buttons = new QHBoxLayout();
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addStretch();
    grid->addLayout(buttons, 5, 0, 1, 2);
    grid->setColumnMinimumWidth(1, int(20 * h));
    for (int row : {0, 2, 4})
        grid->setRowStretch(row, 1);

    updateVersion();
    connect(okButton, &QPushButton::clicked, this, &AboutDialog::doOkBtnClicked);
    if (DSPDevice *device = DSPDevice::instance()) {
        connect(device, &DSPDevice::connectStateChanged, this, &AboutDialog::updateVersion);
        connect(device, &DSPDevice::dspParaLoaded, this, &AboutDialog::updateVersion);
    }

    // Every child label, the logo included, gets white text through its palette.
    const auto labels = findChildren<QLabel *>();
    for (QLabel *label : labels) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::All, QPalette::WindowText, Qt::white);
        label->setPalette(palette);
    }
}

AboutDialog::~AboutDialog()
{
    // Cleared only while this box is still the registered one, so destroying an older box leaves a
    // newer one findable.
    if (g_aboutDialog == this)
        g_aboutDialog = nullptr;
}

AboutDialog *AboutDialog::instance() { return g_aboutDialog; }

QSize AboutDialog::designSize() const { return QSize(400, 210); }

QString AboutDialog::versionText() const { return versionLabel->text(); }

void AboutDialog::retranslate()
{
    pcVersionLabel->setText(tr("PC SW Version: %1").arg(QLatin1String(kPcVersion)));
    // The date in the reader's form: the catalogue holds the format
    // ("yyyy年M月d日"), the month name of the English one is the C locale's.
    const QDate date = QLocale::c().toDate(QLatin1String(kBuildDate), QStringLiteral("MMM d yyyy"));
    //: Format of the build date (QDate::toString), shown as "May 26 2022" in English.
    const QString shown = QLocale::c().toString(date, tr("MMM d yyyy"));
    // The stamp is read in the C locale as month abbreviation, day and year, then written in the
    // translated format, so a catalogue can reorder it.
    buildLabel->setText(tr("Built in %1").arg(shown + QLatin1Char(' ') + QLatin1String(kBuildTime)));
    companyLabel->setText(tr("Corvinta Audio"));
    okButton->setText(tr("OK"));
}

void AboutDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        // The version line comes from DevManager rather than from retranslate, so it is rebuilt
        // separately.
        updateVersion();
    }
    DialogContent::changeEvent(event);
}

void AboutDialog::doOkBtnClicked()
{
    emit closeRequest(0);
}

void AboutDialog::updateVersion()
{
    DSPDevice *device = DSPDevice::instance();
    if (!device) {
        // Without a device session, the line is built as for no connected unit, with zero model
        // and version.
        versionLabel->setText(DevManager::versionText(false, 0, 0));
        return;
    }
    versionLabel->setText(
        DevManager::versionText(device->isConnected(), device->modelId(), device->config().version()));
}
