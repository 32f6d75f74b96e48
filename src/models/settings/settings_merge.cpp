/*
 * Compares two settings records and merges local changes into the cloud's copy, one
 * "section.member" field at a time. Both work on the JSON form, so a new member takes part once
 * its section writes it. The merge starts from the cloud's record and overwrites just those
 * changed fields whose local value wins, then reads the result back as settings. Accounts are left
 * out of the comparison and come from the cloud.
 */
#include "models/settings/settings_merge.h"

namespace softdesk {

namespace {
// The record's sections without the account list.
Json sectionsOf(const Settings& settings) {
    Json j = settings.toJson();
    // With this section gone, a change named "accountsSettings.accounts" finds no member and is
    // skipped.
    j.erase("accountsSettings");
    return j;
}

std::optional<std::pair<std::string, std::string>> splitField(const QString& field) {
    const qsizetype dot = field.indexOf('.');
    // Both halves must be non-empty: "lang", ".lang" and "applicationSettings." are refused. Only
    // the first dot splits, so "a.b.c" gives "a" and "b.c".
    if (dot <= 0 || dot == field.size() - 1) return std::nullopt;
    return std::make_pair(field.left(dot).toStdString(), field.mid(dot + 1).toStdString());
}

const Json* memberOf(const Json& sections, const QString& field) {
    const auto path = splitField(field);
    if (!path) return nullptr;
    const auto section = sections.find(path->first);
    if (section == sections.end() || !section->is_object()) return nullptr;
    const auto member = section->find(path->second);
    // Points into `sections`, so that object has to stay alive and unchanged while the result is
    // used.
    return member == section->end() ? nullptr : &*member;
}
}  // namespace

QStringList settingsFieldsDiffering(const Settings& a, const Settings& b) {
    const Json x = sectionsOf(a);
    const Json y = sectionsOf(b);
    QStringList fields;
    for (auto section = x.begin(); section != x.end(); ++section) {
        const auto other = y.find(section.key());
        for (auto member = section->begin(); member != section->end(); ++member) {
            // Presence is tested before the lookup, because a const object can't be indexed by an
            // absent key. A member is compared whole: a new label on the input device reports
            // "notificationsAndSoundsSettings.audioInput".
            const bool same =
                other != y.end() && other->contains(member.key()) && (*other)[member.key()] == *member;
            if (!same)
                fields << QString::fromStdString(section.key()) + '.' + QString::fromStdString(member.key());
        }
    }
    return fields;
}

SettingsMergeResult mergeSettings(const Settings& local, const Settings& cloud,
                                  const std::optional<Settings>& known, qint64 knownAt,
                                  const QMap<QString, qint64>& changes) {
    const Json here = sectionsOf(local);
    const Json there = sectionsOf(cloud);
    const std::optional<Json> before = known ? std::optional<Json>(sectionsOf(*known)) : std::nullopt;
    Json merged = cloud.toJson();
    SettingsMergeResult result;
    for (auto change = changes.begin(); change != changes.end(); ++change) {
        const QString& field = change.key();
        const Json* mine = memberOf(here, field);
        const Json* theirs = memberOf(there, field);
        // Equal values need no decision and are left out of `kept`.
        if (!mine || !theirs || *mine == *theirs) continue;
        const Json* was = before ? memberOf(*before, field) : nullptr;
        // Without a known earlier value the cloud counts as changed, but the local value still
        // wins below. Suppose `lang` was "en" at knownAt 100 and the cloud now says "de": a local
        // change at 90 gives way to "de", one at 100 or later is kept. Had the cloud still said
        // "en", the local change would win at any time.
        const bool changedThere = !was || *was != *theirs;
        // Changed there after the change here: the cloud's value is later.
        if (changedThere && known && change.value() < knownAt) continue;
        // Can't be empty here, since memberOf() already split the same name.
        const auto path = splitField(field);
        merged[path->first][path->second] = *mine;
        result.kept.insert(field, change.value());
    }
    try {
        result.settings = Settings::fromJson(merged);
    } catch (const std::exception&) {
        // Each kept member is one the local record read with: cannot happen.
        result.settings = cloud;
        // Cleared so that it doesn't list fields the returned cloud record lacks.
        result.kept.clear();
    }
    return result;
}

}  // namespace softdesk
