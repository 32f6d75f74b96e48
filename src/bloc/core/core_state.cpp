/*
 * Builds each new shell state as a changed copy of an old one; no method here alters the state it
 * is called on. copyWith is the single path: it copies the whole state, then lays the named
 * changes over it, and both badge methods go through it. So a badge change also clears the two
 * one-shot results. Fields that CoreStateChanges lacks, such as username and
 * isSessionSavedLocally, pass through unchanged.
 */
#include "bloc/core/core_state.h"

namespace softdesk {

namespace {
template <typename T>
void keep(T& field, const std::optional<T>& value) {
    if (value) field = *value;
}
// For fields that are optional themselves. An absent value means "keep", so a field that has been
// set cannot be emptied again through copyWith.
template <typename T>
void keep(std::optional<T>& field, const std::optional<T>& value) {
    if (value) field = *value;
}
}  // namespace

CoreState CoreState::copyWith(const CoreStateChanges& c) const {
    CoreState s = *this;
    keep(s.pageTitle, c.pageTitle);
    keep(s.navigationIndex, c.navigationIndex);
    keep(s.navigationMenuNotifyValues, c.navigationMenuNotifyValues);
    keep(s.isInternetAvailable, c.isInternetAvailable);
    keep(s.appStatus, c.appStatus);
    keep(s.newVersionSeverity, c.newVersionSeverity);
    keep(s.closeWindows, c.closeWindows);
    keep(s.confirmedCloseWindows, c.confirmedCloseWindows);
    keep(s.lastCheckVersionTime, c.lastCheckVersionTime);
    keep(s.lang, c.lang);
    // Assigned without keep, so a copy that does not name the result empties it.
    s.isSaveSettingsToCloudSuccess = c.isSaveSettingsToCloudSuccess;
    keep(s.currentPageName, c.currentPageName);
    keep(s.mediaDeviceAccessError, c.mediaDeviceAccessError);
    keep(s.listAudioOutputDevices, c.listAudioOutputDevices);
    keep(s.listAudioInputDevices, c.listAudioInputDevices);
    keep(s.selectedAudioInput, c.selectedAudioInput);
    keep(s.selectedAudioOutput, c.selectedAudioOutput);
    keep(s.isAudioDevicesListChanged, c.isAudioDevicesListChanged);
    // The field is a plain bool, so an absent value becomes false rather than empty.
    s.isSelectAudioDeviceError = c.isSelectAudioDeviceError.value_or(false);
    keep(s.screenSize, c.screenSize);
    keep(s.isSpeakerTurnedOn, c.isSpeakerTurnedOn);
    keep(s.callViewRoute, c.callViewRoute);
    return s;
}

// Replaces the former count rather than adding to it; a count of 0 still leaves an entry in the
// map.
CoreState CoreState::addNavigationMenuNotifyIndex(int count) const {
    QMap<int, int> values = navigationMenuNotifyValues;
    values.insert(kMessengersIndex, count);
    return copyWith({.navigationMenuNotifyValues = values});
}

CoreState CoreState::removeNavigationMenuNotifyIndex() const {
    QMap<int, int> values = navigationMenuNotifyValues;
    values.remove(kMessengersIndex);
    return copyWith({.navigationMenuNotifyValues = values});
}

// An unknown index gets the same title as index 2, the default page.
QString corePageTitleOf(int navigationIndex) {
    switch (navigationIndex) {
    case 0: return QStringLiteral("Messengers");
    case 1: return QStringLiteral("Call History");
    case 2: return QStringLiteral("Dialer");
    case 3: return QStringLiteral("Clients on site");
    case 4: return QStringLiteral("Contact book");
    default: return QStringLiteral("Dialer");
    }
}

}  // namespace softdesk
