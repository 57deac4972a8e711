#pragma once

#include <QFrame>
#include <QVector>

class QButtonGroup;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class ScenePosButton;

// The scene box: ten slot buttons "1" … "10" and the buttons that save the
// current parameters into the checked slot ("Write"), load it ("Read") and
// delete it. It keeps no slot state of its own: every syncDisplay() reads
// the occupied slots, the current scene and the selected slot from the
// parameter model.
class ReadWriteOptionBox : public QFrame
{
    Q_OBJECT
public:
    static constexpr int kSlotCount = 10;

    explicit ReadWriteOptionBox(QWidget *parent = nullptr);

    ScenePosButton *slotButton(int slot) const { return posButtons.value(slot); }
    QPushButton *writeButton() const { return m_pWriteBtn; }
    QPushButton *readButton() const { return m_pReadBtn; }
    QPushButton *deleteButton() const { return m_pDelBtn; }
    // The checked slot, -1 when none is checked.
    int checkedSlot() const;

    void resizeContents();

protected:
    void changeEvent(QEvent *event) override;

private slots:
    void syncDisplay();
    void doBtnClicked();
    void doPosBtnClicked();

private:
    void retranslate();
    void writeScene(int slot);
    void readScene(int slot);
    void deleteScene(int slot);
    // What deleting the slot is asked as; for the current scene it names the
    // scene that takes its place.
    QString deleteQuestion(int slot) const;

    QGridLayout *top_grid = nullptr;
    QHBoxLayout *rw_h_layout = nullptr;
    QVector<ScenePosButton *> posButtons;
    QButtonGroup *posGroup = nullptr;
    QLabel *m_pPosLabel = nullptr;
    QPushButton *m_pWriteBtn = nullptr;
    QPushButton *m_pReadBtn = nullptr;
    QPushButton *m_pDelBtn = nullptr;
};
