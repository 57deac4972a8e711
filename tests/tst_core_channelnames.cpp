// Channel names: the speaker type's name until the user gives one, kept in
// the program's settings per unit model and found again by the next run.
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "link/dspdevice.h"
#include "model/channelnames.h"
#include "model/datamanager.h"
#include "unitdata/dspconfig.h"
#include "sim/virtualunit.h"
#include "support/unitfixture.h"

namespace {
constexpr quint32 kTwelveOutputs = VirtualUnit::kDefaultModelId;
constexpr quint32 kOtherModel = 0x6800AB01;
constexpr int kFlTw = 3;
constexpr int kFlMr = 5;
constexpr int kSub1 = 17;
}

class TestChannelNames : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void defaultIsTheSpeakerType();
    void givenNamesArePerModelAndOutliveTheRun();
    void namesAreTidiedAndBlankGivesTheDefaultBack_data();
    void namesAreTidiedAndBlankGivesTheDefaultBack();

private:
    // A run of the program: a fresh model on a unit of the given model id.
    std::unique_ptr<UnitFixture> start(quint32 modelId);

    QScopedPointer<QTemporaryDir> m_store;
};

void TestChannelNames::init()
{
    m_store.reset(new QTemporaryDir);
    QVERIFY(m_store->isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_store->path());
}

void TestChannelNames::cleanup()
{
    m_store.reset();
}

std::unique_ptr<UnitFixture> TestChannelNames::start(quint32 modelId)
{
    auto fx = std::make_unique<UnitFixture>();
    DspConfig block = fx->session().config();
    block.setModelId(modelId);
    block.setSpeakerType(0, kFlTw);
    block.setSpeakerType(1, kSub1);
    if (!fx->load(block))
        return nullptr;
    return fx;
}

void TestChannelNames::defaultIsTheSpeakerType()
{
    const auto fx = start(kTwelveOutputs);
    QVERIFY(fx);
    DataManager &model = fx->model();
    QCOMPARE(model.channelName(0), QStringLiteral("FL TW"));
    QCOMPARE(model.channelName(1), QStringLiteral("SUB1"));
    QCOMPARE(model.channelName(2), QStringLiteral("NOTUSED"));
    QVERIFY(!model.hasOwnChannelName(0));
    // A new speaker type renames a channel that has no name of its own ...
    model.setSpeakerType(0, kFlMr);
    QCOMPARE(model.channelName(0), QStringLiteral("FL MR"));
    // ... but not one the user named.
    model.setChannelName(1, QStringLiteral("Sub box"));
    model.setSpeakerType(1, kFlTw);
    QCOMPARE(model.channelName(1), QStringLiteral("Sub box"));
}

void TestChannelNames::givenNamesArePerModelAndOutliveTheRun()
{
    {
        const auto fx = start(kTwelveOutputs);
        QVERIFY(fx);
        QSignalSpy changed(&fx->model(), &DataManager::channelNamesChanged);
        fx->model().setChannelName(2, QStringLiteral("Door left"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(fx->model().channelName(2), QStringLiteral("Door left"));
        // Nothing of it goes to the unit: its block has no room for names.
        QVERIFY(fx->sent().isEmpty());
    }
    // Kept where dsplink finds it too.
    QCOMPARE(QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("corvinta"),
                       QStringLiteral("ixel"))
                 .value(QStringLiteral("ChannelNames/8CEDAB01/3"))
                 .toString(),
             QStringLiteral("Door left"));
    {
        // The next run on the same model finds it ...
        const auto fx = start(kTwelveOutputs);
        QVERIFY(fx);
        QCOMPARE(fx->model().channelName(2), QStringLiteral("Door left"));
        QVERIFY(fx->model().hasOwnChannelName(2));
        QCOMPARE(fx->model().channelName(3), QStringLiteral("NOTUSED"));
    }
    {
        // ... a unit of another model does not, and its names are its own.
        const auto fx = start(kOtherModel);
        QVERIFY(fx);
        QCOMPARE(fx->model().channelName(2), QStringLiteral("NOTUSED"));
        fx->model().setChannelName(2, QStringLiteral("Rear fill"));
    }
    QCOMPARE(ChannelNames::stored(kTwelveOutputs, 2), QStringLiteral("Door left"));
    QCOMPARE(ChannelNames::stored(kOtherModel, 2), QStringLiteral("Rear fill"));
}

void TestChannelNames::namesAreTidiedAndBlankGivesTheDefaultBack_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("spaces") << QStringLiteral("  Door \t left ") << QStringLiteral("Door left");
    QTest::newRow("Chinese") << QString::fromUtf8("左门") << QString::fromUtf8("左门");
    QTest::newRow("too long") << QStringLiteral("A name far longer than a strip can show")
                              << QStringLiteral("A name far longer than a");
    QTest::newRow("blank") << QStringLiteral("   ") << QStringLiteral("FL TW");
    QTest::newRow("empty") << QString() << QStringLiteral("FL TW");
}

void TestChannelNames::namesAreTidiedAndBlankGivesTheDefaultBack()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    const auto fx = start(kTwelveOutputs);
    QVERIFY(fx);
    fx->model().setChannelName(0, QStringLiteral("Old name"));
    fx->model().setChannelName(0, typed);
    QCOMPARE(fx->model().channelName(0), shown);
    QCOMPARE(fx->model().hasOwnChannelName(0), shown != QStringLiteral("FL TW"));
    // Channels the unit does not have keep nothing.
    fx->model().setChannelName(12, QStringLiteral("ghost"));
    QVERIFY(ChannelNames::stored(kTwelveOutputs, 12).isEmpty());
}

QTEST_GUILESS_MAIN(TestChannelNames)
#include "tst_core_channelnames.moc"
