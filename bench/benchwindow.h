#pragma once

// The window benchmarks' start: the program's main window, once it shows,
// with every channel's curve switched on.
#include <QElapsedTimer>
#include <cstdio>

#include "bench/cpuclock.h"
#include "panels/colorselectwidget.h"
#include "panels/eqwin.h"
#include "panels/mainpanel.h"
#include "panels/mainwindow.h"

namespace Bench {

// The graph of the shown window, or null (with a message) when the window
// did not appear within 15 s.
inline eqwin *graphWithAllCurves()
{
    QElapsedTimer wait;
    wait.start();
    while (!(MainPanel::instance() && MainPanel::instance()->mainWindow->isVisible()) && wait.elapsed() < 15000)
        runFor(50);
    MainPanel *panel = MainPanel::instance();
    if (!panel || !panel->mainWindow->isVisible()) {
        std::fprintf(stderr, "the main window did not appear\n");
        return nullptr;
    }
    auto *colours = qobject_cast<ColorSelectWidget *>(panel->panelAt(MainPanel::ColorSelectPlace));
    for (int ch = 0; ch < ColorSelectWidget::kButtonCount; ++ch) {
        if (!colours->button(ch)->isChecked())
            colours->button(ch)->click();
    }
    return qobject_cast<eqwin *>(panel->panelAt(MainPanel::EqGraphPlace));
}

} // namespace Bench
