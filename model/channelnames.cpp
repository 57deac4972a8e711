#include "model/channelnames.h"

#include <QCoreApplication>
#include <QScopedPointer>
#include <QSettings>

#include "model/speakertypes.h"

namespace {
QString key(quint32 modelId, int ch)
{
    const QString model = QStringLiteral("%1").arg(modelId, 8, 16, QLatin1Char('0')).toUpper();
    return QStringLiteral("ChannelNames/%1/%2").arg(model).arg(ch + 1);
}

// The store ConfigManger keeps the language in. dsplink has no ConfigManger,
// and the window may change names while it runs, so each use opens it anew.
QSettings *openStore()
{
    return new QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("corvinta"),
                         QStringLiteral("ixel"));
}
}

QString ChannelNames::stored(quint32 modelId, int ch)
{
    const QScopedPointer<QSettings> s(openStore());
    return s->value(key(modelId, ch)).toString();
}

void ChannelNames::store(quint32 modelId, int ch, const QString &name)
{
    QScopedPointer<QSettings> store(openStore());
    QSettings &s = *store;
    const QString kept = name.simplified().left(kMaxLength).trimmed();
    if (kept.isEmpty())
        s.remove(key(modelId, ch));
    else
        s.setValue(key(modelId, ch), kept);
    s.sync();
}

QString ChannelNames::defaultName(int speakerType)
{
    return QCoreApplication::translate("CHSettingWidget", SpeakerTypes::name(speakerType));
}
