#pragma once

#include <QObject>

// Remembers which filter slot was edited last in the band panel, so that the
// response graph can outline that slot's handle.
class FilterSelManager : public QObject
{
    Q_OBJECT
public:
    // The one tracker of the program, created on first use.
    static FilterSelManager *instance();

    int selectedId() const { return selected; }
    void select(int slot);

signals:
    void selectIdChanged(int slot);

private:
    FilterSelManager() = default;
    int selected = 0;
};
