#pragma once

#include <QDoubleSpinBox>
#include <optional>

// The program's numeric edit. Values are always shown exactly: a frequency in
// whole Hz below 10 kHz ("1988") and in kHz above ("12.5k"), since the old
// short kilo form ("1K9") hid the tens and units; with the kilo form on,
// "1K5", "2k5" or "2.5 kHz" are read when typed.
// A text wider than the box is drawn in a smaller font rather than cut. Page
// Up and Page Down step by one single step instead of ten.
//
// Typed text is read by TypedNumber when editing ends (Return or focus out),
// never cut while it is typed: a number beyond a limit becomes that limit, and
// text that is no number is dropped and the field shows its value again,
// without a value signal.
class DoubleSpinBox : public QDoubleSpinBox
{
    Q_OBJECT
public:
    // Kilo form on, no arrow buttons, one decimal; the value signal fires when
    // editing ends, not on each keystroke.
    explicit DoubleSpinBox(QWidget *parent = nullptr);
    // An edit that carries the index of what it edits (a channel): kilo form
    // off, arrows kept, one decimal, value signal when editing ends.
    DoubleSpinBox(int index, QWidget *parent = nullptr);

    // Page Up and Page Down step by this many single steps: the large step.
    static constexpr int kPageSteps = 10;

    int index() const { return itemIndex; }

    bool isKiloFormat() const { return kiloFormat; }
    void setKiloFormat(bool on);
    // Sets the font on the box and on its line edit, which keeps its own; the
    // line edit's may be smaller where the text would not fit at this size.
    void setEditFont(const QFont &font);
    // Smallest pixel size a text is shrunk to before it is cut after all.
    static constexpr int kSmallestFitPixels = 6;
    static constexpr int kFitMargin = 6;

    // The unit of the value when it is not the suffix (a delay's "ms"): typed
    // after a number it is accepted, and the tooltip names it. With
    // `kiloAllowed` the field also takes "2k5", "2.5k" and "2.5 kHz" although
    // it does not show the kilo form.
    void setTypedUnit(const QString &unit, bool kiloAllowed = false);
    QString typedUnit() const { return unitWord; }

    // The base class's setters, which also renew the tooltip.
    void setRange(double minimum, double maximum);
    void setMinimum(double minimum);
    void setMaximum(double maximum);
    void setDecimals(int decimals);
    void setSuffix(const QString &suffix);
    // "−40 … +6 dB": the field's range and unit, its tooltip.
    QString rangeTip() const;

    QValidator::State validate(QString &text, int &pos) const override;
    double valueFromText(const QString &text) const override;
    QString textFromValue(double value) const override;
    void fixup(QString &text) const override;

    static constexpr QChar kiloMark = QLatin1Char('K');

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitText();
    QString withoutAffixes(const QString &text) const;
    std::optional<double> readTyped(const QString &text) const;

    bool kiloFormat = true;
    bool kiloInput = false;
    QString unitWord;
    int itemIndex = -1;
    QFont wantedFont;
    bool hasWantedFont = false;
};
