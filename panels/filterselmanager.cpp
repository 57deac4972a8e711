/*
 * Holds one shared selected slot and signals every call to select.
 */
#include "panels/filterselmanager.h"

FilterSelManager *FilterSelManager::instance()
{
    static FilterSelManager tracker;
    return &tracker;
}

void FilterSelManager::select(int slot)
{
    selected = slot;
    emit selectIdChanged(slot);
}
