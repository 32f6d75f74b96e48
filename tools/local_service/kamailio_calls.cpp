#include "kamailio_calls.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "local_service.h"

namespace local_service {

namespace {

// A record holds at most what one SIP message carries (Kamailio takes up to
// 64 KiB): a caller id of tens of thousands of digits still makes one.
constexpr qint64 kMaxAccLine = 256 * 1024;
// The longest caller id a row keeps: a longer one is cut, not dropped, so
// the history still lists the call.
constexpr qsizetype kMaxAccCaller = 2048;

// A caller id as a row keeps it: any text without control characters (a
// carrier's ";npdi;rn=..." and RFC 4475's long user parts included), cut
// to its bound.
bool accCaller(const QString& text, std::string* out) {
    if (text.isEmpty()) return false;
    const QString kept = text.left(kMaxAccCaller);
    for (const QChar c : kept)
        if (c.category() == QChar::Other_Control) return false;
    *out = kept.toStdString();
    return true;
}

struct AccRecord {
    QString method;
    std::string callId;
    int code = 0;
    qint64 time = 0;
    std::string caller;
    std::string called;
};

bool parseAccLine(const QByteArray& line, AccRecord* out) {
    const QList<QByteArray> f = line.split('|');
    if (f.size() != 9) return false;
    static const QRegularExpression kAccUser(QStringLiteral("^[A-Za-z0-9_.+*#-]{1,64}$"));
    bool codeOk = false;
    bool timeOk = false;
    out->method = QString::fromLatin1(f[0]);
    out->callId = f[3].toStdString();
    out->code = f[4].toInt(&codeOk);
    out->time = f[6].toLongLong(&timeOk);
    const QString caller = QString::fromUtf8(f[7]);
    const QString called = QString::fromUtf8(f[8]);
    if (!codeOk || !timeOk || out->callId.empty() || out->callId.size() > 256) return false;
    // The called party is an extension of the demo's accounts.
    if (!kAccUser.match(called).hasMatch() || !accCaller(caller, &out->caller)) return false;
    out->called = called.toStdString();
    return true;
}

std::string accDisposition(int code) {
    if (code >= 200 && code < 300) return "ANSWERED";
    if (code == 486 || code == 600) return "BUSY";
    if (code == 408 || code == 480 || code == 487) return "NO ANSWER";
    return "FAILED";
}

// The accounts with an extension, as (user, account).
std::vector<std::pair<const DemoUser*, const DemoAccount*>> accountsOf(const DemoData& data,
                                                                       const std::string& extension) {
    std::vector<std::pair<const DemoUser*, const DemoAccount*>> out;
    for (const DemoUser& user : data.users)
        for (const DemoAccount& account : user.accounts)
            if (account.extensionNumber == extension) out.emplace_back(&user, &account);
    return out;
}

void learnInvite(LocalService& service, const AccRecord& r) {
    LearnedCalls& learned = service.state().learnedCalls;
    const std::string disposition = accDisposition(r.code);
    const std::string calldate =
        QDateTime::fromSecsSinceEpoch(r.time).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
    const bool answered = disposition == "ANSWERED";
    const auto addRow = [&](qint64 project, const std::string& employee, const char* type) {
        DemoCall call;
        call.unixTime = r.time;
        call.row = Json{
            {"employee_number", employee}, {"client_id", ""},     {"caller", r.caller}, {"dst", r.called},
            {"disposition", disposition},  {"billsec", 0},        {"call_type", type},  {"client_name", ""},
            {"vxmr_contact_id", 0},        {"calldate", calldate}};
        std::vector<DemoCall>& rows = learned.calls[project];
        rows.push_back(std::move(call));
        if (answered) {
            LearnedCalls::Answered& a = learned.answered[r.callId];
            a.answeredAt = r.time;
            a.rows.emplace_back(project, rows.size() - 1);
        }
    };
    for (const auto& [user, account] : accountsOf(service.data(), r.caller))
        addRow(account->projectId, r.caller, "out");
    for (const auto& [user, account] : accountsOf(service.data(), r.called)) {
        addRow(account->projectId, r.called, "in");
        if (answered) continue;
        DemoCall missed;
        missed.unixTime = r.time;
        // The members in the order of the service's own missed calls.
        missed.row = Json{{"userId", user->userId},     {"client_id", ""},   {"calldate", calldate},
                          {"client", r.caller},         {"dst", r.called},   {"call_type", "in"},
                          {"disposition", disposition}, {"client_name", ""}, {"vxmr_contact_id", ""},
                          {"scheme_name", ""}};
        learned.missed[account->projectId].push_back(std::move(missed));
    }
}

void learnBye(LocalService& service, const AccRecord& r) {
    LearnedCalls& learned = service.state().learnedCalls;
    const auto it = learned.answered.find(r.callId);
    if (it == learned.answered.end()) return;
    const qint64 talk = std::max<qint64>(0, r.time - it->second.answeredAt);
    for (const auto& [project, index] : it->second.rows) {
        std::vector<DemoCall>& rows = learned.calls[project];
        if (index < rows.size()) rows[index].row["billsec"] = talk;
    }
    learned.answered.erase(it);
}

}  // namespace

void learnKamailioCalls(LocalService& service) {
    if (service.kamailioAccDir().isEmpty()) return;
    LearnedCalls& learned = service.state().learnedCalls;
    const QDir dir(service.kamailioAccDir());
    const QStringList files = dir.entryList({QStringLiteral("acc_*.log")}, QDir::Files, QDir::Name);
    for (const QString& name : files) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) continue;
        qint64& offset = learned.offsets[name];
        if (file.size() < offset) offset = 0;  // a new file under the old name
        if (!file.seek(offset)) continue;
        while (!file.atEnd()) {
            const QByteArray line = file.readLine(kMaxAccLine);
            // A line still being written is read again next time.
            if (!line.endsWith('\n')) {
                if (line.size() < kMaxAccLine - 1) break;
                offset = file.pos();  // too long: not a record, skipped with its rest
                continue;
            }
            offset = file.pos();
            AccRecord record;
            if (!parseAccLine(line.chopped(1), &record)) continue;
            if (record.method == QLatin1String("INVITE"))
                learnInvite(service, record);
            else if (record.method == QLatin1String("BYE"))
                learnBye(service, record);
        }
    }
}

}  // namespace local_service
