#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include "unitdata/uchar_buffer.h"

// What the scene operations of the "File" menu ask the person at the keyboard
// to choose: a memory slot, scene files for slots, a file or folder name. The
// window fills it with its pickers and file dialogs; tests with a script, so
// the operations run without modal dialogs.
class SceneChooser
{
public:
    virtual ~SceneChooser();

    // What chooseSceneToSave() returns for the live settings.
    static constexpr int kCurrentSettings = -2;

    // What "Save Preset To File" writes: kCurrentSettings (offered first),
    // an occupied slot 0 … 9, or -1 when cancelled. By default the slot
    // picker of the occupied slots.
    virtual int chooseSceneToSave(const QString &title);
    // A slot 0 … 9 from the slot picker in a dialog with this title, listing
    // every slot or only the occupied ones; -1 when cancelled or none chosen.
    virtual int chooseSlot(const QString &title, bool showAll) = 0;
    // The (slot, scene data) pairs confirmed in the file picker, for the one
    // slot given or for all slots (-1); empty when cancelled or none chosen.
    virtual QList<QPair<int, UCharBuffer>> chooseSceneFiles(const QString &title, int slot) = 0;
    // A scene file name to write, a folder to write into, a scene file to
    // read; empty when nothing was chosen.
    virtual QString chooseSaveFile(const QString &caption) = 0;
    virtual QString chooseFolder(const QString &caption) = 0;
    virtual QString chooseOpenFile(const QString &caption) = 0;
    // A filter text (REW or Equalizer APO) to read or to write; empty when
    // nothing was chosen, as it is where no file dialog can be shown.
    virtual QString chooseFilterFile(const QString &caption, bool save);
};
