#pragma once

#include "widgets/dialogcontent.h"

class ComboBox;
class QPushButton;

// The slot picker: a list of "Scene 1" … "Scene 10" (every slot, or only the
// occupied ones) with "OK" and "Cancel". When nothing is listed it offers
// "None", which stands for no choice (-1). It may offer the unit's current
// settings first (SceneChooser::kCurrentSettings).
class SceneSelector : public DialogContent
{
    Q_OBJECT
public:
    SceneSelector(bool showAll, QWidget *parent = nullptr);

    QSize designSize() const override;

    // For "Save Preset To File": the unit's current settings come first (and
    // are chosen), then the listed memories as "Memory %1".
    void offerCurrentSettings();

    // The slot of the current item, -1 when there is none or it is "None".
    int selectedSlot() const;

    ComboBox *slotList() const { return slotBox; }
    QPushButton *okButtonWidget() const { return okButton; }
    QPushButton *cancelButtonWidget() const { return cancelButton; }

protected:
    void changeEvent(QEvent *event) override;

private slots:
    void doOkBtnClicked();
    void doCancelBtnClicked();

private:
    void fillSlots();
    void retranslate();

    ComboBox *slotBox = nullptr;
    QPushButton *okButton = nullptr;
    QPushButton *cancelButton = nullptr;
    bool showAll = false;
    bool currentOffered = false;
};
