/*
 * Holds the scene box as the dialog's content and keeps one file-level pointer to the live
 * instance, so openSceneDialog() reuses it. The destructor clears the pointer only if it still
 * points here. resizeEvent() keeps the box at the dialog's full size.
 */
#include "scenes/scenedialog.h"

#include <QResizeEvent>

#include "scenes/readwriteoptionbox.h"
#include "widgets/dialog.h"

namespace {
SceneDialog *g_sceneDialog = nullptr;

constexpr int kSceneDesignWidth = 600;
constexpr int kSceneDesignHeight = 110;
}

SceneDialog::SceneDialog(QWidget *parent)
    : DialogContent(parent)
{
    g_sceneDialog = this;
    resize(kSceneDesignWidth, kSceneDesignHeight);
    box = new ReadWriteOptionBox(this);
    box->resize(size());
}

SceneDialog::~SceneDialog()
{
    if (g_sceneDialog == this)
        g_sceneDialog = nullptr;
}

SceneDialog *SceneDialog::instance()
{
    return g_sceneDialog;
}

QSize SceneDialog::designSize() const
{
    return QSize(kSceneDesignWidth, kSceneDesignHeight);
}

void SceneDialog::resizeEvent(QResizeEvent *event)
{
    DialogContent::resizeEvent(event);
    box->resize(event->size());
}

SceneDialog *openSceneDialog()
{
    if (SceneDialog *open = SceneDialog::instance())
        return open;
    auto *content = new SceneDialog;
    // The Dialog wraps the new content; show() returns at once.
    auto *dialog = new Dialog(content, SceneDialog::tr("Scene"));
    dialog->show();
    return content;
}
