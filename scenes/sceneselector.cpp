/*
 * Builds a slot list with OK and Cancel and reports the choice through closeRequest: OK sends 0,
 * Cancel sends 1. Each item stores its slot number as data, and retranslate() rebuilds every text
 * from that number, so a language change needs no refill. offerCurrentSettings() may run
 * afterwards to put the current-settings entry first. selectedSlot() reads the stored number of
 * the current item.
 */
#include "scenes/sceneselector.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>

#include "app/sysmanager.h"
#include "model/datamanager.h"
#include "model/scenechooser.h"
#include "widgets/combobox.h"

namespace {
constexpr int kSelectorDesignWidth = 280;
constexpr int kWithCurrentDesignWidth = 420;
constexpr int kSelectorDesignHeight = 150;
constexpr int kSelectorFontPixels = 12;
// The list covers the same slots as the model.
constexpr int kSlotCount = DataManager::kSlotCount;
}

SceneSelector::SceneSelector(bool listAll, QWidget *parent)
    : DialogContent(parent)
    , showAll(listAll)
{
    slotBox = new ComboBox(this);
    okButton = new QPushButton(this);
    cancelButton = new QPushButton(this);
    QFont font = SysManager::baseFont();
    font.setPixelSize(qMax(1, SysManager::scaledFont(kSelectorFontPixels)));
    // The element type is spelled out because the three pointers differ in type and a bare braced
    // list could not deduce QWidget *.
    for (QWidget *w : std::initializer_list<QWidget *>{slotBox, okButton, cancelButton})
        w->setFont(font);

    fillSlots();
    retranslate();

    // The list sits centred between stretching rows and columns.
    auto *grid = new QGridLayout(this);
    grid->setRowStretch(0, 1);
    grid->setColumnStretch(0, 1);
    grid->addWidget(slotBox, 1, 1);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(2, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    buttons->addStretch(1);
    grid->addLayout(buttons, 3, 0, 1, 3);

    connect(okButton, &QPushButton::clicked, this, &SceneSelector::doOkBtnClicked);
    connect(cancelButton, &QPushButton::clicked, this, &SceneSelector::doCancelBtnClicked);
}

QSize SceneSelector::designSize() const
{
    // The width grows once current settings are offered; it is 420 instead of 280.
    return QSize(currentOffered ? kWithCurrentDesignWidth : kSelectorDesignWidth, kSelectorDesignHeight);
}

void SceneSelector::fillSlots()
{
    const DataManager *model = DataManager::instance();
    const QVector<bool> used = model ? model->usedSceneSlots() : QVector<bool>(kSlotCount, false);
    for (int slot = 0; slot < kSlotCount; ++slot) {
        // Item data is the zero-based slot, and the text is numbered from 1.
        if (showAll || used.value(slot))
            slotBox->addItem(tr("Scene %1").arg(slot + 1), slot);
    }
    // -1 as data marks "None", which selectedSlot() also returns as -1.
    if (slotBox->count() == 0)
        slotBox->addItem(tr("None"), -1);
}

void SceneSelector::offerCurrentSettings()
{
    // The early return makes a second call a no-op, so the entry is never inserted twice.
    if (currentOffered)
        return;
    currentOffered = true;
    // "None" stands for no memory; the current settings are a choice.
    if (slotBox->count() == 1 && slotBox->itemData(0).toInt() < 0)
        slotBox->clear();
    // The text starts empty; retranslate() below fills it in.
    slotBox->insertItem(0, QString(), SceneChooser::kCurrentSettings);
    slotBox->setCurrentIndex(0);
    retranslate();
    // The minimum width is the wider design width less 40, which is 380 before scaling.
    slotBox->setMinimumWidth(SysManager::scaledWidth(kWithCurrentDesignWidth - 40));
}

int SceneSelector::selectedSlot() const
{
    if (slotBox->currentIndex() < 0)
        return -1;
    bool ok = false;
    // Data that does not convert to an int also yields -1.
    const int slot = slotBox->currentData().toInt(&ok);
    return ok ? slot : -1;
}

void SceneSelector::retranslate()
{
    okButton->setText(tr("OK"));
    cancelButton->setText(tr("Cancel"));
    slotBox->setAccessibleName(tr("Scene slot"));
    for (int i = 0; i < slotBox->count(); ++i) {
        const int slot = slotBox->itemData(i).toInt();
        QString text;
        // kCurrentSettings is tested before slot < 0, so it wins whatever its sign.
        if (slot == SceneChooser::kCurrentSettings)
            text = tr("Current settings (what the unit plays now)");
        else if (slot < 0)
            text = tr("None");
        else
            text = currentOffered ? tr("Memory %1").arg(slot + 1) : tr("Scene %1").arg(slot + 1);
        slotBox->setItemText(i, text);
    }
}

void SceneSelector::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    DialogContent::changeEvent(event);
}

void SceneSelector::doOkBtnClicked()
{
    emit closeRequest(0);
}

void SceneSelector::doCancelBtnClicked()
{
    emit closeRequest(1);
}
