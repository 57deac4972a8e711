#pragma once

#include "model/scenechooser.h"

// The window's choices for the scene operations of the "File" menu: the slot
// picker and the scene file picker in modal frames, and the file dialogs.
class DialogSceneChooser : public SceneChooser
{
public:
    int chooseSlot(const QString &title, bool showAll) override;
    int chooseSceneToSave(const QString &title) override;
    QList<QPair<int, UCharBuffer>> chooseSceneFiles(const QString &title, int slot) override;
    QString chooseSaveFile(const QString &caption) override;
    QString chooseFolder(const QString &caption) override;
    QString chooseOpenFile(const QString &caption) override;
    QString chooseFilterFile(const QString &caption, bool save) override;
};
