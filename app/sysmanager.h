#pragma once

#include <QFont>
#include <QObject>
#include <memory>

class BackupGuard;

class QApplication;
class QTranslator;

// The application-wide manager: creates the program-wide objects in their
// fixed order, loads style sheets, base font and translation, and keeps the
// window scale ratios every widget sizes itself by.
class SysManager : public QObject
{
    Q_OBJECT
public:
    explicit SysManager(QObject *parent);
    ~SysManager() override;

    static SysManager *instance();

    // The widget kit's look (widgets/look.h), under the names the program
    // has always used. Design lengths are scaled by these: horizontal =
    // width / 1250, vertical = height / 750, font = the smaller of the two.
    static double horizontalRatio();
    static double verticalRatio();
    static double fontRatio();
    // A design length times a ratio, truncated toward zero.
    static int scaledWidth(int designLength) { return int(designLength * horizontalRatio()); }
    static int scaledHeight(int designLength) { return int(designLength * verticalRatio()); }
    static int scaledFont(int designPixels) { return int(designPixels * fontRatio()); }

    static QFont baseFont();

    // Sets the look's ratios; windowRatioChanged() follows the look's signal.
    void setWindowRatio(double horizontal, double vertical, double font);
    void setLanguage(int language);

    static void loadStyleSheets();

public slots:
    // Brings the window the user works in (the main window, else the start
    // panel) to the front, restored if minimised, and makes it active.
    void raiseShownWindow();

signals:
    void windowRatioChanged();

private slots:
    void doQuestEnterWindow();

private:
    void loadTranslator();
    static void registerFontSubstitutes();

    QTranslator *translator = nullptr;
    std::unique_ptr<BackupGuard> m_backupGuard;
};
