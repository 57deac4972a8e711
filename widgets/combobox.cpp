#include "widgets/combobox.h"

#include <QStyledItemDelegate>

#include "model/outputchannel.h"
#include "widgets/chntypecfgmenu.h"

ComboBox::ComboBox(QWidget *parent)
    : QComboBox(parent)
{
    setItemDelegate(new QStyledItemDelegate(this));
}

ComboBox::~ComboBox()
{
    // The menu has no parent; take it down with the box.
    if (typeMenu) {
        disconnect(typeMenu, nullptr, this, nullptr);
        typeMenu->deleteLater();
    }
}

void ComboBox::setChannel(OutputChannel *channel)
{
    this->channel = channel;
}

void ComboBox::showPopup()
{
    if (!channel) {
        QComboBox::showPopup();
        return;
    }
    if (typeMenu)
        return;
    typeMenu = new ChnTypeCfgMenu(channel);
    connect(typeMenu, &QObject::destroyed, this, &ComboBox::doMenuClosed);
    typeMenu->popup(mapToGlobal(QPoint(0, height() + 1)));
}

void ComboBox::hidePopup()
{
    if (!channel)
        QComboBox::hidePopup();
}

void ComboBox::doMenuClosed(QObject *menu)
{
    Q_UNUSED(menu);
    typeMenu = nullptr;
    QComboBox::hidePopup();
}
