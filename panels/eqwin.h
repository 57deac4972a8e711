#pragma once

#include <QPixmap>
#include <QVector>
#include <QWidget>
#include <functional>
#include <memory>

#include "panels/eqaxismapper.h"
#include "panels/eqcurve.h"

class MeasurementOverlay;
class OutputChannel;
class QPainter;

// The response graph: for each output channel shown, the response of its 31
// EQ bands and its two crossover filters on a log axis from 20 Hz to 24 kHz
// and +15 ... -20 dB. The selected channel's active filters have handles:
// dragging one moves its frequency and gain, the wheel changes a band's Q or
// a crossover's slope. It paints only when something changed.
class eqwin : public QWidget
{
    Q_OBJECT
public:
    static constexpr double kQStepPerNotch = 0.1;
    static constexpr double kWheelQMin = 0.1;
    static constexpr double kWheelQMax = 126.0;
    static constexpr int kWheelSlopeMin = 1;   // "6dB"
    static constexpr int kWheelSlopeMax = 4;   // "24dB"

    explicit eqwin(QWidget *parent = nullptr);
    ~eqwin() override;

    const AxisMapper &axis() const { return mapper; }
    int curveCount() const { return curves.size(); }
    const ChannelCurve *curve(int channel) const;
    int currentChannel() const { return selectedIndex; }
    int dragIndex() const { return dragSlot; }
    bool isChnVisible(int channel) const;
    // Whether a channel's curve is drawn: selected, linked or switched on.
    bool isCurveDrawn(int channel) const;
    // The widget position of a handle of the current curve.
    QPoint handlePosition(int slot) const;
    int paintCount() const { return paints; }
    // Recomputes every filter of every curve now (what a resize costs).
    void recomputeAll();
    // What the current channel's slot holds, as the readout beside a dragged
    // handle and the handle's tooltip say it; empty for no such handle.
    QString readoutText(int slot) const;
    // The slot whose readout is drawn (the one being dragged), or -1.
    int readoutSlot() const { return dragSlot >= 0 && dragging ? dragSlot : -1; }
    // Measurements, targets, predictions and their sum drawn over the curves.
    MeasurementOverlay *measurementOverlay() const { return overlay; }

    // Drawn over the grid and under the curves, in widget coordinates (the
    // live analyser's spectrum); empty for none.
    using Underlay = std::function<void(QPainter &, const AxisMapper &)>;
    void setUnderlay(Underlay painter);
    // While the underlay changes by itself (the analyser runs), what is drawn
    // over it is kept as a picture, so that a new spectrum repaints the bars
    // and not every curve.
    void setUnderlayLive(bool live);
    // The underlay alone changed: repaints its area over the kept picture.
    void updateUnderlay();
    // Where the underlay draws, in widget coordinates.
    QRect underlayArea() const;

signals:
    void channelchanged(int channel);

public slots:
    void doChnSelected(int channel);
    void setChnVisable(int channel, bool on);
    void resizeContents();

private slots:
    void doSelectedChannelChanged(OutputChannel *channel);
    void doEqParamChanged();
    void doEqChannelChanged();
    void doAllEQReset();
    void syncDisplay();
    void doFilterSelChanged(int slot);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    ChannelCurve *currentCurve() const;
    void markStale(const QList<int> &channels);
    void markLinkedStale();
    int refreshCurve(ChannelCurve &c, bool force = false);
    void paintOthers(const QSize &size, qreal dpr);
    void dragTo(int slot, const QPoint &plotPoint);
    void wheelSteps(int steps);
    void drawBackground(QPainter &painter);
    void drawCurve(QPainter &painter, ChannelCurve &c);
    void drawReadout(QPainter &painter);
    void drawOver(QPainter &painter);
    void rebuildGeometry();
    void refreshDescription();

    AxisMapper mapper;
    ResponseColumns columns;
    QVector<ChannelCurve *> curves;
    QVector<bool> stale;
    int selectedIndex = 0;
    int dragSlot = -1;
    bool dragging = false;
    // The measurements changed since the accessible description was worded;
    // a drag step is under way (its changes are worded at the release).
    bool descriptionStale = false;
    bool inDragStep = false;
    bool selectionFromModel = false;
    int wheelRemainder = 0;
    int paints = 0;
    QPixmap background;
    Underlay underlay;
    // The drawn curves other than the current one, kept until one of them
    // changes, so that a drag repaints a single curve.
    QPixmap others;
    quint32 othersDrawn = 0;
    bool othersStale = true;
    MeasurementOverlay *overlay = nullptr;
    // Everything over the underlay while it is live, and whether it shows
    // what the graph holds now (a paint of the underlay's area alone keeps it).
    bool underlayLive = false;
    QPixmap over;
    bool overValid = false;
};
