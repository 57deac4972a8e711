#pragma once

#include <QDoubleSpinBox>

// The program's numeric edit. In the kilo form, values of 1000 and more are
// shown and typed short: 1500 as "1K5", 20000 as "20K". Page Up and Page Down
// step by one single step instead of ten.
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

    int index() const { return itemIndex; }

    bool isKiloFormat() const { return kiloFormat; }
    void setKiloFormat(bool on);
    // Sets the font on the box and on its line edit, which keeps its own.
    void setEditFont(const QFont &font);

    QValidator::State validate(QString &text, int &pos) const override;
    double valueFromText(const QString &text) const override;
    QString textFromValue(double value) const override;

    static constexpr QChar kiloMark = QLatin1Char('K');

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString withoutAffixes(const QString &text) const;

    bool kiloFormat = true;
    int itemIndex = -1;
};
