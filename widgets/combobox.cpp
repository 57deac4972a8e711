/*
 * Wraps QComboBox so that a menu supplied by the caller can replace the drop-down list; the box
 * tracks the open menu until the menu's destruction clears it.
 */
#include "widgets/combobox.h"

#include <QMenu>
#include <QStyledItemDelegate>

ComboBox::ComboBox(QWidget *parent)
    : QComboBox(parent)
{
    setItemDelegate(new QStyledItemDelegate(this));
}

ComboBox::~ComboBox()
{
    // The menu has no parent; take it down with the box.
    if (menu) {
        disconnect(menu, nullptr, this, nullptr);
        menu->deleteLater();
    }
}

void ComboBox::setMenuMaker(MenuMaker maker)
{
    makeMenu = std::move(maker);
}

void ComboBox::showPopup()
{
    if (!makeMenu) {
        QComboBox::showPopup();
        return;
    }
    // A second press while the menu is open does not build another menu.
    if (menu)
        return;
    menu = makeMenu();
    if (!menu)
        return;
    connect(menu, &QObject::destroyed, this, &ComboBox::doMenuClosed);
    menu->popup(mapToGlobal(QPoint(0, height() + 1)));
}

void ComboBox::hidePopup()
{
    // With a maker set, the menu hides itself, so there is nothing to do here.
    if (!makeMenu)
        QComboBox::hidePopup();
}

void ComboBox::doMenuClosed(QObject *closed)
{
    Q_UNUSED(closed);
    menu = nullptr;
    QComboBox::hidePopup();
}
