#pragma once

#include <QPushButton>

// A slot button of the scene box. Besides being checked it carries two marks,
// drawn as a one-pixel frame: red for the unit's current scene, green for the
// slot last saved or loaded. The current-scene mark wins when both apply.
class ScenePosButton : public QPushButton
{
    Q_OBJECT
public:
    explicit ScenePosButton(QWidget *parent = nullptr);

    bool selectedMark() const { return m_selectedMark; }
    bool currentMark() const { return m_currentMark; }
    // Both repaint only when the mark changes.
    void setSelectedMark(bool on);
    void setCurrentMark(bool on);

    // The frame colour painted over the button; invalid when it has no mark.
    QColor markColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_selectedMark = false;
    bool m_currentMark = false;
};
