#pragma once

#include "widgets/dialogcontent.h"

class ReadWriteOptionBox;

// The content of the "Scene" dialog that the "Memory" button opens: the scene
// box, filling it. At most one exists at a time.
class SceneDialog : public DialogContent
{
    Q_OBJECT
public:
    explicit SceneDialog(QWidget *parent = nullptr);
    ~SceneDialog() override;

    // The open one, or null.
    static SceneDialog *instance();

    QSize designSize() const override;
    ReadWriteOptionBox *sceneBox() const { return box; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    ReadWriteOptionBox *box = nullptr;
};

// Opens the scene dialog without blocking, unless one is open already.
// Returns the open one.
SceneDialog *openSceneDialog();
