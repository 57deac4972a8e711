/*
 * Maps each LinkOutcome to a short English name; a value outside the enum gives an empty string.
 */
#include "link/linkoutcome.h"

QString linkOutcomeName(LinkOutcome outcome)
{
    switch (outcome) {
    case LinkOutcome::Completed: return QStringLiteral("completed");
    case LinkOutcome::TimedOut: return QStringLiteral("no answer");
    case LinkOutcome::BadReplies: return QStringLiteral("wrong answers");
    case LinkOutcome::NoDevice: return QStringLiteral("no unit");
    case LinkOutcome::Cancelled: return QStringLiteral("cancelled");
    }
    return QString();
}
