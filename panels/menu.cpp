/*
 * Builds a frameless popup list of crossover filter types or slopes, chosen by its kind at
 * construction, and writes the picked row through the current ChoiceWriter. The entries come from
 * entryNames and are kept in items, so later size, font and language changes can reach each one.
 * applySizes sets the scaled font and fixed size, and fitRows then shortens rows so every entry
 * fits without scroll bars. A click, or Enter on the row under the mouse, goes through
 * doItemClicked, which writes the value, hides the list and copies the entry's text onto the
 * target button; Escape or losing focus hides it with no choice.
 */
#include "panels/menu.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <algorithm>

#include "widgets/look.h"
#include "unitdata/dspconfig.h"
#include "panels/choicewriter.h"

namespace {
// Row order is the encoding: the row index, not the text, decides which Q is written.
const char *const kPopupTypeNames[] = {
    QT_TRANSLATE_NOOP("Menu", "BUTTER_W"),
    QT_TRANSLATE_NOOP("Menu", "BESSEL"),
    QT_TRANSLATE_NOOP("Menu", "LINKWITZ"),
};
// A slope pick writes its row index as the band's enable value, 0 for OFF up to 8 for the last
// entry, so this order matters too.
const char *const kPopupSlopeNames[] = {
    QT_TRANSLATE_NOOP("Menu", "OFF"),  QT_TRANSLATE_NOOP("Menu", "6dB"),  QT_TRANSLATE_NOOP("Menu", "12dB"),
    QT_TRANSLATE_NOOP("Menu", "18dB"), QT_TRANSLATE_NOOP("Menu", "24dB"), QT_TRANSLATE_NOOP("Menu", "30dB"),
    QT_TRANSLATE_NOOP("Menu", "36dB"), QT_TRANSLATE_NOOP("Menu", "42dB"), QT_TRANSLATE_NOOP("Menu", "48dB"),
};
constexpr int kPopupHighPassBand = DspLayout::kBandHighPass;
constexpr int kPopupLowPassBand = DspLayout::kBandLowPass;
// A crossover's filter type rides in its Q: base Q plus a step per type, in
// the unit's single precision.
constexpr float kTypeBaseQ = float(DspLayout::kCrossoverBaseQ);
constexpr float kTypeQStep = float(DspLayout::kCrossoverTypeStep);
constexpr int kPopupFontPixels = 12;
}

Menu::Menu(int kind, QAbstractButton *targetButton, QWidget *parent)
    : QListWidget(parent)
    , kind(kind)
    , targetButton(targetButton)
{
    // Each item is added to the widget and also kept in items, which the sizing and retranslation
    // steps walk by row.
    for (const QString &name : entryNames()) {
        auto *item = new QListWidgetItem(name);
        addItem(item);
        items.append(item);
    }
    connect(this, &QListWidget::itemClicked, this, &Menu::doItemClicked);
    // Like a menu, the entry under the mouse is the one the keys move from
    // and Enter picks: one highlight for both.
    setMouseTracking(true);
    connect(this, &QListWidget::itemEntered, this, [this](QListWidgetItem *item) { setCurrentItem(item); });
    applySizes();
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    // The list starts hidden; its owner shows it when needed.
    hide();
    // With both bars off, fitRows has to squeeze rows into the fixed height.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Its sizes are fixed, so a new window scale reaches it only this way.
    if (Look *manager = Look::instance())
        connect(manager, &Look::windowRatioChanged, this, &Menu::applySizes);
}

QStringList Menu::entryNames() const
{
    QStringList names;
    // Low- and high-pass kinds share one list; only the band they write differs. Any other kind
    // gets an empty list.
    if (kind == LowPassType || kind == HighPassType) {
        for (const char *name : kPopupTypeNames)
            names << tr(name);
    } else if (kind == LowPassSlope || kind == HighPassSlope) {
        for (const char *name : kPopupSlopeNames)
            names << tr(name);
    }
    return names;
}

void Menu::applySizes()
{
    QFont font = Look::baseFont();
    // The max keeps the pixel size at 1 or more even at tiny scales.
    font.setPixelSize(std::max(1, Look::scaledFont(kPopupFontPixels)));
    for (QListWidgetItem *item : std::as_const(items))
        item->setFont(font);
    setFont(font);
    if (kind == LowPassType || kind == HighPassType)
        setFixedSize(Look::scaledWidth(100), Look::scaledHeight(60));
    else
        setFixedSize(Look::scaledWidth(60), Look::scaledHeight(120));
    // fitRows comes last because it reads the new height and the new font's row height.
    fitRows();
}

void Menu::fitRows()
{
    // With the scroll bars off, every entry has to fit: rows taller than the
    // list allows are made shorter rather than cut off at the bottom.
    if (items.isEmpty())
        return;
    // Hints are cleared first so sizeHintForRow reports the natural height for the current font,
    // not a squeezed height from an earlier pass.
    for (QListWidgetItem *item : std::as_const(items))
        item->setSizeHint(QSize());
    // Example: height 120 with a 1-pixel frame leaves 118; nine rows of natural height 16 need
    // 144, so each becomes 118 / 9 = 13 pixels.
    const int available = height() - 2 * frameWidth();
    const int natural = sizeHintForRow(0);
    if (natural <= 0 || natural * items.size() <= available)
        return;
    // Integer division may leave a few spare pixels at the bottom; the max keeps every row at
    // least 1 pixel high.
    const int row = std::max(1, int(available / items.size()));
    for (QListWidgetItem *item : std::as_const(items))
        item->setSizeHint(QSize(natural > 0 ? sizeHintForColumn(0) : 0, row));
}

void Menu::resizeEvent(QResizeEvent *event)
{
    QListWidget::resizeEvent(event);
    // Any resize reapplies the scaled sizes and refits the rows to the height that results.
    applySizes();
}

void Menu::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        const QStringList names = entryNames();
        // Only the texts of existing items change; the bound on both sizes keeps the loop inside
        // the shorter list.
        for (int i = 0; i < items.size() && i < names.size(); ++i)
            items.at(i)->setText(names.at(i));
    }
    QListWidget::changeEvent(event);
    // A style sheet can change the frame and the row padding.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
        fitRows();
}

void Menu::showEvent(QShowEvent *event)
{
    QListWidget::showEvent(event);
    if (isWindow())
        activateWindow();
    // Focus is taken on show so keys work at once and so a later focus loss closes the list; a
    // top-level list is activated first.
    setFocus(Qt::PopupFocusReason);
}

void Menu::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The current item is the row under the pointer, kept so by mouse tracking; with no
        // current item Enter does nothing.
        if (QListWidgetItem *item = currentItem())
            doItemClicked(item);
        return;
    case Qt::Key_Escape:
        hide();
        return;
    default:
        QListWidget::keyPressEvent(event);
    }
}

void Menu::focusOutEvent(QFocusEvent *event)
{
    QListWidget::focusOutEvent(event);
    // Any focus loss, such as a click elsewhere, closes the list without writing.
    hide();
}

void Menu::doItemClicked(QListWidgetItem *item)
{
    // A null item falls back to the current row; -1 means no row, so nothing is written and the
    // list stays open.
    const int r = item ? row(item) : currentRow();
    if (r < 0)
        return;
    ChoiceWriter *writer = ChoiceWriter::current();
    // Row 0 gives the base Q itself and row 2 gives two steps above it. The value is computed for
    // every kind but only the type cases write it.
    const float q = float(r) * kTypeQStep + kTypeBaseQ;
    switch (kind) {
    case LowPassType:
        writer->setBandQ(kPopupLowPassBand, double(q));
        break;
    case HighPassType:
        writer->setBandQ(kPopupHighPassBand, double(q));
        break;
    case LowPassSlope:
        // Slope kinds write the row index itself.
        writer->setBandEnable(kPopupLowPassBand, r);
        break;
    case HighPassSlope:
        writer->setBandEnable(kPopupHighPassBand, r);
        break;
    default:
        break;
    }
    hide();
    // targetButton is a QPointer, so a deleted button is skipped; only a real item changes the
    // button's text.
    if (targetButton && item)
        targetButton->setText(item->text());
}
