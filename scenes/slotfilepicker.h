#pragma once

#include <QList>
#include <QPair>
#include <QStringList>
#include <QVector>
#include <functional>

#include "unitdata/uchar_buffer.h"
#include "widgets/dialogcontent.h"

class QLabel;
class QLineEdit;
class QPushButton;
struct SceneImport;

// The file picker for scene imports: one row per memory slot ("POS1" …
// "POS10") with the chosen file's path and a "Look up ..." button, and, when
// it serves all slots, "Select scene files ..." that places several files by
// the slot named in each file's header and lists those it leaves out, and
// why. With one slot only that slot's row is shown. A file written for other
// input/output counts than the unit's is taken only when the user agrees.
class SceneFileSelctor : public DialogContent
{
    Q_OBJECT
public:
    static constexpr int kAllSlots = -1;

    // Asks for scene files to read: the caption and whether several may be
    // chosen; returns the chosen paths (none when cancelled).
    using FileChooser = std::function<QStringList(const QString &caption, bool several)>;

    SceneFileSelctor(int slot, QWidget *parent = nullptr);

    QSize designSize() const override;

    // One (slot, scene data) pair for every row whose file is an importable
    // scene file, in slot order; the slot is the row's, whatever the file names.
    QList<QPair<int, UCharBuffer>> chosenScenes() const;

    // The file dialogs by default; tests script them.
    void setFileChooser(FileChooser chooser) { fileChooser = std::move(chooser); }

    QString rowPath(int slot) const;
    QLineEdit *pathEdit(int slot) const;
    QPushButton *lookUpButton(int slot) const;
    QPushButton *selectFilesButtonWidget() const { return selectFilesButton; }
    QPushButton *okButtonWidget() const { return okButton; }
    QPushButton *cancelButtonWidget() const { return cancelButton; }

protected:
    void changeEvent(QEvent *event) override;

private slots:
    void doSelBtnClicked();
    void doOkBtnClicked();
    void doCancelBtnClicked();
    void doLookupBtnClicked();

private:
    struct Row
    {
        QLabel *label = nullptr;
        QLineEdit *path = nullptr;
        QPushButton *lookUp = nullptr;
        bool countsAgreed = false;   // the user took the file despite other counts
    };

    void retranslate();
    QStringList askForFiles(const QString &caption, bool several) const;
    // Puts an accepted file into row n, asking first when its counts differ.
    bool takeFile(int n, const QString &path, const SceneImport &scene);

    QVector<Row> rows;
    QPushButton *selectFilesButton = nullptr;
    QPushButton *okButton = nullptr;
    QPushButton *cancelButton = nullptr;
    int slot = kAllSlots;
    FileChooser fileChooser;
};
