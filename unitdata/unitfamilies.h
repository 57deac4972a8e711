#pragma once

// The tables that turn a unit's model id into its family (and so its input
// and output counts), its display name, and whether this program serves it.

#include <QString>
#include <QtGlobal>

namespace UnitFamilies {

constexpr int kFamilyCount = 6;
constexpr int kNoFamily = -1;

// Family carried by the model id's top byte, kNoFamily for an unknown one.
int familyOfModel(quint32 modelId);
int familyInputCount(int family);    // 0 for an unknown family
int familyOutputCount(int family);   // 0 for an unknown family

// Display name of a model id; "VANTOR" for any id not in the table.
QString modelName(quint32 modelId);
// True only for the models this program edits, and for 0 (identity not yet read).
bool isServedModel(quint32 modelId);

} // namespace UnitFamilies
