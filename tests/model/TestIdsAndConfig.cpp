#include "Columns.h"
#include "Config.h"
#include "IDs.h"

using namespace teskal::test;

class TestIdsAndConfig : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void identifiersAreUniform() {
        constexpr int count = 5'000;
        const QString alphabet = u"abcdefghijklmnopqrstuvwxyz0123456789"_qs;
        QList<int> seen(alphabet.size());
        QSet<QString> ids;
        for (int i = 0; i < count; ++i) {
            const QString id = IDs::make();
            QCOMPARE(id.size(), 12);
            ids.insert(id);
            for (const QChar c : id)
                ++seen[alphabet.indexOf(c)]; // ends the test outside of the alphabet
        }
        QCOMPARE(ids.size(), count);
        constexpr double expected = count * 12 / 36.0;
        double chiSquare = 0;
        for (const int found : seen)
            chiSquare += (found - expected) * (found - expected) / expected;
        // 35 degrees of freedom: above 100 once in ten million runs. Without rejecting bytes it would be 180.
        QVERIFY2(chiSquare < 100, qPrintable(QString::number(chiSquare)));
    }

    void isSyncable_data() {
        const auto row = columns<QString, bool>("id", "syncable");
        for (const QString& good : {u"abcd"_qs, QString(64, u'z'), u"aZ09-_"_qs, IDs::make()})
            row(qPrintable(good), good, true);
        for (const QString& bad :
             {QString(), u"abc"_qs, QString(65, u'z'), u"abcé"_qs, u"ab cd"_qs, u"a/../b"_qs, u"ab%2e"_qs,
              u"abc٣"_qs, u"abcａ"_qs, u"abcd\0"_qs, u"@[`{/:"_qs})
            row(qPrintable(bad), bad, false);
    }
    void isSyncable() {
        FETCH(QString, id, bool, syncable);
        QCOMPARE(IDs::isSyncable(id), syncable);
    }

    void localService_data() {
        // baseURL: null when it is refused
        const auto row = columns<QString, QString>("origin", "baseURL");
        for (const char* good : {"http://127.0.0.1:8080", "http://localhost:1", "http://[::1]:65535"})
            row(good, good, good);
        row("a path of nothing", "http://127.0.0.1:8080/", "http://127.0.0.1:8080");
        row("capitals", "HTTP://LocalHost", "http://localhost");
        row("nobody", "http://@127.0.0.1", "http://127.0.0.1");
        const QString hostile =
            u"https://127.0.0.1:8080 ftp://127.0.0.1 file:///etc 127.0.0.1:8080 //127.0.0.1 http:// "
            "http://:8080 http://example.org http://0.0.0.0 http://10.0.0.1 http://127.0.0.1.example.org "
            "http://localhost.example.org http://localhost. http://127.0.0.1@example.org "
            "http://user:secret@127.0.0.1 http://user@localhost http://127.0.0.1:80@example.org "
            "http://127.0.0.1\\@example.org http://example.org#@127.0.0.1 http://example.org/127.0.0.1 "
            "http://example.org?127.0.0.1 http://127.0.0.1/api http://127.0.0.1// http://127.0.0.1?x "
            "http://127.0.0.1#x http://127.0.0.1:0 http://127.0.0.1:65536 http://127.0.0.1:-1 "
            "http://127.0.0.1:80x http://[::2] http://[::ffff:8.8.8.8] http://[::1 "
            "http://127.0.0.1%00.example.org javascript://127.0.0.1"_qs;
        for (const QString& origin : hostile.split(u' '))
            row(qPrintable(origin), origin);
        for (const char* origin : {"http://127.0.0.1 .example.org", "http://127.0.0.1\n", ""})
            row(origin, origin);
    }
    void localService() {
        FETCH(QString, origin, QString, baseURL);
        const std::optional<Config> config = Config::forLocalService(origin);
        QCOMPARE(config.has_value(), !baseURL.isNull());
        if (!config)
            return;
        QCOMPARE(config->baseURL.toString(), baseURL);
        QCOMPARE(config->issuer.toString(), baseURL + u"/functions/v1/oauth"_qs);
        QCOMPARE(config->authorizeURL.toString(), baseURL + u"/oauth/authorize"_qs);
        QVERIFY(!config->storageSuffix.isEmpty());
        QVERIFY(!config->storageSuffix.contains(QLatin1Char('/')) &&
                !config->storageSuffix.contains(QLatin1Char(':')));
    }

    void localServicesAreKeptApart() {
        QSet<QString> suffixes{Config::builtIn().storageSuffix};
        for (const QString& origin : {u"http://127.0.0.1:1"_qs, u"http://127.0.0.1:2"_qs,
                                      u"http://localhost:1"_qs, u"http://[::1]:1"_qs})
            suffixes.insert(Config::forLocalService(origin)->storageSuffix);
        QCOMPARE(suffixes.size(), 5);
    }
};

QTEST_GUILESS_MAIN(TestIdsAndConfig)
#include "TestIdsAndConfig.moc"
