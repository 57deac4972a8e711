#include "cli/linksetup.h"

#include "link/dspdevice.h"

LinkSetup::LinkSetup(const Cli::Options &options, QObject *parent)
    : QObject(parent)
    , options(options)
{
}

LinkSetup::~LinkSetup() = default;

bool LinkSetup::start(QString *)
{
    return true;
}

void LinkSetup::attach(DSPDevice *s)
{
    session = s;
}

bool LinkSetup::finish(QString *)
{
    return true;
}

void LinkSetup::clearFailure()
{
    failed = false;
    unanswered.reset();
}

bool LinkSetup::busy() const
{
    return session && session->queuedWrites() > 0;
}
