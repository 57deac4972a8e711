#pragma once

#include "widgets/dialogcontent.h"

#include "appversion.h"

class QLabel;
class QPushButton;

// The about box: program version and build, and the attached unit's model
// and firmware version, refreshed while the box is open.
class AboutDialog : public DialogContent
{
    Q_OBJECT
public:
    explicit AboutDialog(QWidget *parent = nullptr);
    ~AboutDialog() override;

    static AboutDialog *instance();
    QSize designSize() const override;

    QString versionText() const;

    static constexpr const char *kPcVersion = "V" DSP_APP_VERSION;

protected:
    void changeEvent(QEvent *event) override;

private slots:
    void doOkBtnClicked();
    void updateVersion();

private:
    void retranslate();

    QLabel *logoLabel = nullptr;
    QLabel *versionLabel = nullptr;
    QLabel *pcVersionLabel = nullptr;
    QLabel *buildLabel = nullptr;
    QLabel *companyLabel = nullptr;
    QPushButton *okButton = nullptr;
};
