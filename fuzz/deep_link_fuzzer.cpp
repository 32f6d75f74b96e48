// A link handed to the application (its command line, or a later launch
// passing it on). Whatever reaches the call engine, the listen-in handler or
// the OAuth handler keeps to the tight character sets those expect, one
// handler kind at most answers a link, and a cleaned number read again as a
// link is the same number.

#include "app/deep_linking/app_deep_linking.h"
#include "fuzz_check.h"

#include <QRegularExpression>

#include <cstddef>
#include <cstdint>

using namespace softdesk;
using softdesk::fuzz::show;

namespace {

// What the handlers recorded for one link. The counters are kept apart from the values, so a
// handler that ran with an empty string still shows, and so does one that ran twice.
struct Seen {
    int calls = 0;
    QString number;
    QString spyNumber, spyId;
    std::optional<QString> clientId;
    int spies = 0;
    QString code;
    int codes = 0;
};

// Global because the handlers are registered once and outlive each input, so they cannot write to
// a local of the fuzz function.
Seen seen;

// Built on the first call and kept for the whole process, so later inputs reuse the same three
// handlers instead of adding more.
AppDeepLinking& linking() {
    static AppDeepLinking* instance = [] {
        auto* l = new AppDeepLinking;
        l->addVoIPHandler(std::make_shared<AppDeepLinking::VoIPHandler>([](const QString& n) {
            ++seen.calls;
            seen.number = n;
        }));
        l->addVoIPSpyCallHandler(std::make_shared<AppDeepLinking::VoIPSpyCallHandler>(
            [](const QString& n, const QString& id, const std::optional<QString>& client) {
                ++seen.spies;
                seen.spyNumber = n;
                seen.spyId = id;
                seen.clientId = client;
            }));
        l->addOauthHandler(std::make_shared<AppDeepLinking::OauthHandler>([](const QString& c) {
            ++seen.codes;
            seen.code = c;
        }));
        return l;
    }();
    return *instance;
}

// Accepts a plus followed by at least three digits or pluses, or at least two ASCII letters,
// digits or underscores: "+123" and "12" pass, "+12" does not.
bool isCleanNumber(const QString& value) {
    static const QRegularExpression phone(QStringLiteral("^\\+[+0-9]{3,}$"));
    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9_]{2,}$"));
    return phone.match(value).hasMatch() || name.match(value).hasMatch();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Malformed UTF-8 becomes replacement characters, so no input is rejected here; the explicit
    // size keeps embedded zero bytes.
    const QString link = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    const auto number = AppDeepLinking::tryGetDeepLinkParamFromUri(link);
    if (number) {
        FUZZ_CHECK(isCleanNumber(*number), "unclean number " + show(*number) + " from " + show(link));
        // Compared as optionals, so a cleaned number that no longer reads as a link fails too.
        const auto again = AppDeepLinking::tryGetDeepLinkParamFromUri(QStringLiteral("tel:") + *number);
        FUZZ_CHECK(again == number,
                   "number " + show(*number) + " reads as " + show(again.value_or("nothing")));
    }

    // Must come before receiveLink: the handlers only add to the counters, so the previous input's
    // calls would otherwise count against this one.
    seen = {};
    linking().receiveLink(link);
    // Each comparison gives 0 or 1. Two calls to one handler still make one kind, which the
    // separate count check then catches.
    const int kinds = (seen.calls > 0) + (seen.spies > 0) + (seen.codes > 0);
    FUZZ_CHECK(kinds <= 1, "several handler kinds answered " + show(link));
    FUZZ_CHECK(seen.calls <= 1 && seen.spies <= 1 && seen.codes <= 1, "a handler ran twice");
    if (seen.calls) {
        // Holds in one direction only: a link may yield a number without the call handler running.
        FUZZ_CHECK(number && seen.number == *number, "the call engine got another number than the link has");
    }
    if (seen.spies) {
        FUZZ_CHECK(AppDeepLinking::isSafeNumber(seen.spyNumber),
                   "unsafe listen-in number " + show(seen.spyNumber));
        FUZZ_CHECK(AppDeepLinking::isSafeId(seen.spyId), "unsafe listen-in id " + show(seen.spyId));
        // A missing client id passes, but one that is present is checked even when empty.
        FUZZ_CHECK(!seen.clientId || AppDeepLinking::isSafeId(*seen.clientId), "unsafe client id");
    }
    if (seen.codes) {
        FUZZ_CHECK(AppDeepLinking::isSafeCode(seen.code), "unsafe OAuth code " + show(seen.code));
    }
    return 0;
}
