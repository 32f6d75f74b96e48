/*
 * Reads and edits session descriptions as lists of text lines, with no parsed model and no state
 * between calls beyond constant tables and compiled expressions. An edit splits the text, finds
 * the m-sections as half-open index ranges, changes lines and joins them again with CRLF; several
 * edits hand back the input untouched when there is nothing to do. Ranges go stale once a line is
 * inserted or removed, so loops that do this work from the bottom up or find the range again.
 * forWebrtcbin chains the edits a remote description needs, in an order that matters, while
 * unusableOffer only inspects.
 */
#include "media/sdp_text.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace softdesk::media::sdp {
namespace {

// Accepts both LF and CRLF input; joinLines is its counterpart and writes CRLF only, so a round
// trip normalises the line ends even when no line was edited.
QStringList splitLines(const QString& sdp) {
    // Split at LF and drop the CR of CRLF: a compiled expression here cost
    // more than the edits themselves.
    QStringList lines = sdp.split(QLatin1Char('\n'));
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    // The final line break leaves an empty last element. Without this, text inserted at the end of
    // the last section would land after a blank line, and joinLines would add one more break at
    // each pass.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The separator alone would leave the last line open, so one CRLF is added after it; this relies
// on splitLines having dropped the trailing empty lines.
QString joinLines(const QStringList& lines) {
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// [begin, end) of the first audio m-section; begin == -1 when there is none.
std::pair<int, int> audioSection(const QStringList& lines) {
    int begin = -1;
    for (int i = 0; i < lines.size(); ++i) {
        if (!lines[i].startsWith(QLatin1String("m="))) continue;
        // The next m-line of whatever kind closes the audio section, so a second audio section is
        // never looked at.
        if (begin >= 0) return {begin, i};
        // The trailing space makes the media word match as a whole, not as the start of a longer
        // one.
        if (lines[i].startsWith(QLatin1String("m=audio "))) begin = i;
    }
    // Reached when audio is the last section or there is none: the end is then the line count, and
    // only begin tells the two cases apart. Callers must test begin before they use the range.
    return {begin, int(lines.size())};
}

// The end of the session level. With no m-line this is the line count, so the whole text counts as
// session level.
int firstMediaLine(const QStringList& lines) {
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].startsWith(QLatin1String("m="))) return i;
    return int(lines.size());
}

// Compares the whole line, so a direction word with anything after it is not taken as a direction.
std::optional<MediaDirection> directionOfLine(const QString& line) {
    if (line == QLatin1String("a=sendrecv")) return MediaDirection::SendRecv;
    if (line == QLatin1String("a=sendonly")) return MediaDirection::SendOnly;
    if (line == QLatin1String("a=recvonly")) return MediaDirection::RecvOnly;
    if (line == QLatin1String("a=inactive")) return MediaDirection::Inactive;
    return std::nullopt;
}

}  // namespace

QString directionText(MediaDirection direction) {
    switch (direction) {
    case MediaDirection::SendRecv: return QStringLiteral("sendrecv");
    case MediaDirection::SendOnly: return QStringLiteral("sendonly");
    case MediaDirection::RecvOnly: return QStringLiteral("recvonly");
    case MediaDirection::Inactive: return QStringLiteral("inactive");
    }
    // Follows the switch for a value outside the enumerators; sendrecv is also what SDP assumes
    // when no direction is written.
    return QStringLiteral("sendrecv");
}

// The search has two stages because a section's own attribute overrides the session's: a
// session-level inactive with sendonly in the audio section gives SendOnly. Without an audio
// section only the session level is read.
MediaDirection direction(const QString& sdp) {
    const QStringList lines = splitLines(sdp);
    const auto [begin, end] = audioSection(lines);
    if (begin >= 0)
        for (int i = begin; i < end; ++i)
            if (auto d = directionOfLine(lines[i])) return *d;
    const int media = firstMediaLine(lines);
    for (int i = 0; i < media; ++i)
        if (auto d = directionOfLine(lines[i])) return *d;
    return MediaDirection::SendRecv;
}

// Direction lines are dropped at every level first, other m-sections included, so no older value
// can contradict the new one. The audio range is taken from the filtered list, since the removals
// shift the indexes. Without audio the result simply has no direction line.
QString withDirection(const QString& sdp, MediaDirection dir) {
    QStringList lines = splitLines(sdp);
    QStringList out;
    for (const QString& line : lines)
        if (!directionOfLine(line)) out << line;
    const auto [begin, end] = audioSection(out);
    if (begin < 0) return joinLines(out);
    out.insert(end, QStringLiteral("a=") + directionText(dir));
    return joinLines(out);
}

// Only the one-way directions swap; sendrecv and inactive read the same from both sides and pass
// through.
MediaDirection reversed(MediaDirection dir) {
    switch (dir) {
    case MediaDirection::SendOnly: return MediaDirection::RecvOnly;
    case MediaDirection::RecvOnly: return MediaDirection::SendOnly;
    default: return dir;
    }
}

bool hasAudio(const QString& sdp) { return audioSection(splitLines(sdp)).first >= 0; }

// An rtpmap line counts only if the m-line also lists its number, since a mapping for an unlisted
// format is not on offer. The first line that passes all tests wins. The channel count is ignored:
// "a=rtpmap:111 opus/48000/2" yields 111 for "opus" at 48000 if 111 is in the m-line.
std::optional<int> payloadType(const QString& sdp, const QString& encoding, int clockRate) {
    static const QRegularExpression rtpmap(QStringLiteral("^a=rtpmap:(\\d+) ([^/]+)/(\\d+)"));
    const QStringList lines = splitLines(sdp);
    const auto [begin, end] = audioSection(lines);
    if (begin < 0) return std::nullopt;
    // The first three fields are the media word, the port and the protocol: "m=audio 9
    // UDP/TLS/RTP/SAVPF 111 101" leaves 111 and 101. They stay strings, as the captured number is
    // compared as text.
    const QStringList formats = lines[begin].split(QLatin1Char(' ')).mid(3);
    for (int i = begin; i < end; ++i) {
        const auto match = rtpmap.match(lines[i]);
        if (!match.hasMatch()) continue;
        if (match.captured(2).compare(encoding, Qt::CaseInsensitive) != 0) continue;
        if (clockRate != 0 && match.captured(3).toInt() != clockRate) continue;
        if (!formats.contains(match.captured(1))) continue;
        return match.captured(1).toInt();
    }
    return std::nullopt;
}

QList<TelephoneEvent> offeredTelephoneEvents() { return {{101, 48000}, {126, 8000}}; }

// The rate order here decides, not the order in the description: a peer that lists 8000 Hz first
// and 48000 Hz second still gets 48000.
std::optional<TelephoneEvent> telephoneEvent(const QString& sdp) {
    for (const int clockRate : {48000, 8000})
        if (const auto pt = payloadType(sdp, QStringLiteral("telephone-event"), clockRate))
            return TelephoneEvent{*pt, clockRate};
    return std::nullopt;
}

// Both number and rate must match what was offered. With {101, 48000} and {126, 8000} offered, an
// answer that carries only 126 at 8000 settles the second; an answer that maps the events to
// another number settles none. A rate missing from the answer gives an empty optional, which
// equals no number.
std::optional<TelephoneEvent> answeredTelephoneEvent(const QString& answer,
                                                     const QList<TelephoneEvent>& offered) {
    for (const TelephoneEvent& event : offered)
        if (payloadType(answer, QStringLiteral("telephone-event"), event.clockRate) == event.payloadType)
            return event;
    return std::nullopt;
}

QString withTelephoneEvent(const QString& sdp, int pt, int clockRate) {
    // An entry at this rate is kept under whatever payload type it has, so pt is used only when a
    // new entry is made. The other rate does not count, which lets one description carry both.
    if (payloadType(sdp, QStringLiteral("telephone-event"), clockRate)) return sdp;
    QStringList lines = splitLines(sdp);
    const auto [begin, end] = audioSection(lines);
    if (begin < 0) return sdp;
    const QString ptText = QString::number(pt);
    QStringList mline = lines[begin].split(QLatin1Char(' '));
    // Only the format fields are searched, so a port with the same digits is not mistaken for the
    // payload type.
    if (!mline.mid(3).contains(ptText)) mline << ptText;
    lines[begin] = mline.join(QLatin1Char(' '));
    // Drop any stale lines of that payload type, then add ours after the
    // section's last rtpmap/fmtp so the codec order stays readable.
    int insertAt = begin + 1;
    // Runs backwards so that a removal does not move the lines still to be visited. The space
    // after the number in both prefixes keeps type 10 from matching 101.
    for (int i = end - 1; i > begin; --i) {
        if (lines[i].startsWith(QStringLiteral("a=rtpmap:%1 ").arg(pt)) ||
            lines[i].startsWith(QStringLiteral("a=fmtp:%1 ").arg(pt))) {
            lines.removeAt(i);
        }
    }
    // The removals may have shortened the section, so its end is read again; the m-line itself has
    // not moved.
    const auto [b2, e2] = audioSection(lines);
    for (int i = b2 + 1; i < e2; ++i)
        if (lines[i].startsWith(QLatin1String("a=rtpmap:")) ||
            lines[i].startsWith(QLatin1String("a=fmtp:")) || lines[i].startsWith(QLatin1String("a=rtcp-fb:")))
            insertAt = i + 1;
    // No codec line was found, because one at b2 + 1 would have set insertAt to at least b2 + 2.
    // The new lines then go to the end of the section.
    if (insertAt == b2 + 1) insertAt = e2;
    // Both inserts use the same index, so the rtpmap line, inserted second, pushes this one down
    // and stands above it.
    lines.insert(insertAt, QStringLiteral("a=fmtp:%1 0-15").arg(pt));
    lines.insert(insertAt, QStringLiteral("a=rtpmap:%1 telephone-event/%2").arg(pt).arg(clockRate));
    return joinLines(lines);
}

QString withTelephoneEvent(const QString& sdp, const TelephoneEvent& event) {
    return withTelephoneEvent(sdp, event.payloadType, event.clockRate);
}

// Touches the first o= line only. Empty fields count in the split, so a line that does not have
// exactly six fields is left as it was.
QString withOrigin(const QString& sdp, const QString& sessionId, qint64 version) {
    QStringList lines = splitLines(sdp);
    for (QString& line : lines) {
        if (!line.startsWith(QLatin1String("o="))) continue;
        // o=<username> <sess-id> <sess-version> <nettype> <addrtype> <address>
        QStringList parts = line.mid(2).split(QLatin1Char(' '));
        if (parts.size() != 6) break;
        parts[1] = sessionId;
        parts[2] = QString::number(version);
        line = QStringLiteral("o=") + parts.join(QLatin1Char(' '));
        break;
    }
    return joinLines(lines);
}

// Takes the first setup line anywhere, session level included; 8 is the length of "a=setup:".
QString setupRole(const QString& sdp) {
    for (const QString& line : splitLines(sdp))
        if (line.startsWith(QLatin1String("a=setup:"))) return line.mid(8).trimmed();
    return {};
}

// Replaces each setup line at every level, so the roles cannot disagree afterwards. A description
// without one does not gain one.
QString withSetupRole(const QString& sdp, const QString& role) {
    QStringList lines = splitLines(sdp);
    for (QString& line : lines)
        if (line.startsWith(QLatin1String("a=setup:"))) line = QStringLiteral("a=setup:") + role;
    return joinLines(lines);
}

namespace {

// [begin, end) of every m-section.
QList<std::pair<int, int>> mediaSections(const QStringList& lines) {
    QList<std::pair<int, int>> sections;
    for (int i = 0; i < lines.size(); ++i) {
        if (!lines[i].startsWith(QLatin1String("m="))) continue;
        if (!sections.isEmpty()) sections.last().second = i;
        sections.append({i, int(lines.size())});
    }
    return sections;
}

// The value of the first "a=<name>:<value>" (or bare "a=<name>") in
// [begin, end); empty when there is none or it has no value, as webrtcbin
// reads it.
QString attributeValue(const QStringList& lines, int begin, int end, QLatin1String name) {
    const QString key = QStringLiteral("a=") + name;
    for (int i = begin; i < end; ++i) {
        const QString& line = lines[i];
        if (!line.startsWith(key)) continue;
        // A bare attribute ends the search: a later line of the same name with a value is not
        // considered.
        if (line.size() == key.size()) return {};
        // A longer name that merely starts with this one has another character here, so the loop
        // goes on to the next line.
        if (line[key.size()] == QLatin1Char(':')) return line.mid(key.size() + 1).trimmed();
    }
    return {};
}

bool isMidLine(const QString& line) {
    return line == QLatin1String("a=mid") || line.startsWith(QLatin1String("a=mid:"));
}

}  // namespace

// Checks run from the general to the specific, and the first failure decides the text returned.
// The order is also needed: hasAudio guarantees at least one m-section, without which
// sections.first() would have nothing to return.
QString unusableOffer(const QString& sdp) {
    if (!hasAudio(sdp)) return QStringLiteral("the offer has no audio");
    if (!payloadType(sdp, QStringLiteral("opus"), 48000))
        return QStringLiteral("no common codec: the offer has no Opus");
    // What webrtcbin requires of each m-section, from it or the session (a
    // missing mid the session adds).
    const QStringList lines = splitLines(sdp);
    const auto sections = mediaSections(lines);
    const int sessionEnd = sections.first().first;
    const QString sessionFingerprint = attributeValue(lines, 0, sessionEnd, QLatin1String("fingerprint"));
    const QString sessionUfrag = attributeValue(lines, 0, sessionEnd, QLatin1String("ice-ufrag"));
    const QString sessionPwd = attributeValue(lines, 0, sessionEnd, QLatin1String("ice-pwd"));
    const QString sessionSetup = attributeValue(lines, 0, sessionEnd, QLatin1String("setup"));
    for (const auto& [begin, end] : sections) {
        const QString fingerprint = attributeValue(lines, begin, end, QLatin1String("fingerprint"));
        if (fingerprint.isEmpty() && sessionFingerprint.isEmpty())
            return QStringLiteral("the offer has no DTLS fingerprint");
        // Applies only where both levels carry a value. A section may repeat the session's
        // fingerprint, but a different one leaves no single certificate to check against.
        if (!fingerprint.isEmpty() && !sessionFingerprint.isEmpty() && fingerprint != sessionFingerprint)
            return QStringLiteral("the offer's DTLS fingerprints differ");
        if (attributeValue(lines, begin, end, QLatin1String("ice-ufrag")).isEmpty() && sessionUfrag.isEmpty())
            return QStringLiteral("the offer has no ICE user fragment");
        if (attributeValue(lines, begin, end, QLatin1String("ice-pwd")).isEmpty() && sessionPwd.isEmpty())
            return QStringLiteral("the offer has no ICE password");
        static const QStringList roles{QStringLiteral("actpass"), QStringLiteral("active"),
                                       QStringLiteral("passive")};
        QString setup = attributeValue(lines, begin, end, QLatin1String("setup"));
        if (setup.isEmpty()) setup = sessionSetup;
        // A missing role and an unknown one end here alike, since the empty string is not in the
        // list. The holdconn role of RFC 4145 is refused too.
        if (!roles.contains(setup)) return QStringLiteral("the offer has no DTLS setup role");
    }
    return {};
}

// Sections without a mid keep an empty entry, so an index here is also the section's index;
// withMids depends on that.
QStringList mids(const QString& sdp) {
    const QStringList lines = splitLines(sdp);
    QStringList found;
    for (const auto& [begin, end] : mediaSections(lines))
        found << attributeValue(lines, begin, end, QLatin1String("mid"));
    return found;
}

bool hasMids(const QString& sdp) {
    const QStringList found = mids(sdp);
    return std::any_of(found.begin(), found.end(), [](const QString& mid) { return !mid.isEmpty(); });
}

QString withMids(const QString& sdp, const QStringList& known) {
    const QStringList present = mids(sdp);
    // A null QString equals an empty one in Qt, so this finds sections without a mid. If there are
    // none, the text is returned exactly as given.
    if (!present.contains(QString())) return sdp;
    QStringList lines = splitLines(sdp);
    QStringList taken = present;
    const auto sections = mediaSections(lines);
    // From the last section back, so the earlier ones' positions hold.
    for (qsizetype n = sections.size() - 1; n >= 0; --n) {
        if (!present[n].isEmpty()) continue;
        const auto [begin, end] = sections[n];
        // Clears bare or empty mid lines, which count as missing, so the section does not end up
        // with two. The m-line at begin is not visited.
        for (int i = end - 1; i > begin; --i)
            if (isMidLine(lines[i])) lines.removeAt(i);
        // value() gives an empty string past the end of the list, so a short or empty list falls
        // back to the index.
        QString mid = known.value(n);
        if (mid.isEmpty()) mid = QString::number(n);
        // A mid must be unique in the description. With mids "" and "0" and nothing known, the
        // first section would get "0", which the second already holds, so it becomes "0_".
        while (taken.contains(mid))
            mid += QLatin1Char('_');
        taken[n] = mid;
        lines.insert(begin + 1, QStringLiteral("a=mid:") + mid);
    }
    return joinLines(lines);
}

namespace {

// What a peer may write for the session in place of each m-section.
const char* const kTransportAttributes[] = {"ice-ufrag", "ice-pwd", "fingerprint", "setup"};

bool isTransportLine(const QString& line) {
    for (const char* name : kTransportAttributes)
        if (line.startsWith(QStringLiteral("a=%1:").arg(QLatin1String(name)))) return true;
    return false;
}

// Lines for a media section, after its m-line and the c= and b= lines that
// follow it, where the section's own attributes would start.
void insertIntoSection(QStringList& lines, int begin, int end, const QStringList& missing) {
    int insertAt = begin + 1;
    while (insertAt < end && (lines[insertAt].startsWith(QLatin1String("c=")) ||
                              lines[insertAt].startsWith(QLatin1String("b="))))
        ++insertAt;
    // Going backwards at a fixed index keeps the order of the list: for A and B, B goes in first
    // and A then lands above it.
    for (qsizetype i = missing.size() - 1; i >= 0; --i)
        lines.insert(insertAt, missing[i]);
}

}  // namespace

// Copies first and deletes last. All inserts happen below the first m-line, so sessionEnd and the
// indexes before it still hold when the session's lines are removed. With no such lines at session
// level the input is returned as it is.
QString withTransportInMedia(const QString& sdp) {
    QStringList lines = splitLines(sdp);
    const int sessionEnd = firstMediaLine(lines);
    QStringList session;
    for (int i = 0; i < sessionEnd; ++i)
        if (isTransportLine(lines[i])) session << lines[i];
    if (session.isEmpty()) return sdp;
    const auto sections = mediaSections(lines);
    // From the last section back, so the earlier ones' positions hold.
    for (qsizetype n = sections.size() - 1; n >= 0; --n) {
        const auto [begin, end] = sections[n];
        QStringList missing;
        for (const QString& line : session) {
            // The name up to and including the colon, such as "a=setup:" from "a=setup:actpass". A
            // section with its own value under that name keeps it and takes none of the session's
            // lines of that name; otherwise it takes each different one.
            const QString key = line.left(line.indexOf(QLatin1Char(':')) + 1);
            const bool own = std::any_of(lines.begin() + begin + 1, lines.begin() + end,
                                         [&](const QString& l) { return l.startsWith(key); });
            if (!own && !missing.contains(line)) missing << line;
        }
        insertIntoSection(lines, begin, end, missing);
    }
    for (int i = sessionEnd - 1; i >= 0; --i)
        if (isTransportLine(lines[i])) lines.removeAt(i);
    return joinLines(lines);
}

// One mid anywhere is enough to keep the groups. In forWebrtcbin this must come before withMids,
// whose new mids would otherwise make every description look as if it had them.
QString withoutStrayGroups(const QString& sdp) {
    if (hasMids(sdp)) return sdp;
    QStringList lines = splitLines(sdp);
    lines.removeIf([](const QString& line) { return line.startsWith(QLatin1String("a=group:")); });
    return joinLines(lines);
}

// Sections are paired by position, and those beyond the shorter description are left alone. Only
// the m-sections of the earlier text are read, not its session level, so it should be one that
// already went through withTransportInMedia, as the output of forWebrtcbin has.
QString withTransportOf(const QString& sdp, const QString& earlier) {
    const QStringList before = splitLines(earlier);
    const auto earlierSections = mediaSections(before);
    QStringList lines = splitLines(sdp);
    const auto sections = mediaSections(lines);
    bool changed = false;
    for (qsizetype n = std::min(sections.size(), earlierSections.size()) - 1; n >= 0; --n) {
        const auto [begin, end] = sections[n];
        const auto [earlierBegin, earlierEnd] = earlierSections[n];
        QStringList missing;
        for (const char* name : kTransportAttributes) {
            const QLatin1String key(name);
            if (!attributeValue(lines, begin, end, key).isEmpty()) continue;
            const QString value = attributeValue(before, earlierBegin, earlierEnd, key);
            if (!value.isEmpty()) missing << QStringLiteral("a=%1:%2").arg(key, value);
        }
        insertIntoSection(lines, begin, end, missing);
        changed = changed || !missing.isEmpty();
    }
    return changed ? joinLines(lines) : sdp;
}

// Works on the payload type that payloadType finds for Opus. With 111, "a=fmtp:111
// minptime=10;stereo=1;useinbandfec=1" becomes "a=fmtp:111 minptime=10;useinbandfec=1".
QString withoutOpusStereo(const QString& sdp) {
    const auto opus = payloadType(sdp, QStringLiteral("opus"), 48000);
    if (!opus) return sdp;
    const QString prefix = QStringLiteral("a=fmtp:%1 ").arg(*opus);
    QStringList lines = splitLines(sdp);
    bool changed = false;
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        if (!lines[i].startsWith(prefix)) continue;
        QStringList parameters = lines[i].mid(prefix.size()).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        const qsizetype before = parameters.size();
        parameters.removeIf([](const QString& p) {
            const QString name = p.section(QLatin1Char('='), 0, 0).trimmed();
            return name.compare(QLatin1String("stereo"), Qt::CaseInsensitive) == 0 ||
                   name.compare(QLatin1String("sprop-stereo"), Qt::CaseInsensitive) == 0;
        });
        if (parameters.size() == before) continue;
        changed = true;
        // An fmtp line with no parameters left would be malformed, so the whole line goes; the
        // backward loop keeps the remaining indexes valid.
        if (parameters.isEmpty())
            lines.removeAt(i);
        else
            lines[i] = prefix + parameters.join(QLatin1Char(';'));
    }
    return changed ? joinLines(lines) : sdp;
}

QString forWebrtcbin(const QString& remote, const QStringList& known, const QString& earlier) {
    const QString plain =
        withoutOpusStereo(withoutSourceAttributes(withDirection(remote, MediaDirection::SendRecv)));
    // The session's values move into the sections before the earlier description fills gaps. The
    // other way round, an old credential would take the place of a new one that the peer wrote
    // once for the session.
    QString given = withTransportInMedia(plain);
    if (!earlier.isEmpty()) given = withTransportOf(given, earlier);
    return withMids(withoutStrayGroups(given), known);
}

// Groups go along with the mids because they refer to sections by mid.
QString withoutMids(const QString& sdp) {
    QStringList lines = splitLines(sdp);
    lines.removeIf(
        [](const QString& line) { return isMidLine(line) || line.startsWith(QLatin1String("a=group:")); });
    return joinLines(lines);
}

namespace {

bool isSourceAttribute(const QString& line) {
    return line.startsWith(QLatin1String("a=ssrc:")) || line.startsWith(QLatin1String("a=ssrc-group:"));
}

}  // namespace

QString withoutSourceAttributes(const QString& sdp) {
    QStringList lines = splitLines(sdp);
    lines.removeIf(isSourceAttribute);
    return joinLines(lines);
}

// Reads the audio section only, whereas withoutSourceAttributes strips the lines from the whole
// text.
QStringList sourceAttributes(const QString& sdp) {
    const QStringList lines = splitLines(sdp);
    const auto [begin, end] = audioSection(lines);
    QStringList found;
    if (begin < 0) return found;
    for (int i = begin; i < end; ++i)
        if (isSourceAttribute(lines[i])) found << lines[i];
    return found;
}

// Filters its input, so lines that are not per-source attributes are ignored. The comparison uses
// the section as it was before the first insert; insertAt moves on with each line, which keeps the
// given order.
QString withSourceAttributes(const QString& sdp, const QStringList& sources) {
    QStringList lines = splitLines(sdp);
    const auto [begin, end] = audioSection(lines);
    if (begin < 0) return sdp;
    int insertAt = end;
    for (int i = begin; i < end; ++i)
        if (lines[i].startsWith(QLatin1String("a=candidate:")) ||
            lines[i] == QLatin1String("a=end-of-candidates")) {
            insertAt = i;
            break;
        }
    const QStringList section = lines.mid(begin, end - begin);
    for (const QString& line : sources)
        if (isSourceAttribute(line) && !section.contains(line)) lines.insert(insertAt++, line);
    return joinLines(lines);
}

// Counts over all sections, not just audio.
int candidateCount(const QString& sdp) {
    int count = 0;
    for (const QString& line : splitLines(sdp))
        if (line.startsWith(QLatin1String("a=candidate:"))) ++count;
    return count;
}

QString withCandidates(const QString& sdp, const QStringList& candidates) {
    QStringList lines = splitLines(sdp);
    const auto [begin, end] = audioSection(lines);
    if (begin < 0) return sdp;
    QStringList missing;
    for (const QString& c : candidates) {
        // Accepts candidates with or without the prefix and compares them in the prefixed form, so
        // both spellings of one candidate count as the same.
        const QString line = c.startsWith(QLatin1String("a=")) ? c : QStringLiteral("a=") + c;
        if (!lines.mid(begin, end - begin).contains(line) && !missing.contains(line)) missing << line;
    }
    int insertAt = end;
    bool hasEnd = false;
    for (int i = begin; i < end; ++i)
        if (lines[i] == QLatin1String("a=end-of-candidates")) {
            hasEnd = true;
            insertAt = i;
        }
    for (int i = missing.size() - 1; i >= 0; --i)
        lines.insert(insertAt, missing[i]);
    // With two new candidates and insertAt 20, they occupy 20 and 21 and the marker goes to 22. It
    // has to follow every candidate, as it says that no more will come. An existing marker needs
    // nothing, since the candidates went in above it.
    if (!hasEnd) lines.insert(insertAt + missing.size(), QStringLiteral("a=end-of-candidates"));
    return joinLines(lines);
}

namespace {

bool isScopedAddress(const QString& a) {
    return a == QLatin1String("::1") || a.startsWith(QLatin1String("127.")) ||
           a.startsWith(QLatin1String("fe80:"), Qt::CaseInsensitive);
}

}  // namespace

// Works within each type preference: a scoped candidate moves just below the lowest of the others
// of its type. If another host candidate has 2130640895 (type 126, local 65279, last byte 255), a
// loopback one at 2130706431 becomes 2130640639, which is local 65278. Only digits inside lines
// change, so the stored line indexes stay valid.
QString withScopedCandidatesLast(const QString& sdp) {
    // candidate:<foundation> <component> <transport> <priority> <address> ...
    // A priority is type preference << 24 | local preference << 8 |
    // (256 - component): only the local preference changes.
    static const QRegularExpression candidate(QStringLiteral("^(a=candidate:\\S+ \\d+ \\S+ )(\\d+) (\\S+) "));
    QStringList lines = splitLines(sdp);
    const auto [begin, end] = audioSection(lines);
    if (begin < 0) return sdp;
    QHash<quint64, quint64> lowest;         // type preference: the lowest local preference of the others
    QList<std::pair<quint64, int>> scoped;  // priority, line
    for (int i = begin; i < end; ++i) {
        const auto match = candidate.match(lines[i]);
        if (!match.hasMatch()) continue;
        const quint64 priority = match.captured(2).toULongLong();
        if (isScopedAddress(match.captured(3))) {
            scoped.append({priority, i});
            continue;
        }
        const quint64 type = priority >> 24, local = (priority >> 8) & 0xFFFF;
        if (!lowest.contains(type) || local < lowest[type]) lowest[type] = local;
    }
    // Their order among themselves stays.
    std::stable_sort(scoped.begin(), scoped.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    QHash<quint64, quint64> taken;  // type preference: scoped ones placed below its others
    for (const auto& [priority, line] : scoped) {
        const quint64 type = priority >> 24;
        // A candidate keeps its priority when its type has no unscoped one to rank below, or when
        // the new local preference would drop under 1. With a lowest of 3, two scoped ones get 2
        // and 1 and a third is left as it is.
        if (!lowest.contains(type) || lowest[type] <= taken[type] + 1) continue;
        const quint64 local = lowest[type] - ++taken[type];
        const quint64 lowered = type << 24 | local << 8 | (priority & 0xFF);
        const auto match = candidate.match(lines[line]);
        // Puts the new number between the untouched text before and after the old one, so related
        // address, port and extensions survive.
        lines[line] = match.captured(1) + QString::number(lowered) + lines[line].mid(match.capturedEnd(2));
    }
    return joinLines(lines);
}

QString withDefaultCandidate(const QString& sdp) {
    // candidate:<foundation> <component> <transport> <priority> <address> <port> typ <type>
    static const QRegularExpression candidate(
        QStringLiteral("^a=candidate:\\S+ 1 (?:udp|UDP) (\\d+) (\\S+) (\\d+) typ "));
    QStringList lines = splitLines(sdp);
    const auto [begin, end] = audioSection(lines);
    if (begin < 0) return sdp;
    // Loopback and IPv6 link-local addresses only when there is nothing
    // else: libnice ranks them first, and a peer elsewhere cannot reach
    // them (a link-local one names no interface of the peer's).
    const auto isLoopback = isScopedAddress;
    quint64 bestPriority = 0;
    QString address, port;
    for (int i = begin; i < end; ++i) {
        const auto match = candidate.match(lines[i]);
        // Names ending in .local are multicast DNS names, which a peer that does not read ICE
        // could not be expected to resolve from a c= line.
        if (!match.hasMatch() || match.captured(2).endsWith(QLatin1String(".local"))) continue;
        const quint64 priority = match.captured(1).toULongLong();
        const QString candidateAddress = match.captured(2);
        // The first candidate is taken whatever it is. After that scope outranks priority: an
        // unscoped address replaces a scoped one even at a lower priority, and never the reverse.
        // Within the same scope the higher priority wins, and a tie keeps the earlier line.
        const bool better = address.isEmpty() ||
                            (isLoopback(address) != isLoopback(candidateAddress) ? isLoopback(address)
                                                                                 : priority > bestPriority);
        if (better) {
            bestPriority = priority;
            address = candidateAddress;
            port = match.captured(3);
        }
    }
    // Without a usable UDP candidate the port and connection lines stay as they were.
    if (address.isEmpty()) return sdp;
    const QString connection =
        QStringLiteral("c=IN %1 %2")
            .arg(address.contains(QLatin1Char(':')) ? QStringLiteral("IP6") : QStringLiteral("IP4"), address);
    QStringList mline = lines[begin].split(QLatin1Char(' '));
    // Field 1 of the m-line is the port; it must come from the same candidate as the address,
    // because the two together name one destination.
    if (mline.size() > 1) mline[1] = port;
    lines[begin] = mline.join(QLatin1Char(' '));
    bool replaced = false;
    for (int i = begin + 1; i < end; ++i)
        if (lines[i].startsWith(QLatin1String("c="))) {
            lines[i] = connection;
            replaced = true;
        }
    // Inserted only after the loop over the section, whose end index would otherwise be one short.
    // Lines before begin do not move, so the loop below can still use it.
    if (!replaced) lines.insert(begin + 1, connection);
    // A session-level 0.0.0.0 would say the same to such peers.
    for (int i = 0; i < begin; ++i)
        if (lines[i].startsWith(QLatin1String("c="))) lines[i] = connection;
    return joinLines(lines);
}

}  // namespace softdesk::media::sdp
