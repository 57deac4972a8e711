#pragma once

#include <QFont>
#include <QObject>

class QWidget;

// The widget kit's look: the window's scale ratios that every widget sizes
// itself by, and the base font. The application sets them; the kit only
// reads them, so the kit needs nothing of the program above it.
class Look : public QObject
{
    Q_OBJECT
public:
    static Look *instance();

    // Design lengths are scaled by these: horizontal = width / 1250,
    // vertical = height / 750, font = the smaller of the two.
    static double horizontalRatio();
    static double verticalRatio();
    static double fontRatio();
    // A design length times a ratio, truncated toward zero.
    static int scaledWidth(int designLength) { return int(designLength * horizontalRatio()); }
    static int scaledHeight(int designLength) { return int(designLength * verticalRatio()); }
    static int scaledFont(int designPixels) { return int(designPixels * fontRatio()); }

    static QFont baseFont();
    static void setBaseFont(const QFont &font);
    // White text in the base font at a scaled design size: the dialogs'
    // labels and lists on the dark skin.
    static void styleLightText(QWidget *widget, int designPixels);

    // Emits windowRatioChanged() when any ratio changed.
    void setWindowRatio(double horizontal, double vertical, double font);

signals:
    void windowRatioChanged();

private:
    Look() = default;
};
