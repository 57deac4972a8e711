// Paints every picture of the skin into the given folder.
// Usage: dsp_painter OUTPUT_DIR [NAME...]   (no names: all pictures)

#include <QDir>
#include <QGuiApplication>
#include <QImageWriter>

#include <cstdio>

#include "pictures.h"

namespace {

// One row of the table: the file name written into the output folder, the size the picture is
// painted at, and the function that paints it.
struct Picture
{
    const char *name;
    int width;
    int height;
    // Called with width and height; the image it returns must be exactly that size, or main
    // reports a failure and writes nothing for this row.
    QImage (*paint)(int, int);
};

// Rows are painted and written in this order. Several rows share a painter, e.g. paintWhiteFrame
// at four sizes and paintRedFrame at three, so the size is what makes those files differ.
const Picture kPictures[] = {
    {"Application.png", 512, 512, paintApplicationIcon},
    {"background.png", 3291, 2119, paintBackground},
    {"backgroundTop.png", 3291, 105, paintBackgroundTop},
    {"backgroundCar.png", 631, 1232, paintBackgroundCar},
    {"backgroundCH.png", 261, 786, paintBackgroundChannel},
    {"backgroundEQ.png", 631, 598, paintBackgroundEq},
    {"file.png", 38, 48, paintFileIcon},
    {"setting.png", 48, 48, paintSettingIcon},
    {"save.png", 49, 48, paintSaveIcon},
    {"window-min.png", 100, 60, paintWindowMin},
    {"window-max.png", 100, 60, paintWindowMax},
    {"window-close.png", 100, 60, paintWindowClose},
    {"window-closeWhite.png", 100, 60, paintWindowCloseWhite},
    {"login.png", 840, 576, paintLogin},
    {"logo.png", 591, 108, paintLogo},
    {"knob.png", 202, 202, paintKnob},
    {"lineEdit.png", 116, 42, paintLineEdit},
    {"track.png", 25, 299, paintTrack},
    {"handleBlack.png", 57, 57, paintHandleBlack},
    {"handleRed.png", 56, 56, paintHandleRed},
    {"unit.png", 83, 318, paintUnitScale},
    {"car.png", 309, 678, paintCar},
    {"subSmall.png", 60, 60, paintSpeakerSmall},
    {"subBig.png", 97, 97, paintSpeakerBig},
    {"ellipseWhite.png", 133, 58, paintEllipseWhite},
    {"ellipseRed.png", 134, 59, paintEllipseRed},
    {"suonaOn.png", 84, 75, paintSoundOn},
    {"suonaOff.png", 82, 76, paintSoundOff},
    {"lock.png", 62, 82, paintLockOpen},
    {"lock1.png", 62, 83, paintLockClosed},
    {"LinkWhite.png", 140, 50, paintWhiteFrame},
    {"LinkRed.png", 141, 50, paintRedFrame},
    {"chWhite.png", 89, 50, paintWhiteFrame},
    {"chRed.png", 89, 50, paintRedFrame},
    {"frameWhite0.png", 180, 58, paintWhiteFrame},
    {"frameWhite2.png", 223, 58, paintWhiteFrame},
    {"frameRed2.png", 223, 58, paintRedFrame},
    {"frameWhite3.png", 127, 50, paintThinWhiteFrame},
    {"triangleWhite.png", 27, 27, paintTriangle},
    {"delete.png", 35, 35, paintDelete},
    {"delete-disable.png", 35, 35, paintDeleteDisabled},
};

} // namespace

int main(int argc, char *argv[])
{
    // With no platform chosen, the offscreen plugin lets the program run without a display; a
    // platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Exit statuses: 2 for a missing folder argument, 1 when the folder cannot be made or any
    // picture fails, 0 otherwise.
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: dsp_painter OUTPUT_DIR [NAME...]\n");
        return 2;
    }
    const QDir out(args.at(1));
    if (!out.exists() && !QDir().mkpath(out.path())) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(out.path()));
        return 1;
    }
    // Names after the folder must match table file names exactly, e.g. "knob.png"; a name not in
    // the table is skipped without an error.
    const QStringList only = args.mid(2);
    int failures = 0;
    for (const Picture &pic : kPictures) {
        const QString name = QString::fromLatin1(pic.name);
        if (!only.isEmpty() && !only.contains(name))
            continue;
        QImage image = pic.paint(pic.width, pic.height);
        // A size mismatch is counted and the loop continues, so one bad painter does not stop the
        // others.
        if (image.size() != QSize(pic.width, pic.height)) {
            std::fprintf(stderr, "%s: painted at the wrong size\n", pic.name);
            ++failures;
            continue;
        }
        // Straight (not premultiplied) alpha keeps an RGBA PNG even where a
        // picture happens to be opaque everywhere.
        image = image.convertToFormat(QImage::Format_ARGB32);
        // The format is forced to PNG, whatever the file name ends in.
        QImageWriter writer(out.filePath(name), "png");
        writer.setQuality(0); // 0 is the strongest compression for PNG
        if (!writer.write(image)) {
            std::fprintf(stderr, "%s: %s\n", pic.name, qPrintable(writer.errorString()));
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
