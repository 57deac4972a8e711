#pragma once

#include <QLabel>

class OutputChannel;

// The title over the EQ and crossover panel: which channel its controls edit
// ("CH10 · RR TW"), so that a channel picked on the car or on the graph is
// never edited by mistake for another.
class EqTitle : public QLabel
{
    Q_OBJECT
public:
    explicit EqTitle(QWidget *parent = nullptr);

    // The one place the title is built: the channel (0-based) and what the
    // user sees it as, its speaker type's name or a name given to it.
    static QString titleText(int channel, const QString &name);
    // The translated name of the channel's speaker type.
    static QString speakerTypeName(int channel);

    void resizeContents();

public slots:
    void syncDisplay();

protected:
    void changeEvent(QEvent *event) override;
};
