// libnice's STUN transaction ids come from the program's own random source:
// a thread that draws them (every call's ICE checks run on a thread of their
// own) leaves nothing behind, and the ids are random.

#include <QTest>

#include <stun/stunagent.h>

#include <malloc.h>

#include <array>
#include <set>
#include <thread>

namespace {

using Id = std::array<uint8_t, STUN_MESSAGE_TRANS_ID_LEN>;

// One Binding request as libnice's connectivity checks make it.
Id drawTransactionId() {
    static const uint16_t known[] = {0};
    StunAgent agent;
    stun_agent_init(&agent, known, STUN_COMPATIBILITY_RFC5389, StunAgentUsageFlags(0));
    StunMessage message;
    uint8_t buffer[512];
    Id id{};
    if (stun_agent_init_request(&agent, &message, buffer, sizeof buffer, STUN_BINDING))
        stun_message_id(&message, id.data());
    return id;
}

size_t heapInUse() { return mallinfo2().uordblks; }

}  // namespace

class StunRandomTest : public QObject {
    Q_OBJECT
private slots:
    void shortLivedThreadsLeaveNothing() {
        // Whatever the first use sets up once.
        std::thread([] { drawTransactionId(); }).join();
        constexpr int kThreads = 256;
        const size_t before = heapInUse();
        for (int i = 0; i < kThreads; ++i)
            std::thread([] { drawTransactionId(); }).join();
        const size_t grown = heapInUse() > before ? heapInUse() - before : 0;
        // gnutls 3.7's own generator keeps ~200 bytes for every thread that
        // asked it (over 50 KiB here).
        QVERIFY2(grown < 8 * 1024, qPrintable(QStringLiteral("the heap grew %1 bytes").arg(grown)));
    }

    void idsAreRandom() {
        std::set<Id> seen;
        for (int i = 0; i < 64; ++i) {
            const Id id = drawTransactionId();
            QVERIFY(id != Id{});
            seen.insert(id);
        }
        QCOMPARE(seen.size(), size_t(64));
    }
};

QTEST_GUILESS_MAIN(StunRandomTest)
#include "stun_random_test.moc"
