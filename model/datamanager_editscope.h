#pragma once

#include "model/datamanager.h"

// Announces one edit operation of the parameter model; only the outermost of
// nested ones counts, so an operation made of other edits is one step.
class DataManager::EditScope
{
public:
    EditScope(DataManager *model, EditKey key)
        : model(model)
    {
        if (model->editDepth++ == 0)
            emit model->editStarted(key);
    }
    ~EditScope()
    {
        if (--model->editDepth == 0)
            emit model->editFinished();
    }
    EditScope(const EditScope &) = delete;
    EditScope &operator=(const EditScope &) = delete;

private:
    DataManager *model;
};
