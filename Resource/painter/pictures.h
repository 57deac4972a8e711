#pragma once

#include <QImage>

// One function per picture of the skin; each returns the finished picture at
// the size it is given (the sizes are fixed by the table in main.cpp).

// Backgrounds: brushed metal for the window, carbon for the panels.
QImage paintBackground(int w, int h);
QImage paintBackgroundTop(int w, int h);
QImage paintBackgroundCar(int w, int h);
QImage paintBackgroundChannel(int w, int h);
QImage paintBackgroundEq(int w, int h);

// Controls drawn by the widgets themselves.
QImage paintKnob(int w, int h);
QImage paintLineEdit(int w, int h);
QImage paintTrack(int w, int h);
QImage paintHandleBlack(int w, int h);
QImage paintHandleRed(int w, int h);
QImage paintUnitScale(int w, int h);

// Button frames of the style sheets.
QImage paintEllipseWhite(int w, int h);
QImage paintEllipseRed(int w, int h);
QImage paintWhiteFrame(int w, int h);
QImage paintRedFrame(int w, int h);
QImage paintThinWhiteFrame(int w, int h);

// Line icons.
QImage paintFileIcon(int w, int h);
QImage paintSettingIcon(int w, int h);
QImage paintSaveIcon(int w, int h);
QImage paintWindowMin(int w, int h);
QImage paintWindowMax(int w, int h);
QImage paintWindowClose(int w, int h);
QImage paintWindowCloseWhite(int w, int h);
QImage paintSoundOn(int w, int h);
QImage paintSoundOff(int w, int h);
QImage paintLockOpen(int w, int h);
QImage paintLockClosed(int w, int h);
QImage paintTriangle(int w, int h);
QImage paintDelete(int w, int h);
QImage paintDeleteDisabled(int w, int h);

// Emblems, the car and the start picture.
QImage paintApplicationIcon(int w, int h);
QImage paintLogo(int w, int h);
QImage paintLogin(int w, int h);
QImage paintCar(int w, int h);
QImage paintSpeakerSmall(int w, int h);
QImage paintSpeakerBig(int w, int h);
