#pragma once

// The calls that pass through the demo's Kamailio, learned from the records
// its acc module appends (one file per Kamailio process, acc_*.log, lines of
// method|from_tag|to_tag|callid|sip_code|sip_reason|time|caller|called), so
// that the history lists the calls a newcomer has just made.

#include <QString>

#include <map>
#include <string>
#include <vector>

#include "http_exchange.h"

namespace local_service {

class LocalService;

// One row as the service keeps it: its time and the server's columns.
struct DemoCall {
    qint64 unixTime = 0;
    Json row;  // the server's columns, "calldate" filled in at load time
};

// What was learned so far (part of the service state: a reset forgets it,
// and the next read learns every record again).
struct LearnedCalls {
    std::map<QString, qint64> offsets;               // file -> bytes already read
    std::map<qint64, std::vector<DemoCall>> calls;   // project -> "calls/list" rows
    std::map<qint64, std::vector<DemoCall>> missed;  // project -> missed-call rows
    // An answered call's rows, for its talk time once its BYE is read.
    struct Answered {
        qint64 answeredAt = 0;
        std::vector<std::pair<qint64, std::size_t>> rows;  // (project, index in calls)
    };
    std::map<std::string, Answered> answered;  // SIP Call-ID -> its rows
};

// Reads what Kamailio appended since the last call: new calls become rows of
// the projects whose accounts have the caller's or the called extension.
void learnKamailioCalls(LocalService& service);

}  // namespace local_service
