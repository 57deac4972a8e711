/*
 * Sends each choice write either to a writer given to install() or to a function-local default
 * writer, whose methods pass the write to the DataManager singleton or log and drop it when there
 * is no model. current() checks the installed pointer on every call, so installing nullptr falls
 * back to the default.
 */
#include "panels/choicewriter.h"

#include <QtGlobal>

#include "model/datamanager.h"

namespace {
ChoiceWriter *g_installed = nullptr;
}

void ChoiceWriter::setSpeakerType(int channel, int type, int aux)
{
    if (DataManager *model = DataManager::instance())
        model->setSpeakerType(channel, type, aux);
    else
        qDebug("ChoiceWriter::setSpeakerType(): no parameter model, type %d of channel %d not written", type, channel);
}

void ChoiceWriter::setBandQ(int band, double q)
{
    if (DataManager *model = DataManager::instance())
        model->setBandQ(band, q);
    else
        qDebug("ChoiceWriter::setBandQ(): no parameter model, Q of band %d not written", band);
}

void ChoiceWriter::setBandEnable(int band, double value)
{
    if (DataManager *model = DataManager::instance())
        model->setBandEnable(band, value);
    else
        qDebug("ChoiceWriter::setBandEnable(): no parameter model, band %d not written", band);
}

ChoiceWriter *ChoiceWriter::current()
{
    // Created on the first call and lives to program exit; it is never replaced, only shadowed by
    // an installed writer.
    static ChoiceWriter toModel;
    return g_installed ? g_installed : &toModel;
}

void ChoiceWriter::install(ChoiceWriter *writer)
{
    g_installed = writer;
}
