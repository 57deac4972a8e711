#pragma once

#include <QComboBox>
#include <functional>

class QMenu;

// A combo box whose items take style sheets. Given a menu maker it opens
// that menu instead of its own list (the speaker-type menu of an output
// channel, say); without one it is an ordinary combo box.
class ComboBox : public QComboBox
{
    Q_OBJECT
public:
    // Makes the menu to open; the menu deletes itself once it is hidden.
    using MenuMaker = std::function<QMenu *()>;

    explicit ComboBox(QWidget *parent = nullptr);
    ~ComboBox() override;

    void setMenuMaker(MenuMaker maker);
    QMenu *openMenu() const { return menu; }

    void showPopup() override;
    void hidePopup() override;

private slots:
    void doMenuClosed(QObject *menu);

private:
    MenuMaker makeMenu;
    QMenu *menu = nullptr;
};
