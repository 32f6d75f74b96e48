/*
 * Exercises the plain and the encrypted record store on real files: round trips, delayed writes,
 * repair at start, and failures of the key, the keyring or the disk. Records are set through a
 * store, and the tests then look past it, reading the file directly or opening a second store on
 * the same path as a restart would. A store has to be initialised before use. Changes are visible
 * in memory at once but reach the file later, so a test calls flush(), lets the event loop run or
 * destroys the store before it reads the file.
 */
#include "services/storage/data_protection.h"
#include "services/storage/encrypted_local_storage.h"
#include "services/storage/preference_store.h"
#include "services/storage/preferences_local_storage.h"
#include "services/storage/storage_checker.h"
#include "support/await.h"
#include "support/log_capture.h"
#include "support/small_file_system.h"
#include "support/test_main.h"
#include "support/whole_file_writes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using softdesk::DataProtection;
using softdesk::EncryptedLocalStorage;
using softdesk::Json;
using softdesk::LocalStorage;
using softdesk::PreferenceIoError;
using softdesk::PreferencesLocalStorage;
using softdesk::ProtectionUnavailable;
using softdesk::StorageChecker;
namespace test = softdesk::test;

namespace {

Json record(const char* text) { return Json::parse(text); }

// A file that cannot be opened gives the same empty result as an empty one, so tests that must
// tell them apart also check QFile::exists or that the content is not empty.
QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// QVERIFY returns from this helper only. The test is marked as failed, but its remaining lines
// still run.
void writeFile(const QString& path, const QByteArray& content) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

// Reads the file without any store, so it shows what was really written and not what a store holds
// in memory.
Json fileJson(const QString& path) { return Json::parse(readFile(path).toStdString()); }

// Only the permission bits are kept. A file that cannot be examined gives 0, which cannot be
// mistaken for the expected 0600.
unsigned mode(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    return st.st_mode & 0777;
}

// One encrypted store over a temp dir; the key file fallback, no keyring.
struct EncryptedFixture {
    // The folder is deleted together with the fixture. Stores are declared after it in the tests,
    // so they are destroyed first and can still write.
    QTemporaryDir dir;
    QString prefs() const { return dir.filePath("preferences.json"); }
    QString keyFile() const { return dir.filePath("storage.key"); }

    // Each call makes a new store and a new DataProtection over the same two files, so a second
    // call stands for a restart of the program. Passing another device id stands for files that
    // were moved to another device.
    std::unique_ptr<EncryptedLocalStorage> open(const QString& deviceId = "device-A") {
        auto storage = std::make_unique<EncryptedLocalStorage>(
            prefs(), std::make_shared<DataProtection>(keyFile(), false));
        // The reader is set before init(), because the device id decides there whether the stored
        // records are kept. The id is captured by value, as the reader outlives this call.
        storage->setDeviceIdReader([deviceId] { return std::optional<QString>(deviceId); });
        test::await(storage->init());
        return storage;
    }
};

}  // namespace

class LocalStorageTest : public QObject {
    Q_OBJECT
private slots:
    void plainRoundTrip() {
        QTemporaryDir dir;
        // The folder "sub" does not exist yet, so the store has to create it on the way to its
        // first write.
        const QString path = dir.filePath("sub/preferences.json");
        {
            PreferencesLocalStorage storage(path);
            test::await(storage.init());
            QVERIFY(!storage.get("settings"));
            // Not awaited: the in-memory copy changes at once.
            auto write = storage.set("settings", record(R"({"appWidth":400.0,"lang":"en"})"));
            QCOMPARE(storage.get("settings")->dump(), std::string(R"({"appWidth":400.0,"lang":"en"})"));
            test::await(std::move(write));
            // Neither change is awaited. Once the scope has ended, the removed record must not
            // come back in the store opened below.
            storage.set("_user", record(R"({"a":1})"));
            storage.remove("_user");
            QVERIFY(!storage.get("_user"));
        }
        // In the file a record is a string holding JSON text, not a nested object, hence the
        // conversion to std::string. The text also keeps 400.0 from turning into 400.
        QCOMPARE(fileJson(path)["settings"].get<std::string>(),
                 std::string(R"({"appWidth":400.0,"lang":"en"})"));
        QCOMPARE(mode(path), 0600u);
        PreferencesLocalStorage again(path);
        test::await(again.init());
        QCOMPARE(again.get("settings")->dump(), std::string(R"({"appWidth":400.0,"lang":"en"})"));
        QVERIFY(!again.get("_user"));
    }

    // The changes of one step (a sign-in stores five records) reach the file
    // in one write at the loop's next turn; flush() writes at once, and true
    // from it means the file holds everything.
    void writesOfOneStepGoTogether_data() {
        QTest::addColumn<bool>("encrypted");
        QTest::newRow("plain") << false;
        QTest::newRow("encrypted") << true;
    }
    void writesOfOneStepGoTogether() {
        QFETCH(bool, encrypted);
        EncryptedFixture f;
        // The store the user has, encrypted or plain, opened on the same file.
        const auto open = [&]() -> std::unique_ptr<LocalStorage> {
            if (encrypted) return f.open();
            auto plain = std::make_unique<PreferencesLocalStorage>(f.prefs());
            test::await(plain->init());
            return plain;
        };
        // The store is opened before the counting starts, so whatever opening it writes stays out
        // of the numbers below.
        std::unique_ptr<LocalStorage> storage = open();
        test::WholeFileWrites writes(f.dir.path());
        const QByteArray before = readFile(f.prefs());
        // Six changes in one step, two of them to the same record and one undoing another. Only
        // the end state may reach the file: language bg, user ann and no settingsChange.
        storage->set("settings", record(R"({"lang":"uk"})"));
        storage->set("settingsKnownCloudCopy", record(R"({"at":1})"));
        storage->set("settingsChange", record(R"({"mark":2})"));
        storage->set("settings", record(R"({"lang":"bg"})"));
        storage->set("_user", record(R"({"username":"ann"})"));
        storage->remove("settingsChange");
        // The event loop has not run since the first change, so nothing may have been written so
        // far.
        QCOMPARE(writes.seen(), 0);
        QCOMPARE(readFile(f.prefs()), before);
        // QTRY_COMPARE runs the event loop until the count fits. The extra 20 ms after it give a
        // wrong second write the time to show itself.
        QTRY_COMPARE(writes.seen(), 1);
        QTest::qWait(20);
        QCOMPARE(writes.seen(), 1);
        {
            PreferencesLocalStorage raw(f.prefs());
            test::await(raw.init());
            // The record names in an encrypted file are not readable, so looking them up through a
            // plain store makes sense only in the other case.
            if (!encrypted) {
                QCOMPARE(raw.get("settings")->value("lang", ""), std::string("bg"));
                QCOMPARE(raw.get("_user")->value("username", ""), std::string("ann"));
                QVERIFY(!raw.get("settingsChange"));
            }
        }
        storage->set("_user", record(R"({"username":"bob"})"));
        // No loop turn lies between the change and the count, so the second write must have
        // happened inside flush() itself.
        QVERIFY(storage->flush());
        QCOMPARE(writes.seen(), 2);
        // The first store is gone before the file is opened again, so the values below can come
        // only from the file.
        storage.reset();
        std::unique_ptr<LocalStorage> again = open();
        QCOMPARE(again->get("_user")->value("username", ""), std::string("bob"));
        QCOMPARE(again->get("settings")->value("lang", ""), std::string("bg"));
    }

    void plainRecordThatCannotBeReadIsAbsent() {
        QTemporaryDir dir;
        const QString path = dir.filePath("preferences.json");
        // The file itself is a valid map of strings. One record is broken JSON and the other is
        // valid JSON but a list instead of an object; both have to read as absent.
        writeFile(path, "{\"settings\":\"{broken\",\"_user\":\"[1,2]\"}");
        PreferencesLocalStorage storage(path);
        test::await(storage.init());
        test::LogCapture logs;
        QVERIFY(!storage.get("settings"));
        QVERIFY(!storage.get("_user"));
        // The capture starts after init(), so the two entries belong to the two reads: a damaged
        // record is reported, not silently skipped.
        QCOMPARE(logs.matching("PreferencesLocalStorage:get").size(), 2);
    }

    void encryptedRoundTrip() {
        EncryptedFixture f;
        {
            auto storage = f.open();
            QVERIFY(storage->isUnlocked());
            storage->set("_user", record(R"({"username":"annabel","password":"secret-pw"})"));
            QCOMPARE(storage->get("_user")->value("password", ""), std::string("secret-pw"));
            storage->set("settings", record(R"({"lang":"uk"})"));
            // This record is stored and removed again, so neither its name nor an entry for it may
            // remain in the file.
            storage->set("app_info", record(R"({"name":"Vexmoor Softdesk"})"));
            storage->remove("app_info");
            QVERIFY(!storage->get("app_info"));
        }
        // Only "ts", "st" and "tt" are plain names; no record text is readable.
        // (Markers of four letters or more: a shorter one turns up in the
        // cipher text by chance.)
        const QByteArray raw = readFile(f.prefs());
        for (const char* leak : {"_user", "settings", "app_info", "annabel", "secret-pw", "lang"}) {
            QVERIFY2(!raw.contains(leak), leak);
        }
        const Json j = Json::parse(raw.toStdString());
        // Three entries belong to the store itself, ts, st and tt, and two are the records _user
        // and settings.
        QCOMPARE(j.size(), std::size_t(5));
        for (const char* entry : {"ts", "st", "tt"})
            QVERIFY(j.contains(entry));
        QCOMPARE(mode(f.prefs()), 0600u);
        QCOMPARE(mode(f.keyFile()), 0600u);

        auto reopened = f.open();
        QCOMPARE(reopened->get("_user")->value("username", ""), std::string("annabel"));
        QCOMPARE(reopened->get("settings")->value("lang", ""), std::string("uk"));
    }

    // Storing an unchanged value twice has to give different cipher text, while the encrypted
    // entry name stays the same and still finds it. Each store is flushed, since the file would
    // otherwise still hold the earlier state when it is read.
    void freshNoncePerValue() {
        EncryptedFixture f;
        auto storage = f.open();
        const Json value = record(R"({"lang":"en"})");
        storage->set("settings", value);
        QVERIFY(storage->flush());
        // The name is worked out once and used for both reads, so the test also relies on it not
        // changing between writes.
        const QString name = storage->encryptedKeyName("settings");
        const std::string first = fileJson(f.prefs())[name.toStdString()].get<std::string>();
        storage->set("settings", value);
        QVERIFY(storage->flush());
        const std::string second = fileJson(f.prefs())[name.toStdString()].get<std::string>();
        QVERIFY(first != second);
        QCOMPARE(storage->get("settings")->dump(), value.dump());
    }

    // Each row damages one part of a valid store and says whether the next start drops the old
    // records. Damage to the store's own entries or a different device wipes them; unprotected
    // forms of ts and st do not.
    void repairRules_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("wiped");
        // clang-format off
        QTest::newRow("same device") << "none" << false;
        QTest::newRow("other device") << "device" << true;
        QTest::newRow("empty tt") << "emptyCheck" << true;
        QTest::newRow("no tt") << "noCheck" << true;
        QTest::newRow("tt changed") << "badCheck" << true;
        QTest::newRow("no ts") << "noKey" << true;
        QTest::newRow("st not decodable") << "badSalt" << true;
        QTest::newRow("plain ts and st") << "plainForms" << false;
        // clang-format on
    }
    void repairRules() {
        QFETCH(QString, damage);
        QFETCH(bool, wiped);
        EncryptedFixture f;
        // The temporary store is destroyed at the end of this statement, without a flush or a turn
        // of the event loop. The record still has to be in the file, so destruction must write
        // what is pending.
        f.open()->set("_user", record(R"({"username":"ann"})"));

        Json j = fileJson(f.prefs());
        if (damage == "emptyCheck") j["tt"] = "";
        if (damage == "noCheck") j.erase("tt");
        // This decodes as Base64 without trouble, so the row tests a check value with wrong
        // content rather than one that cannot be decoded.
        if (damage == "badCheck") j["tt"] = QByteArray(40, 'x').toBase64().toStdString();
        if (damage == "noKey") j.erase("ts");
        if (damage == "badSalt") j["st"] = "not-a-salt";
        if (damage == "plainForms") {
            // A store written without the key protection stays readable.
            DataProtection protection(f.keyFile(), false);
            // The key has to be loaded before unprotect() can open the two entries. Using the same
            // key file as the store gives the same key.
            test::await(protection.load());
            for (const char* entry : {"ts", "st"}) {
                // The protected form is Base64 around sealed bytes, so it is decoded first and
                // opened second. The result goes back into the file as plain text.
                const auto plain = protection.unprotect(
                    QByteArray::fromBase64(QByteArray::fromStdString(j[entry].get<std::string>())));
                QVERIFY(plain);
                j[entry] = plain->toStdString();
            }
            QCOMPARE(j["ts"].get<std::string>().size(), std::size_t(44));
            QCOMPARE(j["st"].get<std::string>().size(), std::size_t(32));
        }
        writeFile(f.prefs(), QByteArray::fromStdString(j.dump()));

        auto storage = f.open(damage == "device" ? "device-B" : "device-A");
        // The store is usable in every row: damage leads to a fresh, empty store, not to a locked
        // one.
        QVERIFY(storage->isUnlocked());
        QCOMPARE(!storage->get("_user"), wiped);
        const Json after = fileJson(f.prefs());
        // After a wipe only the new ts, st and tt are left, which makes 3 entries. Otherwise the
        // _user record is the fourth. The file is read without a flush, so init() must already
        // have written its repair.
        QCOMPARE(after.size(), wiped ? std::size_t(3) : std::size_t(4));
        // After a wipe the new check passes on the next start.
        if (wiped) QVERIFY(f.open(damage == "device" ? "device-B" : "device-A")->isUnlocked());
    }

    void damagedRecordReadsAbsent() {
        EncryptedFixture f;
        auto storage = f.open();
        storage->set("settings", record(R"({"lang":"en"})"));
        storage->set("_user", record(R"({"username":"ann"})"));
        QVERIFY(storage->flush());
        // The names are looked up through the store because the entries in the file carry
        // encrypted names.
        Json j = fileJson(f.prefs());
        // Swapping two values is detected: each value is bound to its entry.
        const std::string s = storage->encryptedKeyName("settings").toStdString();
        const std::string u = storage->encryptedKeyName("_user").toStdString();
        std::swap(j[s], j[u]);
        writeFile(f.prefs(), QByteArray::fromStdString(j.dump()));
        // The store still holds both good records in memory. Without reading the file again, the
        // checks below would not see the swapped values.
        test::await(storage->reload());
        test::LogCapture logs;
        QVERIFY(!storage->get("settings"));
        QVERIFY(!storage->get("_user"));
        QCOMPARE(logs.matching("EncryptedLocalStorage:get").size(), 2);
    }

    void transientKeyFailureLosesNothing() {
        EncryptedFixture f;
        f.open()->set("_user", record(R"({"username":"ann"})"));
        // The content and the key are kept, to prove later that the file was not touched and that
        // the old key still opens it.
        const QByteArray before = readFile(f.prefs());
        const QByteArray key = readFile(f.keyFile());

        // The key file cannot be read (here: a directory in its place).
        QFile::remove(f.keyFile());
        QVERIFY(QDir().mkdir(f.keyFile()));
        {
            test::LogCapture logs;
            auto storage = f.open();
            // Without the key the store is locked: old records read as absent, but new ones can be
            // set and read in memory for as long as it lives.
            QVERIFY(!storage->isUnlocked());
            QVERIFY(!storage->get("_user"));
            storage->set("settings", record(R"({"lang":"en"})"));
            QCOMPARE(storage->get("settings")->dump(), std::string(R"({"lang":"en"})"));
            // This flush must not replace the file, or records that are only temporarily
            // unreadable would be lost. The comparison after the scope checks that.
            storage->flush();
            QVERIFY(!logs.matching("EncryptedLocalStorage:init").isEmpty());
        }
        QCOMPARE(readFile(f.prefs()), before);

        // rmdir removes only an empty folder, so this also shows that nothing was created inside
        // it. With the old key back, the user is readable again.
        QVERIFY(QDir().rmdir(f.keyFile()));
        writeFile(f.keyFile(), key);
        QCOMPARE(f.open()->get("_user")->value("username", ""), std::string("ann"));
    }

    void keyringThatDoesNotAnswer() {
        // No session bus: the keyring cannot answer, the key file is used.
        const QByteArray saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/softdesk-test-bus");
        QTemporaryDir dir;
        const QString keyFile = dir.filePath("storage.key");
        QElapsedTimer timer;
        timer.start();
        {
            // The second argument allows the use of the keyring; the other tests pass false to
            // stay with the key file.
            DataProtection protection(keyFile, true);
            test::await(protection.load());
            QCOMPARE(protection.keyLocation(), QString("file"));
            QCOMPARE(mode(keyFile), 0600u);
            const QByteArray sealed = protection.protect("abc");
            // A second object opens what the first one sealed, so the key must have come from the
            // file and not from memory.
            DataProtection again(keyFile, true);
            test::await(again.load());
            QCOMPARE(again.unprotect(sealed), std::optional<QByteArray>("abc"));
        }
        // Waiting for a silent keyring has to end: the two loads together may not take 15 seconds.
        QVERIFY(timer.elapsed() < 15000);

        // A key kept in the keyring is never replaced because the keyring is
        // silent: the failure is reported and nothing is made anew.
        writeFile(keyFile, "keyring");
        DataProtection marked(keyFile, true);
        QVERIFY_THROWS_EXCEPTION(ProtectionUnavailable, test::await(marked.load()));
        QCOMPARE(readFile(keyFile), QByteArray("keyring"));
        qputenv("DBUS_SESSION_BUS_ADDRESS", saved);
    }

    // The kept column says whether the file still exists afterwards. Content of the wrong form is
    // removed, while an empty file is left in place.
    void storageChecker_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("kept");
        // clang-format off
        QTest::newRow("valid") << QByteArray(R"({"a":"b"})") << true;
        QTest::newRow("broken json") << QByteArray("{\"a\":") << false;
        QTest::newRow("not a map") << QByteArray("[1]") << false;
        // A valid map is not enough: the values have to be strings, because records are stored as
        // JSON text.
        QTest::newRow("value not text") << QByteArray(R"({"a":1})") << false;
        QTest::newRow("empty file") << QByteArray() << true;
        // clang-format on
    }
    void storageChecker() {
        QFETCH(QByteArray, content);
        QFETCH(bool, kept);
        QTemporaryDir dir;
        const QString path = dir.filePath("preferences.json");
        writeFile(path, content);
        // The result is true whether the file was kept or removed; either way the program can go
        // on.
        QVERIFY(test::await(StorageChecker::ensureInitialized(path)));
        QCOMPARE(QFile::exists(path), kept);
        if (kept) QCOMPARE(readFile(path), content);
        // A store has to open without an exception in both cases, on the kept file as well as on
        // no file.
        PreferencesLocalStorage storage(path);
        test::await(storage.init());
    }

    // Unreadable is not the same as damaged. A folder in place of the file cannot be read, so the
    // checker must throw and leave it there instead of deleting it like broken content.
    void storageCheckerPassesReadFailuresOn() {
        QTemporaryDir dir;
        const QString path = dir.filePath("preferences.json");
        QVERIFY(QDir().mkdir(path));
        QVERIFY_THROWS_EXCEPTION(PreferenceIoError, test::await(StorageChecker::ensureInitialized(path)));
        QVERIFY(QFileInfo(path).isDir());
    }

    void failedWriteStaysPendingAndIsFlushed() {
        QTemporaryDir dir;
        const QString blocked = dir.filePath("blocked");
        writeFile(blocked, "a file where the folder should be");
        const QString path = blocked + "/preferences.json";
        PreferencesLocalStorage storage(path);
        // Opening succeeds although the path leads through a plain file; the trouble appears only
        // when something is written.
        test::await(storage.init());
        test::LogCapture logs;
        storage.set("settings", record(R"({"lang":"bg"})"));
        // The write of the step fails at the loop's next turn, and says so.
        QTRY_COMPARE(logs.matching("the preference file could not be written").size(), 1);
        QCOMPARE(storage.get("settings")->value("lang", ""), std::string("bg"));

        // With the obstacle gone, flush() alone has to bring the record to the file. It is not set
        // again, so the failed write must have stayed pending.
        QVERIFY(QFile::remove(blocked));
        storage.flush();
        QCOMPARE(fileJson(path)["settings"].get<std::string>(), std::string(R"({"lang":"bg"})"));
    }

    // A full disk under either store: the write fails and says so, the file
    // keeps its old content whole (so the next start still has the user and
    // the settings), the new record is still read from memory, and once
    // there is room again it reaches the file.
    void fullDiskKeepsTheFileWhole_data() {
        QTest::addColumn<bool>("encrypted");
        QTest::newRow("plain") << false;
        QTest::newRow("encrypted") << true;
    }
    void fullDiskKeepsTheFileWhole() {
        QFETCH(bool, encrypted);
        // A file system of 64 KiB can be filled completely without touching the real disk.
        // Mounting it needs root, so the test is skipped elsewhere.
        test::SmallFileSystem disk(64 * 1024);
        if (!disk.isMounted()) QSKIP("a small file system of its own needs root");
        const QString prefs = disk.filePath("preferences.json");
        const auto open = [&]() -> std::unique_ptr<LocalStorage> {
            std::unique_ptr<LocalStorage> storage;
            if (encrypted) {
                // The reader is set while the pointer still has the encrypted type; after the move
                // the store is known only through its base type.
                auto e = std::make_unique<EncryptedLocalStorage>(
                    prefs, std::make_shared<DataProtection>(disk.filePath("storage.key"), false));
                e->setDeviceIdReader([] { return std::optional<QString>("device-A"); });
                storage = std::move(e);
            } else {
                storage = std::make_unique<PreferencesLocalStorage>(prefs);
            }
            test::await(storage->init());
            return storage;
        };
        auto storage = open();
        storage->set("_user", record(R"({"username":"annabel"})"));
        storage->set("settings", record(R"({"lang":"uk"})"));
        QVERIFY(storage->flush());
        // This is the state that has to survive. The check that it is not empty matters, since two
        // failed reads would also compare as equal.
        const QByteArray before = readFile(prefs);
        QVERIFY(!before.isEmpty());

        QVERIFY(disk.fill());
        // The new file needs pages of its own, which a full disk has not.
        const Json larger{{"lang", "bg"}, {"note", std::string(2000, 'n')}};
        test::LogCapture logs;
        storage->set("settings", larger);
        // The write of the step fails at the loop's next turn, and says so.
        QTRY_COMPARE(logs.matching("the preference file could not be written").size(), 1);
        // The record is still pending, so flush() tries again and has to return false rather than
        // claim that the file is up to date.
        QVERIFY(!storage->flush());
        QCOMPARE(readFile(prefs), before);
        QCOMPARE(storage->get("settings"), std::optional<Json>(larger));
        // No half-written extra file may stay behind. The list is sorted by name, so
        // preferences.json comes before storage.key.
        QCOMPARE(
            QDir(disk.path()).entryList(QDir::Files),
            QStringList({"preferences.json"}) + (encrypted ? QStringList{"storage.key"} : QStringList{}));
        {
            // A second store reads only the file, so it sees the old language while the first one
            // still holds the new record in memory.
            auto nextStart = open();
            QCOMPARE(nextStart->get("_user")->value("username", ""), std::string("annabel"));
            QCOMPARE(nextStart->get("settings")->value("lang", ""), std::string("uk"));
        }

        disk.release();
        // Nothing is set again after space is freed: the same pending record is written now, and a
        // newly opened store must read it.
        QVERIFY(storage->flush());
        QCOMPARE(open()->get("settings"), std::optional<Json>(larger));
        QCOMPARE(mode(prefs), 0600u);
    }

    // The key file made on a full disk: no empty key file is left behind
    // (it would lock the store at every later start); the next start with
    // room makes the key.
    void keyFileOnAFullDisk() {
        // With the disk full, even a short key file cannot be written, so load() has to fail and
        // also clean up after itself.
        test::SmallFileSystem disk(16 * 1024);
        if (!disk.isMounted()) QSKIP("a small file system of its own needs root");
        const QString keyFile = disk.filePath("storage.key");
        QVERIFY(disk.fill());
        DataProtection full(keyFile, false);
        QVERIFY_THROWS_EXCEPTION(ProtectionUnavailable, test::await(full.load()));
        QVERIFY(!QFile::exists(keyFile));
        disk.release();
        DataProtection later(keyFile, false);
        test::await(later.load());
        // The key is stored as Base64 text and has to decode to 32 bytes, so a shortened file
        // would be noticed.
        QCOMPARE(QByteArray::fromBase64(readFile(keyFile)).size(), 32);
    }
};

// The include below brings in the moc output that a Q_OBJECT class in a .cpp file needs, so it has
// to come after the class.
SOFTDESK_TEST_MAIN(LocalStorageTest)
#include "local_storage_test.moc"
