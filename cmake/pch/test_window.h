// The test programs that build the window add the widgets they press and read.
#include "test_core.h"
#include "gui.h"
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>
