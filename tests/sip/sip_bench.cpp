// Throughput of the message parser and writer, and the agent's processing
// per call setup (INVITE to confirmed and BYE, through an in-process
// loopback WebSocket peer). Run: sip_bench [--benchmark_filter=...]

#include "fake_sip_server.h"
#include "support/fake_media.h"
#include "support/recording_listener.h"

#include "sip/sip_message.h"
#include "sip/user_agent.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

using namespace softdesk::sip;
using namespace softdesk::sip::test;

namespace {

// Expects plain LF text: an existing CRLF would come out as CR CR LF. Pieces that already have
// CRLF are therefore appended after the call.
QByteArray crlf(QByteArray text) { return text.replace("\n", "\r\n"); }

const QByteArray kSdp = staticSdp(MediaDirection::SendRecv).toUtf8();

// The Call-ID also ends the top Via branch, so a new callId gives both a new call and a new
// transaction. Content-Length is taken from the bytes of kSdp, which is joined on unchanged so
// that the number stays right.
QByteArray inviteText(const QByteArray& callId) {
    return crlf(
               "INVITE sip:101@127.0.0.1:5071;transport=ws SIP/2.0\n"
               "Via: SIP/2.0/WSS 127.0.0.1:5071;branch=z9hG4bK8917.cebe89c535044f2bc697307175175f8b." +
               callId +
               "\n"
               "Via: SIP/2.0/UDP 127.0.0.1:5090;branch=z9hG4bK-2232-1-inv;rport=5090\n"
               "Record-Route: <sip:127.0.0.1:5071;transport=ws;r2=on;lr;ftag=2232SIPpTag001>\n"
               "Record-Route: <sip:127.0.0.1;r2=on;lr;ftag=2232SIPpTag001>\n"
               "From: \"Sipp Caller\" <sip:200@127.0.0.1:5090>;tag=2232SIPpTag001\n"
               "To: <sip:101@127.0.0.1:5060>\n"
               "Call-ID: " +
               callId +
               "\n"
               "CSeq: 1 INVITE\n"
               "Contact: <sip:200@127.0.0.1:5090>\n"
               "Max-Forwards: 69\n"
               "X-Uniqueid: 1700000000.1\n"
               "User-Agent: sipp\n"
               "Content-Type: application/sdp\n") +
           "Content-Length: " + QByteArray::number(kSdp.size()) + "\r\n\r\n" + kSdp;
}

void BM_Parse(benchmark::State& state) {
    // Built before the loop so that the timing covers parsing alone.
    const QByteArray text = inviteText("bench-call-id@127.0.0.1");
    for (auto _ : state) {
        auto m = SipMessage::parse(text);
        // Keeps the compiler from dropping a parse whose result is otherwise unused.
        benchmark::DoNotOptimize(m);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_Parse);

void BM_Write(benchmark::State& state) {
    const SipMessage m = *SipMessage::parse(inviteText("bench-call-id@127.0.0.1"));
    for (auto _ : state) {
        QByteArray wire = m.toBytes();
        benchmark::DoNotOptimize(wire);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Write);

void BM_ParseAndWrite(benchmark::State& state) {
    const QByteArray text = inviteText("bench-call-id@127.0.0.1");
    for (auto _ : state) {
        auto m = SipMessage::parse(text);
        QByteArray wire = m->toBytes();
        benchmark::DoNotOptimize(wire);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseAndWrite);

// Polls done() while running the event loop, and gives up with false after timeoutMs. The
// condition is tested first, so one that already holds costs no pass. processEvents() returns as
// soon as nothing is pending, so this is a busy loop that adds no sleep to the measured time.
template <typename F>
bool spin(F done, int timeoutMs = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// A connected agent and peer. Member order matters: ua comes last, so it is built after media and
// destroyed before the media factory and listener it was given.
struct Rig {
    Rig() {
        // Must come before url(), since the system picks the port when listening starts.
        server.listen();
        UaSettings s;
        s.webSocketUrl = server.url();
        s.sipUri = QStringLiteral("sip:101@127.0.0.1:5071");
        s.contactUri = s.sipUri + QStringLiteral(";transport=ws");
        s.registerOnStart = false;
        ua.setListener(&listener);
        ua.start(s);
        // Both ends must report the connection. If the peer had no client yet, the first send()
        // would be dropped and the benchmark would wait for nothing.
        spin([&] { return server.connected() && ua.isConnected(); });
    }
    FakeSipServer server;
    FakeMediaFactory media;
    RecordingListener listener;
    UserAgent ua{media};
};

// Incoming: INVITE -> 100/180, answer -> 200, ACK -> confirmed, BYE -> 200.
void BM_IncomingCallSetup(benchmark::State& state) {
    // Created outside the loop, so connecting is not part of the call time.
    Rig rig;
    int n = 0;
    for (auto _ : state) {
        // Gives in-1, in-2 and so on. A repeated id would look like the same call again, not a new
        // one.
        const QByteArray callId = "in-" + QByteArray::number(++n);
        rig.listener.calls.clear();
        // The list must start empty: a 200 kept from an earlier iteration would end the
        // countResponses(200) wait below at once.
        rig.server.received.clear();
        QElapsedTimer step;
        // Not restarted between steps, so the printed microseconds all count from the sending of
        // the INVITE.
        step.start();
        rig.server.send(inviteText(callId));
        spin([&] { return rig.listener.count(CallStateKind::Progress) == 1; });
        if (qEnvironmentVariableIsSet("SIP_BENCH_STEPS"))
            qDebug() << "progress" << step.nsecsElapsed() / 1000;
        Call* call = rig.listener.lastCall();
        call->answer(rig.ua.callOptions());
        spin([&] { return rig.server.countResponses(200) >= 1; });
        if (qEnvironmentVariableIsSet("SIP_BENCH_STEPS")) qDebug() << "200" << step.nsecsElapsed() / 1000;
        // The agent picks this tag, and the ACK and BYE must repeat it in To, or they would not
        // belong to its dialog.
        const QByteArray tag = call->localTag().toUtf8();
        // The ACK for a 200 has a branch of its own but repeats the INVITE's CSeq number 1. The
        // BYE below is a new request in the dialog and moves on to 2.
        rig.server.send(
            crlf("ACK sip:101@127.0.0.1:5071;transport=ws SIP/2.0\n"
                 "Via: SIP/2.0/WSS 127.0.0.1:5071;branch=z9hG4bKack" +
                 callId +
                 "\n"
                 "From: <sip:200@127.0.0.1:5090>;tag=2232SIPpTag001\nTo: <sip:101@127.0.0.1>;tag=" +
                 tag + "\nCall-ID: " + callId + "\nCSeq: 1 ACK\nMax-Forwards: 70\nContent-Length: 0\n\n"));
        spin([&] { return rig.listener.count(CallStateKind::Confirmed) == 1; });
        if (qEnvironmentVariableIsSet("SIP_BENCH_STEPS"))
            qDebug() << "confirmed" << step.nsecsElapsed() / 1000;
        rig.server.send(
            crlf("BYE sip:101@127.0.0.1:5071;transport=ws SIP/2.0\n"
                 "Via: SIP/2.0/WSS 127.0.0.1:5071;branch=z9hG4bKbye" +
                 callId +
                 "\n"
                 "From: <sip:200@127.0.0.1:5090>;tag=2232SIPpTag001\nTo: <sip:101@127.0.0.1>;tag=" +
                 tag + "\nCall-ID: " + callId + "\nCSeq: 2 BYE\nMax-Forwards: 70\nContent-Length: 0\n\n"));
        spin([&] { return rig.listener.count(CallStateKind::Ended) == 1; });
    }
    state.SetItemsProcessed(state.iterations());
}
// Wall time is used because the loop is paced by the loopback exchange, which CPU time alone would
// not show fully.
BENCHMARK(BM_IncomingCallSetup)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Outgoing: call -> INVITE, 180, 200 -> ACK (confirmed), hangup -> BYE -> 200.
void BM_OutgoingCallSetup(benchmark::State& state) {
    Rig rig;
    for (auto _ : state) {
        rig.listener.calls.clear();
        rig.server.received.clear();
        Call* call = rig.ua.call(QStringLiteral("102"), rig.ua.callOptions());
        spin([&] { return rig.server.countRequests("INVITE") == 1; });
        // The spin() above has already seen the INVITE, so this returns the stored message without
        // waiting.
        const SipMessage invite = *rig.server.waitRequest("INVITE", 1, 1000);
        rig.server.respond(invite, 180);
        SipMessage ok = rig.server.response(invite, 200);
        // In SIP the Contact of the 200 becomes the address for the agent's ACK and BYE. 180 and
        // 200 carry the same To tag, so they describe one dialog.
        ok.addHeader("Contact", "<sip:102@127.0.0.1:5090>");
        ok.setBody(kSdp, "application/sdp");
        rig.server.send(ok);
        spin([&] { return rig.listener.count(CallStateKind::Confirmed) == 1; });
        call->hangup();
        spin([&] { return rig.server.countRequests("BYE") == 1; });
        // Answers the BYE so that the agent's transaction can end. The iteration does not wait for
        // the agent to process this reply.
        rig.server.respond(*rig.server.waitRequest("BYE", 1, 1000), 200);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OutgoingCallSetup)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // The sockets and spin() need an application object, so it must exist before the first
    // benchmark builds a Rig.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
