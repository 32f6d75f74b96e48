#!/usr/bin/env bash
# Renders every page built so far at the smallest (320x568) and the largest
# (600x800) window into PNG files.
#   scripts/screenshots.sh [build-dir] [output-dir]
# The pages are drawn on Qt's offscreen platform, so no display is needed.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${1:-$here/build}")"
out="$(realpath -m "${2:-$build/screenshots}")"

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$here" -B "$build" -G Ninja
fi
cmake --build "$build" --target ui_pages ui_login core_call_bars_test call_view_test core_banners_test core_header_test \
  dialer_view_test debug_about_view_test settings_view_test call_history_view_test power_dialer_test \
  settings_pages_view_test contact_book_tabs_test contact_book_view_test contact_pages_test scout_info_test \
  chat_view_test messenger_chat_view_test messenger_view_test sms_chat_view_test
mkdir -p "$out"
QT_QPA_PLATFORM=offscreen SOFTDESK_SCREENSHOTS_DIR="$out" \
  "$build/tests/ui/ui_pages" screenshots
# The login page's states come from its real controller against the local
# service on the demo ports, in a private network namespace (as its test).
QT_QPA_PLATFORM=offscreen SOFTDESK_SCREENSHOTS_DIR="$out" SOFTDESK_BINARY_DIR="$build" \
  "$here/testing/netns-run" "$build/tests/integration/ui_login" screenshots
# The shell tests below start Kamailio, which needs the test certificates.
"$here/testing/make-test-certs.sh" "$build/testing/certs" >/dev/null
# The shell's call bars with real calls through Kamailio (as their test).
(cd "$build/tests/integration" && QT_QPA_PLATFORM=offscreen SOFTDESK_SCREENSHOTS_DIR="$out" \
  SOFTDESK_BINARY_DIR="$build" SOFTDESK_SOURCE_DIR="$here" \
  "$here/testing/netns-run" "$build/tests/integration/core_call_bars_test" screenshots)
# The call screen and its sheets with real calls through Kamailio.
(cd "$build/tests/integration" && QT_QPA_PLATFORM=offscreen SOFTDESK_SCREENSHOTS_DIR="$out" \
  SOFTDESK_BINARY_DIR="$build" SOFTDESK_SOURCE_DIR="$here" \
  "$here/testing/netns-run" "$build/tests/integration/call_view_test" screenshots)
# The shell's banners, modals and close dialog: the local service on the demo
# ports and Kamailio (for the call engine), in a private network namespace.
QT_QPA_PLATFORM=offscreen SOFTDESK_SCREENSHOTS_DIR="$out" SOFTDESK_BINARY_DIR="$build" \
  "$here/testing/netns-run" "$build/tests/integration/core_banners_test" screenshots
# The shell's header, menu and navigation over the real controllers, with
# Kamailio and the local service, likewise in a private namespace.
QT_QPA_PLATFORM=offscreen SOFTDESK_SCREENSHOTS_DIR="$out" SOFTDESK_BINARY_DIR="$build" SOFTDESK_SOURCE_DIR="$here" \
  "$here/testing/netns-run" "$build/tests/integration/core_header_test" screenshots
# The dial pad, empty, with a number and as a sheet, over the call engine.
(cd "$build/tests/integration" && QT_QPA_PLATFORM=offscreen SOFTDESK_SCREENSHOTS_DIR="$out" \
  SOFTDESK_BINARY_DIR="$build" SOFTDESK_SOURCE_DIR="$here" \
  "$here/testing/netns-run" "$build/tests/integration/dialer_view_test" screenshots)
# The debug screen's tabs, the about page and the licences pages.
QT_QPA_PLATFORM=offscreen SOFTDESK_SCREENSHOTS_DIR="$out" "$build/tests/integration/debug_about_view_test" screenshots
# The settings menu, the application page and the notifications and sounds page.
QT_QPA_PLATFORM=offscreen SOFTDESK_SCREENSHOTS_DIR="$out" SOFTDESK_BINARY_DIR="$build" SOFTDESK_SOURCE_DIR="$here" \
  "$here/testing/netns-run" "$build/tests/integration/settings_view_test" screenshots
# The call-history page: its tabs, an open row, the empty and error states.
(cd "$build/tests/integration" && QT_QPA_PLATFORM=offscreen SOFTDESK_SCREENSHOTS_DIR="$out" \
  SOFTDESK_BINARY_DIR="$build" SOFTDESK_SOURCE_DIR="$here" \
  "$here/testing/netns-run" "$build/tests/integration/call_history_view_test" screenshots)
# The power-dialer bar in each state on the shell page.
(cd "$build/tests/integration" && QT_QPA_PLATFORM=offscreen SOFTDESK_SCREENSHOTS_DIR="$out" SOFTDESK_BINARY_DIR="$build" SOFTDESK_SOURCE_DIR="$here" "$here/testing/netns-run" "$build/tests/integration/power_dialer_test" screenshots)
# The Scout, call-history, VoIP and power-dialer settings pages, with the call engine.
QT_QPA_PLATFORM=offscreen SOFTDESK_SCREENSHOTS_DIR="$out" SOFTDESK_BINARY_DIR="$build" SOFTDESK_SOURCE_DIR="$here" \
  "$here/testing/netns-run" "$build/tests/integration/settings_pages_view_test" screenshots
# The contact book's tile buttons and action trays, with the call engine.
cmake --build "$build" --target tile_buttons_test
QT_QPA_PLATFORM=offscreen SOFTDESK_SCREENSHOTS_DIR="$out" SOFTDESK_BINARY_DIR="$build" SOFTDESK_SOURCE_DIR="$here" \
  "$here/testing/netns-run" "$build/tests/integration/tile_buttons_test" screenshots
# The contact book's Clients, Employees and Departments tabs over the local service.
QT_QPA_PLATFORM=offscreen SOFTDESK_SCREENSHOTS_DIR="$out" SOFTDESK_BINARY_DIR="$build" SOFTDESK_SOURCE_DIR="$here" \
  "$build/tests/integration/contact_book_tabs_test" screenshots
# The contact book in every mode, its sheets and the call screen's sheets.
QT_QPA_PLATFORM=offscreen SOFTDESK_SCREENSHOTS_DIR="$out" SOFTDESK_BINARY_DIR="$build" SOFTDESK_SOURCE_DIR="$here" \
  "$here/testing/netns-run" "$build/tests/integration/contact_book_view_test" screenshots
# The client editor, the client page and the employee page over the local
# service's mini CRM.
(cd "$build/tests/integration" && QT_QPA_PLATFORM=offscreen SOFTDESK_SCREENSHOTS_DIR="$out" \
  SOFTDESK_BINARY_DIR="$build" SOFTDESK_SOURCE_DIR="$here" \
  "$here/testing/netns-run" "$build/tests/integration/contact_pages_test" screenshots)
# The site visitors, the site-sessions and CRM panels and the caller-information page.
QT_QPA_PLATFORM=offscreen SOFTDESK_SCREENSHOTS_DIR="$out" SOFTDESK_BINARY_DIR="$build" SOFTDESK_SOURCE_DIR="$here" \
  "$here/testing/netns-run" "$build/tests/integration/scout_info_test" screenshots
# The chat view: a conversation over two days, the SMS counter, scrolled back.
QT_QPA_PLATFORM=offscreen SOFTDESK_SCREENSHOTS_DIR="$out" "$build/tests/ui/chat_view_test" screenshots
# The messenger chat page: loaded, its menu, the close confirmation, the
# transfer dialog, loading and error, over the local service on the demo ports.
(cd "$build/tests/integration" && QT_QPA_PLATFORM=offscreen SOFTDESK_SCREENSHOTS_DIR="$out" \
  SOFTDESK_BINARY_DIR="$build" SOFTDESK_SOURCE_DIR="$here" \
  "$here/testing/netns-run" "$build/tests/integration/messenger_chat_view_test" screenshots)
# The messenger dialog list: loaded, empty, error and without a messenger,
# over the local service on the demo ports.
QT_QPA_PLATFORM=offscreen SOFTDESK_SCREENSHOTS_DIR="$out" SOFTDESK_BINARY_DIR="$build" SOFTDESK_SOURCE_DIR="$here" \
  "$here/testing/netns-run" "$build/tests/integration/messenger_view_test" screenshots
# The SMS chat page: the conversation, the sender picker, the close question,
# the error and no-numbers states, over the local service (and Kamailio).
(cd "$build/tests/integration" && QT_QPA_PLATFORM=offscreen SOFTDESK_SCREENSHOTS_DIR="$out" \
  SOFTDESK_BINARY_DIR="$build" SOFTDESK_SOURCE_DIR="$here" \
  "$here/testing/netns-run" "$build/tests/integration/sms_chat_view_test" screenshots)
ls -1 "$out"/*.png
