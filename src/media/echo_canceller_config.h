#pragma once

// The echo canceller of our sessions (webrtcdsp) is created through
// webrtc::AudioProcessing::Create(const Config&), which this library defines
// and exports from every executable that links it (echo_canceller_config.cpp).

namespace softdesk::media {

// How many echo cancellers were created through our definition.
int echoProcessorsCreatedForTest();

}  // namespace softdesk::media
