#include <QTest>
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QImageReader>
#include <QListWidget>
#include <QPainter>
#include <QProcess>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTranslator>
#include <QVBoxLayout>
#include <QXmlStreamReader>

#include "app/sysmanager.h"
#include "model/configmanger.h"
#include "panels/autodelaypanel.h"
#include "panels/mainpanel.h"
#include "panels/mainwindow.h"
#include "panels/titlebar.h"
#include "scenes/scenedialog.h"
#include "panels/aboutdialog.h"
#include "widgets/dialog.h"
#include "panels/loginpanel.h"
#include "widgets/msgbox.h"
#include "widgets/combobox.h"
#include "widgets/skinbackground.h"

// The compiled-in skin: both style sheets parse and every picture they name
// exists; the pictures have their sizes and alpha; the Chinese catalogue is
// complete; the stored language picks the translator at start-up.
class TestLook : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void styleSheetsParseWithoutWarnings();
    void styleSheetPicturesExist();
    void dialogCloseButtonIsStyled();
    void highlightedEntryStandsOut_data();
    void highlightedEntryStandsOut();
    void disabledMenuBarButtonsLookDisabled();
    void windowBackgroundsHoldOnlyWhatTheyShow_data();
    void windowBackgroundsHoldOnlyWhatTheyShow();
    void pictures_data();
    void pictures();
    void catalogueHoldsEveryMessage();
    void catalogueCoversEveryTextOfTheCode();
    void catalogueKeepsPlaceholders();
    void givenTranslations_data();
    void givenTranslations();
    void textsThatStayEnglish_data();
    void textsThatStayEnglish();
    void englishCatalogueIsEmpty();
    void storedLanguageAtStart_data();
    void storedLanguageAtStart();
    void switchingBackToEnglish();
    void chineseWindowShowsNoEnglish();
    void baseFontRendersChinese();

private:
    struct Message
    {
        QString context, source, translation;
        bool unfinished;
    };
    static QString sourceCataloguePath();
    static QList<Message> sourceCatalogue();
    static QList<Message> catalogueAt(const QString &path);
    static QString resourceText(const QString &path);

    QScopedPointer<QTemporaryDir> m_store;
};

namespace {

QStringList g_warnings;

void collectWarnings(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // The offscreen platform's own notes ("does not support raise()") are
    // not about the style sheets.
    if (text.startsWith(QLatin1String("This plugin does not support")))
        return;
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_warnings << QString::fromLatin1(context.category ? context.category : "") + QLatin1String(": ") + text;
}

// Numbered place markers (%1, %2) a message needs to keep in translation.
QStringList markers(const QString &text)
{
    QStringList found;
    static const QRegularExpression marker(QStringLiteral("%\\d"));
    for (auto it = marker.globalMatch(text); it.hasNext();)
        found << it.next().captured();
    found.sort();
    return found;
}

} // namespace

void TestLook::init()
{
    // Each case starts from an empty settings store of its own.
    m_store.reset(new QTemporaryDir);
    QVERIFY(m_store->isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_store->path());
    g_warnings.clear();
}

void TestLook::cleanup()
{
    qApp->setStyleSheet(QString());
    m_store.reset();
}

QString TestLook::resourceText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(file.readAll());
}

QString TestLook::sourceCataloguePath()
{
    return qEnvironmentVariable("DSP_SOURCE_DIR") + QStringLiteral("/translations/en2ch.ts");
}

QList<TestLook::Message> TestLook::sourceCatalogue()
{
    return catalogueAt(sourceCataloguePath());
}

QList<TestLook::Message> TestLook::catalogueAt(const QString &path)
{
    QList<Message> messages;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return messages;
    QXmlStreamReader xml(&file);
    // The text of the element just opened; lupdate writes a control
    // character as <byte value="xd"/> inside it. A translation with plural
    // forms holds them as <numerusform> elements: Chinese has one, and its
    // text is the translation (the whitespace around it is not).
    const auto text = [&xml] {
        QString t;
        while (xml.readNext() != QXmlStreamReader::EndElement && !xml.atEnd()) {
            if (xml.isCharacters() && !xml.isWhitespace())
                t += xml.text();
            else if (xml.isStartElement() && xml.name() == QLatin1String("numerusform")) {
                t += xml.readElementText();
            } else if (xml.isStartElement() && xml.name() == QLatin1String("byte")) {
                const QString value = xml.attributes().value(QLatin1String("value")).toString();
                t += QChar(value.startsWith(QLatin1Char('x')) ? value.mid(1).toUInt(nullptr, 16) : value.toUInt());
                xml.skipCurrentElement();
            }
        }
        return t;
    };
    QString context;
    Message current;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name"))
            context = text();
        else if (xml.name() == QLatin1String("message"))
            current = Message{context, QString(), QString(), false};
        else if (xml.name() == QLatin1String("source"))
            current.source = text();
        else if (xml.name() == QLatin1String("translation")) {
            current.unfinished = xml.attributes().value(QLatin1String("type")) == QLatin1String("unfinished");
            current.translation = text();
            messages << current;
        }
    }
    // A catalogue read only in part would let texts through unchecked.
    if (xml.hasError()) {
        qWarning("%s: %s", qPrintable(path), qPrintable(xml.errorString()));
        messages.clear();
    }
    return messages;
}

void TestLook::styleSheetsParseWithoutWarnings()
{
    // Qt parses the application sheet when it polishes widgets; a syntax
    // error or an unloadable picture shows up as a warning then.
    QVERIFY(!resourceText(QStringLiteral(":/Resource/Qss/common.qss")).isEmpty());
    QVERIFY(!resourceText(QStringLiteral(":/Resource/Qss/panels.qss")).isEmpty());
    const QtMessageHandler previous = qInstallMessageHandler(collectWarnings);
    SysManager::loadStyleSheets();
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        for (const char *name : {"CloseButton", "MinimizeButton", "MaximizeButton", "dialogCloseBtn", "mainMuteBtn",
                                 "mainLockBtn"}) {
            auto *button = new QPushButton(QStringLiteral("x"));
            button->setObjectName(QLatin1String(name));
            button->setCheckable(true);
            layout->addWidget(button);
        }
        layout->addWidget(new QListWidget);
        auto *area = new QScrollArea;
        area->setWidget(new QWidget);
        layout->addWidget(area);
        auto *menu = new QMenu(&window);
        menu->addAction(QStringLiteral("item"));
        menu->addSeparator();
        window.show();
        menu->popup(QPoint(0, 0));
        for (QPushButton *button : window.findChildren<QPushButton *>())
            button->setChecked(true);
        QCoreApplication::processEvents();
        window.grab();
        menu->grab();
    }
    qInstallMessageHandler(previous);
    QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(QLatin1Char('\n'))));
    QVERIFY(qApp->styleSheet().contains(QLatin1String("QMenu")));
    QVERIFY(qApp->styleSheet().contains(QLatin1String("QScrollBar::add-page:horizontal")));
}

void TestLook::styleSheetPicturesExist()
{
    // Most rules only apply inside the program's own panels; check every
    // picture a rule names directly, so a misspelt name cannot hide.
    static const QRegularExpression url(QStringLiteral("url\\(\"?([^\")]+)\"?\\)"));
    int count = 0;
    for (const char *sheet : {":/Resource/Qss/common.qss", ":/Resource/Qss/panels.qss"}) {
        const QString text = resourceText(QLatin1String(sheet));
        for (auto it = url.globalMatch(text); it.hasNext(); ++count) {
            const QString path = it.next().captured(1);
            QVERIFY2(path.startsWith(QLatin1String(":/Resource/PNG/")), qPrintable(path));
            QVERIFY2(!QImage(path).isNull(), qPrintable(path));
        }
    }
    QVERIFY(count > 0);
}

void TestLook::dialogCloseButtonIsStyled()
{
    // A rule that needs none of the program's own classes, drawn for real:
    // light grey face, with the close cross painted over its middle.
    SysManager::loadStyleSheets();
    QPushButton button;
    button.setObjectName(QStringLiteral("dialogCloseBtn"));
    button.resize(60, 36);
    const QImage image = button.grab().toImage();
    QCOMPARE(QColor(image.pixel(30, 3)), QColor(202, 202, 202));
    QVERIFY(QColor(image.pixel(30, 18)) != QColor(202, 202, 202));
}

void TestLook::highlightedEntryStandsOut_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("menu") << QStringLiteral("menu");
    QTest::newRow("pop-up list") << QStringLiteral("list");
    QTest::newRow("combo box list") << QStringLiteral("combo");
}

void TestLook::highlightedEntryStandsOut()
{
    // The entry Enter would pick (under the mouse or reached with the arrow
    // keys) is drawn in the highlight colour; its neighbours are not.
    QFETCH(QString, kind);
    const QColor highlight(196, 68, 0);
    SysManager::loadStyleSheets();
    const QStringList entries = {QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")};
    QImage image;
    QRect rows[2]; // entry 0 and the highlighted entry 1, in image coordinates
    QMenu menu;
    QListWidget list;
    ComboBox combo;
    if (kind == QLatin1String("menu")) {
        for (const QString &text : entries)
            menu.addAction(text);
        menu.popup(QPoint(0, 0));
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        menu.setActiveAction(menu.actions().at(1));
        image = menu.grab().toImage();
        for (int i = 0; i < 2; ++i)
            rows[i] = menu.actionGeometry(menu.actions().at(i));
    } else {
        QAbstractItemView *view = nullptr;
        if (kind == QLatin1String("list")) {
            list.addItems(entries);
            list.show();
            QVERIFY(QTest::qWaitForWindowExposed(&list));
            view = &list;
        } else {
            combo.addItems(entries);
            combo.show();
            combo.showPopup();
            view = combo.view();
            QVERIFY(QTest::qWaitForWindowExposed(view->window()));
        }
        view->setCurrentIndex(view->model()->index(1, 0));
        image = view->viewport()->grab().toImage();
        for (int i = 0; i < 2; ++i)
            rows[i] = view->visualRect(view->model()->index(i, 0));
    }
    // Left of the text, where only the entry's background shows: the
    // skin's orange (a list may shade it a little for its focus).
    const auto orange = [&](const QRect &row) {
        const QColor c(image.pixel(row.left() + 3, row.center().y()));
        return qAbs(c.red() - highlight.red()) < 24 && qAbs(c.green() - highlight.green()) < 40
               && qAbs(c.blue() - highlight.blue()) < 48;
    };
    QVERIFY(orange(rows[1]));
    QVERIFY(!orange(rows[0]));
}

void TestLook::disabledMenuBarButtonsLookDisabled()
{
    // An unserved unit disables "Config" and "Memory": their texts must not
    // stay the white of the enabled buttons.
    SysManager::loadStyleSheets();
    TitleBar bar;
    // On the dark window, as in the program.
    QPalette dark = bar.palette();
    dark.setColor(QPalette::Window, Qt::black);
    bar.setPalette(dark);
    bar.setAutoFillBackground(true);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    const auto whitePixels = [&bar](QWidget *w) {
        const QImage image = bar.grab(w->geometry()).toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c(image.pixel(x, y));
                count += (c.red() > 235 && c.green() > 235 && c.blue() > 235) ? 1 : 0;
            }
        }
        return count;
    };
    for (int index : {1, 2}) {
        QPushButton *button = bar.button(index);
        button->setEnabled(true);
        const int enabled = whitePixels(button);
        QVERIFY(enabled > 50);
        button->setEnabled(false);
        // (The icon's own light dots may stay.)
        QVERIFY2(whitePixels(button) < enabled / 10, qPrintable(QString::number(whitePixels(button))));
    }
}

void TestLook::windowBackgroundsHoldOnlyWhatTheyShow_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QSize>("area");
    QTest::addColumn<QSize>("held");
    QTest::newRow("window at its normal size") << QStringLiteral("background.png") << QSize(1198, 750)
                                              << QSize(1198, 750);
    QTest::newRow("caption bar") << QStringLiteral("backgroundTop.png") << QSize(1198, 30) << QSize(1198, 30);
    // Wider than the picture: all of its width is held and it repeats.
    QTest::newRow("caption wider than the picture") << QStringLiteral("backgroundTop.png") << QSize(3400, 40)
                                                   << QSize(3291, 40);
}

void TestLook::windowBackgroundsHoldOnlyWhatTheyShow()
{
    // The window and caption pictures are drawn as a style sheet draws a
    // background image (from the top-left, unscaled, repeated), but only
    // the part in view is kept in memory.
    QFETCH(QString, picture);
    QFETCH(QSize, area);
    QFETCH(QSize, held);
    const QString path = QStringLiteral(":/Resource/PNG/") + picture;
    SkinBackground background(path);
    QImage drawn(area, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::black);
    {
        QPainter painter(&drawn);
        background.paint(painter, drawn.rect());
    }
    QCOMPARE(background.heldSize(), held);

    QImage expected(area, QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::black);
    {
        QPainter painter(&expected);
        painter.drawTiledPixmap(expected.rect(), QPixmap(path));
    }
    QVERIFY(drawn == expected);

    // A smaller area afterwards lets the larger part go.
    const QSize smaller = area / 2;
    QImage small(smaller, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&small);
    background.paint(painter, small.rect());
    QCOMPARE(background.heldSize(), smaller.boundedTo(background.pictureSize()));
}

void TestLook::pictures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    const struct
    {
        const char *name;
        int width, height;
    } table[] = {
        {"Application.png", 512, 512}, {"background.png", 3291, 2119}, {"backgroundTop.png", 3291, 105},
        {"backgroundCar.png", 631, 1232}, {"backgroundCH.png", 261, 786}, {"backgroundEQ.png", 631, 598},
        {"file.png", 38, 48}, {"setting.png", 48, 48}, {"save.png", 49, 48},
        {"window-min.png", 100, 60}, {"window-max.png", 100, 60}, {"window-close.png", 100, 60},
        {"window-closeWhite.png", 100, 60}, {"login.png", 840, 576}, {"logo.png", 591, 108},
        {"knob.png", 202, 202}, {"lineEdit.png", 116, 42}, {"track.png", 25, 299},
        {"handleBlack.png", 57, 57}, {"handleRed.png", 56, 56}, {"unit.png", 83, 318},
        {"car.png", 309, 678}, {"subSmall.png", 60, 60}, {"subBig.png", 97, 97},
        {"ellipseWhite.png", 133, 58}, {"ellipseRed.png", 134, 59}, {"suonaOn.png", 84, 75},
        {"suonaOff.png", 82, 76}, {"lock.png", 62, 82}, {"lock1.png", 62, 83},
        {"LinkWhite.png", 140, 50}, {"LinkRed.png", 141, 50}, {"chWhite.png", 89, 50},
        {"chRed.png", 89, 50}, {"frameWhite0.png", 180, 58}, {"frameWhite2.png", 223, 58},
        {"frameRed2.png", 223, 58}, {"frameWhite3.png", 127, 50}, {"triangleWhite.png", 27, 27},
        {"delete.png", 35, 35}, {"delete-disable.png", 35, 35},
    };
    for (const auto &row : table)
        QTest::newRow(row.name) << QString::fromLatin1(row.name) << QSize(row.width, row.height);
}

void TestLook::pictures()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QImageReader reader(QStringLiteral(":/Resource/PNG/") + name);
    QCOMPARE(reader.format(), QByteArray("png"));
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(image.size(), size);
    QVERIFY(image.hasAlphaChannel());
}

void TestLook::catalogueHoldsEveryMessage()
{
    // Every message of the source catalogue made it into the compiled one
    // (an unfinished or malformed entry would be dropped by the release tool).
    QVERIFY2(QFile::exists(sourceCataloguePath()), "DSP_SOURCE_DIR must point at the source tree");
    const QList<Message> messages = sourceCatalogue();
    QVERIFY(!messages.isEmpty());
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/en2ch.qm")));
    for (const Message &m : messages) {
        QVERIFY2(!m.translation.isEmpty(), qPrintable(m.context + QLatin1Char('/') + m.source));
        QCOMPARE(translator.translate(m.context.toLatin1(), m.source.toUtf8()), m.translation);
    }
}

void TestLook::catalogueCoversEveryTextOfTheCode()
{
    // scripts/catalogue (lupdate) run on a copy of the catalogue: every text
    // the code marks for translation must come out translated, and no entry
    // may be dropped as one the code no longer has (a text looked up in a
    // context the tools cannot see would be). Names every text at fault.
    const QString source = qEnvironmentVariable("DSP_SOURCE_DIR");
    const QString lupdate = qEnvironmentVariable("LUPDATE", QStringLiteral("/usr/lib/qt6/bin/lupdate"));
    if (!QFileInfo(lupdate).isExecutable())
        QSKIP("lupdate is not installed (Debian: qt6-l10n-tools)");
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString copy = work.filePath(QStringLiteral("en2ch.ts"));
    QVERIFY(QFile::copy(sourceCataloguePath(), copy));
    QProcess run;
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QStringLiteral("/bin/sh"), {source + QStringLiteral("/scripts/catalogue"), copy});
    QVERIFY(run.waitForFinished(120000));
    QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0, run.readAll().constData());

    const auto key = [](const Message &m) { return m.context + QLatin1Char('/') + m.source; };
    QSet<QString> refreshed;
    QStringList untranslated;
    const QList<Message> refreshedMessages = catalogueAt(copy);
    QVERIFY(!refreshedMessages.isEmpty());
    for (const Message &m : refreshedMessages) {
        refreshed.insert(key(m));
        if (m.translation.isEmpty() || m.unfinished)
            untranslated << key(m);
    }
    const QList<Message> kept = sourceCatalogue();
    QVERIFY(!kept.isEmpty());
    QStringList dropped;
    for (const Message &m : kept) {
        if (!refreshed.contains(key(m)))
            dropped << key(m);
    }
    QString report;
    if (!untranslated.isEmpty())
        report += QStringLiteral("texts without a Chinese translation (run scripts/catalogue, then translate "
                                 "them):\n")
            + untranslated.join(QLatin1Char('\n')) + QLatin1Char('\n');
    if (!dropped.isEmpty())
        report += QStringLiteral("catalogue entries the code does not mark (mark them where they are shown, "
                                 "or run scripts/catalogue):\n")
            + dropped.join(QLatin1Char('\n'));
    QVERIFY2(report.isEmpty(), qPrintable(report));
}

void TestLook::catalogueKeepsPlaceholders()
{
    // A translation that loses "%1" would make arg() drop the number.
    QVERIFY2(QFile::exists(sourceCataloguePath()), "DSP_SOURCE_DIR must point at the source tree");
    const QList<Message> messages = sourceCatalogue();
    QVERIFY(!messages.isEmpty());
    for (const Message &m : messages)
        QVERIFY2(markers(m.source) == markers(m.translation), qPrintable(m.context + QLatin1Char('/') + m.source));
}

void TestLook::givenTranslations_data()
{
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("chinese");
    const struct
    {
        const char *context, *source, *chinese;
    } table[] = {
        {"TitleBar", "File", "文件"},
        {"TitleBar", "Config", "配置"},
        {"TitleBar", "Memory", "储存"},
        {"TitleBar", "DEVICE CONNECTED", "设备已连接"},
        {"TitleBar", "DEVICE DISCONNECTED", "设备未连接"},
        {"TitleBar", "Firmware Upgrade", "固件更新"},
        {"TitleBar", "Factory Reset", "恢复出厂设置"},
        {"MainPanel", "Tips", "提示"},
        {"MainPanel", "The device is not matched", "设备不匹配"},
        {"ChnTypeCfgMenu", "NOTUSED", "空"},
        {"ChnTypeCfgMenu", "SUB1", "超低音1"},
        {"ChnTypeCfgMenu", "F CENTER FULL", "中置全频"},
        {"SourSelWidget", "HIGH IN", "高输入"},
        {"SourSelWidget", "BT", "蓝牙"},
        {"MsgBox", "Notice", "消息"},
        {"MsgBox", "OK", "确认"},
    };
    for (const auto &row : table)
        QTest::newRow(QByteArray(row.context) + '/' + row.source)
            << QString::fromLatin1(row.context) << QString::fromLatin1(row.source) << QString::fromUtf8(row.chinese);
}

void TestLook::givenTranslations()
{
    QFETCH(QString, context);
    QFETCH(QString, source);
    QFETCH(QString, chinese);
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/en2ch.qm")));
    QCOMPARE(translator.translate(context.toLatin1(), source.toUtf8()), chinese);
}

void TestLook::textsThatStayEnglish_data()
{
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    const struct
    {
        const char *context, *source;
    } table[] = {
        // A language is named in its own script in every language.
        {"TitleBar", "English"},
        // Lookups use the class context only: a text of one class is not
        // translated under another.
        {"MainPanel", "File"},
    };
    for (const auto &row : table)
        QTest::newRow(QByteArray(row.context) + '/' + row.source)
            << QString::fromLatin1(row.context) << QString::fromLatin1(row.source);
}

void TestLook::textsThatStayEnglish()
{
    QFETCH(QString, context);
    QFETCH(QString, source);
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/en2ch.qm")));
    QVERIFY(translator.translate(context.toLatin1(), source.toUtf8()).isEmpty());
}

void TestLook::englishCatalogueIsEmpty()
{
    QFile file(QStringLiteral(":/ch2en.qm"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.size(), 16);
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/ch2en.qm")));
    QVERIFY(translator.isEmpty());
}

void TestLook::storedLanguageAtStart_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("highIn");
    QTest::newRow("Chinese") << 1 << QStringLiteral("文件") << QStringLiteral("高输入");
    QTest::newRow("English") << 0 << QStringLiteral("File") << QStringLiteral("HIGH IN");
    QTest::newRow("unknown 2") << 2 << QStringLiteral("File") << QStringLiteral("HIGH IN");
    QTest::newRow("unknown -1") << -1 << QStringLiteral("File") << QStringLiteral("HIGH IN");
}

void TestLook::storedLanguageAtStart()
{
    QFETCH(int, language);
    QFETCH(QString, file);
    QFETCH(QString, highIn);
    {
        QSettings store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("corvinta"),
                        QStringLiteral("ixel"));
        store.setValue(QStringLiteral("Start/Language"), language);
    }
    SysManager manager(qApp);
    QCOMPARE(QCoreApplication::translate("TitleBar", "File"), file);
    QCOMPARE(QCoreApplication::translate("SourSelWidget", "HIGH IN"), highIn);
}

void TestLook::switchingBackToEnglish()
{
    // Start in Chinese, switch to English from the menu: the empty catalogue
    // brings the source texts back, every window hears of the change, and
    // the choice is stored for next time.
    {
        QSettings store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("corvinta"),
                        QStringLiteral("ixel"));
        store.setValue(QStringLiteral("Start/Language"), 1);
    }
    SysManager manager(qApp);
    QCOMPARE(QCoreApplication::translate("TitleBar", "Memory"), QStringLiteral("储存"));
    QWidget probe;
    int languageEvents = 0;
    struct Counter : QObject
    {
        int *count;
        explicit Counter(int *c) : count(c) {}
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::LanguageChange)
                ++*count;
            return false;
        }
    } counter(&languageEvents);
    probe.installEventFilter(&counter);
    manager.setLanguage(0);
    QCOMPARE(QCoreApplication::translate("TitleBar", "Memory"), QStringLiteral("Memory"));
    QTRY_VERIFY(languageEvents > 0);
    QCOMPARE(ConfigManger::instance()->language(), 0);
    manager.setLanguage(1);
    QCOMPARE(QCoreApplication::translate("TitleBar", "Memory"), QStringLiteral("储存"));
    // A language the program does not know takes the translator away
    // altogether, rather than leaving the last catalogue in place.
    languageEvents = 0;
    manager.setLanguage(2);
    QCOMPARE(QCoreApplication::translate("TitleBar", "Memory"), QStringLiteral("Memory"));
    QTRY_VERIFY(languageEvents > 0);
}

namespace {
// Latin letters a Chinese screen may show: channel names, units and unit
// symbols, abbreviations and filter type names an installer reads as they
// are, the names of keys, product and model names, and the name of the
// English language in its own script.
bool onlyAllowedLatin(QString text)
{
    static const QRegularExpression allowed(QStringLiteral(
        "CH\\d+|\\d+(\\.\\d+)?\\s*(dB|Hz|kHz|k|K\\d*|ms|cm)\\b|\\b(dB|Hz|kHz|ms|cm|Q|DSP|USB|EQ|Shift|Ctrl)\\b|"
        "\\bV\\d+(\\.\\d+)*\\b|BUTTER_W|BESSEL|LINKWITZ|Corvinta DSP Link|Corvinta|English|KESTRIN[-\\w.]*|VANTOR"));
    static const QRegularExpression mnemonic(QStringLiteral("\\(&?[A-Za-z]\\)|&(?=\\w)"));
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    text.remove(mnemonic);
    text.remove(allowed);
    return !text.contains(latin);
}

// Every text a user can read on the widget and its children: button and
// label texts, list and combo box entries, menu titles and items, tooltips.
void visibleTexts(QWidget *root, QMap<QString, QString> &found)
{
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (QWidget *w : std::as_const(widgets)) {
        const QString where = QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ')
            + (w->accessibleName().isEmpty() ? w->objectName() : w->accessibleName());
        QStringList texts {w->toolTip()};
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            texts << b->text();
        if (auto *l = qobject_cast<QLabel *>(w))
            texts << l->text();
        if (auto *c = qobject_cast<QComboBox *>(w)) {
            for (int i = 0; i < c->count(); ++i)
                texts << c->itemText(i);
        }
        if (auto *list = qobject_cast<QListWidget *>(w)) {
            for (int i = 0; i < list->count(); ++i)
                texts << list->item(i)->text();
        }
        if (auto *spin = qobject_cast<QAbstractSpinBox *>(w))
            texts << spin->text();
        if (auto *menu = qobject_cast<QMenu *>(w))
            texts << menu->title();
        for (QAction *a : w->actions())
            texts << a->text() << a->toolTip();
        for (const QString &t : std::as_const(texts)) {
            if (!onlyAllowedLatin(t))
                found.insert(where + QStringLiteral(": ") + t, t);
        }
    }
}
}

void TestLook::chineseWindowShowsNoEnglish()
{
    // The whole window in Chinese, with the panels opened from it: any text
    // in Latin letters beyond the few every installer reads is a text left
    // untranslated (not marked, marked in another context, or set once and
    // never again on the language change). The window is built in English
    // and switched, so texts that miss the change show too.
    {
        QSettings store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("corvinta"),
                        QStringLiteral("ixel"));
        store.setValue(QStringLiteral("Start/Language"), 0);
    }
    SysManager manager(qApp);
    QVERIFY(MainPanel::instance() && MainPanel::instance()->mainWindow);
    manager.setLanguage(1);
    // The change reaches the widgets as posted events.
    QTRY_COMPARE(MainPanel::instance()->menuBar()->button(0)->accessibleName(), QString::fromUtf8("文件"));
    QMap<QString, QString> english;
    visibleTexts(MainPanel::instance()->mainWindow, english);
    if (LoginPanel *start = LoginPanel::instance())
        visibleTexts(start, english);
    AutoDelayPanel autoDelay;
    visibleTexts(&autoDelay, english);
    QScopedPointer<SceneDialog> scenes(new SceneDialog);
    visibleTexts(scenes.data(), english);
    QScopedPointer<AboutDialog> about(new AboutDialog);
    visibleTexts(about.data(), english);
    showNotice(QStringLiteral("问题"), QString(), true, true);
    MsgBox *box = MsgBox::shared();
    QVERIFY(box && box->dialogWidget());
    visibleTexts(box->dialogWidget(), english);
    delete box->dialogWidget();
    QVERIFY2(english.isEmpty(), qPrintable(QStringLiteral("English in the Chinese window:\n")
                                           + english.keys().join(QLatin1Char('\n'))));

    // And back: the same walk in English finds the source texts again.
    manager.setLanguage(0);
    QTRY_COMPARE(MainPanel::instance()->menuBar()->button(0)->accessibleName(), QStringLiteral("File"));
    QMap<QString, QString> latin;
    visibleTexts(MainPanel::instance()->mainWindow, latin);
    QVERIFY(!latin.isEmpty());
}

void TestLook::baseFontRendersChinese()
{
    // The design font is a Windows font; elsewhere a substitute must still
    // carry Chinese glyphs, or the Chinese texts show as empty boxes.
    SysManager manager(qApp);
    const QFont font = SysManager::baseFont();
    QCOMPARE(font.pixelSize(), 14);
    const QString family = QStringLiteral("微软雅黑");
    QCOMPARE(font.family(), family);
    const QString resolved = QFontInfo(font).family();
    // Qt keeps substitute names in lower case.
    QVERIFY2(resolved == family || QFont::substitutes(family).contains(resolved, Qt::CaseInsensitive),
             qPrintable(resolved));
    const QFontMetrics metrics(font);
    for (QChar c : QStringLiteral("文件配置储存"))
        QVERIFY2(metrics.inFont(c), qPrintable(resolved));
}

QTEST_MAIN(TestLook)
#include "tst_look.moc"
